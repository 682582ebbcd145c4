#include "app/reports/PrintTarget.h"

#include "platform/AbruptEnd.h"
#include "platform/DataRoot.h"
#include "platform/FileSync.h"
#include "platform/MessageService.h"
#include "platform/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace reports {

std::vector<std::vector<int>> PlanJobs(int pageCount, int copies, const JobOptions& options) {
  int first = 1, last = pageCount;
  if (options.fromPage > 0 || options.toPage > 0) {
    first = std::max(first, options.fromPage);
    if (options.toPage > 0) last = std::min(last, options.toPage);
  }
  std::vector<int> pages;
  for (int p = first; p <= last; ++p)
    if (options.pageSet == JobOptions::PageSet::All || (p % 2 == 1) == (options.pageSet == JobOptions::PageSet::Odd))
      pages.push_back(p);
  if (pages.empty()) return {};
  if (options.reverse) std::reverse(pages.begin(), pages.end());
  copies = std::max(copies, 1);
  std::vector<std::vector<int>> jobs;
  if (!options.collate && copies > 1 && pages.size() > 1) {
    std::vector<int> job;
    for (int p : pages) job.insert(job.end(), size_t(copies), p);
    jobs.push_back(std::move(job));
  } else if (options.toFile) {
    std::vector<int> job;
    for (int c = 0; c < copies; ++c) job.insert(job.end(), pages.begin(), pages.end());
    jobs.push_back(std::move(job));
  } else {
    jobs.assign(size_t(copies), pages);
  }
  return jobs;
}

namespace {

const QByteArray kPageSet = QByteArrayLiteral("page-set");

// The queue's own choices the print dialog keeps with the printer.
QueueOptions dialogQueueChoices(const QPrinter& printer) {
  // The dialog keeps them with the printer's engine, as name and value in
  // turn, under Qt's PPK_CupsOptions. That key is in QtPrintSupport's
  // private header qcups_p.h, which is not installed (the public
  // <QPrintEngine> ends at PPK_CustomBase, 0xff00); in Qt 6.4.2
  // QCUPSSupport::setCupsOption and its kin (libQt6PrintSupport.so.6,
  // Qt_6_PRIVATE_API) set and read the property 0xfe00. A test of the
  // dialog's page set notices when a Qt release moves it.
  constexpr auto kQtCupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);
  QueueOptions choices;
  if (QPrintEngine* engine = printer.printEngine()) {
    const QStringList kept = engine->property(kQtCupsOptionsKey).toStringList();
    for (qsizetype i = 0; i + 1 < kept.size(); i += 2) choices.emplace_back(kept.at(i).toUtf8(), kept.at(i + 1).toUtf8());
  }
  return choices;
}

}  // namespace

JobOptions OptionsOf(const QPrinter& printer) {
  JobOptions o;
  if (printer.printRange() == QPrinter::PageRange) {
    o.fromPage = printer.fromPage();
    o.toPage = printer.toPage();
  }
  o.collate = printer.collateCopies();
  o.reverse = printer.pageOrder() == QPrinter::LastPageFirst;
  o.toFile = printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty();
  for (const auto& [name, value] : dialogQueueChoices(printer))
    if (name == kPageSet) {
      if (value == "odd") o.pageSet = JobOptions::PageSet::Odd;
      else if (value == "even") o.pageSet = JobOptions::PageSet::Even;
    }
  // The dialog stores the page set as the print service would apply it: to
  // the pages of a job that holds the chosen range only, counted from the
  // range's first page. A range that starts on an even page has the
  // document's odd pages at the job's even places, so the dialog stored the
  // other set than the one chosen (Qt 6.4, QPrintDialog on CUPS). The plan
  // picks by the document's own numbers.
  if (o.pageSet != JobOptions::PageSet::All && printer.printRange() == QPrinter::PageRange && o.fromPage > 0 &&
      o.fromPage % 2 == 0)
    o.pageSet = o.pageSet == JobOptions::PageSet::Odd ? JobOptions::PageSet::Even : JobOptions::PageSet::Odd;
  return o;
}

HandOver HandOverOf(const QPrinter& printer, const QString& title) {
  HandOver job;
  if (printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty())
    job.queue = printer.printerName();
  job.title = title;
  return job;
}

