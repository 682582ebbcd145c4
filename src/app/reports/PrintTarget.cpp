#include "app/reports/PrintTarget.h"

#include "platform/AbruptEnd.h"
#include "platform/FileSync.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>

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
  for (int p = first; p <= last; ++p) pages.push_back(p);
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

JobOptions OptionsOf(const QPrinter& printer) {
  JobOptions o;
  if (printer.printRange() == QPrinter::PageRange) {
    o.fromPage = printer.fromPage();
    o.toPage = printer.toPage();
  }
  o.collate = printer.collateCopies();
  o.reverse = printer.pageOrder() == QPrinter::LastPageFirst;
  o.toFile = printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty();
  return o;
}

HandOver HandOverOf(const QPrinter& printer, const QString& title) {
  HandOver job;
  if (printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty())
    job.queue = printer.printerName();
  job.title = title;
  return job;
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

QPrinterTarget::~QPrinterTarget() {
  if (painter_ && painter_->isActive()) {
    printer_->abort();
    EndHandedOver(false);
  }
  file_.reset();
}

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
    const ServiceCall asked = CallPrintService([system = system_, job = job_, ready] { *ready = system->Ready(job); });
    if (asked == ServiceCall::Silent) NoteServiceSilent();
    if (asked != ServiceCall::Answered || !*ready) return false;
  }
  file_ = std::make_unique<FileJob>(*printer_);
  painter_ = std::make_unique<QPainter>();
  if (!file_->Opened() || !painter_->begin(printer_.get())) {
    painter_.reset();
    file_.reset();
    return false;
  }
  return true;
}

bool QPrinterTarget::NewPage() { return painter_ && printer_->newPage(); }

bool QPrinterTarget::DrawImage(const QRect& rect, const QImage& image) {
  if (!painter_ || !painter_->isActive() || image.isNull()) return false;
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter_->drawImage(rect, image);
  return true;
}

bool QPrinterTarget::End() {
  if (!painter_) return false;
  if (!job_.queue.isEmpty()) return EndHandedOver(true);
  const bool ok = painter_->end();
  painter_.reset();
  const bool whole = ok && file_ && file_->Finish();
  file_.reset();
  if (!whole || printer_->printerState() == QPrinter::Error) return false;
  return system_->Taken(job_);
}

bool QPrinterTarget::EndHandedOver(bool ask) {
  if (!painter_) return false;
  if (job_.queue.isEmpty()) {
    painter_->end();
    painter_.reset();
    return false;
  }
  // The call owns the painter and the printer until it is back: a call left
  // to itself may still use them.
  struct Job {
    std::shared_ptr<QPainter> painter;
    std::shared_ptr<QPrinter> printer;
    std::shared_ptr<PrintSystem> system;
    HandOver handOver;
    bool ask = false, done = false;
  };
  auto job = std::make_shared<Job>();
  job->painter = std::shared_ptr<QPainter>(std::move(painter_));
  job->printer = printer_;
  job->system = system_;
  job->handOver = job_;
  job->ask = ask;
  const ServiceCall called = CallPrintService([job] {
    // The hand-over to the queue happens inside end(), and its failure
    // leaves the painter's and the printer's state untouched: the print
    // service's answer is asked of this thread, which made the call.
    const bool ok = job->painter->end() && job->printer->printerState() != QPrinter::Error;
    job->done = ok && (!job->ask || job->system->Taken(job->handOver));
  });
  if (called == ServiceCall::Silent) NoteServiceSilent();
  file_.reset();
  return called == ServiceCall::Answered && job->done;
}

void QPrinterTarget::Abort() {
  if (!painter_) return;
  printer_->abort();
  EndHandedOver(false);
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
