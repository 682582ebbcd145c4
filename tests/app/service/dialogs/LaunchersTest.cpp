// The service page's launchers in the running program against the simulated
// printer: a dialog opened from the page shows the printer's value, OK
// changes exactly that setting inside one configuration transaction, Cancel
// sends nothing; the information windows make the engine poll them while
// they are shown.
#include "DialogSupport.h"
#include "common/MainWindowAccess.h"
#include "app/language/LanguageFileWriter.h"
#include "app/language/UnitSprachen.h"
#include "app/service/ServiceClockDialog.h"
#include "app/service/ServiceLaunchers.h"
#include "app/service/Unitservicedruckkopf50.h"
#include "app/service/Unitservicedruckqualitaetinfo.h"
#include "app/service/Unitserviceeinlauf.h"
#include "app/service/page/ServicePageFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <mutex>

#include "printers/PrinterLink.h"

using namespace dialogtest;
using namespace servicepagetest;

namespace {

class Launchers : public ServicePageFixture {
 protected:
  void SetUp() override {
    startProgram();
    printerOnSim(1, "Halle 1");
    openPrinterPart();
    ASSERT_EQ(s->GetViewMode(), 1);
    ASSERT_TRUE(apptest::pumpUntil([&] { return value("Edit_GeraetTyp") != "?" && value("Edit_BedienteilIst") != "?"; },
                                   10000));
    FormServiceModusRivezu50->ApplyAccessLevel(10);
    launchers = s->findChild<ServiceLaunchers*>();
    ASSERT_NE(launchers, nullptr);
  }
  void TearDown() override {
    mainWindow().ShowModal() = nullptr;
    ServiceClockDialog::PcClock = nullptr;
    platform::Settings::instance().reset();
    ServicePageFixture::TearDown();
  }
  // The next modal window is handled by `act` (it runs with the window
  // shown) and left with OK (true) or Cancel.
  void answer(std::function<void(ServiceDialog*)> act, bool ok) {
    mainWindow().ShowModal() = [this, act, ok](QWidget* w) {
      auto* d = qobject_cast<ServiceDialog*>(w);
      if (!d) return 0;
      shown << d->objectName();
      open(*d);
      if (act) act(d);
      if (!ok) {
        d->reject();
        return d->result();
      }
      return pressOk(*d);
    };
  }
  bool sent(const QByteArray& line, int ms = 10000) {
    return apptest::pumpUntil([&] { return sim.commandLog().contains(line); }, ms);
  }
  // The commands from `first` on.
  QList<QByteArray> after(const QByteArray& first, int count) const {
    const auto l = sim.commandLog();
    const qsizetype i = l.indexOf(first);
    return i < 0 ? QList<QByteArray>() : l.mid(i, count);
  }

