// The print-head window with the service engine and the simulated printer:
// the engine's head reading and nozzle test land in the window, and the
// report prints to a PDF file that holds them. The window never stays locked
// without an engine to end its job.
#include "app/widgets/MemoPrint.h"
#include "app/service/Unitservicedruckkopf50.h"
#include "common/FileMode.h"
#include "common/ServiceFixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// The engine's window writes, forwarded to the window's controls by name.
class WindowUi : public service::ServiceUiStore {
 public:
  // The window is not owned: it has to outlive this object, because find() searches it again on
  // each write.
  explicit WindowUi(QWidget* window) : window_(window) {}
  // The store gets the text first and keeps it even when no control of this window matches. The
  // casts then pick the setter: a line edit and a text memo take text through different calls, and
  // a null from find() makes both casts null, so nothing is written.
  void SetText(const QString& control, const QString& text) override {
    ServiceUiStore::SetText(control, text);
    if (auto* e = qobject_cast<QLineEdit*>(find(control))) e->setText(text);
    if (auto* m = qobject_cast<QPlainTextEdit*>(find(control))) m->setPlainText(text);
  }
  void AppendLine(const QString& memo, const QString& line) override {
    ServiceUiStore::AppendLine(memo, line);
    if (auto* m = qobject_cast<QPlainTextEdit*>(find(memo))) m->appendPlainText(line);
  }
  void SetEnabled(const QString& control, bool enabled) override {
    ServiceUiStore::SetEnabled(control, enabled);
    if (QWidget* w = find(control)) w->setEnabled(enabled);
  }

 private:
  // Turns "Window.Control" into a child of the window: with a window named FormServiceDruckkopf50,
  // "FormServiceDruckkopf50.Edit_Druckkopf50_ID" leads to the child "Edit_Druckkopf50_ID". A name
  // with another window's prefix gives null, and the callers then touch the store alone.
  QWidget* find(const QString& control) const {
    const QString prefix = window_->objectName() + QLatin1Char('.');
    if (!control.startsWith(prefix)) return nullptr;
    return window_->findChild<QWidget*>(control.mid(prefix.size()));
  }
  QWidget* window_;
};

class PrintHead : public ServiceFixture {
 protected:
  void SetUp() override {
    w = std::make_unique<TFormServiceDruckkopf50>();
    // The tag is the head number the window serves, so it is set before the window fills itself in
    // FormShow.
    w->SetTag(2);
    w->FormShow();
    oldAsk = memoprint::AskPrinter();
  }
  void TearDown() override {
    // AskPrinter() is a hook shared by the whole program, and printedText() leaves a lambda in it
    // that refers to this test. It is put back before the window goes, and the window goes before
    // the base fixture shuts down.
    memoprint::AskPrinter() = oldAsk;
    w.reset();
    ServiceFixture::TearDown();
  }
  // Prints the report into a PDF file and returns the file's text.
  QString printedText() {
    const QString pdf = tmp.path() + QStringLiteral("/report.pdf");
    // Takes the place of the printer dialog: the printer is switched to a PDF file, and true lets
    // the printing go on without a user.
    memoprint::AskPrinter() = [&](QWidget*, QPrinter& printer, bool) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf);
      return true;
    };
    w->SpeedButton_PrintScreenClick();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Also false when the pdftotext tool cannot be started, so the marker text turns up in the
    // failed comparison.
    if (!p.waitForFinished(30000)) return QStringLiteral("<pdftotext did not end>");
    return QString::fromUtf8(p.readAllStandardOutput());
  }

  QTemporaryDir tmp;
  std::unique_ptr<TFormServiceDruckkopf50> w;
  memoprint::AskFn oldAsk;
};

