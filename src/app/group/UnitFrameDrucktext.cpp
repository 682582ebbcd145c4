/*
 * Shows a picture beside a number label in one frame, with margins, a marked colour, 32 text slots
 * and click callbacks. Pixel size and screen size are separate: SetImageSize or ShowPicture
 * decides what the bitmap holds, SetZoom turns the nominal size into widget sizes, and painting
 * stretches one onto the other. A new nominal size therefore alters the layout only at the next
 * SetZoom. Margins move the children and resize the frame without rescaling anything.
 */
#include "app/group/UnitFrameDrucktext.h"

#include "platform/WindowHelpers.h"

#include <QFileInfo>
#include <QLabel>
#include <QPalette>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

TStretchImage::TStretchImage(QWidget* parent) : QWidget(parent) {}

void TStretchImage::paintEvent(QPaintEvent*) {
  // With no bitmap nothing is drawn, so an empty slot shows the frame's background.
  if (Picture.isNull()) return;
  QPainter p(this);
  p.drawImage(rect(), Picture);
}

TFrameDrucktext::TFrameDrucktext(QWidget* owner) : QFrame(owner) {
  setObjectName(QStringLiteral("FrameDrucktext"));
  QFont font(QStringLiteral("Verdana"));
  font.setPointSize(8);
  setFont(font);
  setAutoFillBackground(true);
  Panel_Nummer = new QLabel(this);
  Panel_Nummer->setObjectName(QStringLiteral("Panel_Nummer"));
  Panel_Nummer->setAlignment(Qt::AlignCenter);
  QFont bold = font;
  bold.setBold(true);
  Panel_Nummer->setFont(bold);
  Panel_Nummer->setEnabled(false);
  // Disabled only so that clicks reach the frame: the number keeps the
  // window text colour, not the grey of a disabled control.
  QPalette numberPalette = Panel_Nummer->palette();
  // Without a colour group this sets all groups, including Disabled, which is the one this label
  // paints with.
  numberPalette.setColor(QPalette::WindowText, Qt::black);
  Panel_Nummer->setPalette(numberPalette);
  // Clicks on the parts belong to the frame.
  Panel_Nummer->setAttribute(Qt::WA_TransparentForMouseEvents);
  Image_Drucktext = new TStretchImage(this);
  Image_Drucktext->setObjectName(QStringLiteral("Image_Drucktext"));
  Image_Drucktext->setEnabled(false);
  Image_Drucktext->setAttribute(Qt::WA_TransparentForMouseEvents);

  applyColour();
  hide();
  // Qt delivers no mouse events to a disabled widget, so the callbacks stay silent until the frame
  // is enabled.
  setEnabled(false);
  SetFilePath(QString());
  SetZoom(Zoom);
  SetMargins(0, 0, 0);
  ClearParameterTexts();
  ClearYTexts();
  ClearDateTexts();
  // 96 thumbnails would hold 72 MB of pixels for nothing: the bitmap is only
  // allocated when the group panel draws into it.
  Image_Drucktext->Picture = QImage();
}

QString TFrameDrucktext::GetNumberText() const { return Panel_Nummer->text(); }
void TFrameDrucktext::SetNumberText(const QString& text) { Panel_Nummer->setText(text); }

void TFrameDrucktext::SetFilePath(const QString& path) {
  FilePath = path;
  setToolTip(path);
}

