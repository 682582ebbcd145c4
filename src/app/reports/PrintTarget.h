#pragma once
// Where report pages go: a printer (or a PDF file) through QPrinter, or a
// recorder that keeps every page and job event.
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QPainter;
class QPrinter;

namespace reports {

// Device values of the printer, in printer pixels.
struct PrinterValues {
  int dpiX = 600;
  int dpiY = 600;
  int physicalWidth = 4960;
  int physicalHeight = 7016;
};

class PrintTarget {
 public:
  virtual ~PrintTarget() = default;
  virtual PrinterValues Values() const = 0;
  // Opens a portrait job with the title; false when the job could not open.
  virtual bool Begin(const QString& title) = 0;
  virtual bool NewPage() = 0;
  // Stretches the image into the rectangle (printer pixels from the paper's
  // top-left corner) of the current page.
  virtual bool DrawImage(const QRect& rect, const QImage& image) = 0;
  virtual bool End() = 0;
  // Drops the open job.
  virtual void Abort() = 0;
};

// Drives a QPrinter whose printer or output file is already chosen.
class QPrinterTarget : public PrintTarget {
 public:
  explicit QPrinterTarget(std::shared_ptr<QPrinter> printer);
  ~QPrinterTarget() override;
  PrinterValues Values() const override;
  bool Begin(const QString& title) override;
  bool NewPage() override;
  bool DrawImage(const QRect& rect, const QImage& image) override;
  bool End() override;
  void Abort() override;
  QPrinter& Printer() { return *printer_; }

 private:
  std::shared_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
};

// Keeps the pages and the job events ("begin <title>", "newpage", "image",
// "end", "abort") for tests and previews.
class RecordingTarget : public PrintTarget {
 public:
  struct Page {
    QRect rect;
    QImage image;
  };
  struct Job {
    QString title;
    std::vector<Page> pages;
    bool ended = false;
    bool aborted = false;
  };
  PrinterValues values;
  QStringList events;
  std::vector<Job> jobs;
  // The job (0-based) and page (0-based) on which DrawImage fails; -1 never.
  int failJob = -1, failPage = -1;
  bool failBegin = false;

  PrinterValues Values() const override { return values; }
  bool Begin(const QString& title) override;
  bool NewPage() override;
  bool DrawImage(const QRect& rect, const QImage& image) override;
  bool End() override;
  void Abort() override;
  int PageCount(size_t job) const { return job < jobs.size() ? int(jobs[job].pages.size()) : 0; }

 private:
  bool open_ = false;
  int pageIndex_ = 0;
};

}  // namespace reports