TEST_F(PrintHead, ShowsTheHeadAndPrintsItsNozzleReport) {
  startPrinter(Line::Tcp);
  connect();
  WindowUi wui(w.get());
  wui.SetNumber(QStringLiteral("FormServiceDruckkopf50.Tag"), 2);
  auto e = stepper(wui);
  // The second number is the head's ID: 16777248 is 0x01000020, shown in hex as 0100-0020, and the
  // type 21 is appended to give 0100-0020-21. The third number, 416, is the nozzle total.
  pages.set("HEAD 2", "21 16777248 416 0 0\r");
  e->ReadHeadInfo(2);
  EXPECT_EQ(w->Edit_Druckkopf50_Typ->text(), QStringLiteral("1 Farbe (Typ 21)"));
  EXPECT_EQ(w->Edit_Druckkopf50_ID->text(), QStringLiteral("0100-0020-21"));
  EXPECT_EQ(w->Edit_Druckkopf50_DuesenTotal->text(), QStringLiteral("416"));

  bool posted = false;
  // The window has to believe in a running engine, or it would post nothing. PostJob just notes
  // the code, which leaves time to check the lock before RunJob does the work by hand.
  w->EngineRunning = [] { return true; };
  w->PostJob = [&](int code) {
    posted = code == 3002;
    return true;
  };
  w->SpeedButton_DruesentestStartClick();
  EXPECT_TRUE(posted);
  EXPECT_TRUE(w->Locked());
  e->RunJob(3002);
  // The lock is released while events are processed, so the test pumps them, for 60 seconds at
  // most, and then checks the lock itself.
  pumpUntil([&] { return !w->Locked(); }, 60000);
  EXPECT_FALSE(w->Locked());
  const QString report = w->Memo_Duesentest->toPlainText();
  ASSERT_TRUE(report.contains(QStringLiteral("ID  ................  0100-0020-21"))) << report.toStdString();

  const QString text = printedText();
  // The words come from both the memo's report and the head's type field, so the printout has to
  // carry the two together.
  for (const char* expected : {"Duese", "[A1]", "DUESEN", "0100-0020-21", "1 Farbe (Typ 21)"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.left(2000).toStdString();
  e.reset();
}

// The window is usable again whenever no job can end it.
TEST_F(PrintHead, NeverStaysLockedWithoutAJobToEndIt) {
  QList<int> posted;
  bool engine = false;
  // Both hooks refer to the local flag, so the test starts and ends the engine by switching it.
  w->EngineRunning = [&] { return engine; };
  w->PostJob = [&](int code) {
    if (!engine) return false;
    posted << code;
    return true;
  };
  // No engine: nothing is posted and the window stays usable.
  w->SpeedButton_StartReinigungClick(2);
  EXPECT_FALSE(w->Locked());
  EXPECT_TRUE(w->SpeedButton_StartReinigungStufe[0]->isEnabled());
  // A head number outside 1..8.
  engine = true;
  // The engine runs at this point, so the head number 9 is the sole reason for refusing the job.
  w->SetTag(9);
  w->SpeedButton_InfoStartClick();
  EXPECT_FALSE(w->Locked());
  EXPECT_TRUE(posted.isEmpty());
  // A job runs; closing is refused; the engine ends without reporting.
  w->SetTag(3);
  w->SpeedButton_StartReinigungClick(3);
  // The code ends in the head number, 3 here, as 3002 ended in 2 for the nozzle test. The list
  // holding one entry also shows that the two earlier clicks posted nothing.
  EXPECT_EQ(posted, QList<int>{3000003});
  EXPECT_TRUE(w->Locked());
  EXPECT_FALSE(w->SpeedButton_StartReinigungStufe[1]->isEnabled());
  EXPECT_FALSE(w->CanClose());
  engine = false;
  // No end of job is reported, so the window has to notice through EngineRunning that nobody is
  // left to unlock it.
  EXPECT_TRUE(pumpUntil([&] { return !w->Locked(); }, 5000));
  EXPECT_TRUE(w->SpeedButton_StartReinigungStufe[1]->isEnabled());
  EXPECT_TRUE(w->CanClose());
}

TEST(PrintHeadFileName, ProposesABareSafeName) {
  // Dots, slashes, backslashes and colons become underscores while the hyphen stays: the six
  // characters of "../../" give six underscores. An ID without a letter or digit, such as "?" or
  // "..", gives the fixed name instead.
  const std::pair<const char*, const char*> cases[] = {
      {"0100-0020-21", "0100-0020-21"}, {"?", "Druckkopf"},   {"-", "Druckkopf"},
      {"../../etc/x", "______etc_x"},   {"a/b\\c:d", "a_b_c_d"}, {"..", "Druckkopf"},
  };
  for (const auto& [id, name] : cases)
    EXPECT_EQ(TFormServiceDruckkopf50::ProposedFileName(QString::fromLatin1(id)), QString::fromLatin1(name)) << id;
}

TEST_F(PrintHead, SavedReportOpensAgainAndAFailedSaveSaysSo) {
  w->Memo_Duesentest->setPlainText(QStringLiteral("Zeile 1\nZeile 2"));
  const QString file = tmp.path() + QStringLiteral("/kopf.txt");
  QString proposal;
  // The same answer serves saving and opening, so the later open reads back the file written here.
  w->AskFile = [&](bool, const QString& p) {
    proposal = p;
    return file;
  };
  w->SpeedButton_SpeichernClick();
  // No head was read in this test, so there is no ID to build a name from.
  EXPECT_EQ(proposal, QStringLiteral("Druckkopf"));
  EXPECT_EQ(w->CurrentTestFile, file);
  EXPECT_EQ(testsupport::fileMode(file), 0600) << "a report is for its owner only";
  w->SpeedButton_NeuClick();
  EXPECT_TRUE(w->Memo_Duesentest->toPlainText().isEmpty());
  EXPECT_FALSE(w->SpeedButton_Speichern->isEnabled());
  w->SpeedButton_OeffnenClick();
  EXPECT_EQ(w->Memo_Duesentest->toPlainText(), QStringLiteral("Zeile 1\nZeile 2"));
  EXPECT_TRUE(w->SpeedButton_PrintScreen->isEnabled());

  // The folder "none" does not exist in the fresh temporary directory, so the file cannot be
  // created.
  w->AskFile = [&](bool, const QString&) { return tmp.path() + QStringLiteral("/none/x.txt"); };
  w->SpeedButton_SpeichernClick();
  // A failed save leaves the current file at the last one that worked.
  EXPECT_EQ(w->CurrentTestFile, file);
  ASSERT_FALSE(boxTexts().isEmpty());
  EXPECT_TRUE(boxTexts().last().startsWith("Die Daten können nicht gespeichert werden (Fehler 2):\n" + tmp.path() +
                                           "/none/x.txt"));
  EXPECT_TRUE(boxTexts().last().contains("kann nicht geschrieben werden: "));
}

}  // namespace
