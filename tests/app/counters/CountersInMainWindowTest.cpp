// The counters page inside the started program: its settings at start, the
// main window's counters button, the shared view and the real target dialog.
#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"
#include "app/counters/UnitZaehlerSoll.h"
#include "platform/TextList.h"
#include "platform/WindowHelpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

class CountersInMainWindow : public apptest::AppFixture {};

TEST_F(CountersInMainWindow, SettingsAtStartButtonCaptionsViewAndTargetDialog) {
  QStringList lines{"V03.00"};
  for (int i = 0; i < 30; ++i) lines << (i == 0 ? "3" : "0");
  lines << "0" << "0" << "1" << "0" << "0" << "0" << "0" << "100" << "0" << "0";
  ASSERT_TRUE(platform::saveTextList(config("Rivezu50_5.ini"), lines));
  start();
  TFrame_Zaehler* z = mainWindow().FrameZaehler();
  EXPECT_EQ(z->Words.PrinterCounter[0].load(), 3);
  EXPECT_EQ(z->CounterMode[2].load(), 1);
  EXPECT_EQ(z->CounterTarget[2].load(), 100);

  mainWindow().SpeedButton_ZaehlerClick(nullptr);
  EXPECT_TRUE(z->isVisible());
  EXPECT_EQ(mainWindow().Label_ObenElse()->text(), "Zähler");

  // Counter 1 switched on with target 0 is reached at once.
  z->SpeedButton_ZaehlerClick(1);
  z->SpeedButton_ZaehlerEin->click();
  z->UpdateTotals();
  EXPECT_EQ(z->CounterOn[0].load(), 2);
  TFrame_Zaehler::BlinkPhase = 1;
  mainWindow().Timer_DatumTimer(nullptr);
  EXPECT_EQ(mainWindow().SpeedButton_Zaehler()->text(), "&Zähler") << "no blinking on the page itself";
  mainWindow().SpeedButton_GruppenClick(nullptr);
  QStringList captions;
  for (int i = 0; i < 3; ++i) {
    TFrame_Zaehler::BlinkPhase = i;  // the running clock also ticks
    mainWindow().Timer_DatumTimer(nullptr);
    captions << mainWindow().SpeedButton_Zaehler()->text();
  }
  EXPECT_EQ(captions, QStringList({"&Zähler", "(&Zähler)", "( &Zähler )"}));

  // One view for both pages.
  mainWindow().SpeedButton_ZaehlerClick(nullptr);
  z->MenuItem_DruckerAnsichtLayout->trigger();
  EXPECT_EQ(platform::tagOf(z->PopupMenu_DruckerAnsicht), 1);
  EXPECT_EQ(platform::tagOf(mainWindow().FrameDrucker()->PopupMenu_DruckerAnsicht), 1);
  z->MenuItem_DruckerAnsichtTabelle->trigger();
  EXPECT_EQ(platform::tagOf(mainWindow().FrameDrucker()->PopupMenu_DruckerAnsicht), 0);

  // The program's target dialog, typed into and confirmed.
  z->SpeedButton_ZaehlerClick(3);
  ASSERT_TRUE(z->SpeedButton_AnzahlTotalSoll->isEnabled());
  QTimer::singleShot(0, FormZaehlerSoll, [] {
    EXPECT_EQ(FormZaehlerSoll->windowTitle(), "Zähler 3");
    EXPECT_EQ(FormZaehlerSoll->Edit_AnzahlSoll->text(), "100");
    EXPECT_EQ(FormZaehlerSoll->ComboBox_AnzahlSollModus->currentIndex(), 1);
    FormZaehlerSoll->Edit_AnzahlSoll->setText("2500");
    FormZaehlerSoll->ComboBox_AnzahlSollModus->setCurrentIndex(0);
    FormZaehlerSoll->BitBtn_OK->click();
  });
  z->SpeedButton_AnzahlTotalSoll->click();
  EXPECT_EQ(z->CounterTarget[2].load(), 2500);
  EXPECT_EQ(z->CounterMode[2].load(), 0);
  EXPECT_EQ(z->Label_AnzahlTotalSoll->text(), "2500");
  EXPECT_EQ(z->Label_AnzahlTotalSollModus->text(), "Schnell");

  // Closing is refused while a counter runs; the settings are written on close.
  z->Words.CounterState[0] = 2;
  EXPECT_FALSE(Form_Main->close());
  z->Words.CounterState[0] = 0;
  EXPECT_TRUE(Form_Main->close());
  ASSERT_TRUE(platform::loadTextList(config("Rivezu50_5.ini"), lines));
  EXPECT_EQ(lines.value(38), "2500");
  EXPECT_EQ(lines.value(33), "0");
}

}  // namespace

namespace {

// The main window's counters button blinks in colours of its own; while a
// printer action disables it, it must look disabled like its neighbours.
TEST_F(CountersInMainWindow, DisabledCountersButtonLooksDisabled) {
  start();
  TFrame_Zaehler* z = mainWindow().FrameZaehler();
  z->CounterOn[0].store(1);  // running: the button blinks green
  for (int phase = 0; phase < 2; ++phase) {
    TFrame_Zaehler::BlinkPhase = phase;
    z->BlinkCounterButtons();
  }
  QToolButton* counters = mainWindow().SpeedButton_Zaehler();
  QToolButton* printers = mainWindow().SpeedButton_Drucker();
  counters->setEnabled(false);
  printers->setEnabled(false);
  EXPECT_EQ(counters->palette().color(QPalette::Disabled, QPalette::ButtonText),
            printers->palette().color(QPalette::Disabled, QPalette::ButtonText));
  z->CounterOn[0].store(0);
}

}  // namespace