QueueOptions QueueOptionsOf(const QPrinter& printer) {
  // As the platform's own printing tells the queue, so that a job goes out
  // as the dialog set it up.
  QueueOptions options;
  const QPageLayout layout = printer.pageLayout();
  options.emplace_back("media", layout.pageSize().key().toUtf8());
  const int copies = printer.copyCount();
  if (copies > 1) {
    options.emplace_back("copies", QByteArray::number(copies));
    if (printer.collateCopies()) options.emplace_back("Collate", "True");
  }
  const bool landscape = layout.orientation() == QPageLayout::Landscape;
  switch (printer.duplex()) {
    case QPrinter::DuplexNone: options.emplace_back("sides", "one-sided"); break;
    case QPrinter::DuplexAuto:
      options.emplace_back("sides", landscape ? "two-sided-short-edge" : "two-sided-long-edge");
      break;
    case QPrinter::DuplexLongSide: options.emplace_back("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: options.emplace_back("sides", "two-sided-short-edge"); break;
  }
  if (landscape) options.emplace_back("landscape", "");
  for (const auto& [name, value] : dialogQueueChoices(printer))
    if (name != kPageSet) options.emplace_back(name, value);
  return options;
}

// A printer's job while it is painted: a PDF file in the data root's TMP,
// readable by the user only ("Druck-PID-N.pdf"). It is removed once handed
// over or dropped; an end that runs no destructors removes it too, and one
// that leaves a hand-over under way removes it at the application's end.
// A process killed outright leaves it to the next start.
class QueueFile {
 public:
  static std::shared_ptr<QueueFile> Make();
  ~QueueFile() { Remove(); }
  QueueFile(const QueueFile&) = delete;
  QueueFile& operator=(const QueueFile&) = delete;
  const QString& Path() const { return path_; }
  // Any thread; once.
  void Remove();
  // Called when a hand-over is left under way: the file goes at the
  // application's end if the hand-over has not come back by then.
  void RemoveAtApplicationEnd();

 private:
  explicit QueueFile(QString path) : path_(std::move(path)), removal_(std::make_unique<platform::RemovedAtAbruptEnd>(path_)) {}
  const QString path_;
  std::mutex mutex_;
  std::unique_ptr<platform::RemovedAtAbruptEnd> removal_;
};

namespace {

const QString kSpoolPrefix = QStringLiteral("Druck-");

QString spoolFolder() {
  return platform::dataRoot() + QLatin1Char('/') + platform::pathTableFolderName(platform::PathIndex::PathTmp);
}

std::mutex gLeftMutex;
std::vector<QString>* gLeftFiles = nullptr;

void removeLeftHandOverFiles() {
  const std::lock_guard<std::mutex> lock(gLeftMutex);
  if (!gLeftFiles) return;
  for (const QString& path : *gLeftFiles) QFile::remove(path);
  gLeftFiles->clear();
}

}  // namespace

qint64 SpoolFileProcess(const QString& name, const QString& ending) {
  // Exactly as Make spells it: a process number, a serial from 1 on.
  static const QRegularExpression spelt(QStringLiteral("^Druck-([1-9][0-9]{0,9})-[1-9][0-9]{0,9}\\.([a-z]+)\\z"));
  const QRegularExpressionMatch m = spelt.match(name);
  return m.hasMatch() && m.captured(2) == ending ? m.captured(1).toLongLong() : 0;
}

QStringList RemoveLeftQueueFiles(const QString& tmpFolder) {
  return platform::removeFilesOfEndedProcesses(
      tmpFolder, [](const QString& name) { return SpoolFileProcess(name, QStringLiteral("pdf")); });
}

std::shared_ptr<QueueFile> QueueFile::Make() {
  const QString folder = spoolFolder();
  if (!QDir().mkpath(folder)) return nullptr;
  static std::atomic<unsigned> serial{0};
  const QString path = folder + QLatin1Char('/') + kSpoolPrefix +
                       QStringLiteral("%1-%2.pdf").arg(qint64(::getpid())).arg(++serial);
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  ::close(fd);
  return std::shared_ptr<QueueFile>(new QueueFile(path));
}

void QueueFile::Remove() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!removal_) return;
  ::unlink(QFile::encodeName(path_).constData());
  removal_.reset();
}

