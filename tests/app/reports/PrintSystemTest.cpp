// A print the print system refuses or cannot take ends with the print-failed
// box: through a fake print system, and through a CUPS server of the test's
// own (a scheduler on a socket in a temporary folder) whose queues refuse or
// hold jobs.
#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"
#include "app/reports/PrintTarget.h"
#include "app/reports/ReportPage.h"
#include "app/reports/UnitRapport.h"
#include "app/service/UnitFrameService.h"
#include "app/widgets/MemoPrint.h"
#include "common/FakePrintSystem.h"
#include "common/FileSizeLimit.h"
#include "common/LiveProcess.h"
#include "common/LocalCups.h"
#include "platform/WindowHelpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <QPageSize>
#include <QPrintEngine>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <cups/cups.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using apptest::AppFixture;

using testsupport::FakePrintSystem;
using testsupport::kPrintFailed;
using testsupport::PrintSystemAnswer;
using testsupport::printSystemAnswers;

class PrintSystemFixture : public AppFixture {
 protected:
  void SetUp() override {
    start();
    m = Form_Main;
  }
  QStringList errorBoxes() const {
    QStringList out;
    for (const auto& b : recorder.boxes())
      if (b.kind == platform::MessageKind::Error) out << b.text;
    return out;
  }
  void printThrough(std::shared_ptr<QPrinter> printer, std::shared_ptr<reports::PrintSystem> system, int copies = 1) {
    mainWindow(m).PrintDialog() = [printer, system, copies](int& c) {
      c = copies;
      return std::make_shared<reports::QPrinterTarget>(printer, system);
    };
    recorder.clear();
    mainWindow(m).PrintScreenClick(m);
  }
  TForm_Main* m = nullptr;
};

TEST_F(PrintSystemFixture, AJobThePrintSystemRefusesIsAFailedPrint) {
  int run = 0;
  // The printer page shows at start: its picture's job is named after it.
  for (const PrintSystemAnswer& c : printSystemAnswers(QStringLiteral("Printer"))) {
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(root.path() + QStringLiteral("/job%1.pdf").arg(++run));
    auto system = std::make_shared<FakePrintSystem>();
    system->answer(c);
    printThrough(printer, system);
    EXPECT_EQ(system->calls, c.calls) << c.what;
    EXPECT_EQ(errorBoxes(), c.failed() ? QStringList{kPrintFailed} : QStringList()) << c.what;
    EXPECT_EQ(platform::tagOf(m->findChild<QAction*>(QStringLiteral("PrintScreen"))), 0) << c.what;
  }
}

// A report printed into a file that cannot be written whole (a full disk;
// here a file-size limit) is a failed print: the older file stays as it was,
// and nothing is left beside it.
TEST_F(PrintSystemFixture, AFileThatCannotBeWrittenWholeIsAFailedPrintAndKeepsTheOlderFile) {
  const QString pdf = root.path() + QStringLiteral("/Bild.pdf");
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(pdf);
  auto system = std::make_shared<FakePrintSystem>();
  printThrough(printer, system);
  ASSERT_TRUE(errorBoxes().isEmpty());
  const QByteArray older = testsupport::readFile(pdf);
  ASSERT_GT(older.size(), 2000);
  const auto beside = [&] {
    return QDir(root.path()).entryList({QStringLiteral("Bild.pdf*")}, QDir::Files | QDir::Hidden);
  };
  for (const rlim_t limit : {rlim_t(0), rlim_t(1000), rlim_t(older.size() - 10)}) {
    SCOPED_TRACE(testing::Message() << "limit " << limit);
    {
      testsupport::ScopedFileSizeLimit full(limit);
      ASSERT_TRUE(full.active());
      printThrough(printer, system);
    }
    EXPECT_EQ(errorBoxes(), QStringList{kPrintFailed});
    EXPECT_EQ(testsupport::readFile(pdf), older);
    EXPECT_EQ(beside(), QStringList{QStringLiteral("Bild.pdf")});
  }
  // The disk takes it again: the older file gives way to the new one.
  ASSERT_TRUE(testsupport::writeFile(pdf, "alt"));
  // A printer of its own, as each print dialog gives: Qt's PDF writer drops
  // every later write of a printer once one failed.
  auto fresh = std::make_shared<QPrinter>(QPrinter::HighResolution);
  fresh->setOutputFormat(QPrinter::PdfFormat);
  fresh->setOutputFileName(pdf);
  printThrough(fresh, system);
  EXPECT_TRUE(errorBoxes().isEmpty());
  EXPECT_TRUE(testsupport::readFile(pdf).startsWith("%PDF-"));
  EXPECT_EQ(beside(), QStringList{QStringLiteral("Bild.pdf")});
}

// One process that has ended and one that still runs.
struct TwoProcesses {
  TwoProcesses() {
    ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    running = ::fork();
    if (running == 0) {
      for (;;) ::pause();
    }
  }
  ~TwoProcesses() {
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
  }
  pid_t ended = 0, running = 0;
};

// A printer job's working file that a process killed outright left in TMP
// goes at the next start; one of a process that runs now stays, and so
// does whatever only looks like one.
class LeftQueueFiles : public AppFixture {};

TEST_F(LeftQueueFiles, TheStartRemovesThoseOfProcessesThatNoLongerRun) {
  const TwoProcesses p;
  const pid_t ended = p.ended, running = p.running;
  const QString tmp = root.path() + QStringLiteral("/TMP/");
  ASSERT_TRUE(QDir().mkpath(tmp));
  const auto named = [](const char* pattern, pid_t pid) { return QString::fromLatin1(pattern).arg(pid); };
  const QStringList removed = {named("Druck-%1-1.pdf", ended), named("Druck-%1-27.pdf", ended)};
  const QStringList kept = {
      named("Druck-%1-1.pdf", running),      // its process runs
      named("Druck-%1-0.pdf", ended),        // no serial a job gives
      named("Druck-%1.pdf", ended),          // none at all
      named("Druck-%1-1.pdf.txt", ended),    // more after it
      named("druck-%1-1.pdf", ended),        // another name
      named("Bild-%1-1.pdf", ended),
      QStringLiteral("Ziel.pdf"),
  };
  for (const QString& name : removed + kept) ASSERT_TRUE(testsupport::writeFile(tmp + name, "%PDF-1.4\n"));
  // What stands at such a name but is no file a job made.
  const QString link = named("Druck-%1-2.pdf", ended), folder = named("Druck-%1-3.pdf", ended);
  ASSERT_TRUE(QFile::link(tmp + QStringLiteral("Ziel.pdf"), tmp + link));
  ASSERT_TRUE(QDir(tmp).mkdir(folder));

  start();
  QStringList expected = kept + QStringList{link, folder};
  QStringList left = QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& made : {QStringLiteral("WORK"), QStringLiteral("GW5"), QStringLiteral("HEX")}) left.removeAll(made);
  expected.sort();
  left.sort();
  EXPECT_EQ(left, expected);
  EXPECT_EQ(testsupport::readFile(tmp + QStringLiteral("Ziel.pdf")), "%PDF-1.4\n");
}

// A job's working file and its note named with a process number that a
// process took after they were written (after a restart, on a busy
// machine): the start takes them as left by an ended process; those of a
// process that runs and started before them stay.
TEST_F(LeftQueueFiles, ThoseOfAProcessNumberGivenAgainAreTakenAsLeft) {
  const testsupport::LiveProcess writer;
  const QString tmp = root.path() + QStringLiteral("/TMP/");
  ASSERT_TRUE(QDir().mkpath(tmp));
  const reports::HandOver handOver{QStringLiteral("holding"), QStringLiteral("Printer")};
  const auto lay = [&](qint64 pid) {
    const QString pdf = tmp + QStringLiteral("Druck-%1-1.pdf").arg(pid);
    EXPECT_TRUE(testsupport::writeFile(pdf, "%PDF-1.4\n"));
    const std::optional<reports::HeldJobNote> note = reports::WriteHeldJobNote(pdf, handOver);
    EXPECT_TRUE(note);
    return QStringList{QFileInfo(pdf).fileName(), note ? QFileInfo(note->path).fileName() : QString()};
  };
  const QStringList running = lay(writer.pid());
  const testsupport::LiveProcess later;
  const QStringList givenAgain = lay(later.pid());
  for (const QString& n : givenAgain) ASSERT_TRUE(testsupport::writtenEarlier(tmp + n, 3600));

  const std::vector<reports::HeldJobNote> notes = reports::LeftHeldJobNotes(tmp);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(QFileInfo(notes.front().path).fileName(), givenAgain[1]);
  EXPECT_EQ(reports::RemoveLeftQueueFiles(tmp), QStringList{givenAgain[0]});
  for (const QString& n : running) EXPECT_TRUE(QFileInfo::exists(tmp + n)) << n.toStdString();
  EXPECT_TRUE(QFileInfo::exists(tmp + givenAgain[1])) << "the note goes once its job is settled";
}

using testsupport::LocalCups;

class PrintThroughCups : public PrintSystemFixture {
 protected:
  void SetUp() override {
    PrintSystemFixture::SetUp();
    const QString why = cups.Start();
    if (!why.isEmpty()) GTEST_SKIP() << "no local CUPS scheduler for this test: " << why.toStdString();
    const QString failed = cups.SetUpQueues();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
  }
  void TearDown() override {
    cups.Stop();
    PrintSystemFixture::TearDown();
  }
  std::shared_ptr<QPrinter> printerFor(const char* queue) {
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPrinterName(QString::fromLatin1(queue));
    EXPECT_EQ(printer->printerName(), QString::fromLatin1(queue));
    EXPECT_EQ(printer->outputFormat(), QPrinter::NativeFormat);
    return printer;
  }