  ServiceLaunchers* launchers = nullptr;
  QStringList shown;
};

TEST_F(Launchers, EveryPageControlWithALauncherExists) {
  for (const QString& name : launchers->Controls()) EXPECT_NE(s->findChild<QWidget*>(name), nullptr) << name.toStdString();
}

TEST_F(Launchers, ADialogShowsThePrintersValueAndOkWritesExactlyTheChoice) {
  const int typeTag = s->findChild<QLineEdit*>("Edit_BedienteilIst")->property("Tag").toInt();
  int shownIndex = -2;
  const int choice = typeTag == 1 ? 2 : 1;
  answer(
      [&](ServiceDialog* d) {
        auto* list = d->findChild<QComboBox*>("ComboBox_Typ");
        shownIndex = list->currentIndex();
        list->setCurrentIndex(choice);
      },
      true);
  sim.clearLog();
  s->findChild<QToolButton*>("SpeedButton_Bedienteil")->click();
  EXPECT_EQ(shown, QStringList{"FormServiceBedienteil"});
  EXPECT_EQ(shownIndex, typeTag);
  const QByteArray command = "MMI " + QByteArray::number(choice);
  ASSERT_TRUE(sent("RESET 0"));
  const QByteArray word = platform::Settings::instance().serviceWord().toLatin1();
  const auto l = sim.commandLog();
  const qsizetype enter = l.indexOf("STATUS 0 50 " + word);
  ASSERT_GE(enter, 0);
  EXPECT_EQ(l.mid(enter + 3, 3), (QList<QByteArray>{command, "KONFIG/M 0", "RESET 0"}));
  EXPECT_EQ(pages.get().stored.value("MMI"), QByteArray::number(choice));
}

TEST_F(Launchers, TwoQuickConfirmationsBothReachThePrinterInOrderWithTheirOkValues) {
  int choice = 1;
  answer([&](ServiceDialog* d) { d->findChild<QComboBox*>("ComboBox_Typ")->setCurrentIndex(choice); }, true);
  sim.clearLog();
  // The second OK comes while the first write has not even started.
  launchers->Run("SpeedButton_Bedienteil");
  choice = 2;
  launchers->Run("SpeedButton_Bedienteil");
  // A change in the window after OK alters nothing that is sent.
  ServicePageUi::Window("FormServiceBedienteil")->findChild<QComboBox*>("ComboBox_Typ")->setCurrentIndex(3);
  ASSERT_TRUE(apptest::pumpUntil([&] { return sim.commandLog().count("RESET 0") >= 2; }, 20000));
  QList<QByteArray> writes;
  for (const QByteArray& line : sim.commandLog())
    if (line.startsWith("MMI ")) writes << line;
  EXPECT_EQ(writes, (QList<QByteArray>{"MMI 1", "MMI 2"}));
  ASSERT_TRUE(apptest::pumpUntil([&] { return !s->Ui().busy(); }, 10000));
  EXPECT_EQ(pages.get().stored.value("MMI"), QByteArray("2"));
}

// A setting confirmed while the printer refuses connections is not kept for
// later: it ends with its failure box at once, also when the page is closed
// right after the confirmation, and the printer that returns gets none of it.
TEST_F(Launchers, ASettingConfirmedWhileThePrinterIsAwayEndsWithItsFailureBoxAndIsNeverWritten) {
  auto* button = s->findChild<QToolButton*>("SpeedButton_DruckgeschwindigkeitTaktquelle");
  ASSERT_TRUE(apptest::pumpUntil([&] { return button->isEnabled(); }, 10000));
  QString speed;
  answer(
      [&](ServiceDialog* d) {
        // A page opened while the printer is away shows no source yet.
        d->findChild<QComboBox*>("ComboBox_Taktquelle")->setCurrentIndex(0);
        d->findChild<QLineEdit*>("Edit_DruckgeschwindigkeitSoll")->setText(speed);
      },
      true);
  sim.stop();
  ASSERT_TRUE(apptest::pumpUntil([&] { return LinkKind.load() < 0; }, 10000));
  const QString failed = QStringLiteral("Einstellung konnte nicht auf den Drucker übertragen werden.");

  // The page stays open.
  recorder.clear();
  speed = "333";
  launchers->Run("SpeedButton_DruckgeschwindigkeitTaktquelle");
  ASSERT_TRUE(apptest::pumpUntil([&] { return !recorder.boxes().empty(); }, 10000));
  EXPECT_EQ(recorder.boxes()[0].text, failed);
  ASSERT_TRUE(apptest::pumpUntil([&] { return !s->Ui().busy(); }, 10000));

  // The page closes right after the confirmation, before the engine (in a
  // long pause between two connection attempts) could take the job.
  s->CloseService();
  auto prepare = s->PrepareEngine;
  s->PrepareEngine = [prepare](platform::WorkerThread* t) {
    prepare(t);
    static_cast<service::Thread_XCOM*>(t)->Timings.connectRetryPauseMs = 60000;
  };
  openPrinterPart();
  ASSERT_EQ(s->GetViewMode(), 1);
  apptest::pumpUntil([] { return false; }, 200);  // its first attempt has failed
  recorder.clear();
  speed = "366";
  launchers->Run("SpeedButton_DruckgeschwindigkeitTaktquelle");
  EXPECT_TRUE(recorder.boxes().empty());
  s->CloseService();
  ASSERT_EQ(s->GetViewMode(), -1);
  ASSERT_TRUE(apptest::pumpUntil([&] { return !recorder.boxes().empty(); }, 10000));
  EXPECT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(recorder.boxes()[0].text, failed);
  s->PrepareEngine = prepare;
  // A dialog confirmed after the page has gone (its OK and the page's
  // close taken in one go) gets the box as well.
  recorder.clear();
  EXPECT_FALSE(s->PostConfirmedJob(service::job::WriteSpeed, "FormServiceGeschwindigkeit"));
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(recorder.boxes()[0].text, failed);

  // Back: the page opens again and reads the speed; neither value is sent.
  sim.clearLog();
  ASSERT_TRUE(sim.restartTcp());
  openPrinterPart();
  ASSERT_TRUE(apptest::pumpUntil([&] { return sim.commandLog().count("SPEED") >= 2; }, 20000));
  for (const QByteArray& line : sim.commandLog()) EXPECT_FALSE(line.startsWith("SPEED ")) << line.toStdString();
}

TEST_F(Launchers, TheTimeFromThePcIsTheTimeWhenTheCommandGoesOut) {
  QDateTime now(QDate(2026, 12, 12), QTime(10, 0, 0));
  ServiceClockDialog::PcClock = [&now] { return now; };
  answer([](ServiceDialog* d) { ASSERT_TRUE(d->findChild<QCheckBox*>("CheckBox_ZeitVonPC")->isChecked()); }, true);
  sim.clearLog();
  launchers->Run("SpeedButton_Zeit");
  // The engine gets to the job a moment after OK.
  now = now.addSecs(7);
  ASSERT_TRUE(sent("TIME 10:00:07"));
  EXPECT_FALSE(sim.commandLog().contains("TIME 10:00:00"));
}

TEST_F(Launchers, CancelSendsNothing) {
  answer([](ServiceDialog* d) { d->findChild<QComboBox*>("ComboBox_Modus")->setCurrentIndex(1); }, false);
  sim.clearLog();
  QMetaObject::invokeMethod(s->findChild<QLabel*>("Label_Aufstarten"), [&] { launchers->Run("Label_Aufstarten"); });
  QApplication::processEvents();
  EXPECT_EQ(shown, QStringList{"FormServiceAufstarten"});
  // Several poll passes later nothing was written.
  const int seen = sim.commandLog().count("STARTUP");
  ASSERT_TRUE(apptest::pumpUntil([&] { return sim.commandLog().count("STARTUP") >= seen + 2; }, 10000));
  for (const QByteArray& line : sim.commandLog()) EXPECT_FALSE(line.startsWith("STARTUP ")) << line.toStdString();
}

TEST_F(Launchers, PerHeadDialogsGetTheirHeadAndAllHeadsGoesToHead127) {
  answer(
      [](ServiceDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Ausrichtung [3]"));
        d->findChild<QComboBox*>("ComboBox_Druckrichtung")->setCurrentIndex(3);
      },
      true);
  launchers->Run("SpeedButton_Ausrichtung3Druckkopf50");
  ASSERT_TRUE(sent("RELOAD"));
  // The page stays busy until the transaction has ended.
  ASSERT_TRUE(apptest::pumpUntil([&] { return !s->Ui().busy(); }, 10000));
  EXPECT_EQ(after("RICHTUNG 3 2 1", 3), (QList<QByteArray>{"RICHTUNG 3 2 1", "KONFIG/M 0", "RELOAD"}));

  answer(
      [](ServiceDialog* d) {
        auto* e = d->findChild<QLineEdit*>("Edit_Position");
        e->setText("250");
        d->findChild<QCheckBox*>("CheckBox_FuerAlle")->setChecked(true);
      },
      true);
  launchers->Run("SpeedButton_Position4Druckkopf50");
  ASSERT_TRUE(sent("HEADPOS 127 250"));
}

TEST_F(Launchers, AnUnreadHeadPositionOpensEmptyAndCannotBeConfirmed) {
  auto* edit = s->findChild<QLineEdit*>("Edit_Position2Druckkopf50");
  edit->setText("?");
  bool okEnabled = true;
  QString shownText = "x";
  int tagAtOpen = 0;
  mainWindow().ShowModal() = [&](QWidget* w) {
    // Taken before any event runs: the engine's poll may refill the field.
    tagAtOpen = edit->property("Tag").toInt();
    auto* d = qobject_cast<ServiceDialog*>(w);
    open(*d);
    shownText = d->findChild<QLineEdit*>("Edit_Position")->text();
    okEnabled = d->BitBtn_OK->isEnabled();
    d->reject();
    return d->result();
  };
  launchers->Run("SpeedButton_Position2Druckkopf50");
  EXPECT_TRUE(shownText.isEmpty());
  EXPECT_FALSE(okEnabled);
  EXPECT_EQ(tagAtOpen, -1);
}

TEST_F(Launchers, AnOpenPrintQualityWindowFollowsLaterReads) {
  ASSERT_TRUE(apptest::pumpUntil(
      [&] { return s->findChild<QToolButton*>("SpeedButton_DruckqualitaetHorizontal")->isEnabled(); }, 10000));
  auto grid = [](ServiceDialog* d) {
    auto* w = static_cast<TFormServiceDruckqualitaetInfo*>(d);
    QString g;
    for (int r = 1; r <= 4; ++r)
      for (int col = 1; col <= 4; ++col)
        g += w->CellColour(col, r) == TFormServiceDruckqualitaetInfo::kDrop ? QLatin1Char('#') : QLatin1Char('.');
    return g;
  };
  QString atOpen, later;
  mainWindow().ShowModal() = [&](QWidget* w) {
    auto* d = qobject_cast<ServiceDialog*>(w);
    open(*d);
    atOpen = grid(d);
    // The printer now prints with all four rows (it had R1 + R2).
    pages.set("DPI", "0 15");
    apptest::pumpUntil([&] { return grid(d) != atOpen; }, 10000);
    later = grid(d);
    d->BitBtn_OKClick();
    return d->result();
  };
  launchers->Run("SpeedButton_DruckqualitaetInfo");
  EXPECT_FALSE(atOpen.isEmpty());
  EXPECT_EQ(atOpen.mid(8), QString(8, QLatin1Char('.')));  // rows 3 and 4 without drops
  EXPECT_NE(later, atOpen);
  EXPECT_TRUE(later.mid(8).contains(QLatin1Char('#')));
}

TEST_F(Launchers, TheHeadUnitWindowIsPolledWhileShownAndThePageAfterwards) {
  bool polled = false;
  mainWindow().ShowModal() = [&](QWidget* w) {
    auto* d = qobject_cast<ServiceDialog*>(w);
    open(*d);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("RedeRada50 [3]"));
    sim.clearLog();
    polled = apptest::pumpUntil([&] { return sim.commandLog().contains("IO 3 H"); }, 10000);
    d->BitBtn_OKClick();
    return d->result();
  };
  s->NavButtons[TFrame_Service::PageRedeRada50]->click();
  launchers->Run("SpeedButton_Device3RedeRada50");
  EXPECT_TRUE(polled);
  EXPECT_FALSE(s->Ui().HeadUnitWindowVisible.load());
}

