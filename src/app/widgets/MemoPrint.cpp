#include "app/widgets/MemoPrint.h"

#include "app/reports/PrintTarget.h"
#include "app/reports/ReportPage.h"

#include <QAbstractPrintDialog>
#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>

#include <exception>

// The resolution the text layout takes as its own and scales to the device
// from; the page layout below has to measure in the same units.
Q_GUI_EXPORT int qt_defaultDpiX();
Q_GUI_EXPORT int qt_defaultDpiY();

namespace memoprint {

namespace {

// The text laid out on the printer's pages the way QTextDocument::print lays
// out a document without a page size of its own (2 cm inside the printer's
// margins, the page number at the bottom right), so that single pages can be
// printed in any order and into one job.
class MemoPages {
 public:
  MemoPages(QPrinter& printer, const QString& text) {
    doc_.setDefaultFont(QFont(QStringLiteral("Courier New"), 8));
    doc_.setPlainText(text);
    doc_.documentLayout()->setPaintDevice(&printer);
    const qreal sourceDpiX = qt_defaultDpiX(), sourceDpiY = qt_defaultDpiY();
    const qreal scaleX = qreal(printer.logicalDpiX()) / sourceDpiX;
    const qreal scaleY = qreal(printer.logicalDpiY()) / sourceDpiY;
    const int horizontal = int((2 / 2.54) * sourceDpiX);
    const int vertical = int((2 / 2.54) * sourceDpiY);
    QTextFrameFormat frame = doc_.rootFrame()->frameFormat();
    frame.setLeftMargin(horizontal);
    frame.setRightMargin(horizontal);
    frame.setTopMargin(vertical);
    frame.setBottomMargin(vertical);
    doc_.rootFrame()->setFrameFormat(frame);
    body_ = QRectF(0, 0, printer.width(), printer.height());
    numberAt_ = QPointF(body_.width() - horizontal * scaleX,
                        body_.height() - vertical * scaleY + QFontMetrics(doc_.defaultFont(), &printer).ascent() +
                            5 * printer.logicalDpiY() / 72.0);
    doc_.setPageSize(body_.size());
  }

  int Count() const { return doc_.pageCount(); }

  void Print(QPainter& painter, int page) const {
    painter.save();
    painter.translate(body_.left(), body_.top() - (page - 1) * body_.height());
    const QRectF view(0, (page - 1) * body_.height(), body_.width(), body_.height());
    QAbstractTextDocumentLayout::PaintContext context;
    painter.setClipRect(view);
    context.clip = view;
    // Black on the paper whatever the desktop's text colour.
    context.palette.setColor(QPalette::Text, Qt::black);
    doc_.documentLayout()->draw(&painter, context);
    painter.setClipping(false);
    painter.setFont(QFont(doc_.defaultFont()));
    const QString number = QString::number(page);
    painter.drawText(qRound(numberAt_.x() - painter.fontMetrics().horizontalAdvance(number)),
                     qRound(numberAt_.y() + view.top()), number);
    painter.restore();
  }

 private:
  QTextDocument doc_;
  QRectF body_;
  QPointF numberAt_;
};

// Millimetres in the page layout keep 20 mm on every side even when the two
// resolutions of the printer differ.
void SetMargins(QPrinter& printer) { printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter); }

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
  SetMargins(printer);
  return MemoPages(printer, text).Count();
}

bool PrintPages(QPrinter& printer, const QString& title, const QString& text, const std::vector<int>& pages) {
  printer.setDocName(title);
  SetMargins(printer);
  // The jobs already hold every copy.
  printer.setCopyCount(1);
  const std::shared_ptr<reports::PrintSystem> system = PrintService() ? PrintService() : reports::SystemPrintService();
  const reports::HandOver job = reports::HandOverOf(printer, title);
  if (!system->Ready(job)) return false;
  const MemoPages memo(printer, text);
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  for (size_t i = 0; i < pages.size(); ++i) {
    if ((i > 0 && !printer.newPage()) || pages[i] < 1 || pages[i] > memo.Count()) {
      printer.abort();
      painter.end();
      return false;
    }
    memo.Print(painter, pages[i]);
  }
  if (!painter.end() || printer.printerState() == QPrinter::Error) return false;
  // The hand-over to the queue happens inside end(), and its failure leaves
  // the painter's and the printer's state untouched.
  return system->Taken(job);
}

JobFn& PrintJob() {
  static JobFn job = PrintPages;
  return job;
}

std::shared_ptr<reports::PrintSystem>& PrintService() {
  static std::shared_ptr<reports::PrintSystem> service;
  return service;
}

bool PrintMemo(QWidget* parent, QPlainTextEdit* memo, const QString& title, const QString& selectionTitle) {
  if (!memo) return false;
  const QString selected = memo->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n'));
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (!AskPrinter() || !AskPrinter()(parent, *printer, !selected.isEmpty())) return false;
  QString jobTitle = title;
  QString text = memo->toPlainText();
  if (!selected.isEmpty() && printer->printRange() != QPrinter::AllPages) {
    if (!selectionTitle.isEmpty()) jobTitle = selectionTitle;
    text = selected;
  }
  bool printed = true;
  try {
    const auto jobs = reports::PlanJobs(PageCount(*printer, text), printer->copyCount(), reports::OptionsOf(*printer));
    for (const std::vector<int>& pages : jobs) {
      printed = PrintJob()(*printer, jobTitle, text, pages);
      if (!printed) break;
    }
  } catch (const std::exception&) {
    printed = false;
  }
  if (!printed) reports::ShowPrintFailed();
  return true;
}

}  // namespace memoprint