  LocalCups cups;
};

TEST_F(PrintThroughCups, AQueueThatTakesTheJobIsNoFailure) {
  printThrough(printerFor("holding"), nullptr, 2);
  EXPECT_TRUE(errorBoxes().isEmpty()) << errorBoxes().join(QLatin1Char(',')).toStdString() << cups.log().toStdString();
  EXPECT_EQ(cups.JobsOn("holding"), (QStringList{QStringLiteral("Printer"), QStringLiteral("Printer")}));
}

TEST_F(PrintThroughCups, AQueueThatRejectsJobsGivesThePrintFailedBox) {
  printThrough(printerFor("refusing"), nullptr);
  EXPECT_EQ(errorBoxes(), QStringList{kPrintFailed});
  EXPECT_TRUE(cups.JobsOn("refusing").isEmpty());
}

TEST_F(PrintThroughCups, AServerGoneAfterTheDialogGivesThePrintFailedBox) {
  auto printer = printerFor("holding");
  cups.Stop();
  printThrough(printer, nullptr);
  EXPECT_EQ(errorBoxes(), QStringList{kPrintFailed});
}

// The real print service, with a test's own step at one of its calls;
// stopScheduler() stops the scheduler where the test wants it silent.
struct OverTheRealService : reports::PrintSystem {
  qint64 pid = 0;
  std::shared_ptr<reports::PrintSystem> real = reports::SystemPrintService();
  bool Ready(const reports::HandOver& job) override { return real->Ready(job); }
  bool Taken(const reports::HandOver& job) override { return real->Taken(job); }
  void stopScheduler() const { ::kill(pid_t(pid), SIGSTOP); }
};

TEST_F(PrintThroughCups, AQueueThatStopsTakingJobsAfterTheCheckGivesTheBox) {
  // The queue refuses only once the job's page is drawn: what counts is the
  // print system's answer to the hand-over itself.
  auto printer = printerFor("holding");
  struct RejectAfterCheck : OverTheRealService {
    LocalCups* cups;
    bool Ready(const reports::HandOver& job) override {
      const bool ready = real->Ready(job);
      cups->run(QStringLiteral("cupsreject"), {QStringLiteral("holding")});
      return ready;
    }
  };
  auto system = std::make_shared<RejectAfterCheck>();
  system->cups = &cups;
  printThrough(printer, system);
  EXPECT_EQ(errorBoxes(), QStringList{kPrintFailed});
  EXPECT_TRUE(cups.JobsOn("holding").isEmpty());
}

// A job as the scheduler holds it: its state, what it was told with it, and
// the pages of the document it was handed.
struct HeldJob {
  int id = 0;
  QString title;
  ipp_jstate_t state = IPP_JSTATE_PENDING;
  std::map<QString, QString> attributes;
  int pages = -1;
  QSizeF paper;  // the first page's, in points
};

std::vector<HeldJob> jobsOn(const char* queue) {
  cups_job_t* jobs = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
  std::vector<HeldJob> out;
  for (int i = 0; i < n; ++i) out.push_back({jobs[i].id, QString::fromUtf8(jobs[i].title), jobs[i].state, {}, -1});
  cupsFreeJobs(n, jobs);
  std::sort(out.begin(), out.end(), [](const HeldJob& a, const HeldJob& b) { return a.id < b.id; });
  return out;
}

// The attributes the job was created with, and the pages of its document.
void readJob(HeldJob& job, const QString& folder) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", job.id);
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  if (ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/")) {
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
      if (!ippGetName(a) || ippGetGroupTag(a) != IPP_TAG_JOB) continue;
      char value[1024];
      ippAttributeString(a, value, sizeof value);
      job.attributes[QString::fromUtf8(ippGetName(a))] = QString::fromUtf8(value);
    }
    ippDelete(response);
  }
  const QString document = folder + QStringLiteral("/doc%1.pdf").arg(job.id);
  const int fd = ::open(QFile::encodeName(document).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  request = ippNewRequest(IPP_OP_CUPS_GET_DOCUMENT);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "document-number", 1);
  ippDelete(cupsDoIORequest(CUPS_HTTP_DEFAULT, request, "/", -1, fd));
  ::close(fd);
  const QByteArray pdf = testsupport::readFile(document);
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
  job.pages = pdf.startsWith("%PDF-") ? int(QString::fromLatin1(pdf).count(page)) : -1;
  static const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)"));
  const QRegularExpressionMatch m = box.match(QString::fromLatin1(pdf));
  if (m.hasMatch()) job.paper = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
}

bool active(const HeldJob& job) { return job.state < IPP_JSTATE_STOPPED; }

// Pages of a report as a print target sees them, painted afresh.
bool paintPages(reports::PrintTarget& target, int pages) {
  const reports::PrinterValues v = target.Values();
  QImage picture(200, 100, QImage::Format_RGB32);
  for (int p = 1; p <= pages; ++p) {
    if (p > 1 && !target.NewPage()) return false;
    picture.fill(QColor::fromHsv(p * 40 % 360, 200, 200));
    if (!target.DrawImage(QRect(v.dpiX, v.dpiY, v.physicalWidth / 2, v.physicalHeight / 4), picture)) return false;
  }
  return true;
}

// Nothing of a job cut off before its end reaches the queue, however it is
// cut: a page that fails, the run left early, the target dropped with the
// job open. Only whole jobs go out, and no working file stays behind.
TEST_F(PrintThroughCups, AJobCutOffBeforeItsEndSendsNothingToTheQueue) {
  const QString spool = root.path() + QStringLiteral("/TMP");
  const auto working = [&] { return QDir(spool).entryList({QStringLiteral("Druck-*")}, QDir::Files | QDir::Hidden); };
  const struct {
    const char* what;
    std::function<void(reports::QPrinterTarget&)> cut;
    bool dropTarget;
  } cases[] = {
      {"aborted after three pages", [](reports::QPrinterTarget& t) { t.Abort(); }, false},
      {"the target dropped with the job open", [](reports::QPrinterTarget&) {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto target = std::make_unique<reports::QPrinterTarget>(printerFor("holding"));
    ASSERT_TRUE(target->Begin(QStringLiteral("Teil")));
    ASSERT_TRUE(paintPages(*target, 3));
    c.cut(*target);
    if (c.dropTarget) target.reset();
    EXPECT_TRUE(cups.JobsOn("holding").isEmpty());
    EXPECT_TRUE(working().isEmpty()) << working().join(QLatin1Char(',')).toStdString();
  }

  // Through the runner: the second copy's second page fails; the first copy
  // went out whole, the second sends nothing.
  reports::QPrinterTarget target(printerFor("holding"));
  int painted = 0;
  const reports::RunResult run = reports::RunJobs(
      target, QStringLiteral("Rapport"), {{1, 2, 3}, {1, 2, 3}}, [](int, int) {},
      [&](int page) { return ++painted != 5 && paintPages(target, 1) && page > 0; });
  EXPECT_EQ(run, reports::RunResult::Failed);
  std::vector<HeldJob> jobs = jobsOn("holding");
  ASSERT_EQ(jobs.size(), 1u);
  readJob(jobs[0], root.path());
  EXPECT_EQ(jobs[0].title, QStringLiteral("Rapport"));
  EXPECT_EQ(jobs[0].pages, 3);
  EXPECT_TRUE(working().isEmpty()) << working().join(QLatin1Char(',')).toStdString();
}

// A whole job goes to the queue with the choices the dialog made: each copy
// a job of the chosen pages, the paper, and the queue's own choices the
// dialog keeps with the printer. (A queue without a driver has one side
// only: the printer keeps no other.)
TEST_F(PrintThroughCups, WholeJobsGoOutWithTheDialogsChoices) {
  auto printer = printerFor("holding");
  printer->setPageSize(QPageSize(QPageSize::A5));
  // "Ungerade Seiten" of a range from page 2, as the dialog stores it:
  // counted from the range's first page.
  printer->printEngine()->setProperty(QPrintEngine::PrintEnginePropertyKey(0xfe00),
                                      QStringList{QStringLiteral("number-up"), QStringLiteral("2"),
                                                  QStringLiteral("page-set"), QStringLiteral("even")});
  printer->setPrintRange(QPrinter::PageRange);
  printer->setFromTo(2, 3);
  reports::QPrinterTarget target(printer);
  const auto plan = reports::PlanJobs(5, 2, target.Options());
  // Of pages 2 to 3, the odd one.
  ASSERT_EQ(plan, (std::vector<std::vector<int>>{{3}, {3}}));
  const reports::RunResult run = reports::RunJobs(target, QStringLiteral("Auswahl"), plan, [](int, int) {},
                                                  [&](int) { return paintPages(target, 1); });
  ASSERT_EQ(run, reports::RunResult::Printed);
  std::vector<HeldJob> jobs = jobsOn("holding");
  ASSERT_EQ(jobs.size(), 2u);
  for (HeldJob& job : jobs) {
    readJob(job, root.path());
    EXPECT_EQ(job.title, QStringLiteral("Auswahl"));
    EXPECT_EQ(job.pages, 1);
    EXPECT_EQ(job.attributes[QStringLiteral("sides")], QStringLiteral("one-sided"));
    EXPECT_EQ(job.attributes[QStringLiteral("number-up")], QStringLiteral("2"));
    // The page set is the plan's: the queue would count the job's pages.
    EXPECT_EQ(job.attributes.count(QStringLiteral("page-set")), 0u);
    EXPECT_EQ(job.attributes[QStringLiteral("media")], QStringLiteral("A5"));
    EXPECT_NEAR(job.paper.width(), 419.5, 1);
    EXPECT_NEAR(job.paper.height(), 595.3, 1);
    EXPECT_EQ(job.attributes.count(QStringLiteral("copies")), 0u) << job.attributes[QStringLiteral("copies")].toStdString();
  }
}

// "Ungerade Seiten" or "Gerade Seiten" with the last page first, or with
// copies not collated, through the dialog's printer to a raw queue and to
// one with a driver (which would apply a page set it is told to the job's
// own pages): each job holds the document's odd or even pages as the plan
// arranged them, and the queue is told no page set to apply again.
TEST_F(PrintThroughCups, APageSetIsTakenFromTheDocumentsPagesAndNotAgainByTheQueue) {
  const QString ppd = root.path() + QStringLiteral("/filtering.ppd");
  ASSERT_TRUE(testsupport::writeFile(
      ppd, "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
           "*LanguageEncoding: ISOLatin1\n*PCFileName: \"FILTER.PPD\"\n*Manufacturer: \"Test\"\n"
           "*Product: \"(Filtering)\"\n*ModelName: \"Filtering\"\n*ShortNickName: \"Filtering\"\n"
           "*NickName: \"Filtering\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
           "*ColorDevice: True\n*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n"
           "*cupsFilter2: \"application/pdf application/vnd.cups-pdf 0 -\"\n"
           "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
           "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
           "*DefaultImageableArea: A4\n*ImageableArea A4: \"0 0 595 842\"\n*DefaultPaperDimension: A4\n"
           "*PaperDimension A4: \"595 842\"\n"));
  ASSERT_TRUE(cups.run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), QStringLiteral("filtering"), QStringLiteral("-E"),
                                                   QStringLiteral("-v"), QStringLiteral("file:///dev/null"),
                                                   QStringLiteral("-P"), ppd}))
      << cups.output.toStdString() << cups.log().toStdString();
  ASSERT_TRUE(cups.run(QStringLiteral("cupsdisable"), {QStringLiteral("filtering")}));
  const struct {
    const char* what;
    const char* set;
    bool reverse, collate;
    int copies;
    std::vector<std::vector<int>> plan;
  } cases[] = {
      {"odd pages, the last first", "odd", true, true, 1, {{5, 3, 1}}},
      {"even pages, two copies not collated", "even", false, false, 2, {{2, 2, 4, 4, 6, 6}}},
  };
  for (const char* queue : {"holding", "filtering"})
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << queue << ": " << c.what);
      auto printer = printerFor(queue);
      printer->printEngine()->setProperty(QPrintEngine::PrintEnginePropertyKey(0xfe00),
                                          QStringList{QStringLiteral("page-set"), QString::fromLatin1(c.set)});
      printer->setPageOrder(c.reverse ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
      printer->setCollateCopies(c.collate);
      reports::QPrinterTarget target(printer);
      const auto plan = reports::PlanJobs(6, c.copies, target.Options());
      EXPECT_EQ(plan, c.plan);
      const size_t before = jobsOn(queue).size();
      ASSERT_EQ(reports::RunJobs(target, QStringLiteral("Seiten"), plan, [](int, int) {},
                                 [&](int) { return paintPages(target, 1); }),
                reports::RunResult::Printed);
      std::vector<HeldJob> jobs = jobsOn(queue);
      ASSERT_EQ(jobs.size(), before + 1);
      readJob(jobs.back(), root.path());
      EXPECT_EQ(jobs.back().pages, int(c.plan[0].size()));
      EXPECT_EQ(jobs.back().attributes.count(QStringLiteral("page-set")), 0u)
          << jobs.back().attributes[QStringLiteral("page-set")].toStdString();
    }
}