TEST_F(Launchers, TheCounterResetFromItsWindowReachesThePrinterOnlyWithTheMasterCode) {
  platform::Settings::instance().setSecret(platform::SettingKey::MasterCode, "0123456789");
  mainWindow().ShowModal() = [&](QWidget* w) {
    auto* c = qobject_cast<TFormServiceCounter*>(w);
    open(*c);
    EXPECT_TRUE(s->Ui().CounterWindowVisible.load());
    c->PageControl_Zaehler->setCurrentIndex(2);
    c->PageControl_ZaehlerChange(2);
    c->Edit_PasswortKeyDown();
    c->Edit_Passwort->setText("0123456789");
    c->SpeedButton_ResetStart->click();
    EXPECT_TRUE(sent("COUNTER.DROP 0 0"));
    c->BitBtn_OKClick();
    return c->result();
  };
  s->NavButtons[TFrame_Service::PageViveZuru50]->click();
  sim.clearLog();
  launchers->Run("SpeedButton_ZaehlerStand");
  EXPECT_EQ(after("COUNTER 0 0", 2), (QList<QByteArray>{"COUNTER 0 0", "COUNTER.DROP 0 0"}));
}

TEST_F(Launchers, NothingOpensDuringTheDateUpdateAndBackupNeedsTheAdministrator) {
  {
    PrinterLockGuard lock(*d);
    d->Printers[1].StateCode = 20;
  }
  answer(nullptr, true);
  recorder.clear();
  launchers->Run("SpeedButton_GeraetTyp");
  EXPECT_TRUE(shown.isEmpty());
  EXPECT_EQ(recorder.boxes().size(), 1u);
  {
    PrinterLockGuard lock(*d);
    d->Printers[1].StateCode = 0;
  }
  FormServiceModusRivezu50->ApplyAccessLevel(5);
  recorder.clear();
  bool fileDialog = false;
  mainWindow().ShowFileDialog() = [&](const FileDialogRequest&) {
    fileDialog = true;
    return FileDialogResult::cancelled();
  };
  launchers->Run("Label_Backup");
  EXPECT_FALSE(fileDialog);
  EXPECT_EQ(recorder.boxes().size(), 1u);
  FormServiceModusRivezu50->ApplyAccessLevel(10);
  launchers->Run("Label_Restore");
  EXPECT_TRUE(fileDialog);
  mainWindow().ShowFileDialog() = nullptr;
}

}  // namespace

