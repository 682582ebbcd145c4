// The engine's view of the page: display steps reach the widgets by name,
// a confirmed dialog's values are kept as they were at OK, and the busy
// overlay covers the main window.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QProgressBar>

#include "ServicePageFixture.h"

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

TEST_F(Adapter, ConfirmedValuesAreKeptAsTheyWereAtOk) {
  startProgram();
  QWidget dialog;
  dialog.setObjectName("FormServiceTest");
  auto* list = new QComboBox(&dialog);
  list->setObjectName("ComboBox_Modus");
  list->addItems({"Aus", "Ein", "Auto"});
  list->setCurrentIndex(2);
  auto* edit = new QLineEdit(&dialog);
  edit->setObjectName("Edit_Code");
  edit->setText("0815");
  auto* box = new QCheckBox(&dialog);
  box->setObjectName("CheckBox_FuerAlle");
  box->setChecked(true);
  dialog.setProperty("ChosenMode", 4);

  ServicePageUi& ui = s->Ui();
  ui.SnapshotDialog(&dialog);
  // The user changes the dialog after OK; the engine reads what was confirmed.
  list->setCurrentIndex(0);
  edit->setText("9999");
  box->setChecked(false);
  EXPECT_EQ(ui.ItemIndex("FormServiceTest.ComboBox_Modus"), 2);
  EXPECT_EQ(ui.ItemText("FormServiceTest.ComboBox_Modus", 2), "Auto");
  EXPECT_EQ(ui.Text("FormServiceTest.Edit_Code"), "0815");
  EXPECT_TRUE(ui.Checked("FormServiceTest.CheckBox_FuerAlle"));
  EXPECT_EQ(ui.Number("FormServiceTest.ChosenMode"), 4);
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
  EXPECT_FALSE(Form_Main->Panel_DruckerSuchen->isHidden());
  EXPECT_EQ(Form_Main->ProgressBar_DruckerSuchen->maximum(), 7);
  EXPECT_FALSE(s->isEnabled());
  ui.SetProgress(4);
  EXPECT_EQ(Form_Main->ProgressBar_DruckerSuchen->value(), 4);
  ui.EndBusy();
  EXPECT_TRUE(Form_Main->Panel_DruckerSuchen->isHidden());
  EXPECT_TRUE(s->isEnabled());
  // A second end (closing the part after a transaction) changes nothing.
  ui.EndBusy();
  EXPECT_EQ(ui.busyEnds(), 1);
}

}  // namespace