// A print service that does not answer is given PrintServiceAnswerMs() for
// each call, then the print fails with a box that says so.
const QString kServiceSilent = QStringLiteral("Der Druckdienst antwortet nicht.");
constexpr int kAnswerMs = 1000;

class ShortServiceWait {
 public:
  explicit ShortServiceWait(int ms = kAnswerMs) : old_(reports::PrintServiceAnswerMs()) {
    reports::PrintServiceAnswerMs() = ms;
  }
  ~ShortServiceWait() { reports::PrintServiceAnswerMs() = old_; }

 private:
  int old_;
};

// A scheduler stopped before the job or as the finished job is handed over:
// the call that waits (the check of the queue, the hand-over) is given up
// after its time, the print has failed and says why, and the program goes
// on.
TEST_F(PrintThroughCups, AStoppedSchedulerIsToldWithinTheServicesTime) {
  struct StopAtHandOver : OverTheRealService {
    int Create(const reports::HandOver& job, const reports::QueueOptions& options) override {
      stopScheduler();
      return reports::PrintSystem::Create(job, options);
    }
  };
  const struct {
    const char* what;
    bool atHandOver;
  } cases[] = {{"stopped before the job", false}, {"stopped at the hand-over", true}};
  ShortServiceWait wait;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto printer = printerFor("holding");
    auto system = std::make_shared<StopAtHandOver>();
    system->pid = cups.Pid();
    if (!c.atHandOver) ::kill(pid_t(cups.Pid()), SIGSTOP);
    QElapsedTimer took;
    took.start();
    printThrough(printer, c.atHandOver ? std::shared_ptr<reports::PrintSystem>(system) : nullptr);
    // The page itself takes its time on a busy machine; a wait without a
    // bound would last as long as the scheduler stays stopped.
    EXPECT_LT(took.elapsed(), 30000);
    ::kill(pid_t(cups.Pid()), SIGCONT);
    EXPECT_EQ(errorBoxes(), QStringList{kServiceSilent});
    // Answering again, the scheduler serves the next print as before.
    recorder.clear();
    printThrough(printerFor("holding"), nullptr);
    EXPECT_TRUE(errorBoxes().isEmpty()) << errorBoxes().join(QLatin1Char(',')).toStdString();
  }
}

// A link to the scheduler that carries what the program sends at a bounded
// rate, and stops reading it altogether after so many bytes (0: never), for
// good or for `pauseMs`. Connections it relays get through in the other
// direction as they come. Over the scheduler's socket, or over loopback TCP
// to its port, where the program's socket keeps megabytes of a document
// that the link has not yet taken, as over a slow network.
class SlowLink {
 public:
  SlowLink(const QString& path, const QString& upstream, qint64 bytesPerSecond, qint64 stopAfter)
      : rate_(bytesPerSecond), stopAfter_(stopAfter) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    std::memcpy(addr.sun_path, name.constData(), std::min(size_t(name.size()), sizeof addr.sun_path - 1));
    const QByteArray up = upstream.toLocal8Bit();
    std::memcpy(upstream_.sun_path, up.constData(), std::min(size_t(up.size()), sizeof upstream_.sun_path - 1));
    upstream_.sun_family = AF_UNIX;
    listen(reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  SlowLink(quint16 upstreamPort, qint64 bytesPerSecond, qint64 stopAfter, int pauseMs = 0)
      : tcp_(true), upstreamPort_(upstreamPort), rate_(bytesPerSecond), stopAfter_(stopAfter), pauseMs_(pauseMs) {
    sockaddr_in addr = loopback(0);
    listen(reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t size = sizeof addr;
    if (listening_ && ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &size) == 0)
      port_ = ntohs(addr.sin_port);
  }
  ~SlowLink() {
    closing_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    // The connections it took are all known once it has stopped taking.
    if (listening_) threads_.front().join();
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      for (const int fd : fds_) ::shutdown(fd, SHUT_RDWR);
    }
    stopped_.notify_all();
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
    for (const int fd : fds_) ::close(fd);
    ::close(listener_);
  }
  bool listening() const { return listening_; }
  qint64 carried() const { return carried_; }
  // The server name that reaches the scheduler through the link over TCP.
  QByteArray server() const { return "127.0.0.1:" + QByteArray::number(port_); }

 private:
  static sockaddr_in loopback(quint16 port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    return addr;
  }
  void listen(const sockaddr* addr, socklen_t size) {
    listener_ = ::socket(addr->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    listening_ = ::bind(listener_, addr, size) == 0 && ::listen(listener_, 16) == 0;
    if (listening_) threads_.emplace_back([this] { accept(); });
  }
  void accept() {
    for (;;) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0 || closing_) {
        if (client >= 0) ::close(client);
        return;
      }
      int up = -1;
      if (tcp_) {
        up = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in addr = loopback(upstreamPort_);
        ::connect(up, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
      } else {
        up = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::connect(up, reinterpret_cast<const sockaddr*>(&upstream_), sizeof upstream_);
      }
      const std::lock_guard<std::mutex> lock(mutex_);
      fds_.push_back(client);
      fds_.push_back(up);
      threads_.emplace_back([this, client, up] { carry(client, up, true); });
      threads_.emplace_back([this, client, up] { carry(up, client, false); });
    }
  }
  void carry(int from, int to, bool slow) {
    char buffer[16 * 1024];
    QElapsedTimer since;
    since.start();
    qint64 sent = 0;
    bool paused = false;
    for (;;) {
      if (slow && stopAfter_ > 0 && carried_ >= stopAfter_ && !paused) {
        // Reads nothing more until the link goes, or for the pause.
        paused = pauseMs_ > 0;
        std::unique_lock<std::mutex> lock(mutex_);
        const auto closing = [this] { return closing_.load(); };
        if (paused ? stopped_.wait_for(lock, std::chrono::milliseconds(pauseMs_), closing)
                   : (stopped_.wait(lock, closing), true))
          break;
        // Then on at the same rate.
        since.restart();
        sent = 0;
      }
      const ssize_t n = ::read(from, buffer, slow ? 4096 : sizeof buffer);
      if (n <= 0 || ::send(to, buffer, size_t(n), MSG_NOSIGNAL) != n) break;
      if (!slow) continue;
      carried_ += n;
      sent += n;
      const qint64 due = sent * 1000 / rate_;
      if (due > since.elapsed()) QThread::msleep(unsigned(due - since.elapsed()));
    }
    ::shutdown(to, SHUT_WR);
  }