// ------------------------------------------------------ print-head window

namespace {

// Records what the message boxes showed and whether the print-head window
// was usable while each was up.
class HeadWindowProbe : public platform::MessageRecorder {
 public:
  platform::MessageAnswer show(platform::MessageKind kind, const QString& text, const QString& caption) override {
    {
      std::lock_guard<std::mutex> lock(m);
      windowEnabled.push_back(FormServiceDruckkopf50->isEnabled());
    }
    return MessageRecorder::show(kind, text, caption);
  }
  std::mutex m;
  std::vector<bool> windowEnabled;
};

class PrintHeadWindow : public Launchers {
 protected:
  void TearDown() override {
    platform::MessageService::setInstance(&recorder);
    if (FormServiceDruckkopf50) {
      FormServiceDruckkopf50->Panel_Mitte->setEnabled(true);
      FormServiceDruckkopf50->hide();
    }
    Launchers::TearDown();
  }
};

}  // namespace

TEST_F(Launchers, TheHeadButtonsOfBothPagesOpenThePrintHeadWindowForTheirHead) {
  std::vector<std::pair<QString, int>> opened;
  mainWindow().ShowModal() = [&](QWidget* w) {
    auto* d = qobject_cast<ServiceDialog*>(w);
    opened.push_back({d ? d->objectName() : QString(), d ? d->Tag() : -1});
    return int(ServiceDialog::kResultCancel);
  };
  auto* type2 = s->findChild<QToolButton*>("SpeedButton_Typ2Druckkopf50");
  ASSERT_NE(type2, nullptr);
  // Enabled once the engine has read a head at that place.
  ASSERT_TRUE(apptest::pumpUntil([&] { return type2->isEnabled(); }, 10000));
  const int posted = s->PostedJob();
  type2->click();
  auto* unit5 = s->findChild<QToolButton*>("SpeedButton_Druckkopf5RedeRada50");
  ASSERT_NE(unit5, nullptr);
  unit5->click();
  EXPECT_EQ(opened, (std::vector<std::pair<QString, int>>{{"FormServiceDruckkopf50", 2}, {"FormServiceDruckkopf50", 5}}));
  // The window posts its own jobs; opening it posts none.
  EXPECT_EQ(s->PostedJob(), posted);
}

