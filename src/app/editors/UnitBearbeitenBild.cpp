/*
 * Lets the user load, paint, resize and turn the picture of a bitmap element. Three pictures are
 * kept: Image_Bearbeiten as taken over, Image_Bearbeiten1 scaled from it, and Image_Bearbeiten2
 * turned from the scaled one. A size change runs through scaling and then turning, an angle change
 * through turning alone, and both end in turnAndStore, which writes the element. If the element
 * refuses the result, the callers restore the pictures and positions from before. Active is
 * switched off whenever the code itself writes into the fields.
 */
#include "app/editors/UnitBearbeitenBild.h"

#include "app/editors/UnitPaint.h"
#include "app/main/MainServices.h"
#include "editors/ImageTurn.h"
#include "editors/PictureLoad.h"
#include "platform/DataRoot.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

using framefields::Paint;

namespace {

// Width and Height follow the picture, so a null image gives 0 by 0. For the first two pictures
// the tag is the angle in degrees at which the pixels already stand.
void setPicture(TImage& im, const QImage& picture, int tag) {
  im.Picture = picture;
  im.Width = picture.width();
  im.Height = picture.height();
  im.Tag = tag;
  im.Transparent = false;
  im.TransparentColor = drucktext::clWhite;
}

}  // namespace

TFrame_BearbeitenBild::TFrame_BearbeitenBild(QWidget* owner) : TElementFrame(owner) {
  setObjectName(QStringLiteral("Frame_BearbeitenBild"));
  Image_Bearbeiten.Name = QStringLiteral("Image_Bearbeiten");
  Image_Bearbeiten1.Name = QStringLiteral("Image_Bearbeiten1");
  Image_Bearbeiten2.Name = QStringLiteral("Image_Bearbeiten2");
  for (TImage* im : {&Image_Bearbeiten, &Image_Bearbeiten1, &Image_Bearbeiten2}) {
    im->Visible = false;
    im->Picture.fill(Qt::white);
  }
  auto* outer = new QHBoxLayout(this);

  GroupBox_Grafik = new QGroupBox(QStringLiteral("Grafik Objekt"), this);
  GroupBox_Grafik->setObjectName(QStringLiteral("GroupBox_Grafik"));
  auto* gg = new QVBoxLayout(GroupBox_Grafik);
  SpeedButton_Paint = new QPushButton(QStringLiteral("Bearbeiten"), GroupBox_Grafik);
  SpeedButton_Paint->setObjectName(QStringLiteral("SpeedButton_Paint"));
  gg->addWidget(SpeedButton_Paint);
  gg->addStretch(1);
  outer->addWidget(GroupBox_Grafik, 1);

  GroupBox_Oeffnen = new QGroupBox(QStringLiteral("Grafik"), this);
  GroupBox_Oeffnen->setObjectName(QStringLiteral("GroupBox_Oeffnen"));
  auto* og = new QGridLayout(GroupBox_Oeffnen);
  SpeedButton_Laden = new QPushButton(QStringLiteral("Öffnen"), GroupBox_Oeffnen);
  SpeedButton_Laden->setObjectName(QStringLiteral("SpeedButton_Laden"));
  og->addWidget(SpeedButton_Laden, 0, 0, 1, 3);
  framefields::MakeSizeRows(GroupBox_Oeffnen, og, this, {"Hoehe", "Breite", "GrafikWinkel", 1200},
                            {Label_Hoehe, Edit_Hoehe, UpDown_Hoehe}, {Label_Breite, Edit_Breite, UpDown_Breite},
                            {Label_GrafikWinkel, Edit_GrafikWinkel, UpDown_GrafikWinkel}, CheckBox_Proportional,
                            {[this] { Edit_HoeheChange(); }, [this] { Edit_BreiteChange(); },
                             [this] { Edit_GrafikWinkelChange(); }, [this] { CheckBox_ProportionalClick(); }});
  outer->addWidget(GroupBox_Oeffnen, 2);

  connect(SpeedButton_Laden, &QPushButton::clicked, this, [this] { SpeedButton_LadenClick(); });
  connect(SpeedButton_Paint, &QPushButton::clicked, this, [this] { SpeedButton_PaintClick(); });

  CheckBox_Proportional->setChecked(true);
  CheckBox_ProportionalClick();
}

