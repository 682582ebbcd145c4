#pragma once
// The paint editor "Morvane": a modal window that edits one black-and-white
// picture (the picture of a bitmap element). The caller loads the picture
// with LoadPicture, shows the window modally and, on result 1 (OK), takes
// the edited picture from Picture(). The picture, the undo ring and the
// tools live in editors::PaintModel; this window shows them and maps the
// mouse, keys and buttons onto them.
#include <QDialog>
#include <QImage>
#include <QRect>

#include "editors/PaintModel.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

class TForm_Paint;

// Image_Paint: the picture drawn enlarged by the zoom, with the pixel grid
// over it (Image_Raster) when that is shown.
class TPaintCanvas : public QWidget {
  Q_OBJECT
 public:
  TPaintCanvas(TForm_Paint* form, QWidget* parent);
  bool GridVisible = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TForm_Paint* form_;
};

class TForm_Paint : public QDialog {
  Q_OBJECT
 public:
  TForm_Paint();

  // 0 done; -10 no picture (message shown); -20 any other failure.
  int LoadPicture(const QImage& picture, int focusRect);
  // The picture being edited (after OK, the edited one; after Cancel, the
  // one loaded).
  const QImage& Picture() const { return Model.Picture(); }

  editors::PaintModel Model;
  int PictureWidth = 0;
  int PictureHeight = 0;
  int Zoom = 6;
  bool Resizing = false;
  int ResizeStartX = 0, ResizeStartY = 0, ResizeStartWidth = 0, ResizeStartHeight = 0;

  void PushUndo();

  // Handlers.
  void FormShow();
  void FormClose();
  void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
  // True: the wheel was handled (always).
  bool FormMouseWheel(bool down, Qt::KeyboardModifiers modifiers);
  void ComboBox_ZoomChange();
  void Panel_ZoomClick();
  void CheckBox_RasterClick();
  void Panel_RasterClick();
  void ComboBox_DickeChange();
  void Panel_DickeClick();
  void Panel_TransparentClick();
  void SpeedButton_SWClick();
  void SpeedButton_WSClick();
  void SpeedButton_InvertierenClick();
  void SpeedButton_RasternHClick();
  void SpeedButton_RasternVClick();
  void SpeedButton_RasternClick();
  void SpeedButton_SpiegelnHClick();
  void SpeedButton_SpiegelnVClick();
  void SpeedButton_UndoBwdClick();
  void SpeedButton_UndoFwdClick();
  void BitBtn_OKClick();
  void BitBtn_CancelClick();
  // A tool button: its tool code.
  void ToolClick(int tool);
  void Image_PaintMouseDown(int x, int y, bool leftButton);
  void Image_PaintMouseMove(int x, int y);
  void Image_PaintMouseUp(int x, int y);
  void Panel_UntenMouseDown(const QPoint& globalPos);
  void Panel_UntenMouseMove(const QPoint& globalPos);
  void Panel_UntenMouseUp();
  void Panel_UntenDblClick();

  QWidget* Panel_Oben = nullptr;
  QFrame* Panel_Zoom = nullptr;
  QComboBox* ComboBox_Zoom = nullptr;
  QFrame* Panel_Raster = nullptr;
  QCheckBox* CheckBox_Raster = nullptr;
  QToolButton* SpeedButton_SW = nullptr;
  QToolButton* SpeedButton_WS = nullptr;
  QFrame* Panel_Transparent = nullptr;
  QCheckBox* CheckBox_Transparent = nullptr;
  QFrame* Panel_Dicke = nullptr;
  QComboBox* ComboBox_Dicke = nullptr;
  QToolButton* SpeedButton_Invertieren = nullptr;
  QToolButton* SpeedButton_RasternH = nullptr;
  QToolButton* SpeedButton_RasternV = nullptr;
  QToolButton* SpeedButton_Rastern = nullptr;
  QToolButton* SpeedButton_SpiegelnH = nullptr;
  QToolButton* SpeedButton_SpiegelnV = nullptr;
  QToolButton* SpeedButton_UndoBwd = nullptr;
  QToolButton* SpeedButton_UndoFwd = nullptr;
  QWidget* Panel_Left = nullptr;
  QButtonGroup* ToolGroup = nullptr;
  QToolButton* SpeedButton_Zeichnen = nullptr;
  QToolButton* SpeedButton_Pinsel = nullptr;
  QToolButton* SpeedButton_Linie = nullptr;
  QToolButton* SpeedButton_Rechteck = nullptr;
  QToolButton* SpeedButton_RechteckGefuellt = nullptr;
  QToolButton* SpeedButton_Kreis = nullptr;
  QToolButton* SpeedButton_KreisGefuellt = nullptr;
  QToolButton* SpeedButton_Fuellen = nullptr;
  QToolButton* SpeedButton_Kopieren = nullptr;
  QToolButton* SpeedButton_Ausschneiden = nullptr;
  QToolButton* SpeedButton_Einfuegen = nullptr;
  QScrollArea* ScrollBox_Paint = nullptr;
  TPaintCanvas* Image_Paint = nullptr;
  QWidget* Panel_Unten = nullptr;
  QPushButton* BitBtn_OK = nullptr;
  QPushButton* BitBtn_Cancel = nullptr;
  QLabel* Image_ChangeSize = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void applyToolControls();
  void stepZoom(int delta);
  QToolButton* toolButton(int tool) const;

  bool firstShow_ = true;
  QRect savedBounds_;
};

extern TForm_Paint* Form_Paint;