void QueueFile::RemoveAtApplicationEnd() {
  const std::lock_guard<std::mutex> lock(gLeftMutex);
  if (!gLeftFiles) {
    gLeftFiles = new std::vector<QString>;
    if (QCoreApplication::instance()) qAddPostRoutine(removeLeftHandOverFiles);
  }
  gLeftFiles->push_back(path_);
}

namespace {

// A PDF is whole when it starts as one and its last lines name the place of
// its cross-reference table, which stands there: a write dropped anywhere
// before shifts the table, and one dropped after it loses the last lines.
bool WholePdf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.read(5) != "%PDF-") return false;
  const qint64 size = file.size();
  constexpr qint64 kTail = 1024;
  if (!file.seek(std::max<qint64>(0, size - kTail))) return false;
  const QByteArray tail = file.read(kTail);
  static const QRegularExpression end(QStringLiteral("startxref\\s+(\\d{1,15})\\s+%%EOF\\s*$"));
  const QRegularExpressionMatch m = end.match(QString::fromLatin1(tail));
  if (!m.hasMatch()) return false;
  const qint64 table = m.captured(1).toLongLong();
  return table > 0 && table < size && file.seek(table) && file.read(4) == "xref";
}

}  // namespace

FileJob::FileJob(QPrinter& printer) : printer_(printer), target_(printer.outputFileName()) {
  if (target_.isEmpty()) return;
  static std::atomic<unsigned> serial{0};
  const QString written =
      target_ + QStringLiteral(".~%1-%2").arg(qint64(::getpid())).arg(++serial);
  const QByteArray name = QFile::encodeName(written);
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return;
  removal_ = std::make_unique<platform::RemovedAtAbruptEnd>(written);
  // The new file keeps the older one's permissions, as an editor's save would.
  struct stat old {};
  if (::stat(QFile::encodeName(target_).constData(), &old) == 0 && S_ISREG(old.st_mode))
    ::fchmod(fd, old.st_mode & 07777);
  ::close(fd);
  written_ = written;
  printer_.setOutputFileName(written_);
}

FileJob::~FileJob() {
  if (target_.isEmpty()) return;
  if (!written_.isEmpty()) QFile::remove(written_);
  printer_.setOutputFileName(target_);
}

bool FileJob::Finish() {
  if (target_.isEmpty()) return true;
  if (written_.isEmpty() || !WholePdf(written_) || !platform::replaceFileDurably(written_, target_)) return false;
  written_.clear();
  removal_.reset();
  return true;
}

QPrinterTarget::QPrinterTarget(std::shared_ptr<QPrinter> printer, std::shared_ptr<PrintSystem> system,
                               Orientation orientation)
    : printer_(std::move(printer)),
      system_(system ? std::move(system) : SystemPrintService()),
      portrait_(orientation == Orientation::Portrait) {
  // Rectangles are measured from the paper's corner, whatever margins the
  // printer driver reports.
  printer_->setFullPage(true);
  // The page values are read before the first job.
  if (portrait_) printer_->setPageOrientation(QPageLayout::Portrait);
}

QPrinterTarget::~QPrinterTarget() { Abort(); }

PrinterValues QPrinterTarget::Values() const {
  PrinterValues v;
  const QRect full = printer_->pageLayout().fullRectPixels(printer_->resolution());
  v.dpiX = printer_->logicalDpiX();
  v.dpiY = printer_->logicalDpiY();
  v.physicalWidth = full.width();
  v.physicalHeight = full.height();
  return v;
}

JobOptions QPrinterTarget::Options() const { return OptionsOf(*printer_); }

