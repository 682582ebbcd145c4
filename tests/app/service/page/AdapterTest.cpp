// The engine's view of the page: display steps reach the widgets by name,
// a confirmed dialog's values are kept as they were at OK, and the busy
// overlay covers the main window.
#include <QCheckBox>
#include "common/MainWindowAccess.h"
#include <QComboBox>
#include <QFrame>
#include <QProgressBar>

#include "ServicePageFixture.h"
#include "app/service/Unitserviceposition.h"
#include "app/service/dialogs/DialogSupport.h"

using namespace servicepagetest;

namespace {

class Adapter : public ServicePageFixture {};

TEST_F(Adapter, DisplayStepsReachThePageAndOtherWindowsByName) {
  startProgram();
  ServicePageUi& ui = s->Ui();
  ui.SetText("Edit_GeraetTyp", "Rivezu50 QRTx-50");
  ui.SetColour("Edit_GeraetTyp", service::Colour::Value);
  ui.SetTag("Edit_GeraetTyp", 3);
  ui.SetEnabled("SpeedButton_GeraetTyp", false);
  ui.SetText("Label_DruckgeschwindigkeitIst.Hint", "Takte pro Sekunde");
  auto* edit = s->findChild<QLineEdit*>("Edit_GeraetTyp");
  EXPECT_EQ(edit->text(), "Rivezu50 QRTx-50");
  EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 170, 255));
  EXPECT_EQ(edit->property("Tag").toInt(), 3);
  EXPECT_FALSE(s->findChild<QToolButton*>("SpeedButton_GeraetTyp")->isEnabled());
  EXPECT_EQ(s->findChild<QLabel*>("Label_DruckgeschwindigkeitIst")->toolTip(), "Takte pro Sekunde");
  // A value longer than its field shows its beginning.
  ui.SetText("Edit_EinlauferkennungModus", "Positive Logik ViveZuru50 mit einem langen Zusatz");
  EXPECT_EQ(s->findChild<QLineEdit*>("Edit_EinlauferkennungModus")->cursorPosition(), 0);
  // A window named alone is the window itself.
  ui.SetTag("FormServiceBedienung", 9);
  EXPECT_EQ(ServicePageUi::Window("FormServiceBedienung")->property("Tag").toInt(), 9);
  ui.SetText("FormServiceDruckqualitaetInfo", "Druckqualität (Test)");
  EXPECT_EQ(ServicePageUi::Window("FormServiceDruckqualitaetInfo")->windowTitle(), "Druckqualität (Test)");
  // What the engine showed is kept for controls that do not exist (yet).
  ui.SetText("FormServiceZeit.Edit_Stunden", "12");
  EXPECT_EQ(ui.control("FormServiceZeit.Edit_Stunden").text, "12");

  QWidget window;
  window.setObjectName("FormServiceTest");
  auto* field = new QLineEdit(&window);
  field->setObjectName("Edit_Wert");
  ui.SetText("FormServiceTest.Edit_Wert", "42");
  EXPECT_EQ(field->text(), "42");

  s->MessageTexts[3] = "Not ready";
  EXPECT_EQ(ui.PageText(3), "Not ready");
}

TEST_F(Adapter, AConfirmedDialogsValuesAreThoseOfItsOk) {
  startProgram();
  dialogtest::ScopedLevel level(10);
  ServicePageUi& ui = s->Ui();
  TFormServicePosition& d = *FormServicePosition;
  d.SetTag(3);
  d.PresetFromPage(3, true, 12);
  dialogtest::open(d);
  d.Edit_Position->setText("-20");
  d.CheckBox_FuerAlle->setChecked(true);
  ASSERT_EQ(dialogtest::pressOk(d), ServiceDialog::kResultOk);
  // The user changes the dialog after OK; the job's values stay those of OK.
  dialogtest::open(d);
  d.Edit_Position->setText("35");
  d.CheckBox_FuerAlle->setChecked(false);
  const service::ServiceValues v = ui.Snapshot("FormServicePosition");
  EXPECT_EQ(v.Text("FormServicePosition.Edit_Position"), "-20");
  EXPECT_TRUE(v.HasChecked("FormServicePosition.CheckBox_FuerAlle"));
  EXPECT_TRUE(v.Checked("FormServicePosition.CheckBox_FuerAlle"));
  EXPECT_EQ(v.Number("FormServicePosition.Tag"), 3);
  // Outside a job the input steps read the live controls.
  EXPECT_EQ(ui.Text("FormServicePosition.Edit_Position"), "35");
  EXPECT_FALSE(ui.Checked("FormServicePosition.CheckBox_FuerAlle"));
  EXPECT_EQ(ui.Number("FormServicePosition.Tag"), 3);
  d.BitBtn_CancelClick();
  // A page control's job takes what the store holds under its name.
  ui.SetText("Label_Backup.Hint", "/tmp/KONFIG_001.zsys5");
  EXPECT_EQ(ui.Snapshot("Label_Backup").Text("Label_Backup.Hint"), "/tmp/KONFIG_001.zsys5");
}

TEST_F(Adapter, WindowFlagsFollowTheServiceWindows) {
  startProgram();
  s->WatchServiceWindows();
  ServicePageUi& ui = s->Ui();
  EXPECT_FALSE(ui.MainUnitWindowVisible.load());
  FormServiceViveZuru50->show();
  FormServiceCounter->show();
  EXPECT_TRUE(ui.MainUnitWindowVisible.load());
  EXPECT_TRUE(ui.CounterWindowVisible.load());
  EXPECT_FALSE(ui.HeadUnitWindowVisible.load());
  FormServiceViveZuru50->hide();
  FormServiceCounter->hide();
  EXPECT_FALSE(ui.MainUnitWindowVisible.load());
  EXPECT_FALSE(ui.CounterWindowVisible.load());
}

TEST_F(Adapter, BusyOverlayCoversTheWindowUntilItEnds) {
  startProgram();
  ServicePageUi& ui = s->Ui();
  ui.BeginBusy(7);
  EXPECT_FALSE(mainWindow().Panel_DruckerSuchen()->isHidden());
  EXPECT_EQ(mainWindow().ProgressBar_DruckerSuchen()->maximum(), 7);
  EXPECT_FALSE(s->isEnabled());
  ui.SetProgress(4);
  EXPECT_EQ(mainWindow().ProgressBar_DruckerSuchen()->value(), 4);
  ui.EndBusy();
  EXPECT_TRUE(mainWindow().Panel_DruckerSuchen()->isHidden());
  EXPECT_TRUE(s->isEnabled());
  // A second end (closing the part after a transaction) changes nothing.
  ui.EndBusy();
  EXPECT_EQ(ui.busyEnds(), 1);
}

}  // namespace
