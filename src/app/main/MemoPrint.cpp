/*
 * Prints the text of a memo, or its selection, after asking for a printer. PrintMemo passes
 * through two replaceable functions, one that asks and one that prints a job; both are returned by
 * reference, so an assigned replacement stays in force for later calls.
 */
#include "app/main/MemoPrint.h"

#include <QAbstractPrintDialog>
#include <QFont>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

namespace memoprint {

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

void PrintOnce(QPrinter& printer, const QString& title, const QString& text) {
  printer.setDocName(title);
  // Millimetres in the page layout keep 20 mm on every side even when the
  // two resolutions of the printer differ.
  printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
  QTextDocument doc;
  doc.setDefaultFont(QFont(QStringLiteral("Courier New"), 8));
  doc.setPlainText(text);
  doc.print(&printer);
}

JobFn& PrintJob() {
  static JobFn job = PrintOnce;
  return job;
}

bool PrintMemo(QWidget* parent, QPlainTextEdit* memo, const QString& title, const QString& selectionTitle) {
  if (!memo) return false;
  // Qt separates paragraphs in selectedText() with U+2029, so they are turned into line feeds.
  const QString selected = memo->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n'));
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (!AskPrinter() || !AskPrinter()(parent, *printer, !selected.isEmpty())) return false;
  // Read before the count is reset: 3 copies give three jobs of one copy each, and a count below 1
  // still gives one job.
  const int copies = qMax(1, printer->copyCount());
  // The copies are separate jobs; the printer must not multiply each again.
  printer->setCopyCount(1);
  QString jobTitle = title;
  QString text = memo->toPlainText();
  // A selection with the range set to all pages prints the whole memo under the normal title.
  if (!selected.isEmpty() && printer->printRange() != QPrinter::AllPages) {
    if (!selectionTitle.isEmpty()) jobTitle = selectionTitle;
    text = selected;
  }
  for (int i = 0; i < copies; ++i) PrintJob()(*printer, jobTitle, text);
  return true;
}

}  // namespace memoprint
