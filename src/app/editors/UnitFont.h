#pragma once
// The font chooser "Schrift" for text and date elements. The font being
// chosen travels in the hidden Image_Vorschau: the caller puts the element's
// font there (Prepare), shows the window modally and, on OK (1), takes the
// font back from there. Fonts are always made without anti-aliasing. The
// chooser keeps the element's character width unless it equals the font's
// natural width or "Beste Qualität" is ticked; then the font keeps its own.
#include <QDialog>
#include <QRect>

#include "model/DrucktextUnit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class TFrame_Drucktext;

class TForm_Font : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kResultOk = 1;
  static constexpr int kResultCancel = 2;

  TForm_Font();

  // The carrier of the chosen font (a hidden image: only its font is used).
  TImage Image_Vorschau;
  // The print text whose selected element's width is read at each showing.
  TFrame_Drucktext* ElementText = nullptr;
  int ElementWidth = 0;
  QString SampleText;
  QString WidthText = QStringLiteral("Breite");
  std::uint8_t Dragging = 0;
  struct {
    int X = 0, Y = 0, Width = 0, Height = 0;
  } DragStart;
  // Program-wide: the chooser is centred on its first showing only; the
  // bounds the double-click on the bottom strip returns to.
  static bool FirstShow;
  static QRect SavedBounds;

  // The callers' first step: the element's font into Image_Vorschau and the
  // sample panel, the element's text as sample, and its print text.
  void Prepare(const TElementFont& font, const QString& sample, TFrame_Drucktext* text);

  // Handlers.
  void FormShow();
  void ApplyFont();
  void ComboBox_NameChange();
  void ListBox_NameClick();
  void StyleClick(QCheckBox* box, int bit);
  void CheckBox_BesteBreiteClick();
  void Label_BesteBreiteMouseEnter();
  void Label_BesteBreiteMouseLeave();
  void Panel_VorschauClick();
  void BitBtn_OKClick();
  void BitBtn_CancelClick();
  void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void FormMouseWheel(bool down);
  void BottomPanelMouseDown(const QPoint& globalPos);
  void BottomPanelMouseMove(const QPoint& globalPos);
  void BottomPanelMouseUp();
  void BottomPanelDblClick();

  // The text the missing-font box shows, by the window's caption.
  QString MissingFontText(const QString& name) const;
  // True while the width label's text can be seen.
  bool WidthLabelShown() const { return widthLabelShown_; }

  QComboBox* ComboBox_Name = nullptr;
  QListWidget* ListBox_Name = nullptr;
  QCheckBox* CheckBox_Bolt = nullptr;
  QCheckBox* CheckBox_Italic = nullptr;
  QCheckBox* CheckBox_Underline = nullptr;
  QCheckBox* CheckBox_StrikeOut = nullptr;
  QCheckBox* CheckBox_BesteBreite = nullptr;
  QLabel* Label_BesteBreite = nullptr;
  QLabel* Label_Vorschau = nullptr;
  QLabel* Label_VorschauNr = nullptr;
  QLabel* Panel_Vorschau = nullptr;
  int Panel_VorschauTag = 0;
  QWidget* Panel_Mitte = nullptr;
  QWidget* BottomPanel = nullptr;
  QWidget* ButtonPanel = nullptr;
  QPushButton* BitBtn_OK = nullptr;
  QPushButton* BitBtn_Cancel = nullptr;
  QLabel* Image_ChangeSize = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setWidthLabelShown(bool shown);
  void setSample(const QString& text);
  bool filling_ = false;
  bool widthLabelShown_ = false;
};

extern TForm_Font* Form_Font;