TEST_F(Launchers, ThePrintStartModeOnThePageIsTheDialogsItemUnderALanguageFile) {
  // A file whose every line is replaced by "<section>#<line>".
  QStringList body;
  for (const language::Section& section : Form_Sprachen->Sections().sections()) {
    if (section.textBlock) continue;
    body << section.name;
    for (int k = 1; k <= section.lines; ++k) body << section.name.mid(1).chopped(1) + QStringLiteral("#%1").arg(k);
  }
  const QString path = root.path() + QStringLiteral("/LANGUAGE/every.lng");
  ASSERT_TRUE(testsupport::writeFile(path, langtest::build(langtest::fileLines(body))));
  ASSERT_EQ(Form_Sprachen->LoadLanguageFile(path), 1);
  // The printer's mode (EINLAUF 6) as the print-start dialog lists it.
  const int index = service::InfeedItemIndex(6);
  ASSERT_GE(index, 0);
  const QString item = FormServiceEinlauf->ComboBox_Modus->itemText(index);
  ASSERT_TRUE(item.startsWith(QStringLiteral("Printer_Einstellen_Printer_Druckstart#"))) << item.toStdString();
  EXPECT_TRUE(apptest::pumpUntil([&] { return value("Edit_EinlauferkennungModus") == item; }, 10000))
      << value("Edit_EinlauferkennungModus").toStdString();
  // The dialog opened from the field preselects that same item.
  int shownIndex = -2;
  answer([&](ServiceDialog* d) { shownIndex = d->findChild<QComboBox*>("ComboBox_Modus")->currentIndex(); }, false);
  launchers->Run("SpeedButton_EinlauferkennungModus");
  EXPECT_EQ(shownIndex, index);
}