// isHidden() is true only when the frame itself was hidden. If just a parent is hidden or the
// window is minimised, the frame stays active and goes on writing when it reappears.
void TFrame_BearbeitenBild::hideEvent(QHideEvent* event) {
  if (isHidden()) Active = false;
  TElementFrame::hideEvent(event);
}

void TFrame_BearbeitenBild::emptyPictures() {
  for (TImage* im : {&Image_Bearbeiten, &Image_Bearbeiten1, &Image_Bearbeiten2}) setPicture(*im, QImage(), 0);
}

void TFrame_BearbeitenBild::setFields(int width, int height, int angle) {
  const bool was = Active;
  Active = false;
  UpDown_Breite->SetPositionRefresh(width);
  UpDown_Hoehe->SetPositionRefresh(height);
  UpDown_GrafikWinkel->SetPositionRefresh(angle);
  Active = was;
}

// Takes the element as it stands, already turned, as the new base. Without a selected element the
// frame is left inactive and its fields keep their old values.
void TFrame_BearbeitenBild::ShowElement() {
  Active = false;
  if (!Text || !Text->SelectedImage) return;
  emptyPictures();
  // A copy without the selection mark the selected element carries.
  const QImage picture = Text->SelectedPictureWithoutMark().convertToFormat(QImage::Format_RGB32);
  int escapement = 0;
  // The escapement is in tenths of a degree, so 450 gives 45. If it cannot be read, the picture
  // counts as unturned.
  const int angle = Text->GetElementEscapement(escapement) == 0 ? escapement / 10 : 0;
  // The angle goes into the tags because these pixels are already turned by it; turnAndStore then
  // turns by the difference only. An element opened at 90 and set to 135 is turned by 45.
  setPicture(Image_Bearbeiten, picture, angle);
  setPicture(Image_Bearbeiten1, picture, angle);
  setPicture(Image_Bearbeiten2, picture, 0);
  UpDown_Hoehe->SetPositionRefresh(picture.height());
  UpDown_Breite->SetPositionRefresh(picture.width());
  UpDown_GrafikWinkel->SetPositionRefresh(angle);
  // After the positions are set, since the ratio is computed from them.
  CheckBox_ProportionalClick();
  show();
  setEnabled(true);
  raise();
  Edit_Hoehe->setFocus();
  Active = true;
}

// Makes a picture the new base at angle 0 and leaves the frame active. Text must not be null, and
// the caller still has to call changed() and renew the size ratio.
void TFrame_BearbeitenBild::takeNewPicture(const QImage& picture) {
  setPicture(Image_Bearbeiten, picture, 0);
  setPicture(Image_Bearbeiten1, picture, 0);
  setPicture(Image_Bearbeiten2, picture, 0);
  Active = false;
  UpDown_Breite->SetPositionRefresh(picture.width());
  UpDown_Hoehe->SetPositionRefresh(picture.height());
  UpDown_GrafikWinkel->SetPositionRefresh(0);
  Active = true;
  Text->SetBitmapElement(picture, 0);
}

void TFrame_BearbeitenBild::SpeedButton_LadenClick() {
  SpeedButton_Laden->repaint();
  if (!Text || !Text->SelectedImage) return;
  const QStringList paths = mainServices() ? mainServices()->Paths() : QStringList();
  FileDialogRequest request;
  request.Title = mainServices() ? mainServices()->UiText(32) : QStringLiteral("Öffnen Grafik");
  request.Places = WithStandardPlaces({{QStringLiteral("Rivezu50"), paths.value(platform::PathIndex::PathBmp)},
                                       {QStringLiteral("-"), QString()},
                                       {QStringLiteral("Zedire"), paths.value(platform::PathIndex::PathOldBmp2)},
                                       {QStringLiteral("Reziza20"), paths.value(platform::PathIndex::PathOldBmp1)},
                                       {QStringLiteral("-"), QString()}});
  // Only the kinds this platform reads are offered.
  request.Extensions = editors::ReadablePictureExtensions();
  request.FixedExtensions = request.Extensions;
  request.DefaultExtension = QStringLiteral("bmp");
  request.ClipboardFolder = paths.value(platform::PathIndex::PathTmp) + QStringLiteral("BMP");
  const FileDialogResult chosen = mainwindow::showFileDialog(request);
  if (chosen.startFailed()) platform::Beep(platform::BeepKind::Error);
  // Cancelling ends here, before the element is emptied, so its picture stays. The selection is
  // tested again because it may have gone while the dialog was open.
  if (!chosen.chosen() || !Text->SelectedImage) return;

  emptyPictures();
  Text->SetBitmapElement(Image_Bearbeiten.Picture, 0);
  changed();
  QImage loaded;
  // An unreadable, unknown or oversized file leaves the empty element, silently.
  if (!editors::LoadPictureFile(chosen.Path, loaded)) return;
  takeNewPicture(editors::ToBlackAndWhiteOnLoad(loaded));
  CheckBox_Proportional->setChecked(true);
  // Called directly as well, because setChecked emits toggled only when the state changes; with
  // the box already checked the ratio of the previous picture would remain.
  CheckBox_ProportionalClick();
  changed();
}