  const bool tcp_ = false;
  sockaddr_un upstream_{};
  const quint16 upstreamPort_ = 0;
  quint16 port_ = 0;
  const qint64 rate_, stopAfter_;
  const int pauseMs_ = 0;
  int listener_ = -1;
  bool listening_ = false;
  std::atomic<bool> closing_{false};
  std::atomic<qint64> carried_{0};
  std::mutex mutex_;
  std::condition_variable stopped_;
  std::vector<int> fds_;
  std::deque<std::thread> threads_;
};

// A big report over a slow but working link goes through: the bound is on
// a stall, not on the whole hand-over (its document took four times the
// service's time here). A link that stops carrying the document ends the
// print within the bound, saying that the service does not answer.
class SlowLinkToCups : public PrintThroughCups {
 protected:
  SlowLinkToCups() { cups.tcp = true; }
  // A PDF as big as a report of many pictures (a group report of 26 pages).
  QString bigPdf() const {
    const QString big = root.path() + QStringLiteral("/gross.pdf");
    QByteArray pdf = "%PDF-1.4\n";
    const QByteArray line = QByteArray(78, 'x').prepend('%') + '\n';
    while (pdf.size() < 4 * 1024 * 1024) pdf += line;
    pdf += "%%EOF\n";
    return testsupport::writeFile(big, pdf) ? big : QString();
  }
  struct SendBig : OverTheRealService {
    QString file;
    bool Send(const reports::HandOver& job, int id, const QString&) override {
      return reports::PrintSystem::Send(job, id, file);
    }
  };
  // Prints `big` to the holding queue through `server` (a slow link in front
  // of the scheduler), then reaches the scheduler directly again. The time
  // the print took, and the holding queue's jobs before it.
  struct BigPrint {
    qint64 elapsed;
    size_t jobsBefore;
  };
  BigPrint printBigThrough(const QByteArray& server, const QString& big) {
    qputenv("CUPS_SERVER", server);
    cupsSetServer(server.constData());
    auto system = std::make_shared<SendBig>();
    system->file = big;
    const size_t before = jobsOn("holding").size();
    QElapsedTimer took;
    took.start();
    printThrough(printerFor("holding"), system);
    const qint64 elapsed = took.elapsed();
    qputenv("CUPS_SERVER", cups.socket.toLocal8Bit());
    cupsSetServer(cups.socket.toLocal8Bit().constData());
    return {elapsed, before};
  }
};

TEST_F(SlowLinkToCups, ABigDocumentGoesThroughAndAStalledOneEndsInTime) {
  const QString big = bigPdf();
  ASSERT_FALSE(big.isEmpty());
  const struct {
    const char* what;
    qint64 stopAfter;
    QStringList boxes;
  } cases[] = {
      {"1 MB/s throughout", 0, {}},
      {"no more read after 1 MB", 1024 * 1024, {kServiceSilent}},
  };
  ShortServiceWait wait;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = root.path() + QStringLiteral("/slow.sock");
    QFile::remove(path);
    SlowLink link(path, cups.socket, 1024 * 1024, c.stopAfter);
    ASSERT_TRUE(link.listening());
    const auto [elapsed, before] = printBigThrough(path.toLocal8Bit(), big);
    EXPECT_EQ(errorBoxes(), c.boxes);
    const std::vector<HeldJob> jobs = jobsOn("holding");
    if (c.boxes.isEmpty()) {
      EXPECT_GE(link.carried(), 4 * 1024 * 1024);
      ASSERT_EQ(jobs.size(), before + 1);
      EXPECT_EQ(jobs.back().state, IPP_JSTATE_PENDING);
    } else {
      // The page itself takes its time on a busy machine; the stall is
      // given up after the service's time.
      EXPECT_LT(elapsed, 30000);
      EXPECT_LT(link.carried(), 2 * 1024 * 1024);
    }
  }
}

// The same over the network at 2 Mbit/s: the program's socket takes the
// document far faster than the link carries it, and still holds seconds of
// it after the last write (megabytes, at 250 KB/s). What the service takes
// counts as progress, so the print goes through once, with no box. A link
// that stops carrying for 20 s ends the print within the bound, with the box
// that says the service does not answer, long before the link goes on.
TEST_F(SlowLinkToCups, OverTheNetworkWhatTheServiceTakesIsProgress) {
  const QString big = bigPdf();
  ASSERT_FALSE(big.isEmpty());
  constexpr qint64 kRate = 2'000'000 / 8;
  const struct {
    const char* what;
    qint64 stopAfter;
    QStringList boxes;
  } cases[] = {
      {"2 Mbit/s throughout", 0, {}},
      {"stopped for 20 s after 1 MB", 1024 * 1024, {kServiceSilent}},
  };
  // The bound is still on a stall: a few seconds here, where the socket
  // holds far more than that of the document after the last write.
  ShortServiceWait wait(3000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SlowLink link(cups.port, kRate, c.stopAfter, 20000);
    ASSERT_TRUE(link.listening());
    const auto [elapsed, before] = printBigThrough(link.server(), big);
    const qint64 carried = link.carried();
    EXPECT_EQ(errorBoxes(), c.boxes) << "after " << elapsed << " ms, " << carried << " bytes carried";
    const std::vector<HeldJob> jobs = jobsOn("holding");
    if (c.boxes.isEmpty()) {
      EXPECT_GE(carried, 4 * 1024 * 1024);
      ASSERT_EQ(jobs.size(), before + 1);
      EXPECT_EQ(jobs.back().state, IPP_JSTATE_PENDING);
    } else {
      // Told while the link still carries nothing.
      EXPECT_LT(elapsed, 20000);
      EXPECT_LT(carried, 2 * 1024 * 1024);
    }
  }
}

// The first of three copies goes out; the scheduler stops once the second
// copy's queue is found ready, and answers again only after the program has
// told the print as failed: the second copy, which it then takes after all,
// is withdrawn, so that a user who prints again does not get it twice, and
// the third is not handed over.
TEST_F(PrintThroughCups, ACopyTheServiceTakesAfterThePrintFailedIsWithdrawn) {
  struct StopAtSecondCopy : OverTheRealService {
    std::atomic<int> asked{0};
    bool Ready(const reports::HandOver& job) override {
      const bool ready = real->Ready(job);
      if (++asked == 2) stopScheduler();
      return ready;
    }
  };
  ShortServiceWait wait;
  auto system = std::make_shared<StopAtSecondCopy>();
  system->pid = cups.Pid();
  printThrough(printerFor("holding"), system, 3);
  ::kill(pid_t(cups.Pid()), SIGCONT);
  EXPECT_EQ(errorBoxes(), QStringList{kServiceSilent});
  EXPECT_EQ(system->asked, 2);
  // The left hand-over comes back once the scheduler answers, and takes
  // its job back then.
  std::vector<HeldJob> jobs;
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 20000) {
    jobs = jobsOn("holding");
    if (jobs.size() >= 2 && std::count_if(jobs.begin(), jobs.end(), active) == 1) break;
    QThread::msleep(100);
  }
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_PENDING);
  EXPECT_EQ(jobs[1].state, IPP_JSTATE_CANCELED);
}

// A queue that prints at once (raw, to an empty device), its scheduler
// stopped while a copy is handed over and answering again only after the
// print was told as failed: the copy it takes then is still held, and is
// withdrawn before any of it reaches the printer (the queue used to print
// it, whole or cut, before the withdrawal came). A copy handed over in time
// is released and printed.
TEST_F(PrintThroughCups, ACopyTakenAfterThePrintFailedNeverReachesThePrinter) {
  ASSERT_TRUE(cups.run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), QStringLiteral("printing"), QStringLiteral("-E"),
                                                   QStringLiteral("-v"), QStringLiteral("file:///dev/null"),
                                                   QStringLiteral("-m"), QStringLiteral("raw")}))
      << cups.log().toStdString();
  struct StopAtHandOver : OverTheRealService {
    bool stop = true;
    int Create(const reports::HandOver& job, const reports::QueueOptions& options) override {
      if (stop) stopScheduler();
      return reports::PrintSystem::Create(job, options);
    }
  };
  const auto ended = [](const char* queue, size_t count) {
    std::vector<HeldJob> jobs;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000) {
      jobs = jobsOn(queue);
      if (jobs.size() == count && std::none_of(jobs.begin(), jobs.end(), active)) break;
      QThread::msleep(50);
    }
    return jobs;
  };
  ShortServiceWait wait;
  auto system = std::make_shared<StopAtHandOver>();
  system->pid = cups.Pid();
  printThrough(printerFor("printing"), system);
  ::kill(pid_t(cups.Pid()), SIGCONT);
  EXPECT_EQ(errorBoxes(), QStringList{kServiceSilent});
  std::vector<HeldJob> jobs = ended("printing", 1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_CANCELED);

  system->stop = false;
  printThrough(printerFor("printing"), system);
  EXPECT_TRUE(errorBoxes().isEmpty()) << errorBoxes().join(QLatin1Char(',')).toStdString();
  jobs = ended("printing", 2);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[1].state, IPP_JSTATE_COMPLETED);
}