TEST_F(Launchers, EveryWindowTheEngineNamesIsReachedOnThePage) {
  ServicePageUi& ui = s->Ui();
  // A full poll pass: the operator menu and the print quality are read.
  ASSERT_TRUE(apptest::pumpUntil([&] { return ui.has("FormServiceBedienung") && ui.has("FormServiceDruckqualitaetInfo"); },
                                 10000));
  for (const QString& name : ui.names()) EXPECT_NE(ui.Resolve(name), nullptr) << name.toStdString();
  // The operator menu's variant reaches the dialog, which opens with it.
  EXPECT_EQ(ServicePageUi::Window("FormServiceBedienung")->property("Tag").toInt(), 7);
  EXPECT_TRUE(ServicePageUi::Window("FormServiceDruckqualitaetInfo")->windowTitle().startsWith(QStringLiteral("Druckqualität")));
  bool checked = false, okEnabled = false;
  answer(
      [&](ServiceDialog* d) {
        checked = d->findChild<QRadioButton*>("RadioButton_Modus7")->isChecked();
        okEnabled = d->BitBtn_OK->isEnabled();
      },
      false);
  launchers->Run("Label_Bedienung");
  EXPECT_TRUE(checked);
  EXPECT_TRUE(okEnabled);
  // The print-head window's own texts, by the names the engine reads them.
  FormServiceDruckkopf50->HeadTypeTexts[2] = "One colour (type 56)";
  FormServiceDruckkopf50->HeadStateTexts[1] = "NOT FITTED";
  FormServiceDruckkopf50->NozzleTestTexts[3] = "Nozzle test failed.";
  FormServiceDruckkopf50->CleaningFailedText = "Cleaning failed.";
  EXPECT_EQ(ui.ItemText("FormServiceDruckkopf50.HeadTypeTexts", 2), "One colour (type 56)");
  EXPECT_EQ(ui.ItemText("FormServiceDruckkopf50.HeadStateTexts", 1), "NOT FITTED");
  EXPECT_EQ(ui.ItemText("FormServiceDruckkopf50.NozzleTestTexts", 3), "Nozzle test failed.");
  EXPECT_EQ(ui.ItemText("FormServiceDruckkopf50.FailureTexts", 1), "Cleaning failed.");
  // A head change shows the Info page.
  FormServiceDruckkopf50->PageControl_Druckkopf50->setCurrentIndex(1);
  ui.SetTag("FormServiceDruckkopf50.PageControl_Druckkopf50", 0);
  EXPECT_EQ(FormServiceDruckkopf50->PageControl_Druckkopf50->currentIndex(), 0);
}

