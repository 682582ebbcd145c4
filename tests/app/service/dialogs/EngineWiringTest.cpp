// The dialogs with the service engine and the simulated printer: the engine
// writes the printer's values into the dialogs, the user confirms, and the
// job sends exactly the confirmed value inside one configuration
// transaction. The engine reaches the dialogs through a small ServiceUi that
// resolves "Window.Control" to the dialog and answers input steps from the
// values taken at OK, as the service page's adapter does.
#include "DialogSupport.h"
// The dialogs one by one: the window stand-ins would clash with the link's
// names the engine fixture brings in.
#include "app/service/Unitserviceaufstarten.h"
#include "app/service/Unitservicebedienung.h"
#include "app/service/Unitservicecounter.h"
#include "app/service/Unitserviceeinlauf.h"
#include "app/service/Unitservicegeraet.h"
#include "app/service/Unitserviceinterface.h"
#include "app/service/Unitservicekommunikation.h"
#include "app/service/Unitserviceposition.h"
#include "app/service/Unitserviceprogramme.h"
#include "app/service/Unitservicerichtung.h"
#include "app/service/Unitservicedatum.h"
#include "app/service/Unitservicezeit.h"
#include "common/ServiceFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

using namespace dialogtest;

namespace {

// Joins the engine to real dialogs. Writes go to the matching control and also to the store, while
// reads prefer the live control and fall back to the store when no dialog or control of a fitting
// type has that name.
class DialogUi : public service::ServiceUiStore {
 public:
  // Dialogs are found by object name and are not owned, so each has to live for as long as the
  // engine may use it.
  void add(ServiceDialog* d) { dialogs_.insert(d->objectName(), d); }

  void SetTag(const QString& control, int tag) override {
    // Kept as a Qt property named "Tag", on the dialog itself when the name has no dot. Number()
    // reads a dialog's property back, so "Window.Tag" gives the value written here.
    if (QObject* o = find(control)) o->setProperty("Tag", tag);
    ServiceUiStore::SetTag(control, tag);
  }
  void SetText(const QString& control, const QString& text) override {
    if (auto* e = qobject_cast<QLineEdit*>(find(control))) e->setText(text);
    ServiceUiStore::SetText(control, text);
  }
  void SetChecked(const QString& control, bool on) override {
    if (auto* b = qobject_cast<QCheckBox*>(find(control))) b->setChecked(on);
    ServiceUiStore::SetChecked(control, on);
  }
  // A job's values are the dialog's at OK, as the page hands them on.
  service::ServiceValues Snapshot(const QString& window) const override {
    // The recorded values are returned rather than the live fields; this is what keeps a queued
    // job independent of later changes in the window.
    if (ServiceDialog* d = dialogs_.value(window)) return ServicePageUi::DialogValues(*d);
    return ServiceUiStore::Snapshot(window);
  }
  // The engine and the dialogs share one clock hook, so a test that sets PcClock moves the time
  // for both.
  QDateTime Now() const override { return ServiceClockDialog::Now(); }
  // Outside a job's values: the live controls.
  int ItemIndex(const QString& control) const override {
    if (auto* c = qobject_cast<QComboBox*>(find(control))) return c->currentIndex();
    return ServiceUiStore::ItemIndex(control);
  }
  QString Text(const QString& control) const override {
    if (auto* e = qobject_cast<QLineEdit*>(find(control))) return e->text();
    return ServiceUiStore::Text(control);
  }
  bool Checked(const QString& control) const override {
    // Reads through the common button class, so radio buttons answer as well as check boxes.
    if (auto* b = qobject_cast<QAbstractButton*>(find(control))) return b->isChecked();
    return ServiceUiStore::Checked(control);
  }
  int Number(const QString& field) const override {
    if (ServiceDialog* d = dialog(field)) {
      const QVariant v = d->property(part(field).toLatin1().constData());
      // An invalid value means that the dialog has no such property, and the store is asked
      // instead.
      if (v.isValid()) return v.toInt();
    }
    return ServiceUiStore::Number(field);
  }
  QString MessageText(const QString& window, service::DialogText which) const override {
    ServiceDialog* d = dialogs_.value(window);
    if (!d) return ServiceUiStore::MessageText(window, which);
    // Texts are taken from the dialog when the message is due, so a translated text set by a test
    // shows in the box.
    return which == service::DialogText::Refusal ? d->UnsupportedText : d->TransferFailedText;
  }
  QString ItemText(const QString& control, int index) const override {
    if (auto* c = qobject_cast<QComboBox*>(find(control))) return c->itemText(index);
    return ServiceUiStore::ItemText(control, index);
  }