// A site's released printing: the queue's policy lets only its operator
// release a held job, while its owner may withdraw it. The program's job
// stays held there by the queue's own rule: it is handed over, without a
// box, and nothing withdraws it, neither the print nor a later start (no
// note is left for one). Beside it, a queue that lets the owner release
// gets the job released.
TEST_F(PrintThroughCups, AJobTheQueueKeepsForItsOperatorIsHandedOverAndStays) {
  ASSERT_TRUE(cups.run(QStringLiteral("lpadmin"),
                       {QStringLiteral("-p"), QStringLiteral("released"), QStringLiteral("-E"), QStringLiteral("-v"),
                        QStringLiteral("file:///dev/null"), QStringLiteral("-m"), QStringLiteral("raw"),
                        QStringLiteral("-o"), QStringLiteral("printer-op-policy=released")}))
      << cups.output.toStdString() << cups.log().toStdString();
  ASSERT_TRUE(cups.run(QStringLiteral("cupsdisable"), {QStringLiteral("released")}));
  const QString tmp = root.path() + QStringLiteral("/TMP");
  const auto notes = [&] { return QDir(tmp).entryList({QStringLiteral("Druck-*.job")}, QDir::Files | QDir::Hidden); };
  const struct {
    const char* queue;
    ipp_jstate_t state;
  } cases[] = {{"released", IPP_JSTATE_HELD}, {"holding", IPP_JSTATE_PENDING}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.queue);
    printThrough(printerFor(c.queue), nullptr);
    EXPECT_TRUE(errorBoxes().isEmpty()) << errorBoxes().join(QLatin1Char(',')).toStdString();
    std::vector<HeldJob> jobs = jobsOn(c.queue);
    ASSERT_EQ(jobs.size(), 1u) << cups.log().toStdString();
    EXPECT_EQ(jobs[0].state, c.state);
    EXPECT_TRUE(notes().isEmpty()) << notes().join(QLatin1Char(' ')).toStdString();
  }
}

// The service stalls past its time exactly at the release, and the request
// is lost (a relay held it back and dropped it). The waiter has counted the
// print as handed over: it ends without the failure box, says that the
// release was not confirmed, and the job is released once the service
// answers again, never withdrawn.
TEST_F(PrintThroughCups, AReleaseTheServiceDoesNotConfirmIsAskedAgainNeverWithdrawn) {
  struct LoseTheRelease : OverTheRealService {
    reports::ReleaseAnswer Release(const reports::HandOver&, int) override {
      stopScheduler();
      QThread::msleep(kAnswerMs + 500);
      ::kill(pid_t(pid), SIGCONT);
      return reports::ReleaseAnswer::Unconfirmed;
    }
  };
  ShortServiceWait wait;
  auto system = std::make_shared<LoseTheRelease>();
  system->pid = cups.Pid();
  printThrough(printerFor("holding"), system);
  EXPECT_TRUE(errorBoxes().isEmpty()) << errorBoxes().join(QLatin1Char(',')).toStdString();
  QStringList told;
  for (const auto& b : recorder.boxes())
    if (b.kind == platform::MessageKind::Information) told << b.text;
  EXPECT_EQ(told, QStringList{reports::ReleaseUnconfirmedText(reports::ReportLanguage::German)});
  const QString tmp = root.path() + QStringLiteral("/TMP");
  const auto notes = [&] { return QDir(tmp).entryList({QStringLiteral("Druck-*.job")}, QDir::Files | QDir::Hidden); };
  std::vector<HeldJob> jobs;
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 20000) {
    jobs = jobsOn("holding");
    if (jobs.size() == 1 && jobs[0].state != IPP_JSTATE_HELD && notes().isEmpty()) break;
    QThread::msleep(50);
  }
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_PENDING);
  EXPECT_TRUE(notes().isEmpty()) << notes().join(QLatin1Char(' ')).toStdString();
}

// The print sites a print meets, each reached over the network (the
// scheduler's own loopback port) or over its local socket, where the
// scheduler knows the user without a password:
// - the sites a print meets every day: the default policy, the one a
//   distribution ships as "authenticated", a site's released printing and
//   sites that want a password, of one and of two copies each. Over the
//   socket the scheduler authorises the user on the connection the job's
//   first request came on, and on no other: a document sent on another
//   connection than its job's is refused once all of it has gone. Over the
//   network a site that wants a password to take a job, or for every
//   request, gets a failed print. The connections each print opens are
//   counted too;
// - a scheduler that takes no more than two connections of a host at a time
//   (the window's thread holds one): a print that holds more than one of its
//   own at once is refused;
// - a site's released printing, whose policy keeps the release for its
//   operator: over the socket it refuses the owner by name (403); over the
//   network it wants a password (401), just as a site does whose release
//   wants the user's own password. A job refused for a password waits held
//   in its queue for whoever has one, never withdrawn, and the user is told
//   where; one refused by name waits there for the operator, with no box;
// - a site that wants a password to take a job at all: a failed print;
// - a site that keeps the release and does not tell the job's state: the job
//   waits held, with a box that says so, and its note for the next start;
// - the default site: the job is released and prints.
// A print of several copies has a job for each. Those the service holds are
// told in the print's box, how many and in which queue, also beside the
// failure of a later copy (the queue stops taking jobs after the first);
// a copy whose release and state both want a password ends no other copy.
// The next start asks again, once, only where a note was left, and changes
// no job.
class PasswordAtRelease : public PrintThroughCups {
 protected:
  PasswordAtRelease() { cups.tcp = true; }
  void SetUp() override {
    PrintThroughCups::SetUp();
    if (IsSkipped()) return;
    for (const char* policy : {"released", "password", "password-everywhere", "password-create", "released-unseen",
                               "password-unseen", "authenticated", "password-all"}) {
      ASSERT_TRUE(cups.run(QStringLiteral("lpadmin"),
                           {QStringLiteral("-p"), QString::fromLatin1(policy), QStringLiteral("-E"),
                            QStringLiteral("-v"), QStringLiteral("file:///dev/null"), QStringLiteral("-m"),
                            QStringLiteral("raw"), QStringLiteral("-o"),
                            QStringLiteral("printer-op-policy=%1").arg(QString::fromLatin1(policy))}))
          << cups.output.toStdString() << cups.log().toStdString();
      ASSERT_TRUE(cups.run(QStringLiteral("cupsdisable"), {QString::fromLatin1(policy)}));
    }
  }
  QStringList notes() const {
    return QDir(tmp).entryList({QStringLiteral("Druck-*.job")}, QDir::Files | QDir::Hidden);
  }
  // A group report of the group page, as the report command prints it with
  // the options it holds.
  void reportThrough(std::shared_ptr<QPrinter> printer, std::shared_ptr<reports::PrintSystem> system, int copies) {
    mainWindow(m).PrintDialog() = [printer, system, copies](int& c) {
      c = copies;
      return std::make_shared<reports::QPrinterTarget>(printer, system);
    };
    mainWindow(m).ShowModal() = [](QWidget*) { return 1; };
    recorder.clear();
    mainWindow(m).PrintRapportClick(m);
  }
  // The notes in TMP as an ended process would have left them, for the
  // next start.
  void leaveNotes(pid_t ended) const {
    static const QRegularExpression ours(QStringLiteral("^Druck-[0-9]+-"));
    for (const QString& name : notes()) {
      QString left = name;
      left.replace(ours, QStringLiteral("Druck-%1-").arg(ended));
      ASSERT_TRUE(QFile::rename(tmp + name, tmp + left));
    }
  }
  // Every box the print ended with, its kind first.
  QStringList told() const {
    QStringList out;
    for (const auto& b : recorder.boxes())
      out << (b.kind == platform::MessageKind::Error     ? QStringLiteral("error: ")
              : b.kind == platform::MessageKind::Warning ? QStringLiteral("warning: ")
                                                         : QStringLiteral("other: ")) +
                 b.text;
    return out;
  }
  const QString tmp = root.path() + QStringLiteral("/TMP/");
};