void TFrame_BearbeitenBild::SpeedButton_PaintClick() {
  SpeedButton_Paint->repaint();
  // The element is left alone unless the editor accepts the picture and closes with result 1.
  if (!Form_Paint || !Text || !Text->SelectedImage) return;
  // The copy carries no selection mark, so none is taken off in the editor.
  if (Form_Paint->LoadPicture(Text->SelectedPictureWithoutMark(), 0) != 0) return;
  const int r = mainwindow::showModal(Form_Paint);
  if (r != 1 || !Text->SelectedImage) return;
  emptyPictures();
  Text->SetBitmapElement(Image_Bearbeiten.Picture, 0);
  QImage painted = Form_Paint->Picture().convertToFormat(QImage::Format_RGB32);
  // An empty result is kept as an empty element, and the fields keep their numbers.
  if (painted.isNull()) {
    changed();
    return;
  }
  // Colour survives in mode 3 only; in the other modes the picture becomes monochrome before it is
  // stored.
  if (Text->ColourMode != 3) drucktext::ReduceToMonochrome(painted);
  takeNewPicture(painted);
  // The box stays as the user set it; only the ratio is renewed for the new size.
  CheckBox_ProportionalClick();
  changed();
}

// Scales from the base picture each time, so making it small and then large again loses no detail.
// Fast transformation does not blend pixels, so a black and white picture gets no grey tones. The
// tag is passed on, as scaling does not change the angle.
void TFrame_BearbeitenBild::scale(int width, int height) {
  const QImage& base = Image_Bearbeiten.Picture;
  QImage scaled = base.isNull() ? QImage() : base.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  setPicture(Image_Bearbeiten1, scaled.convertToFormat(QImage::Format_RGB32), Image_Bearbeiten1.Tag);
}

// Handles both size fields; SizeRatio is width divided by height. For a 200 by 100 picture the
// ratio is 2: height 150 gives width 300, while height 700 would need 1400, so width stops at 1200
// and height goes back to 600. Fractions are cut off, so width 5 gives height 2.
void TFrame_BearbeitenBild::sizeChange(QLineEdit* edit, TUpDown* upDown, TUpDown* partner, bool isHeight) {
  // Read before TakeFieldNumber moves the position, as these are the values to return to if the
  // element refuses the size.
  const int own0 = upDown->Position(), partner0 = partner->Position();
  int v = 0;
  if (!framefields::TakeFieldNumber(edit, upDown, Active, v)) return;
  int other = partner->Position();
  // The width branch divides by the ratio, so it is left out when that is 0.
  if (CheckBox_Proportional->isChecked() && (isHeight || SizeRatio != 0)) {
    other = static_cast<int>(isHeight ? v * SizeRatio : v / SizeRatio);
    if (other < 1) {
      other = 1;
    } else if (other > partner->Max) {
      other = partner->Max;
      if (SizeRatio != 0) {
        v = static_cast<int>(isHeight ? other / SizeRatio : other * SizeRatio);
        Active = false;
        upDown->SetPositionRefresh(v);
        Active = true;
      }
    }
    // Refreshing the partner's field calls sizeChange for it; while inactive that call only paints
    // the field, so the two fields do not drive each other.
    Active = false;
    partner->SetPositionRefresh(other);
    Active = true;
  }
  const TImage scaled0 = Image_Bearbeiten1, turned0 = Image_Bearbeiten2;
  scale(isHeight ? other : v, isHeight ? v : other);
  // A result of 0 means nothing was stored, for instance because the angle field is empty. The
  // scaled picture is kept then, and the new size is stored once an angle is typed.
  if (turnAndStore() >= 0) return;
  // Too large for an element: the field turns red, and the frame goes back
  // to the picture and sizes the element holds.
  Image_Bearbeiten1 = scaled0;
  Image_Bearbeiten2 = turned0;
  Paint(edit, false);
  upDown->TakePosition(own0);
  if (partner->Position() != partner0) {
    Active = false;
    partner->SetPositionRefresh(partner0);
    Active = true;
  }
}

