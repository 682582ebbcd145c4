// View commands of the group page (display options, normal view or preview,
// zoom steps), the grid and crosshair buttons of the element editor and the
// export of the selected element as a bitmap file.
#include "app/widgets/ClickLabel.h"
#include "app/widgets/Hourglass.h"
#include "app/main/MainServices.h"
#include "app/group/UnitAuswahl.h"
#include "app/main/UnitMain.h"
#include "platform/SaveFailure.h"
#include "platform/DataRoot.h"
#include "platform/MessageService.h"
#include "platform/WholeFile.h"
#include "platform/WindowHelpers.h"

#include <QAction>
#include <QApplication>
#include <QImageWriter>
#include <QLabel>
#include <QBuffer>
#include <QToolButton>

namespace {

const int kZoomPercent[] = {10, 25, 50, 75, 100, 150, 200, 400};

// 12 dots to the millimetre.
constexpr int kGridQuarter = 3;
constexpr int kGridHalf = 6;
constexpr int kGridMillimetre = 12;

}  // namespace

// ------------------------------------------------------------ view menu

void TForm_Main::reselectCurrent() { FrameAuswahl->SelectPrintText(FrameAuswahl->GetCurrentIndex()); }

void TForm_Main::MenuItem_AnsichtParameterClick(QObject*) {
  QAction* item = Item(QStringLiteral("MenuItem_AnsichtParameter"));
  const int tag = platform::tagOf(item) == 0 ? 1 : 0;
  SetTicked(item, tag == 1);
  Hourglass cursor;
  FrameAuswahl->SetView(-1, -1, tag, -1);
  reselectCurrent();
}

void TForm_Main::MenuItem_AnsichtDatumClick(QObject*) {
  QAction* item = Item(QStringLiteral("MenuItem_AnsichtDatum"));
  const int tag = platform::tagOf(item) == 0 ? 1 : 0;
  SetTicked(item, tag == 1);
  Hourglass cursor;
  FrameAuswahl->SetView(-1, -1, -1, tag);
  reselectCurrent();
}

void TForm_Main::MenuItem_AnsichtTyp1Click(QObject*) {
  Hourglass cursor;
  QAction* normal = Item(QStringLiteral("MenuItem_AnsichtTyp1"));
  SetTicked(normal, true);
  SetTicked(Item(QStringLiteral("MenuItem_AnsichtTyp2")), false);
  // The caption as the menu shows it, translated or not, without the
  // accelerator mark.
  Panel_Unten3->setText(QString(normal->text()).remove(QLatin1Char('&')));
  FrameAuswahl->SetView(0, -1, -1, -1);
  reselectCurrent();
}

void TForm_Main::MenuItem_AnsichtTyp2Click(QObject*) {
  Hourglass cursor;
  QAction* preview = Item(QStringLiteral("MenuItem_AnsichtTyp2"));
  SetTicked(Item(QStringLiteral("MenuItem_AnsichtTyp1")), false);
  SetTicked(preview, true);
  Panel_Unten3->setText(QString(preview->text()).remove(QLatin1Char('&')));
  FrameAuswahl->SetView(1, -1, -1, -1);
  reselectCurrent();
}

void TForm_Main::zoomTo(int percent) {
  Hourglass cursor;
  for (int z : kZoomPercent) SetTicked(Item(QStringLiteral("MenuItem_Zoom%1").arg(z)), z == percent);
  Panel_Unten4->setText(QStringLiteral("%1%").arg(percent));
  FrameAuswahl->SetZoom(percent);
  reselectCurrent();
}

void TForm_Main::ZoomClick(QAction* item) {
  const int index = int(ZoomItems().indexOf(item));
  if (index >= 0) zoomTo(kZoomPercent[index]);
}

void TForm_Main::MenuItem_Zoom400Click(QObject*) { zoomTo(400); }
void TForm_Main::MenuItem_Zoom200Click(QObject*) { zoomTo(200); }
void TForm_Main::MenuItem_Zoom150Click(QObject*) { zoomTo(150); }
void TForm_Main::MenuItem_Zoom100Click(QObject*) { zoomTo(100); }
void TForm_Main::MenuItem_Zoom75Click(QObject*) { zoomTo(75); }
void TForm_Main::MenuItem_Zoom50Click(QObject*) { zoomTo(50); }
void TForm_Main::MenuItem_Zoom25Click(QObject*) { zoomTo(25); }
void TForm_Main::MenuItem_Zoom10Click(QObject*) { zoomTo(10); }