bool QPrinterTarget::Begin(const QString& title) {
  if (portrait_) printer_->setPageOrientation(QPageLayout::Portrait);
  printer_->setDocName(title);
  // The jobs already hold every copy and only the chosen pages.
  printer_->setCopyCount(1);
  job_ = HandOverOf(*printer_, title);
  if (job_.queue.isEmpty()) {
    if (!system_->Ready(job_)) return false;
  } else {
    auto ready = std::make_shared<bool>(false);
    auto made = std::make_shared<std::shared_ptr<QPrinter>>();
    const bool make = !spoolPrinter_;
    const ServiceCall asked = CallPrintService([system = system_, job = job_, ready, made, make] {
      *ready = system->Ready(job);
      // A call left to itself makes nothing once the program's end has
      // begun: the application a printer needs may be gone by then.
      if (*ready && make && !platform::MessageBoxesEnded()) {
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        *made = std::move(printer);
      }
    });
    if (asked == ServiceCall::Silent) NoteServiceSilent();
    if (asked != ServiceCall::Answered || !*ready) return false;
    if (make) spoolPrinter_ = *made;
  }
  painter_ = std::make_unique<QPainter>();
  if (job_.queue.isEmpty()) {
    file_ = std::make_unique<FileJob>(*printer_);
    if (!file_->Opened() || !painter_->begin(printer_.get())) {
      painter_.reset();
      file_.reset();
      return false;
    }
    return true;
  }
  // The working file gets the printer's paper, turned as it is, measured
  // from its corner, its resolution and its colours.
  spool_ = QueueFile::Make();
  if (spool_ && spoolPrinter_) {
    QPrinter& pdf = *spoolPrinter_;
    pdf.setOutputFileName(spool_->Path());
    pdf.setResolution(printer_->resolution());
    pdf.setPageLayout(printer_->pageLayout());
    pdf.setFullPage(true);
    pdf.setColorMode(printer_->colorMode());
    pdf.setDocName(title);
    pdf.setCreator(printer_->creator());
  }
  if (!spool_ || !spoolPrinter_ || !painter_->begin(spoolPrinter_.get())) {
    painter_.reset();
    spool_.reset();
    return false;
  }
  return true;
}

bool QPrinterTarget::NewPage() {
  if (!painter_) return false;
  return spool_ ? spoolPrinter_->newPage() : printer_->newPage();
}

bool QPrinterTarget::DrawImage(const QRect& rect, const QImage& image) {
  if (!painter_ || !painter_->isActive() || image.isNull()) return false;
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter_->drawImage(rect, image);
  return true;
}

bool QPrinterTarget::End() {
  if (!painter_) return false;
  if (!job_.queue.isEmpty()) return EndHandedOver();
  const bool ok = painter_->end();
  painter_.reset();
  const bool whole = ok && file_ && file_->Finish();
  file_.reset();
  if (!whole || printer_->printerState() == QPrinter::Error) return false;
  return system_->Taken(job_);
}

