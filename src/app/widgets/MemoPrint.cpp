#include "app/widgets/MemoPrint.h"

#include "app/reports/PrintTarget.h"
#include "app/reports/ReportPage.h"

#include <QAbstractPrintDialog>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>

#include <algorithm>
#include <exception>

namespace memoprint {

namespace {

// The text laid out on the printer's pages with 20 mm from every edge of the
// paper, each millimetre a whole number of printer pixels per direction (so a
// printer whose two resolutions differ keeps the margins), and the page
// number at the bottom right below the text. A line too long for the page
// breaks at a word; a page holds whole lines only, so single pages can be
// printed in any order and into one job.
class MemoPages {
 public:
  MemoPages(QPrinter& printer, const QString& text) : font_(QStringLiteral("Courier New"), 8) {
    const int perMmX = printer.logicalDpiX() * 10 / 254, perMmY = printer.logicalDpiY() * 10 / 254;
    // A paper too small for the margins still gets a line a page.
    body_ = QRectF(20 * perMmX, 20 * perMmY, std::max(1, printer.width() - 40 * perMmX),
                   std::max(1, printer.height() - 40 * perMmY));
    const QFontMetricsF metrics(font_, &printer);
    lineHeight_ = metrics.lineSpacing();
    perPage_ = std::max(1, int(body_.height() / lineHeight_));
    numberAt_ = QPointF(body_.right(), body_.bottom() + metrics.ascent() + 5 * printer.logicalDpiY() / 72.0);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
      auto& layout = paragraphs_.emplace_back(std::make_unique<QTextLayout>(paragraph, font_, &printer));
      layout->setTextOption(option);
      layout->beginLayout();
      for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(body_.width());
        lines_.push_back(line);
      }
      layout->endLayout();
    }
  }

  int Count() const { return std::max(1, int((lines_.size() + size_t(perPage_) - 1) / size_t(perPage_))); }

  void Print(QPainter& painter, int page) const {
    painter.save();
    // Black on the paper whatever the desktop's text colour.
    painter.setPen(Qt::black);
    const size_t first = size_t(page - 1) * size_t(perPage_);
    for (size_t i = first; i < lines_.size() && i < first + size_t(perPage_); ++i) {
      const QTextLine& line = lines_[i];
      line.draw(&painter, QPointF(body_.left() - line.x(), body_.top() + double(i - first) * lineHeight_ - line.y()));
    }
    painter.setFont(font_);
    const QString number = QString::number(page);
    painter.drawText(qRound(numberAt_.x() - painter.fontMetrics().horizontalAdvance(number)), qRound(numberAt_.y()),
                     number);
    painter.restore();
  }

 private:
  QFont font_;
  QRectF body_;
  double lineHeight_ = 1;
  int perPage_ = 1;
  QPointF numberAt_;
  std::vector<std::unique_ptr<QTextLayout>> paragraphs_;
  std::vector<QTextLine> lines_;
};

// The page is measured from the paper's corner: the margins the printer
// driver reports would otherwise come on top of the text's own.
void MeasureFromPaper(QPrinter& printer) { printer.setFullPage(true); }

}  // namespace

AskFn& AskPrinter() {
  static AskFn ask = [](QWidget* parent, QPrinter& printer, bool selectionPreset) {
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setPrintRange(selectionPreset ? QAbstractPrintDialog::Selection : QAbstractPrintDialog::AllPages);
    return dialog.exec() == QDialog::Accepted;
  };
  return ask;
}

int PageCount(QPrinter& printer, const QString& text) {
  MeasureFromPaper(printer);
  return MemoPages(printer, text).Count();
}

reports::RunResult PrintPages(const std::shared_ptr<QPrinter>& printer, const QString& title, const QString& text,
                              const std::vector<std::vector<int>>& jobs) {
  reports::QPrinterTarget target(printer, PrintService(), reports::QPrinterTarget::Orientation::AsChosen);
  const MemoPages memo(*printer, text);
  return reports::RunJobs(
      target, title, jobs,
      // Nothing else runs while the pages are drawn: the session's end is
      // served here, between two pages. Keys and clicks wait until the print
      // has ended; taken here, they would start another command inside it.
      [](int, int) { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); },
      [&](int page) {
        QPainter* painter = target.Painter();
        if (!painter || page < 1 || page > memo.Count()) return false;
        memo.Print(*painter, page);
        return true;
      });
}

PrintFn& PrintJobs() {
  static PrintFn print = PrintPages;
  return print;
}

std::shared_ptr<reports::PrintSystem>& PrintService() {
  static std::shared_ptr<reports::PrintSystem> service;
  return service;
}

bool PrintMemo(QWidget* parent, QPlainTextEdit* memo, const QString& title, const QString& selectionTitle) {
  if (!memo) return false;
  reports::ReportCommand command;
  if (command.Refused()) return false;
  const QString selected = memo->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n'));
  // The printer and its dialog ask the print service for its printers on
  // this thread, and would wait there for as long as it does not answer.
  reports::TakeServiceSilent();
  switch (reports::ProbePrintService()) {
    case reports::ServiceCall::Answered:
    case reports::ServiceCall::Committed: break;
    case reports::ServiceCall::Silent: reports::ShowPrintServiceSilent(); return false;
    case reports::ServiceCall::Ended: return false;
  }
  const auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  if (!AskPrinter() || !AskPrinter()(parent, *printer, !selected.isEmpty())) return false;
  command.HoldInput();
  QString jobTitle = title;
  QString text = memo->toPlainText();
  if (!selected.isEmpty() && printer->printRange() != QPrinter::AllPages) {
    if (!selectionTitle.isEmpty()) jobTitle = selectionTitle;
    text = selected;
  }
  // A text without a file of its own is named after its window in the queue.
  if (jobTitle.isEmpty() && parent) jobTitle = parent->window()->windowTitle();
  reports::RunResult run = reports::RunResult::Failed;
  try {
    const auto jobs =
        reports::PlanJobs(PageCount(*printer, text), printer->copyCount(), reports::OptionsOf(*printer));
    run = PrintJobs()(printer, jobTitle, text, jobs);
  } catch (const std::exception&) {
    run = reports::RunResult::Failed;
  }
  if (run == reports::RunResult::Failed) reports::ShowPrintFailed();
  return true;
}

}  // namespace memoprint