// ------------------------------------------------------ editor tool bar

void TForm_Main::rasterClick(QToolButton* button, int step) {
  // One group of three where all may be up: a pressed button lifts the others.
  if (button->isChecked()) {
    for (QToolButton* b : {SpeedButton_Raster1, SpeedButton_Raster2, SpeedButton_Raster3})
      if (b != button) b->setChecked(false);
  }
  const int s = button->isChecked() ? step : 1;
  FrameBearbeiten->Frame_DrucktextBearbeiten->SetRaster(s, s, s, s);
  FrameBearbeiten->PageControl_BearbeitenChange(this);
}

void TForm_Main::SpeedButton_Raster1Click(QObject*) { rasterClick(SpeedButton_Raster1, kGridQuarter); }
void TForm_Main::SpeedButton_Raster2Click(QObject*) { rasterClick(SpeedButton_Raster2, kGridHalf); }
void TForm_Main::SpeedButton_Raster3Click(QObject*) { rasterClick(SpeedButton_Raster3, kGridMillimetre); }

void TForm_Main::SpeedButton_FadenkreuzClick(QObject*) {
  const std::uint8_t on = SpeedButton_Fadenkreuz->isChecked() ? 1 : 0;
  FrameBearbeiten->Frame_DrucktextBearbeiten->SetCrosshairVisible(on, on);
  FrameBearbeiten->PageControl_BearbeitenChange(this);
}

// The editor's tool strips come up with the grid and crosshair as last
// chosen, or go under the group's again.
void TForm_Main::showEditTools(bool show) {
  if (!show) {
    Panel_Bearbeiten1->lower();
    Panel_Bearbeiten2->lower();
    return;
  }
  Panel_Bearbeiten1->raise();
  Panel_Bearbeiten2->raise();
  if (SpeedButton_Raster1->isChecked()) SpeedButton_Raster1Click(this);
  else if (SpeedButton_Raster2->isChecked()) SpeedButton_Raster2Click(this);
  else if (SpeedButton_Raster3->isChecked()) SpeedButton_Raster3Click(this);
  SpeedButton_FadenkreuzClick(this);
}

void TForm_Main::SpeedButton_ExportierenClick(QObject*) {
  SpeedButton_Exportieren->repaint();
  FileDialogRequest request;
  request.Title = UiTexts.value(35);
  request.Places = WithStandardPlaces({{QStringLiteral("Rivezu50"), PathTable.value(platform::PathIndex::PathBmp)},
                                       {QStringLiteral("-"), QString()},
                                       {QStringLiteral("Zedire"), PathTable.value(platform::PathIndex::PathOldBmp2)},
                                       {QStringLiteral("Reziza20"), PathTable.value(platform::PathIndex::PathOldBmp1)},
                                       {QStringLiteral("-"), QString()}});
  request.Mode = FileDialogMode::Save;
  request.DefaultExtension = QStringLiteral("bmp");
  request.ClipboardFolder = PathTable.value(platform::PathIndex::PathTmp) + QStringLiteral("BMP");
  const FileDialogResult chosen = mainwindow::showFileDialog(request);
  if (chosen.startFailed()) platform::Beep(platform::BeepKind::Error);
  if (!chosen.chosen()) return;

  // The picture is saved from a copy without the selection mark, so the
  // element on screen keeps its mark whatever the save does.
  TFrame_Drucktext* designer = FrameBearbeiten->Frame_DrucktextBearbeiten;
  const QImage picture = designer->SelectedPictureWithoutMark();
  const QString path = chosen.Path;
  if (picture.isNull() || path.isEmpty()) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  // Encoded first, then written whole or not at all: a failed save (a full
  // disk too) leaves an older file as it was.
  QByteArray bmp;
  QBuffer buffer(&bmp);
  QImageWriter writer(&buffer, "bmp");
  if (!buffer.open(QIODevice::WriteOnly) || !writer.write(picture)) {
    platform::ShowSaveFailure(-1, path, QStringLiteral("Das Bild lässt sich nicht als BMP schreiben."));
    return;
  }
  if (int error = 0; !platform::writeWholeFile(path, bmp, platform::FileAccess::Usual, &error))
    platform::ShowSaveFailure(platform::SaveFailureCode(error), path,
                              platform::WriteFailureCause(error, path, {bmp.size()}));
}