 private:
  // Everything after the first dot: "FormServiceZeit.Edit_Stunden" gives "Edit_Stunden".
  static QString part(const QString& name) { return name.section(QLatin1Char('.'), 1); }
  ServiceDialog* dialog(const QString& name) const {
    return name.contains(QLatin1Char('.')) ? dialogs_.value(name.section(QLatin1Char('.'), 0, 0)) : nullptr;
  }
  // "Window.Control" leads to the child control, a bare window name to the dialog itself. Unknown
  // names give null, which the callers' casts pass on as null.
  QObject* find(const QString& name) const {
    ServiceDialog* d = dialog(name);
    if (!d) return dialogs_.value(name);
    return d->findChild<QObject*>(part(name));
  }
  QHash<QString, ServiceDialog*> dialogs_;
};

// Holds one of each dialog and the engine that works on them. A test fills and confirms a dialog,
// run() queues the job with the confirmed values, and body() gives the commands the simulated
// printer then received.
class DialogsWithEngine : public SteppedEngineFixture {
 protected:
  void SetUp() override {
    for (ServiceDialog* d : std::initializer_list<ServiceDialog*>{
             &aufstarten, &einlauf, &geraet, &bedienung, &iface, &programme, &komm, &position, &richtung, &zeit,
             &counter})
      dui.add(d);
    // Set before the base SetUp, so that the fixture finds this interface when it prepares the
    // engine.
    engineUi = &dui;
    SteppedEngineFixture::SetUp();
  }
  void TearDown() override {
    // The engine goes first, because it works on the dialogs. The hooks and the settings are
    // program-wide and would otherwise reach into the next test.
    e.reset();
    ServiceDialog::MachineTypeIndex = nullptr;
    ServiceDialog::PostJobCode = nullptr;
    ServiceClockDialog::PcClock = nullptr;
    platform::Settings::instance().reset();
    SteppedEngineFixture::TearDown();
  }
  // Queues the job with the values `from` held at OK and lets the engine
  // run one pass, as a confirmation on the page does.
  void run(int code, ServiceDialog* from) {
    // Reading values during the confirmation also sends commands, so the log is cleared to leave
    // just those of this job.
    sim.clearLog();
    messages.clear();
    // The values are taken here, when the job is queued. Without a dialog the window name is empty
    // and the snapshot comes from the store.
    ASSERT_TRUE(e->PostJob(code, dui.Snapshot(from ? from->objectName() : QString())));
    e->RunPass();
    EXPECT_EQ(e->QueuedJobs(), 0);
  }
  // The commands between the entry into the configuration state and its end.
  QList<QByteArray> body() const {
    QList<QByteArray> l = log();
    const qsizetype start = l.indexOf("STATUS 0 50 " + word);
    // Skips the entry command and the two lines after it. If the entry is missing, the whole log
    // is returned, so a failed comparison shows what was sent instead.
    return start < 0 ? l : l.mid(start + 3);
  }
  QByteArray stop() const { return "STATUS 0 60 " + word; }

