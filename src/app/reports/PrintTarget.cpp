#include "app/reports/PrintTarget.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace reports {

QPrinterTarget::QPrinterTarget(std::shared_ptr<QPrinter> printer) : printer_(std::move(printer)) {
  // Rectangles are measured from the paper's corner, whatever margins the
  // printer driver reports.
  printer_->setFullPage(true);
  // Reports are portrait; the page values are read before the first job.
  printer_->setPageOrientation(QPageLayout::Portrait);
}

QPrinterTarget::~QPrinterTarget() {
  if (painter_ && painter_->isActive()) {
    printer_->abort();
    painter_->end();
  }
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

bool QPrinterTarget::Begin(const QString& title) {
  printer_->setPageOrientation(QPageLayout::Portrait);
  printer_->setDocName(title);
  printer_->setCopyCount(1);
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(printer_.get())) {
    painter_.reset();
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
  const bool ok = painter_->end();
  painter_.reset();
  return ok && printer_->printerState() != QPrinter::Error;
}

void QPrinterTarget::Abort() {
  if (!painter_) return;
  printer_->abort();
  painter_->end();
  painter_.reset();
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