QString TFrameDrucktext::GetFileName() const {
  QString p = FilePath;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // Without a separator lastIndexOf gives -1, so mid(0) returns the whole string; "a\b.txt" gives
  // "b.txt".
  return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

void TFrameDrucktext::applyColour() { platform::setBackgroundColour(this, platform::colourFromBgr(Color)); }

void TFrameDrucktext::Mark() {
  marked_ = true;
  QFont f = Panel_Nummer->font();
  f.setBold(true);
  Panel_Nummer->setFont(f);
  Color = 0x00CCFF;
  applyColour();
  update();
}

void TFrameDrucktext::Unmark() {
  marked_ = false;
  QFont f = Panel_Nummer->font();
  f.setBold(false);
  Panel_Nummer->setFont(f);
  Color = 0xC8D0D4;
  applyColour();
  update();
}

int TFrameDrucktext::ScaledLength(int length, double scale) {
  if (scale >= 1.0) return std::max(length, 1);
  return std::max(1, int(std::ceil(length * scale)));
}

QImage& TFrameDrucktext::Bitmap() {
  QImage& img = Image_Drucktext->Picture;
  const int w = ScaledLength(ImageWidth, PictureScale), h = ScaledLength(ImageHeight, PictureScale);
  // A size change discards what was drawn, so callers must redraw. The fill is needed because a
  // new QImage has uninitialised pixels.
  if (img.isNull() || img.width() != w || img.height() != h) {
    img = QImage(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
  }
  return img;
}

void TFrameDrucktext::SetImageSize(int width, int height, double scale) {
  ImageWidth = width;
  ImageHeight = height;
  PictureScale = std::min(scale, 1.0);
  Bitmap();
  Image_Drucktext->update();
}

void TFrameDrucktext::ShowPicture(const QImage& picture) {
  ImageWidth = picture.width();
  ImageHeight = picture.height();
  // At scale 1 the expected size equals the picture's own, so a later Bitmap() call keeps a
  // non-empty picture instead of replacing it.
  PictureScale = 1.0;
  Image_Drucktext->Picture = picture;
  Image_Drucktext->update();
}

void TFrameDrucktext::SetZoom(int percent) {
  Zoom = percent;
  // Integer division drops the fraction: 250 at 33 percent gives 82. Both children must be sized
  // before Relayout, which reads their sizes.
  const int h = ImageHeight * percent / 100;
  const int w = ImageWidth * percent / 100;
  Panel_Nummer->setGeometry(0, 0, 35, h);
  Image_Drucktext->setGeometry(Panel_Nummer->width(), 0, w, h);
  Relayout();
}

void TFrameDrucktext::SetMargins(int top, int bottom, int right) {
  TopMargin = top;
  BottomMargin = bottom;
  RightMargin = right;
  Relayout();
}

void TFrameDrucktext::Relayout() {
  Panel_Nummer->move(0, TopMargin);
  Panel_Nummer->setVisible(true);
  Image_Drucktext->move(Panel_Nummer->width(), TopMargin);
  Image_Drucktext->setVisible(true);
  resize(Panel_Nummer->width() + Image_Drucktext->width() + RightMargin,
         Image_Drucktext->height() + TopMargin + BottomMargin);
  update();
}

void TFrameDrucktext::ClearImage() {
  // Allocates the bitmap first if the slot has none.
  Bitmap().fill(Qt::white);
  Image_Drucktext->update();
}

void TFrameDrucktext::ClearParameterTexts() {
  // The three clear methods split slots 0 to 31 without overlap, so each group can be emptied
  // alone.
  for (int i = 0; i <= 14; ++i) DisplayTexts[i].clear();
}
void TFrameDrucktext::ClearYTexts() {
  for (int i = 15; i <= 19; ++i) DisplayTexts[i].clear();
}
void TFrameDrucktext::ClearDateTexts() {
  for (int i = 20; i <= 31; ++i) DisplayTexts[i].clear();
}

void TFrameDrucktext::FrameMouseDown(Qt::MouseButton button) {
  if (OnSlotMouseDown) OnSlotMouseDown(Index, button);
}

void TFrameDrucktext::mousePressEvent(QMouseEvent* event) { FrameMouseDown(event->button()); }

// The base handler is not called, as it would forward to mousePressEvent and report the second
// press as another slot click.
void TFrameDrucktext::mouseDoubleClickEvent(QMouseEvent*) {
  if (OnDoubleClick) OnDoubleClick();
}