bool QPrinterTarget::EndHandedOver() {
  const bool painted = painter_->end() && spoolPrinter_->printerState() != QPrinter::Error;
  painter_.reset();
  std::shared_ptr<QueueFile> file = std::move(spool_);
  // A working file the disk did not take whole (a full disk) is no job.
  if (!painted || !file || !WholePdf(file->Path())) return false;
  // The call owns all it uses until it is back: a call left to itself may
  // still use it.
  struct Job {
    std::shared_ptr<PrintSystem> system;
    HandOver handOver;
    std::shared_ptr<QueueFile> file;
    QueueOptions options;
    std::optional<HeldJobNote> note;
    int id = 0;
    ReleaseAnswer released = ReleaseAnswer::Unconfirmed;
    bool taken = false;
    bool withdrawn = false;
    PrintRefusal refusal = PrintRefusal::None;
  };
  auto job = std::make_shared<Job>();
  job->system = system_;
  job->handOver = job_;
  job->file = file;
  job->options = QueueOptionsOf(*printer_);
  // Noted before the queue is asked: an end while it does not answer leaves
  // the note to the next start, which withdraws the job it marks.
  job->note = WriteHeldJobNote(file->Path(), job_);
  if (!job->note) return false;
  job->options.emplace_back(kHeldJobMark, job->note->mark);
  const ServiceCall called = CallPrintService(
      [job] {
        job->id = job->system->Create(job->handOver, job->options);
        const bool sent = job->id > 0 && job->system->Send(job->handOver, job->id, job->file->Path());
        job->file->Remove();
        // The service's answer is asked of this thread, which made the call.
        // The queue holds the job: it prints only once released, and only
        // while the print is still wanted (not yet told as failed or
        // stopped). From its release on, the print counts as handed over,
        // and the job is never withdrawn: a queue that keeps it for its
        // operator has it, and a release the service does not confirm is
        // asked again, now and by a later start.
        if (sent && job->system->Taken(job->handOver) && CommitServiceCall()) {
          NoteHeldJobForRelease(*job->note);
          job->released = job->system->Release(job->handOver, job->id);
          if (job->released == ReleaseAnswer::Unconfirmed) {
            HeldJobNote again = *job->note;
            again.release = true;
            size_t keptForPassword = 0;
            if (SettleHeldJobs({again}, &keptForPassword) == 0)
              job->released = keptForPassword > 0 ? ReleaseAnswer::KeptForPassword : ReleaseAnswer::Released;
          }
          if (job->released == ReleaseAnswer::KeptUnseen) {
            // Perhaps a site's released printing, perhaps a job gone: it is
            // not withdrawn, and the note stays for a later start, which
            // asks again what the queue holds. The print's other copies
            // still go: the queue takes them as it took this one.
            job->taken = true;
            return;
          }
          if (job->released != ReleaseAnswer::Refused) {
            job->taken = true;
            if (job->released != ReleaseAnswer::Unconfirmed) RemoveHeldJobNote(*job->note);
            return;
          }
        }
        // A job the service numbered yet did not confirm, or refused to
        // release, is a failed print.
        if (job->id > 0) {
          job->withdrawn = job->system->Withdraw(job->handOver, job->id);
          // Not withdrawn, the job waits held at the service, and its note
          // for a later start.
          if (job->withdrawn) RemoveHeldJobNote(*job->note);
          else job->refusal = PrintRefusal::WithdrawalRefused;
        } else {
          // No number: the queue may still have taken the job (a reply
          // lost on the way); whatever it holds with the note's mark goes.
          SettleHeldJobs({*job->note});
          job->withdrawn = true;
        }
      },
      // The print has been told as failed (or stopped) meanwhile: a job the
      // queue took after all would come out beside the one a user prints
      // again. It is still held, and goes before any of it is printed.
      [job] {
        if (job->id > 0 && !job->withdrawn && job->system->Withdraw(job->handOver, job->id)) {
          job->withdrawn = true;
          RemoveHeldJobNote(*job->note);
        }
      });
  if (called == ServiceCall::Silent) NoteServiceSilent();
  if (called == ServiceCall::Answered) NotePrintRefusal(job->refusal);
  // Someone with a password, or the site's operator, may still release it
  // there, and the print's box tells where it waits, beside whatever
  // becomes of the other copies.
  if (called == ServiceCall::Answered && job->taken)
    NoteHeldCopy(job->handOver.queue.section(QLatin1Char('/'), 0, 0), job->released);
  if (called != ServiceCall::Answered) file->RemoveAtApplicationEnd();
  // Released in time, the job is the queue's, though its answer is late:
  // whether it prints cannot be known, and the user is told so.
  if (called == ServiceCall::Committed ||
      (called == ServiceCall::Answered && job->taken && job->released == ReleaseAnswer::Unconfirmed)) {
    NoteReleaseUnconfirmed();
    return true;
  }
  return called == ServiceCall::Answered && job->taken;
}

void QPrinterTarget::Abort() {
  if (!painter_) return;
  if (spool_) {
    // Nothing of the job leaves the program: the working file goes.
    painter_->end();
    painter_.reset();
    spool_.reset();
    return;
  }
  printer_->abort();
  painter_->end();
  painter_.reset();
  file_.reset();
}

bool RecordingTarget::Begin(const QString& title) {
  events << QStringLiteral("begin ") + title;
  if (failBegin) return false;
  jobs.push_back(Job{title, {}, false, false});
  open_ = true;
  pageIndex_ = 0;
  return true;
}

bool RecordingTarget::NewPage() {
  events << QStringLiteral("newpage");
  if (!open_) return false;
  ++pageIndex_;
  return true;
}

bool RecordingTarget::DrawImage(const QRect& rect, const QImage& image) {
  events << QStringLiteral("image");
  if (!open_) return false;
  if (int(jobs.size()) - 1 == failJob && pageIndex_ == failPage) return false;
  jobs.back().pages.push_back(Page{rect, image});
  return true;
}

bool RecordingTarget::End() {
  events << QStringLiteral("end");
  if (!open_) return false;
  jobs.back().ended = true;
  open_ = false;
  return true;
}

void RecordingTarget::Abort() {
  events << QStringLiteral("abort");
  if (!open_) return;
  jobs.back().aborted = true;
  open_ = false;
}

}  // namespace reports