TEST_F(PrintHeadWindow, ANozzleTestShowsTheWindowsTextsAndLocksTheWindowWhileItsResultIsUp) {
  TFormServiceDruckkopf50& w = *FormServiceDruckkopf50;
  w.HeadTypeTexts[0] = "One colour (type 21)";
  w.NozzleTestTexts[1] = "Open nozzles found.";
  pages.edit([](printersim::SimServiceCommands::Values& v) { v.nozzles[5] = "21 0 1"; });
  HeadWindowProbe probe;
  platform::MessageService::setInstance(&probe);
  w.SetTag(1);
  open(w);
  ASSERT_TRUE(apptest::pumpUntil([&] { return w.Edit_Druckkopf50_Typ->text() == "One colour (type 21)"; }, 10000));
  w.SpeedButton_DruesentestStartClick();
  ASSERT_TRUE(w.Locked());
  // Escape while the test runs: refused, the window stays.
  key(&w, Qt::Key_Escape);
  EXPECT_TRUE(w.isVisible());
  ASSERT_TRUE(apptest::pumpUntil([&] { return !w.Locked(); }, 60000));
  const auto boxes = probe.boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Open nozzles found.");
  EXPECT_FALSE(probe.windowEnabled.at(0));
  EXPECT_TRUE(w.isEnabled());
  EXPECT_TRUE(w.Memo_Duesentest->toPlainText().contains("5  .......  UNTERBRUCH"));
  EXPECT_TRUE(sim.commandLog().contains("DUESENCHECK 1 0 1 5"));
  // Idle again: Escape closes it.
  key(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
}

// With the printer away the engine cannot run a job; the window that locked
// itself for it is given back with the job's failure box, at once rather
// than whenever the printer returns.
TEST_F(PrintHeadWindow, AJobStartedWhileThePrinterIsAwayEndsWithItsFailureBox) {
  TFormServiceDruckkopf50& w = *FormServiceDruckkopf50;
  HeadWindowProbe probe;
  platform::MessageService::setInstance(&probe);
  w.SetTag(1);
  open(w);
  ASSERT_TRUE(apptest::pumpUntil([&] { return w.Edit_Druckkopf50_Typ->text() != "?"; }, 10000));
  sim.stop();
  ASSERT_TRUE(apptest::pumpUntil([&] { return LinkKind.load() < 0; }, 10000));
  struct Case {
    std::function<void()> start;
    QString failure;
    QToolButton* button;
  };
  const Case cases[] = {
      {[&] { w.SpeedButton_DruesentestStartClick(); }, w.NozzleTestTexts[3], w.SpeedButton_DruesentestStart},
      {[&] { w.SpeedButton_InfoStartClick(); }, w.InfoFailedText, w.SpeedButton_InfoStart},
      {[&] { w.SpeedButton_StartReinigungClick(2); }, w.CleaningFailedText, w.SpeedButton_StartReinigungStufe[1]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure.toStdString());
    probe.clear();
    c.start();
    ASSERT_TRUE(w.Locked());
    ASSERT_TRUE(apptest::pumpUntil([&] { return !w.Locked(); }, 10000));
    const auto boxes = probe.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.failure);
    EXPECT_TRUE(c.button->isEnabled());
    EXPECT_TRUE(w.CanClose());
  }
  // Nothing is left to start a cleaning when the printer returns.
  auto* engine = static_cast<service::Thread_XCOM*>(d->ThreadOf(WorkerThreadKind::Xcom));
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->QueuedJobs(), 0);
}

