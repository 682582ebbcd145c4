#pragma once
// What the main window's reports run on: the language they are written in,
// the message panel that shows their progress, the print dialog, the planned
// jobs printed page by page, and the group page as the renderer sees it.
#include "app/reports/ReportPage.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TFrame_Auswahl;

namespace platform {
class HeldInput;
}

namespace reports {

// The reports are written in the language the service page's language label
// names; the main window hands the label in. German while there is none.
void SetLanguageLabel(std::function<QString()> label);
ReportLanguage CurrentLanguage();

// Shows a text of the run in the message panel.
void ShowProgress(const QString& text);

// A print command, from its start to its end (its failure box included).
// One runs at a time: one asked while another runs is refused and does
// nothing. From the printer chosen on (HoldInput), the user's keys and
// clicks aimed at the program's windows are dropped until the command has
// ended, so that nothing started meanwhile runs inside it or after it; only
// a box the run opens takes its answer. Declared before anything that
// shows the run (the panel's closer), so that it ends last.
class ReportCommand {
 public:
  ReportCommand();
  ~ReportCommand();
  ReportCommand(const ReportCommand&) = delete;
  ReportCommand& operator=(const ReportCommand&) = delete;
  bool Refused() const { return refused_; }
  void HoldInput();
  // A print command runs now.
  static bool Running();

 private:
  bool refused_ = false;
  std::unique_ptr<platform::HeldInput> held_;
};

// Waits the pause with the panel still up, then closes it; runs on every
// way out of a print.
class ProgressPanelCloser {
 public:
  explicit ProgressPanelCloser(int pauseMs) : pauseMs_(pauseMs) {}
  ~ProgressPanelCloser();
  ProgressPanelCloser(const ProgressPanelCloser&) = delete;
  ProgressPanelCloser& operator=(const ProgressPanelCloser&) = delete;

 private:
  int pauseMs_;
};

// The system's print dialog: the chosen printer with its copy count, or null
// when it is not confirmed (always without a screen to answer it). A print
// service that does not answer in time is said so in a box, and no dialog
// opens.
// pageCount: the document's pages when known before the printer is chosen,
// else 0.
std::shared_ptr<PrintTarget> SystemPrintDialog(QWidget* parent, int& copies, int pageCount);

// Prints the planned jobs page by page, each job named `title`;
// progress(position, page) comes before each page, position counting every
// page of every job from 0. Failed at the first failure, whose job is dropped.
// No jobs (the chosen range lies past the last page) print nothing and say so.
// Keys and clicks are dropped while it runs (see ReportCommand).
// Once the program's end has begun (a session's end, served while the
// progress is shown), the run stops before the next page as a cancelled
// print does: the open job is dropped, nothing takes the place of the
// target, and it is Stopped, no failure; so is a job whose wait for the print
// service the end cut short.
enum class RunResult { Printed, Failed, Stopped };
RunResult RunJobs(PrintTarget& target, const QString& title, const std::vector<std::vector<int>>& jobs,
                  const std::function<void(int position, int page)>& progress,
                  const std::function<bool(int page)>& printPage);
int PlannedPages(const std::vector<std::vector<int>>& jobs);

// The group page as the renderer sees it; parameter panels are painted with
// white ground and grey captions for the time of their picture. The renderer
// walks the page's order: position 0 is the print text the page numbers 1.
// An Insert or a Delete renumbers the print texts and leaves each in its
// slot, so a position is looked up among the slots.
class GroupPanelView : public SlotView {
 public:
  explicit GroupPanelView(TFrame_Auswahl* frame) : frame_(frame) {}
  bool Visible(int position) const override;
  QSize PictureSize(int position) const override;
  QImage Picture(int position) const override;
  QSize PanelSize(int position) const override;
  QImage PanelPicture(int position) const override;
  QString Orientation(int position) const override;

 private:
  // The slot holding the print text at the position; -1 for none.
  int SlotAt(int position) const;
  TFrame_Auswahl* frame_;
};

}  // namespace reports