TEST_F(PasswordAtRelease, EachPrintSiteKeepsTellsAndNotesItsJobAsItsPolicyHas) {
  using reports::PrintRefusal;
  constexpr auto kGerman = reports::ReportLanguage::German;
  const auto error = [](const QString& text) { return QStringLiteral("error: ") + text; };
  const auto heldFor = [](const char* queue) {
    return QStringLiteral("warning: ") + reports::KeptForPasswordText(kGerman, QString::fromLatin1(queue));
  };
  // `held` copies wait for a password in `queue`.
  const auto copiesHeldFor = [](const char* queue, int held) {
    return QStringLiteral("warning: ") + reports::HeldCopiesText(kGerman, QString::fromLatin1(queue), held, 0);
  };
  // The print failed at a later copy, and `held` copies wait in `queue`.
  const auto failedBeside = [](const char* queue, int held,
                               reports::ReportLanguage lang = reports::ReportLanguage::German) {
    return QStringLiteral("error: ") + reports::PrintFailedText(lang) + QLatin1Char(' ') +
           reports::HeldCopiesText(lang, QString::fromLatin1(queue), held, 0);
  };
  // The boxes follow the session's language, as the service page names it.
  constexpr auto kEnglish = reports::ReportLanguage::English;
  constexpr auto kFrench = reports::ReportLanguage::French;
  constexpr ipp_jstate_t kNone = ipp_jstate_t(0);  // the queue has no job of the print
  const struct {
    const char* queue;
    bool overTcp;
    ipp_jstate_t state;  // each of the print's jobs once the print has ended
    QStringList boxes;
    bool noted;      // a note is left for the next start, one for each job
    bool startAsks;  // the next start asks the service to release or withdraw the job
    // The connections the print opened to the scheduler, as its log names
    // them: the check of the queue for each copy (the first copy's with
    // those its working file's printer opens as it is made), and each
    // copy's job; the library's own, made anew where the scheduler ended one
    // after a refusal, count as well.
    int connections;
    int copies = 1;
    int rejectAfter = 0;  // the queue takes no job after this many copies' (0: it takes all)
    int jobs = -1;  // the print's jobs the queue holds; -1: one for each copy, none for kNone
    const char* language = "Deutsch";
    bool limited = false;  // the scheduler takes two connections of a host at a time
  } cases[] = {
      // The sites of every day, over the socket and over the network.
      {"holding", false, IPP_JSTATE_PENDING, {}, false, false, 4},
      {"holding", false, IPP_JSTATE_PENDING, {}, false, false, 6, 2},
      {"holding", true, IPP_JSTATE_PENDING, {}, false, false, 4},
      {"holding", true, IPP_JSTATE_PENDING, {}, false, false, 6, 2},
      {"authenticated", false, IPP_JSTATE_PENDING, {}, false, false, 7},
      {"authenticated", false, IPP_JSTATE_PENDING, {}, false, false, 12, 2},
      {"authenticated", true, kNone, {error(kPrintFailed)}, false, false, 5},
      {"authenticated", true, kNone, {error(kPrintFailed)}, false, false, 5, 2},
      {"released", false, IPP_JSTATE_HELD, {}, false, false, 9},
      {"released", false, IPP_JSTATE_HELD, {}, false, false, 16, 2},
      {"released", true, IPP_JSTATE_HELD, {heldFor("released")}, false, false, 6},
      {"released", true, IPP_JSTATE_HELD, {copiesHeldFor("released", 2)}, false, false, 10, 2},
      {"password-everywhere", false, IPP_JSTATE_PENDING, {}, false, false, 7},
      {"password-everywhere", false, IPP_JSTATE_PENDING, {}, false, false, 12, 2},
      {"password-everywhere", true, IPP_JSTATE_HELD, {heldFor("password-everywhere")}, false, false, 6},
      {"password-everywhere", true, IPP_JSTATE_HELD, {copiesHeldFor("password-everywhere", 2)}, false, false, 10, 2},
      {"password-all", false, IPP_JSTATE_PENDING, {}, false, false, 10},
      {"password-all", false, IPP_JSTATE_PENDING, {}, false, false, 18, 2},
      {"password-all", true, kNone, {error(kPrintFailed)}, false, false, 1},
      {"password-all", true, kNone, {error(kPrintFailed)}, false, false, 1, 2},
      // A scheduler that limits a host's connections.
      {"holding", false, IPP_JSTATE_PENDING, {}, false, false, 2, 1, 0, -1, "Deutsch", true},
      {"holding", true, IPP_JSTATE_PENDING, {}, false, false, 2, 1, 0, -1, "Deutsch", true},
      // Other sites.
      {"password", true, IPP_JSTATE_HELD, {heldFor("password")}, false, false, 6},
      {"password", false, IPP_JSTATE_PENDING, {}, false, false, 7},
      {"password-create", true, kNone, {error(kPrintFailed)}, false, false, 5},
      {"released-unseen", false, IPP_JSTATE_HELD,
       {error(reports::PrintRefusedText(reports::ReportLanguage::German, PrintRefusal::ReleaseRefusedHeld))}, true,
       true, 9},
      // Several copies.
      {"holding", true, IPP_JSTATE_PENDING, {}, false, false, 8, 3},
      {"holding", true, IPP_JSTATE_PENDING, {error(kPrintFailed)}, false, false, 5, 2, 1, 1},
      {"password", true, IPP_JSTATE_HELD, {copiesHeldFor("password", 3)}, false, false, 14, 3},
      {"released", true, IPP_JSTATE_HELD, {failedBeside("released", 1)}, false, false, 7, 2, 1, 1},
      {"password", true, IPP_JSTATE_HELD, {failedBeside("password", 2)}, false, false, 11, 3, 2, 2},
      {"released", false, IPP_JSTATE_HELD, {failedBeside("released", 1)}, false, false, 10, 2, 1, 1},
      {"password-unseen", true, IPP_JSTATE_HELD,
       {error(reports::HeldCopiesText(kGerman, QStringLiteral("password-unseen"), 0, 2))}, true, true, 10, 2},
      {"released", true, IPP_JSTATE_HELD, {failedBeside("released", 2, kEnglish)}, false, false, 11, 3, 2, 2,
       "English (UK)"},
      {"password", true, IPP_JSTATE_HELD,
       {QStringLiteral("warning: ") + reports::HeldCopiesText(kFrench, QStringLiteral("password"), 2, 0)}, false,
       false, 10, 2, 0, -1, "Fran\xC3\xA7" "ais"},
  };
  // The scheduler that limits a host's connections, with a queue that keeps
  // what it takes.
  LocalCups limited;
  limited.tcp = true;
  limited.maxClientsPerHost = 2;
  ASSERT_EQ(limited.Start().toStdString(), "");
  ASSERT_TRUE(limited.run(QStringLiteral("lpadmin"),
                          {QStringLiteral("-p"), QStringLiteral("holding"), QStringLiteral("-E"), QStringLiteral("-v"),
                           QStringLiteral("file:///dev/null"), QStringLiteral("-m"), QStringLiteral("raw")}))
      << limited.output.toStdString();
  ASSERT_TRUE(limited.run(QStringLiteral("cupsdisable"), {QStringLiteral("holding")}));
  // The states of the print's own jobs: the queue's ones taken after `before`.
  const auto jobsOf = [](const char* queue, int before) {
    std::vector<ipp_jstate_t> states;
    for (const HeldJob& j : jobsOn(queue))
      if (j.id > before) states.push_back(j.state);
    return states;
  };
  // The queue stops taking jobs once so many copies' release was asked.
  struct RejectAfter : OverTheRealService {
    LocalCups* cups = nullptr;
    int copies = 0;
    std::atomic<int> connections{0};  // those its command opened, not the print
    reports::ReleaseAnswer Release(const reports::HandOver& job, int id) override {
      const reports::ReleaseAnswer answer = reports::PrintSystem::Release(job, id);
      if (--copies == 0) {
        const int before = cups->Connections();
        cups->run(QStringLiteral("cupsreject"), {job.queue});
        connections += cups->Connections() - before;
      }
      return answer;
    }
  };
  // The group page's report, of no options: a page for each copy.
  mainWindow(m).SpeedButton_GruppenClick(m);
  FormRapport->CheckBox_Parameter->setChecked(false);
  FormRapport->CheckBox_Datum->setChecked(false);
  FormRapport->CheckBox_Info->setChecked(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.queue << (c.overTcp ? " over the network" : " over the socket") << ", "
                                    << c.copies << " copies, refused after " << c.rejectAfter
                                    << (c.limited ? ", two connections a host" : ""));
    // The test reads the queue, and the printer is chosen, over the socket,
    // where the scheduler knows its user (over the network the print
    // dialog's own password box would ask for a site's password); the
    // print, and the next start, reach the scheduler as the row says.
    LocalCups& site = c.limited ? limited : cups;
    site.UseTcp(false);
    const std::vector<HeldJob> earlier = jobsOn(c.queue);
    const int before = earlier.empty() ? 0 : earlier.back().id;
    std::shared_ptr<RejectAfter> system;
    if (c.rejectAfter > 0) {
      system = std::make_shared<RejectAfter>();
      system->cups = &site;
      system->copies = c.rejectAfter;
    }
    mainWindow(m).FrameService()->Label_Sprache->setText(QString::fromUtf8(c.language));
    auto printer = printerFor(c.queue);
    site.UseTcp(c.overTcp);
    // The window's thread holds a connection, as it does once the print
    // dialog has asked the service for its printers.
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/"));
    const int opened = site.Connections();
    reportThrough(printer, system, c.copies);
    const int connections = site.Connections() - opened - (system ? system->connections.load() : 0);
    site.UseTcp(false);
    mainWindow(m).FrameService()->Label_Sprache->setText(QStringLiteral("Deutsch"));
    if (c.rejectAfter > 0) ASSERT_TRUE(site.run(QStringLiteral("cupsaccept"), {QString::fromLatin1(c.queue)}));
    EXPECT_EQ(told().join(QLatin1Char('\n')).toStdString(), c.boxes.join(QLatin1Char('\n')).toStdString())
        << site.log().toStdString();
    EXPECT_EQ(connections, c.connections);
    const size_t jobs = size_t(c.jobs >= 0 ? c.jobs : c.state == kNone ? 0 : c.copies);
    EXPECT_EQ(jobsOn(c.queue).size(), earlier.size() + jobs);
    const std::vector<ipp_jstate_t> states(jobs, c.state);
    EXPECT_EQ(jobsOf(c.queue, before), states);
    EXPECT_EQ(notes().size(), c.noted ? jobs : 0) << notes().join(QLatin1Char(' ')).toStdString();

    // The next start, the program having ended, on a thread of its own as
    // the start settles them: it leaves the job as it is, and no note for
    // the start after it.
    const TwoProcesses p;
    leaveNotes(p.ended);
    const int asked = site.JobActions();
    size_t left = 0;
    site.UseTcp(c.overTcp);
    std::thread([&] { left = reports::SettleHeldJobs(reports::LeftHeldJobNotes(tmp)); }).join();
    site.UseTcp(false);
    EXPECT_EQ(left, 0u) << site.log().toStdString();
    // The scheduler logs a request just after it has answered it.
    QElapsedTimer logged;
    logged.start();
    while (c.startAsks && site.JobActions() == asked && logged.elapsed() < 10000) QThread::msleep(20);
    EXPECT_EQ(site.JobActions() > asked, c.startAsks) << site.AccessLog().right(1000).toStdString();
    EXPECT_EQ(jobsOf(c.queue, before), states);
    EXPECT_TRUE(notes().isEmpty()) << notes().join(QLatin1Char(' ')).toStdString();
    for (const QString& name : notes()) QFile::remove(tmp + name);
  }
  cups.UseTcp(false);
}