void TFrame_BearbeitenBild::Edit_HoeheChange() { sizeChange(Edit_Hoehe, UpDown_Hoehe, UpDown_Breite, true); }

void TFrame_BearbeitenBild::Edit_BreiteChange() { sizeChange(Edit_Breite, UpDown_Breite, UpDown_Hoehe, false); }

// The scaled picture is not touched by an angle change, so only the turned one and the angle need
// restoring.
void TFrame_BearbeitenBild::Edit_GrafikWinkelChange() {
  const int angle0 = UpDown_GrafikWinkel->Position();
  const TImage turned0 = Image_Bearbeiten2;
  if (turnAndStore() >= 0) return;
  // Turned this far the picture would be too large for an element.
  Image_Bearbeiten2 = turned0;
  Paint(Edit_GrafikWinkel, false);
  UpDown_GrafikWinkel->TakePosition(angle0);
}

// Returns 1 when the element was written, 0 when there was nothing to write (inactive, no
// selection, or an empty angle or lone minus), and -1 when the element refused the picture. Only
// -1 obliges the caller to go back.
int TFrame_BearbeitenBild::turnAndStore() {
  if (!Active) {
    Paint(Edit_GrafikWinkel, true);
    return 0;
  }
  if (!Text || !Text->SelectedImage) return 0;
  const QString trimmed = Edit_GrafikWinkel->text().trimmed();
  if (trimmed.isEmpty() || trimmed == QLatin1String("-")) {
    Paint(Edit_GrafikWinkel, false);
    return 0;
  }
  Paint(Edit_GrafikWinkel, true);
  int angle = UpDown_GrafikWinkel->Position();
  if (!framefields::ParseDecimal(trimmed, angle)) angle = UpDown_GrafikWinkel->Position();
  // -180 is the same turn as 180 and is written that way; anything further out is clamped, so -200
  // becomes -179 and 200 becomes 180.
  if (angle == -180) angle = 180;
  else if (angle < -179) angle = -179;
  else if (angle > 180) angle = 180;
  UpDown_GrafikWinkel->TakePosition(angle);
  if (QString::number(angle) != trimmed) {
    Active = false;
    UpDown_GrafikWinkel->SetPositionRefresh(angle);
    Active = true;
  }
  // The turn still missing from the scaled picture, taken the short way round: from 170 to -170
  // the difference is -340, which becomes 20. With both angles between -179 and 180 one correction
  // is enough.
  int d = angle - Image_Bearbeiten1.Tag;
  if (d > 180) d -= 360;
  else if (d < -180) d += 360;
  // Always from the scaled picture, so that turning back loses nothing.
  const QImage turned = editors::TurnPicture(Image_Bearbeiten1.Picture, d);
  // The angle goes back in tenths of a degree. Image_Bearbeiten2 and the redraw follow only when
  // the element has taken the picture.
  if (!Text->SetBitmapElementSized(turned, turned.width(), turned.height(), angle * 10)) return -1;
  setPicture(Image_Bearbeiten2, turned, 0);
  changed();
  return 1;
}

// The ratio is fixed here and not after each size change, so cut-off fractions do not add up over
// several edits. Checking the box after a free resize takes the sizes of that moment. Unchecked,
// or with a size of 0, it is 1.
void TFrame_BearbeitenBild::CheckBox_ProportionalClick() {
  const int w = UpDown_Breite->Position(), h = UpDown_Hoehe->Position();
  SizeRatio = CheckBox_Proportional->isChecked() && w > 0 && h > 0 ? double(w) / h : 1.0;
}