  // OK needs level 10 in these dialogs. Declared before the dialogs, it is in force from their
  // construction to their end.
  ScopedLevel level{10};
  DialogUi dui;
  TFormServiceAufstarten aufstarten;
  TFormServiceEinlauf einlauf;
  TFormServiceGeraet geraet;
  TFormServiceBedienung bedienung;
  TFormServiceInterface iface;
  TFormServiceProgramme programme;
  TFormServiceKommunikation komm;
  TFormServicePosition position;
  TFormServiceRichtung richtung;
  TFormServiceZeit zeit;
  TFormServiceCounter counter;
};

TEST_F(DialogsWithEngine, EachDialogSendsExactlyTheConfirmedValue) {
  struct Case {
    const char* name;
    int job;
    ServiceDialog* from;
    std::function<void()> confirm;  // opens the dialog, chooses, presses OK
    QList<QByteArray> commands;     // inside the transaction
  };
  // The dialogs are shared by the cases, so each confirm step sets what it depends on, such as the
  // tag or the machine type. In the expected lists "STATUS 0 60 " stands for the closing command,
  // whose last word is known only at run time.
  const Case cases[] = {
      {"start-up mode read, then changed", 91, &aufstarten,
       [&] {
         e->ReadStartup();
         open(aufstarten);
         ASSERT_GE(aufstarten.List->currentIndex(), 0);
         // The list is a pair, 0 and 1, so one minus the index always picks the other mode and the
         // job has a real change to send.
         aufstarten.List->setCurrentIndex(1 - aufstarten.List->currentIndex());
         ASSERT_EQ(pressOk(aufstarten), 1);
       },
       {}},
      {"print start item 7", 60, &einlauf,
       [&] {
         open(einlauf);
         // The position in the list is not the number sent: item 7 goes out as 9 and item 4 as 6,
         // while item 2 stays 2.
         einlauf.List->setCurrentIndex(7);
         ASSERT_EQ(pressOk(einlauf), 1);
       },
       {"EINLAUF 9", "KONFIG/M 0", "STATUS 0 60 "}},
      {"operator menu on a Vizoza 1S1K", 70001, &bedienung,
       [&] {
         ServiceDialog::MachineTypeIndex = [] { return 7; };
         bedienung.SetTag(0);
         open(bedienung);
         bedienung.RadioButton(8)->setChecked(true);
         ASSERT_EQ(pressOk(bedienung), 1);
       },
       {"MMIUNIT.MENU 8", "KONFIG/M 0", "STATUS 0 60 "}},
      // The Vizoza50 types number two of the choices differently.
      {"operator menu: a Vizoza 2S2K keeps the printer's variant 6", 70001, &bedienung,
       [&] {
         // For type 8 the printer's variant 6 appears as choice 4 and has to go back as 6. Sending
         // the button's own number would change the printer's menu without the user having chosen
         // anything.
         ServiceDialog::MachineTypeIndex = [] { return 8; };
         bedienung.SetTag(6);
         open(bedienung);
         ASSERT_TRUE(bedienung.RadioButton(4)->isChecked());
         ASSERT_EQ(pressOk(bedienung), 1);
       },
       {"MMIUNIT.MENU 6", "KONFIG/M 0", "STATUS 0 60 "}},
      {"operator menu: belt, non-print and print on a Vizoza", 70001, &bedienung,
       [&] {
         // For type 7 choice 3 goes out as 5, although choice 8 above went out unchanged.
         ServiceDialog::MachineTypeIndex = [] { return 7; };
         bedienung.SetTag(0);
         open(bedienung);
         bedienung.RadioButton(3)->setChecked(true);
         ASSERT_EQ(pressOk(bedienung), 1);
       },
       {"MMIUNIT.MENU 5", "KONFIG/M 0", "STATUS 0 60 "}},
      {"operator menu: the same choice on another type", 70001, &bedienung,
       [&] {
         // The tag is 6 again, but type 0 sends 4 where type 8 sent 6, so the machine type decides
         // the numbering.
         ServiceDialog::MachineTypeIndex = [] { return 0; };
         bedienung.SetTag(6);
         open(bedienung);
         ASSERT_EQ(pressOk(bedienung), 1);
       },
       {"MMIUNIT.MENU 4", "KONFIG/M 0", "STATUS 0 60 "}},
      {"program 1 as endurance test", 70003, &programme,
       [&] {
         ServiceDialog::MachineTypeIndex = [] { return 4; };
         // Has to run before the dialog opens: a program the printer did not report would not be
         // sent back.
         e->ReadPrograms();
         open(programme);
         // The first program with mode 4 and these values gives "PROG 0 4 1 10 200 1000": index,
         // mode, then the four fields in order.
         programme.ComboBox_ProgrammeModus[0]->setCurrentIndex(4);
         const char* values[] = {"1", "10", "200", "1000"};
         for (int c = 0; c < 4; ++c) programme.Edits[0][c]->setText(QLatin1String(values[c]));
         ASSERT_EQ(pressOk(programme), 1);
       },
       {}},
      {"direction of head 2", 602, &richtung,
       [&] {
         richtung.SetTag(2);
         // Head 2 is in both the job code 602 and the command. Index 3 goes out as the two numbers
         // 2 and 1.
         richtung.ComboBox_Druckrichtung->setCurrentIndex(3);
         open(richtung);
         ASSERT_EQ(pressOk(richtung), 1);
       },
       {"RICHTUNG 2 2 1", "KONFIG/M 0", "RELOAD", "STATUS 0 60 "}},
      {"position for all heads", 504, &position,
       [&] {
         position.PresetFromPage(4, true, 0);
         open(position);
         position.Edit_Position->setText(QStringLiteral("250"));
         // With this box ticked the command carries 127 in the place of the head, although the
         // dialog was preset for head 4.
         position.CheckBox_FuerAlle->setChecked(true);
         ASSERT_EQ(pressOk(position), 1);
       },
       {"HEADPOS 127 250", "KONFIG/M 0", "RELOAD", "STATUS 0 60 "}},
      {"time stepped by hand", 40, &zeit,
       [&] {
         open(zeit);
         // The PC clock has to be switched off first, or the next tick would overwrite the typed
         // values. They go out as typed, without padding: "TIME 7:05:9".
         zeit.CheckBox_ZeitVonPC->click();
         zeit.Edit_Stunden->setText(QStringLiteral("7"));
         zeit.Edit_Minuten->setText(QStringLiteral("05"));
         zeit.Edit_Sekunden->setText(QStringLiteral("9"));
         ASSERT_EQ(pressOk(zeit), 1);
       },
       {"TIME 7:05:9", "STATUS 0 60 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case begins in state 60, so the closing command has to lead back to 60 whatever the
    // previous case did.
    state.edit([](auto& v) { v.state = 60; });
    c.confirm();
    // An ASSERT inside the lambda leaves only the lambda, so the test has to stop here by itself
    // before it sends an unconfirmed dialog.
    if (HasFatalFailure()) return;
    run(c.job, c.from);
    QList<QByteArray> expected = c.commands;
    for (QByteArray& line : expected)
      if (line == "STATUS 0 60 ") line = stop();
    // The mode chosen depends on what the printer reported, so the expected command is built from
    // the list now. The stored value shows that the printer took it over.
    if (c.job == 91) {
      expected = {"STARTUP " + QByteArray::number(aufstarten.List->currentIndex()), "KONFIG/M 0", stop()};
      EXPECT_EQ(pages.get().stored.value("STARTUP"), QByteArray::number(aufstarten.List->currentIndex()));
    }
    // The other programs also go back with the printer's own values, so this case checks the first
    // line, one further command and the end instead of the full list.
    if (c.job == 70003) {
      // Only programs the printer reported go back, the first with the new values.
      const QList<QByteArray> b = body();
      ASSERT_FALSE(b.isEmpty());
      EXPECT_EQ(b.first(), "PROG 0 4 1 10 200 1000");
      EXPECT_TRUE(b.contains("DT 1"));
      EXPECT_EQ(b.last(), stop());
      continue;
    }
    EXPECT_EQ(body(), expected);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
  }
}

TEST_F(DialogsWithEngine, ALaterChangeInTheWindowDoesNotAlterWhatIsSent) {
  open(geraet);
  geraet.ComboBox_Typ->setCurrentIndex(5);
  geraet.ComboBox_DruckkopfAnzahl->setCurrentIndex(3);
  ASSERT_EQ(pressOk(geraet), 1);
  // The window is changed after OK, before the engine gets to the job.
  geraet.ComboBox_Typ->setCurrentIndex(9);
  run(90, &geraet);
  // Type 5 goes out as 2 and index 3 of the head count as 4; the 9 chosen after OK leaves no
  // trace. This job ends with a reset, so no closing STATUS command follows.
  EXPECT_EQ(body(), (QList<QByteArray>{"MASCHINE 2 4", "KONFIG/M 0", "RESET 0"}));
}

TEST_F(DialogsWithEngine, WithVonPcTheClockGoesOutAsThePcShowsItWhenSent) {
  QDateTime now(QDate(2024, 2, 28), QTime(23, 59, 58));
  ServiceClockDialog::PcClock = [&now] { return now; };
  TFormServiceDatum datum;
  // The fixture does not register a date dialog, so the engine could not find this one without the
  // call.
  dui.add(&datum);
  open(zeit);
  ASSERT_TRUE(zeit.CheckBox_ZeitVonPC->isChecked());
  // Both dialogs are confirmed before midnight and both jobs are sent after it, so a mix of old
  // and new values would show.
  ASSERT_EQ(pressOk(zeit), 1);
  open(datum);
  ASSERT_EQ(pressOk(datum), 1);
  // The confirmed values are what the window showed at OK ...
  EXPECT_EQ(dui.Snapshot("FormServiceZeit").Text("FormServiceZeit.Edit_Stunden"), QStringLiteral("23"));
  // ... but the engine gets to the jobs a few seconds later, past midnight.
  now = QDateTime(QDate(2024, 2, 29), QTime(0, 0, 3));
  state.edit([](auto& v) { v.state = 60; });
  run(40, &zeit);
  // Taken from the clock at sending, and padded, unlike hand-typed values. value(0) gives an empty
  // command instead of a crash when nothing was sent.
  EXPECT_EQ(body().value(0), "TIME 00:00:03");
  run(50, &datum);
  // Two digits for the year, then the weekday of the new day: 29 February 2024 is a Thursday.
  EXPECT_EQ(body().value(0), "DATE 29.02.24 Do");
  EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

TEST_F(DialogsWithEngine, AnInterfaceCodeReportedOutOfRangeIsNeverWrittenBack) {
  // The reading rejects 1500, so code 5 counts as never reported; codes 4 and 6 arrive normally as
  // 104 and 106.
  pages.set("AUX.PROG 5", "1500");
  e->ReadInterface();
  open(iface);
  // The dialog opens the unread code empty and can still be confirmed.
  EXPECT_TRUE(iface.Edit_Code[5]->text().isEmpty());
  EXPECT_EQ(iface.Edit_Code[4]->text(), QStringLiteral("104"));
  EXPECT_TRUE(iface.BitBtn_OK->isEnabled());
  // A code the printer reported stays a required value.
  iface.Edit_Code[4]->clear();
  // The same empty field that is allowed for code 5 blocks OK for code 4, because the printer did
  // report that one.
  EXPECT_FALSE(iface.BitBtn_OK->isEnabled());
  iface.Edit_Code[4]->setText(QStringLiteral("44"));
  ASSERT_EQ(pressOk(iface), 1);
  state.edit([](auto& v) { v.state = 60; });
  run(60001, &iface);
  const QList<QByteArray> b = body();
  EXPECT_TRUE(b.contains("AUX.PROG 4 44"));
  EXPECT_TRUE(b.contains("AUX.PROG 6 106"));
  // Neither an empty nor a made-up value may go out for code 5, so the whole log is searched for
  // the start of the command.
  for (const QByteArray& line : b) EXPECT_FALSE(line.startsWith("AUX.PROG 5")) << line.toStdString();
  EXPECT_EQ(b.value(b.size() - 1), stop());
  EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

TEST_F(DialogsWithEngine, TheCommunicationDialogShowsThePrintersValuesAndSendsTheTypedOnes) {
  e->ReadCommunication();
  EXPECT_EQ(komm.Edit_DruckerNameLAN->text(), QStringLiteral("EIER1"));
  EXPECT_TRUE(komm.CheckBox_OnLAN->isChecked());
  open(komm);
  komm.Edit_DruckerNameLAN->setText(QStringLiteral("EIER-7"));
  // The blanks around the port are trimmed before sending: the command reads "ZEVU.PORT 4000".
  komm.Edit_PortLAN->setText(QStringLiteral(" 4000 "));
  komm.CheckBox_OnLAN->setChecked(false);
  ASSERT_EQ(pressOk(komm), 1);
  run(21, &komm);
  // Name and port are sent even though the LAN box was unticked. The job ends with a reset instead
  // of the closing STATUS command.
  EXPECT_EQ(body(), (QList<QByteArray>{"XCOM 1", "ZEVU 0", "ZEVU.HOSTNAME EIER-7", "ZEVU.PORT 4000", "ZEVU.DHCP 1",
                                       "KONFIG/M 0", "RESET 0"}));
}

TEST_F(DialogsWithEngine, ARefusalShowsTheDialogsOwnTextsAndEndsInTheUsualState) {
  einlauf.UnsupportedText = QStringLiteral("Nicht unterstützt (Sprache)");
  einlauf.TransferFailedText = QStringLiteral("Nicht übertragen (Sprache)");
  // The printer answers EINLAUF with an error text rather than staying silent, which is the
  // difference from the next test.
  pages.edit([](auto& v) { v.refuse["EINLAUF"] = "Fehler 5"; });
  open(einlauf);
  einlauf.List->setCurrentIndex(2);
  ASSERT_EQ(pressOk(einlauf), 1);
  run(60, &einlauf);
  // After the refusal KONFIG/M is left out, so nothing is stored, but the closing command still
  // goes out.
  EXPECT_EQ(body(), (QList<QByteArray>{"EINLAUF 2", stop()}));
  // Two boxes in this order: first the command is not supported, then the transfer as a whole has
  // failed.
  EXPECT_EQ(boxTexts(), (QStringList{einlauf.UnsupportedText, einlauf.TransferFailedText}));
  EXPECT_EQ(state.get().state, 60);
}

TEST_F(DialogsWithEngine, APrinterThatFallsSilentMidTransactionEndsWithTheTransferText) {
  einlauf.TransferFailedText = QStringLiteral("Nicht übertragen (Sprache)");
  // EINLAUF itself is still answered; the silence begins at KONFIG/M, in the middle of the
  // transaction.
  sim.addFault({"KONFIG/M", printersim::FaultAction::Silence, 1, 1});
  open(einlauf);
  einlauf.List->setCurrentIndex(4);
  ASSERT_EQ(pressOk(einlauf), 1);
  run(60, &einlauf);
  const QList<QByteArray> b = body();
  // Two commands at least, so that the first and the last checked below are different lines. What
  // lies between them is left open.
  ASSERT_GE(b.size(), 2);
  EXPECT_EQ(b.first(), "EINLAUF 6");
  // The printer is sent back to its printing state.
  EXPECT_EQ(b.last(), stop());
  // Silence is not a refusal, so the text about an unsupported command does not appear.
  EXPECT_EQ(boxTexts(), QStringList{einlauf.TransferFailedText});
}

TEST_F(DialogsWithEngine, TheCounterResetGoesOutOnlyWithTheMasterCode) {
  platform::Settings::instance().setSecret(platform::SettingKey::MasterCode, QStringLiteral("0123456789"));
  QList<int> posted;
  ServiceDialog* from = nullptr;
  // Notes the job instead of queuing it, so the test can look at the window before run() sends it.
  ServiceDialog::PostJobCode = [&](ServiceDialog* d, int code) {
    posted << code;
    from = d;
    return true;
  };
  open(counter);
  counter.PageControl_Zaehler->setCurrentIndex(2);
  // The key handler releases the start button; click() on a disabled button would do nothing.
  counter.Edit_PasswortKeyDown();
  counter.Edit_Passwort->setText(QStringLiteral("0123456789"));
  counter.SpeedButton_ResetStart->click();
  ASSERT_EQ(posted, QList<int>{51});
  EXPECT_TRUE(counter.Edit_Passwort->text().isEmpty());
  // The field is empty by now, so the engine can check the code only in the values recorded at the
  // click.
  run(51, from);
  // Two commands, one for the counter and one for the drops, and no KONFIG/M before the closing
  // command.
  EXPECT_EQ(body(), (QList<QByteArray>{"COUNTER 0 0", "COUNTER.DROP 0 0", stop()}));
  counter.BitBtn_OKClick();
}

}  // namespace