// A failed print (its document refused) whose job the service will not
// withdraw either: the box says the job waits held at the service, and its
// note stays for the next start. Beside it, a withdrawal that works leaves
// the plain box and no note.
TEST_F(PasswordAtRelease, AJobThatCannotBeWithdrawnIsSaidToWaitHeld) {
  struct RefuseDocument : OverTheRealService {
    bool withdraw = false;
    bool Send(const reports::HandOver&, int, const QString&) override { return false; }
    bool Withdraw(const reports::HandOver& job, int id) override {
      return withdraw && reports::PrintSystem::Withdraw(job, id);
    }
  };
  for (const bool withdraw : {true, false}) {
    SCOPED_TRACE(withdraw ? "withdrawn" : "withdrawal refused");
    auto system = std::make_shared<RefuseDocument>();
    system->withdraw = withdraw;
    const size_t before = jobsOn("holding").size();
    printThrough(printerFor("holding"), system);
    EXPECT_EQ(errorBoxes(), QStringList{withdraw ? kPrintFailed
                                                 : reports::PrintRefusedText(reports::ReportLanguage::German,
                                                                             reports::PrintRefusal::WithdrawalRefused)});
    const std::vector<HeldJob> jobs = jobsOn("holding");
    ASSERT_EQ(jobs.size(), before + 1);
    EXPECT_EQ(jobs.back().state, withdraw ? IPP_JSTATE_CANCELED : IPP_JSTATE_HELD);
    EXPECT_EQ(notes().size(), withdraw ? 0 : 1) << notes().join(QLatin1Char(' ')).toStdString();
  }
}

// A print counted as handed over whose process ended before its release
// was answered, at a site that wants a password for it: the next start's
// release is refused, and the job waits held for whoever has the password,
// not withdrawn; the note goes, and no later start asks again. A job the
// start finds is only ever one its note marks.
TEST_F(PasswordAtRelease, TheStartLeavesAHandedOverJobWhoseReleaseWantsAPasswordHeld) {
  const TwoProcesses p;
  const reports::HandOver handOver{QStringLiteral("password"), QStringLiteral("Printer")};
  std::shared_ptr<reports::PrintSystem> system = reports::SystemPrintService();
  cups.UseTcp(true);
  std::optional<reports::HeldJobNote> note =
      reports::WriteHeldJobNote(tmp + QStringLiteral("Druck-%1-1.pdf").arg(p.ended), handOver);
  ASSERT_TRUE(note);
  ASSERT_TRUE(reports::NoteHeldJobForRelease(*note));
  const int marked = system->Create(handOver, {{reports::kHeldJobMark, note->mark}});
  const int other = system->Create(handOver, {{reports::kHeldJobMark, "m0123456789abcdef0123456789abcdef"}});
  ASSERT_GT(marked, 0);
  ASSERT_GT(other, 0);
  // On a thread of its own, as the start settles them.
  size_t keptForPassword = 0, left = 0;
  std::thread([&] { left = reports::SettleHeldJobs(reports::LeftHeldJobNotes(tmp), &keptForPassword); }).join();
  EXPECT_EQ(left, 0u) << cups.log().toStdString();
  EXPECT_EQ(keptForPassword, 1u);
  const std::vector<HeldJob> jobs = jobsOn("password");
  cups.UseTcp(false);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].id, marked);
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_HELD);
  EXPECT_EQ(jobs[1].state, IPP_JSTATE_HELD);
  EXPECT_TRUE(notes().isEmpty()) << notes().join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(reports::LeftHeldJobNotes(tmp).empty());
}

// Started from a terminal, the print service's library would ask for the
// password there, and the hand-over would wait for an answer nobody gives:
// the print runs in a process of its own whose controlling terminal is a
// pseudo-terminal the test reads. Nothing is asked on it, and the print
// ends with its box: the job waits held for whoever has the password.
TEST_F(PasswordAtRelease, NothingIsAskedOnTheTerminalTheProgramWasStartedFrom) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const QByteArray slave = ::ptsname(master);
  const QByteArray self = QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
  const QByteArray filter = "--gtest_filter=PasswordAtRelease.DISABLED_PrintAtATerminal";
  const char* const argv[] = {self.constData(), filter.constData(), "--gtest_also_run_disabled_tests",
                              "--gtest_color=no", nullptr};
  const pid_t child = ::fork();
  if (child == 0) {
    // The new session's first terminal becomes its controlling one.
    ::setsid();
    const int tty = ::open(slave.constData(), O_RDWR);
    if (tty < 0) ::_exit(126);
    ::ioctl(tty, TIOCSCTTY, 0);
    ::dup2(tty, 0);
    ::dup2(tty, 1);
    ::dup2(tty, 2);
    ::execv(argv[0], const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  // Held open here too: the terminal keeps what the child wrote last.
  const int keep = ::open(slave.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  QByteArray seen;
  QElapsedTimer waited;
  waited.start();
  int status = -1;
  // Until the child ends; a prompt on the terminal is answered by nobody.
  const auto read = [&](int ms) {
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, ms) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) seen.append(buffer, int(n));
    return n > 0;
  };
  // The library's prompt, in English or German.
  const auto asked = [&] { return seen.contains("Password for") || seen.contains("Passwort f"); };
  while (waited.elapsed() < 120000 && !asked()) {
    read(200);
    if (::waitpid(child, &status, WNOHANG) == child) break;
  }
  while (read(100)) {
  }
  ::close(keep);
  if (::waitpid(child, &status, WNOHANG) == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ::close(master);
  EXPECT_FALSE(asked()) << seen.toStdString();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen.toStdString();
  EXPECT_TRUE(seen.contains("[       OK ] PasswordAtRelease.DISABLED_PrintAtATerminal")) << seen.toStdString();
}

// The print the test above runs at a terminal.
TEST_F(PasswordAtRelease, DISABLED_PrintAtATerminal) {
  ASSERT_EQ(::isatty(0), 1);
  ShortServiceWait wait;
  cups.UseTcp(true);
  printThrough(printerFor("password"), nullptr);
  EXPECT_EQ(told(), QStringList{QStringLiteral("warning: ") + reports::KeptForPasswordText(
                                                                   reports::ReportLanguage::German,
                                                                   QStringLiteral("password"))});
  const std::vector<HeldJob> jobs = jobsOn("password");
  cups.UseTcp(false);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_HELD);
}

// The scheduler stopped as the queue is asked for the job, or as its
// document goes: while the print is told as failed and the call is left to
// itself, a note in TMP marks the job, and it goes once the scheduler
// answers again and the job is withdrawn. (A process that ended meanwhile
// leaves the note to the next start.)
TEST_F(PrintThroughCups, AJobLeftToAStoppedServiceIsNotedUntilItIsWithdrawn) {
  struct StopAt : OverTheRealService {
    bool atSend = false;
    int Create(const reports::HandOver& job, const reports::QueueOptions& options) override {
      if (!atSend) stopScheduler();
      return reports::PrintSystem::Create(job, options);
    }
    bool Send(const reports::HandOver& job, int id, const QString& file) override {
      if (atSend) stopScheduler();
      return reports::PrintSystem::Send(job, id, file);
    }
  };
  const QString tmp = root.path() + QStringLiteral("/TMP");
  const auto notes = [&] { return QDir(tmp).entryList({QStringLiteral("Druck-*.job")}, QDir::Files | QDir::Hidden); };
  ShortServiceWait wait;
  for (const bool atSend : {false, true}) {
    SCOPED_TRACE(atSend ? "stopped as the document goes" : "stopped as the queue is asked");
    auto system = std::make_shared<StopAt>();
    system->pid = cups.Pid();
    system->atSend = atSend;
    const size_t before = jobsOn("holding").size();
    printThrough(printerFor("holding"), system);
    EXPECT_EQ(errorBoxes(), QStringList{kServiceSilent});
    EXPECT_EQ(notes().size(), 1) << notes().join(QLatin1Char(' ')).toStdString();
    ::kill(pid_t(cups.Pid()), SIGCONT);
    std::vector<HeldJob> jobs;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000) {
      jobs = jobsOn("holding");
      if (jobs.size() == before + 1 && std::none_of(jobs.begin(), jobs.end(), active) && notes().isEmpty()) break;
      QThread::msleep(50);
    }
    ASSERT_EQ(jobs.size(), before + 1);
    EXPECT_EQ(jobs.back().state, IPP_JSTATE_CANCELED);
    EXPECT_TRUE(notes().isEmpty()) << notes().join(QLatin1Char(' ')).toStdString();
  }
}

