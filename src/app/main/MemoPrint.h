#pragma once
// Printing a text memo: the print dialog (to CUPS or a PDF file), then each
// copy as a job of its own in Courier New 8 pt with 20 mm margins on every
// side. The console, the configuration editor, the print-head window and the
// firmware installer print their texts this way.
#include <QString>

#include <functional>

class QPlainTextEdit;
class QPrinter;
class QWidget;

namespace memoprint {

// Shows the print dialog for `printer` with the range preset to the selection
// or to all pages; false when cancelled. Tests put an answer here that never
// blocks (for example a PDF file as output).
using AskFn = std::function<bool(QWidget* parent, QPrinter& printer, bool selectionPreset)>;
AskFn& AskPrinter();

// Prints `text` once on `printer` as the job `title`.
void PrintOnce(QPrinter& printer, const QString& title, const QString& text);
// What prints one job: PrintOnce unless a test records the jobs instead.
using JobFn = std::function<void(QPrinter& printer, const QString& title, const QString& text)>;
JobFn& PrintJob();

// The whole procedure for a memo: the selection when there is one and the
// dialog's range is not all pages, else every line; as many jobs as copies.
// `selectionTitle` (when not empty) names the job of a selection. False when
// the dialog was cancelled.
bool PrintMemo(QWidget* parent, QPlainTextEdit* memo, const QString& title,
               const QString& selectionTitle = QString());

}  // namespace memoprint
