#pragma once
// Printing a text memo: the print dialog (to CUPS or a PDF file), then the
// text in Courier New 8 pt, 20 mm from every edge of the paper. A printer gets
// each copy as a job of its own; a file gets every copy in one job, since a
// second job would replace it. The chosen pages, their order and the
// collation are kept; a range that holds none of the text's pages says so,
// and a job the print system refuses or cannot reach ends with the
// print-failed box. The console, the configuration editor, the print-head
// window and the firmware installer print their texts this way.
#include "app/reports/ReportRuns.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPlainTextEdit;
class QPrinter;
class QWidget;

namespace reports {
class PrintSystem;
}

namespace memoprint {

// Shows the print dialog for `printer` with the range preset to the selection
// or to all pages; false when cancelled. Tests put an answer here that never
// blocks (for example a PDF file as output).
using AskFn = std::function<bool(QWidget* parent, QPrinter& printer, bool selectionPreset)>;
AskFn& AskPrinter();

// The pages `text` fills on `printer`.
int PageCount(QPrinter& printer, const QString& text);
// Prints the planned jobs of `text` on `printer` (each job the text's pages,
// 1-based, in the order they go out, repeats allowed), each job named
// `title`, through the reports' job runner: the end of the session is served
// between two pages and stops the print as a cancelled print does (the open
// job dropped, a file printed into left as it was; Stopped, no failure).
// Failed when a job could not open, failed, or the print system did not take
// it. No jobs print nothing and say so.
reports::RunResult PrintPages(const std::shared_ptr<QPrinter>& printer, const QString& title, const QString& text,
                              const std::vector<std::vector<int>>& jobs);
// What prints the jobs: PrintPages unless a test records them instead.
using PrintFn = std::function<reports::RunResult(const std::shared_ptr<QPrinter>& printer, const QString& title,
                                                 const QString& text, const std::vector<std::vector<int>>& jobs)>;
PrintFn& PrintJobs();
// The print system asked about each job; null: the system's own.
std::shared_ptr<reports::PrintSystem>& PrintService();

// The whole procedure for a memo: the selection when there is one and the
// dialog's range is not all pages, else every line; the copies, pages, order
// and collation as chosen. `selectionTitle` (when not empty) names the job of
// a selection; a job without a title takes the title of the parent's window.
// False when the dialog was cancelled or not shown; a failed print shows the
// print-failed box, a print stopped by the session's end none. A print
// service that does not answer in time is said so, in place of the dialog or
// of the print-failed box.
bool PrintMemo(QWidget* parent, QPlainTextEdit* memo, const QString& title,
               const QString& selectionTitle = QString());

}  // namespace memoprint