// Notes that ended processes left in TMP, with their scheduler running
// before the program starts.
class LeftHeldJobs : public AppFixture {
 protected:
  void SetUp() override {
    const QString why = cups.Start();
    if (!why.isEmpty()) GTEST_SKIP() << "no local CUPS scheduler for this test: " << why.toStdString();
    const QString failed = cups.SetUpQueues();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    ASSERT_TRUE(QDir().mkpath(tmp));
  }
  void TearDown() override {
    cups.Stop();
    AppFixture::TearDown();
  }
  // A job on the holding queue as a hand-over makes it, noted under the
  // process `pid`; released when asked. Its number and its note's name.
  std::pair<int, QString> job(pid_t pid, int serial, bool release = false) {
    const reports::HandOver handOver{QStringLiteral("holding"), QStringLiteral("Printer")};
    const std::optional<reports::HeldJobNote> note =
        reports::WriteHeldJobNote(tmp + QStringLiteral("Druck-%1-%2.pdf").arg(pid).arg(serial), handOver);
    EXPECT_TRUE(note);
    if (!note) return {0, {}};
    const int id = system->Create(handOver, {{reports::kHeldJobMark, note->mark}});
    EXPECT_GT(id, 0);
    if (release) EXPECT_EQ(system->Release(handOver, id), reports::ReleaseAnswer::Released);
    return {id, QFileInfo(note->path).fileName()};
  }
  ipp_jstate_t stateOf(int id) const {
    for (const HeldJob& j : jobsOn("holding"))
      if (j.id == id) return j.state;
    return ipp_jstate_t(0);
  }
  bool noted(const QString& name) const { return QFileInfo::exists(tmp + name) || QFileInfo(tmp + name).isSymLink(); }

  LocalCups cups;
  const QString tmp = root.path() + QStringLiteral("/TMP/");
  std::shared_ptr<reports::PrintSystem> system = reports::SystemPrintService();
};

// The start withdraws the held jobs the notes of ended processes mark, and
// only those: a job released before its process ended prints, a running
// process's job and a job no note marks stay held, and nothing but a note
// as the hand-over writes it is taken for one.
TEST_F(LeftHeldJobs, TheStartWithdrawsOnlyWhatNotesOfEndedProcessesMark) {
  const TwoProcesses p;
  const auto [left, leftNote] = job(p.ended, 1);
  const auto [released, releasedNote] = job(p.ended, 2, true);
  const auto [live, liveNote] = job(p.running, 1);
  const reports::HandOver handOver{QStringLiteral("holding"), QStringLiteral("Printer")};
  const int unmarked = system->Create(handOver, {{reports::kHeldJobMark, "m0123456789abcdef0123456789abcdef"}});
  const QString broken = QStringLiteral("Druck-%1-3.job").arg(p.ended);
  ASSERT_TRUE(testsupport::writeFile(tmp + broken, "RIVEZU50 HELD JOB 1\n"));
  const QString link = QStringLiteral("Druck-%1-4.job").arg(p.ended);
  ASSERT_TRUE(testsupport::writeFile(tmp + QStringLiteral("Ziel.txt"), "Ziel\n"));
  ASSERT_TRUE(QFile::link(tmp + QStringLiteral("Ziel.txt"), tmp + link));
  for (const int id : {left, live, unmarked}) ASSERT_EQ(stateOf(id), IPP_JSTATE_HELD);

  start();
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 30000 && (stateOf(left) != IPP_JSTATE_CANCELED || noted(leftNote) || noted(releasedNote)))
    QThread::msleep(50);
  EXPECT_EQ(stateOf(left), IPP_JSTATE_CANCELED);
  EXPECT_EQ(stateOf(released), IPP_JSTATE_PENDING);
  EXPECT_EQ(stateOf(live), IPP_JSTATE_HELD);
  EXPECT_EQ(stateOf(unmarked), IPP_JSTATE_HELD);
  EXPECT_FALSE(noted(leftNote));
  EXPECT_FALSE(noted(releasedNote));
  EXPECT_FALSE(noted(broken));
  EXPECT_TRUE(noted(liveNote));
  EXPECT_TRUE(QFileInfo(tmp + link).isSymLink());
  EXPECT_EQ(testsupport::readFile(tmp + QStringLiteral("Ziel.txt")), "Ziel\n");
}

// A print counted as handed over whose release was not confirmed when its
// process ended: the next start releases its job, and withdraws the job of
// a print told failed beside it.
TEST_F(LeftHeldJobs, TheStartReleasesAJobCountedAsHandedOver) {
  const TwoProcesses p;
  const auto [handed, handedNote] = job(p.ended, 1);
  const auto [failed, failedNote] = job(p.ended, 2);
  for (reports::HeldJobNote& n : reports::LeftHeldJobNotes(tmp))
    if (QFileInfo(n.path).fileName() == handedNote) ASSERT_TRUE(reports::NoteHeldJobForRelease(n));
  for (const int id : {handed, failed}) ASSERT_EQ(stateOf(id), IPP_JSTATE_HELD);

  start();
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 30000 && (stateOf(handed) == IPP_JSTATE_HELD || stateOf(failed) == IPP_JSTATE_HELD ||
                                      noted(handedNote) || noted(failedNote)))
    QThread::msleep(50);
  EXPECT_EQ(stateOf(handed), IPP_JSTATE_PENDING);
  EXPECT_EQ(stateOf(failed), IPP_JSTATE_CANCELED);
  EXPECT_FALSE(noted(handedNote));
  EXPECT_FALSE(noted(failedNote));
}

// A scheduler that does not answer at the start holds neither the start
// nor the note: the job goes once it answers.
TEST_F(LeftHeldJobs, AStoppedServiceHoldsNotTheStartAndItsJobGoesOnceItAnswers) {
  const TwoProcesses p;
  const auto [left, leftNote] = job(p.ended, 1);
  const int old = reports::PrintServiceAnswerMs();
  reports::PrintServiceAnswerMs() = 60000;
  ::kill(pid_t(cups.Pid()), SIGSTOP);
  QElapsedTimer took;
  took.start();
  start();
  const qint64 started = took.elapsed();
  EXPECT_TRUE(noted(leftNote));
  ::kill(pid_t(cups.Pid()), SIGCONT);
  EXPECT_LT(started, 30000);
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 30000 && (stateOf(left) != IPP_JSTATE_CANCELED || noted(leftNote))) QThread::msleep(50);
  reports::PrintServiceAnswerMs() = old;
  EXPECT_EQ(stateOf(left), IPP_JSTATE_CANCELED);
  EXPECT_FALSE(noted(leftNote));
}

// A server that takes the connection and never replies: the probe that
// comes before any print dialog gives up after the service's time, and the
// memo's print says so in place of its dialog, in the reports' language.
class SilentServer : public PrintSystemFixture {
 protected:
  void SetUp() override {
    PrintSystemFixture::SetUp();
    ASSERT_TRUE(dir.isValid());
    const QString socket = dir.path() + QStringLiteral("/cups.sock");
    QObject::connect(&server, &QLocalServer::newConnection, [this] {
      while (QLocalSocket* s = server.nextPendingConnection()) taken << s;
    });
    ASSERT_TRUE(server.listen(socket)) << server.errorString().toStdString();
    previous = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", socket.toLocal8Bit());
  }
  void TearDown() override {
    qputenv("CUPS_SERVER", previous);
    server.close();
    PrintSystemFixture::TearDown();
  }
  QTemporaryDir dir;
  QLocalServer server;
  QList<QLocalSocket*> taken;
  QByteArray previous;
};

TEST_F(SilentServer, NoPrintDialogOpensAndTheBoxSaysTheServiceDoesNotAnswer) {
  ShortServiceWait wait;
  QElapsedTimer took;
  took.start();
  EXPECT_EQ(reports::ProbePrintService(), reports::ServiceCall::Silent);
  EXPECT_GE(took.elapsed(), kAnswerMs - 50);
  EXPECT_LT(took.elapsed(), 5 * kAnswerMs);
  // The window thread served the connection meanwhile.
  EXPECT_FALSE(taken.isEmpty());

  int asked = 0;
  const memoprint::AskFn oldAsk = memoprint::AskPrinter();
  memoprint::AskPrinter() = [&](QWidget*, QPrinter&, bool) {
    ++asked;
    return false;
  };
  QPlainTextEdit memo;
  memo.setPlainText(QStringLiteral("Zeile"));
  recorder.clear();
  EXPECT_FALSE(memoprint::PrintMemo(nullptr, &memo, QStringLiteral("CLI")));
  memoprint::AskPrinter() = oldAsk;
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(errorBoxes(), QStringList{kServiceSilent});
  for (const auto lang : {reports::ReportLanguage::English, reports::ReportLanguage::French})
    EXPECT_NE(reports::PrintServiceSilentText(lang), kServiceSilent);
}

// Nothing listening answers at once: the print goes on as before.
TEST_F(PrintSystemFixture, APrintServiceThatIsNotThereIsNoWait) {
  QElapsedTimer took;
  took.start();
  EXPECT_EQ(reports::ProbePrintService(), reports::ServiceCall::Answered);
  EXPECT_LT(took.elapsed(), reports::PrintServiceAnswerMs() / 2);
}

}  // namespace
