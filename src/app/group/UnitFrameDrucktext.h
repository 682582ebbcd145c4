#pragma once
// The thumbnail of one group slot: the print text's number, its picture
// scaled by the control, and the summary of the print text that the group
// panel keeps so that it need not load files to lay out or save the group.
#include <QFrame>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

class QLabel;

// Shows a bitmap stretched to the control's size.
class TStretchImage : public QWidget {
  Q_OBJECT
 public:
  explicit TStretchImage(QWidget* parent);
  QImage Picture;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TFrameDrucktext : public QFrame {
  Q_OBJECT
 public:
  explicit TFrameDrucktext(QWidget* owner = nullptr);

  int GetIndex() const { return Index; }
  void SetIndex(int index) { Index = index; }
  QString GetNumberText() const;
  void SetNumberText(const QString& text);
  QString GetFilePath() const { return FilePath; }
  void SetFilePath(const QString& path);
  QString GetFileName() const;

  void Mark();
  void Unmark();
  bool IsMarked() const { return marked_; }
  // The picture stands for width x height pixels; below a scale of 1 it
  // holds fewer, and the control stretches it all the same.
  void SetImageSize(int width, int height, double scale = 1.0);
  // Shows the picture as it is (shared, not copied), at its own size.
  void ShowPicture(const QImage& picture);
  // Pixels of a picture side of that length at that scale: at least 1.
  static int ScaledLength(int length, double scale);
  void SetZoom(int percent);
  void SetMargins(int top, int bottom, int right);
  void Relayout();
  void ClearImage();
  void ClearParameterTexts();
  void ClearYTexts();
  void ClearDateTexts();
  // The bitmap that the group panel draws into; allocated on first use.
  QImage& Bitmap();
  void FrameMouseDown(Qt::MouseButton button);

  QLabel* Panel_Nummer = nullptr;
  TStretchImage* Image_Drucktext = nullptr;

  int Index = -1;
  // The slot holds a print text. Kept apart from the widget's enabled state,
  // which also follows its window (a report disables the main window).
  bool Used = false;
  QString FilePath;
  int Zoom = 50;
  int ImageWidth = 1800, ImageHeight = 104;
  double PictureScale = 1.0;
  int TopMargin = 0, BottomMargin = 0, RightMargin = 0;
  std::uint32_t Color = 0xC8D0D4;

  // Stored summary of the print text.
  int FileVersion = 0, DateUsageFlag1 = 0, DateUsageFlag2 = 0;
  int LeadIn = 0, PrintLength = 0, Spacing = 0, LeadOut = 0, PrintCount = 0, Orientation = 0;
  int LeadIn2 = 0, PrintLength2 = 0, Spacing2 = 0, LeadOut2 = 0, PrintCount2 = 0;
  int LeadInY = 0, SpacingY = 0, LeadOutY = 0, PrintCountY = 0;
  QString DisplayTexts[32];

  // Set by the group panel: a click makes the print text current (and the
  // right button opens the tools menu); a double click edits it.
  std::function<void(int index, Qt::MouseButton button)> OnSlotMouseDown;
  std::function<void()> OnDoubleClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void applyColour();
  bool marked_ = false;
};

