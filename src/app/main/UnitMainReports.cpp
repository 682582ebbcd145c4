// The main window's reports: their texts, the page of a window picture, the
// snapshot job, the group report and the service page's reports.
#include "app/group/UnitAuswahl.h"
#include "app/service/UnitServiceModus.h"
#include "app/online/UnitInfo.h"
#include "app/service/Unitserviceaufstarten.h"
#include "app/service/Unitservicebedienung.h"
#include "app/service/Unitserviceduesenwahl.h"
#include "app/service/Unitserviceinterface.h"
#include "app/service/Unitservicekommunikation.h"
#include "app/service/Unitserviceprogramme.h"
#include "app/service/Unitservicezuordnung.h"
#include "files/TForm_FileDialog.h"
#include "printers/Unitservicecomport.h"
#include "app/main/UnitMain.h"
#include "app/main/UnitMessage.h"
#include "app/printers/UnitFrameDrucker.h"
#include "app/reports/PrintTarget.h"
#include "app/reports/ReportPage.h"
#include "app/reports/ReportRuns.h"
#include "app/reports/UnitRapport.h"
#include "app/service/UnitFrameService.h"
#include "platform/DataRoot.h"
#include "platform/MessageService.h"
#include "platform/WindowHelpers.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

#include <exception>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

using reports::CurrentLanguage;
using reports::PlannedPages;
using reports::ProgressPanelCloser;
using reports::RunJobs;
using reports::RunResult;
using reports::ShowPrintFailed;
using reports::ShowProgress;
using reports::SystemPrintDialog;

// Asks isHidden, not isVisible: a page that was not hidden itself counts as shown even while the
// window around it is closed or minimised. A null widget counts as not shown.
bool shown(const QWidget* w) { return w && !w->isHidden(); }

// Gives an empty text when the page or the button is missing, which the snapshot job takes as a
// sign to use the window's caption for its name in the queue.
QString buttonText(const QWidget* owner, const QString& name) {
  if (!owner) return {};
  const auto* b = owner->findChild<QAbstractButton*>(name);
  return b ? b->text() : QString();
}

// Makes folder paths comparable whether or not they end in a delimiter: "a/b//" becomes "a/b", and
// a path of nothing but slashes becomes empty.
QString trimDelimiter(QString path) {
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}

}  // namespace

// The group report leaves the group page at Normal and 50 %; the parameters
// and dates it shows are its own choice for the run, and the user's come back
// on every way out. Until then the lists keep the user's.
class TForm_Main::ViewItemsRestore {
 public:
  // Notes the ticks as they stand, so it must be built before the report touches the view;
  // afterwards it would record the report's choice as the user's.
  explicit ViewItemsRestore(TForm_Main* m) : m_(m) {
    for (const char* n : {"MenuItem_AnsichtParameter", "MenuItem_AnsichtDatum"})
      m_->userViewTicks_.insert(QString::fromLatin1(n), platform::tagOf(m_->Item(QString::fromLatin1(n))));
  }
  // The click handlers switch an item over, so an item is clicked only if its tick differs from
  // the noted one. Anything thrown is caught here, because an exception leaving a destructor ends
  // the program.
  ~ViewItemsRestore() {
    try {
      if (changed("MenuItem_AnsichtParameter")) m_->MenuItem_AnsichtParameterClick(m_);
      if (changed("MenuItem_AnsichtDatum")) m_->MenuItem_AnsichtDatumClick(m_);
      // Where the page was scrolled to means nothing at the report's zoom: the
      // current print text comes into view as when it is chosen down the page.
      m_->FrameAuswahl->ScrollBox_Auswahl->verticalScrollBar()->setValue(0);
      m_->reselectCurrent();
    } catch (...) {
    }
    // Comes after both comparisons, which read these ticks, and outside the try, so the notes are
    // dropped even if putting the view back fails.
    m_->userViewTicks_.clear();
  }
  // A copy would put the view back a second time, against notes already cleared: a missing entry
  // reads as 0, so an item the user had ticked would be switched off.
  ViewItemsRestore(const ViewItemsRestore&) = delete;
  ViewItemsRestore& operator=(const ViewItemsRestore&) = delete;

 private:
  bool changed(const char* n) const {
    const QString name = QString::fromLatin1(n);
    return platform::tagOf(m_->Item(name)) != m_->userViewTicks_.value(name);
  }

  TForm_Main* m_;
};

// Hands over a function, not a text, so the label is read when asked and a language loaded later
// needs no new call. The function is kept outside this window, hence the guarded pointer; with the
// window, page or label gone it answers with an empty name.
void TForm_Main::wireReports() {
  // The reports speak the language the service page names.
  reports::SetLanguageLabel([self = QPointer<TForm_Main>(this)] {
    return self && self->FrameService && self->FrameService->Label_Sprache ? self->FrameService->Label_Sprache->text()
                                                                            : QString();
  });
}

// ------------------------------------------------------------------ texts

QString TForm_Main::FormatPageText(int page, int count) const { return reports::FormatPageText(CurrentLanguage(), page, count); }
QString TForm_Main::GetProgressText() const { return reports::ProgressText(CurrentLanguage()); }
QString TForm_Main::GetReportTitle() const { return reports::ReportTitle(CurrentLanguage()); }

// ------------------------------------------------------------ window page

QString TForm_Main::SnapshotPageTitle(QWidget* form) const {
  // The first page found shown decides. The service page is tested twice, by its view mode: mode 1
  // before the counters page, mode 0 after it. With no page shown the title is empty.
  if (form == this) {
    if (shown(FrameAuswahl)) return GetReportTitle();
    if (shown(FrameBearbeiten)) {
      // In the order of the editor's tabs, so the current index picks the button whose text is the
      // title. No tab control, no current tab (-1) or an index past 5 falls back to the heading at
      // the top of the window.
      static const char* const kTabs[] = {"SpeedButton_Einfuegen",  "SpeedButton_Verschieben", "SpeedButton_Bearbeiten",
                                          "SpeedButton_Entfernen",  "SpeedButton_Parameter",   "SpeedButton_Einstellungen"};
      const auto* tabs = FrameBearbeiten->findChild<QTabWidget*>(QStringLiteral("PageControl_Bearbeiten"));
      const int i = tabs ? tabs->currentIndex() : -1;
      if (i >= 0 && i < 6) return buttonText(FrameBearbeiten, QString::fromLatin1(kTabs[i]));
      return Label_ObenElse->text();
    }
    if (shown(FrameDrucker)) return Label_ObenElse->text();
    const int page = FrameService && FrameService->PageControl_Service ? FrameService->PageControl_Service->currentIndex() : -1;
    if (shown(FrameService) && FrameService->GetViewMode() == 1) {
      // Stands in the order of the service page's pages 0 to 4; with page 3 current, the title is
      // the text of SpeedButton_Druckkopf. Changing the pages' order means changing this list and
      // the page numbers in the two service reports.
      static const char* const kPages[] = {"SpeedButton_Printer", "SpeedButton_ViveZuru50", "SpeedButton_RedeRada50",
                                           "SpeedButton_Druckkopf", "SpeedButton_CLI"};
      if (page >= 0 && page < 5) return buttonText(FrameService, QString::fromLatin1(kPages[page]));
      return FrameDrucker && FrameDrucker->SpeedButton_Einstellen ? FrameDrucker->SpeedButton_Einstellen->text() : QString();
    }
    if (shown(FrameZaehler)) return Label_ObenElse->text();
    if (shown(FrameService) && FrameService->GetViewMode() == 0) {
      // In view mode 0 the pages are counted on from 5, hence the subtraction: page 7 takes entry
      // 2, SpeedButton_Backup.
      static const char* const kPages[] = {"SpeedButton_Software", "SpeedButton_Tools", "SpeedButton_Backup",
                                           "SpeedButton_Restore"};
      if (page >= 5 && page < 9) return buttonText(FrameService, QString::fromLatin1(kPages[page - 5]));
      return Label_ObenElse->text();
    }
    return QString();
  }
  // The test for null comes first, since either service window may itself be null and would then
  // equal a null form.
  if (form && (form == FormServiceKommunikation || form == FormServiceComPort)) {
    static const char* const kKommunikation[] = {"TabSheet_RS232", "TabSheet_Ethernet"};
    static const char* const kComPort[] = {"TabSheet_RS232", "TabSheet_LAN1", "TabSheet_LAN2"};
    const auto* tabs = form->findChild<QTabWidget*>(QStringLiteral("PageControl_Kommunikation"));
    const int i = tabs ? tabs->currentIndex() : -1;
    const bool kom = form == FormServiceKommunikation;
    const int count = kom ? 2 : 3;
    if (tabs && i >= 0 && i < count) {
      const QString name = QString::fromLatin1(kom ? kKommunikation[i] : kComPort[i]);
      // The tab index gives the page's object name, and the caption is taken from the tab whose
      // page bears that name. If none does, the title is the window's caption alone, without the "
      // - " part.
      for (int t = 0; t < tabs->count(); ++t)
        if (tabs->widget(t) && tabs->widget(t)->objectName() == name)
          return form->windowTitle() + QStringLiteral(" - ") + tabs->tabText(t);
    }
    return form->windowTitle();
  }
  return form ? form->windowTitle() : QString();
}

QString TForm_Main::SnapshotPlaceText(QWidget* form) const {
  if (form && form == FormServiceModusRivezu50) return QStringLiteral("PC");
  if (form && form == Form_FileDialog) {
    // A file dialog is placed by the folder it works in, compared without regard to case or
    // trailing slashes. The language folder gives "PC", the help folder the text of the help
    // button; with any other root the page in front decides, as for the remaining windows.
    const QString root = Form_FileDialog->GetRootFolder();
    if (root.compare(trimDelimiter(PathTable.value(platform::PathIndex::PathLanguage)), Qt::CaseInsensitive) == 0)
      return QStringLiteral("PC");
    if (root.compare(trimDelimiter(PathTable.value(platform::PathIndex::PathHelp)), Qt::CaseInsensitive) == 0)
      return SpeedButton_Hilfe->text();
  }
  if (form && form == FormInfo) return SpeedButton_Hilfe->text();
  // From here on the form no longer matters: the place is the page of the main window that is
  // shown, even when the picture is of another window. "?" remains when none is.
  if (shown(FrameAuswahl)) return GetReportTitle();
  if (shown(FrameBearbeiten)) return GetReportTitle() + QStringLiteral(" - ") + Label_ObenElse->text();
  if (shown(FrameDrucker)) return Label_ObenElse->text();
  if (shown(FrameService) && FrameService->GetViewMode() == 1)
    return FrameDrucker->PageTitle + QStringLiteral(" - ") + FrameDrucker->SpeedButton_Einstellen->text();
  if (shown(FrameZaehler)) return Label_ObenElse->text();
  if (shown(FrameService) && FrameService->GetViewMode() == 0) return Label_ObenElse->text();
  return QStringLiteral("?");
}

namespace {

// The report command disables the main window for its run, and with it every
// window it holds. A page shows such a window as the user sees it outside
// the run, in its own colours; what is disabled of its own stays so. The
// window is enabled only for the picture: no event is handled meanwhile, so
// no key or click reaches it.
class EnabledForPicture {
 public:
  // Walks from the form up through its parents and acts only if the owner is among them, the form
  // itself included. WA_ForceDisabled tells that the owner was disabled by its own call; otherwise
  // owner_ stays null and the destructor leaves everything as it is.
  EnabledForPicture(QWidget* owner, const QWidget* form) {
    for (const QWidget* w = form; w; w = w->parentWidget())
      if (w == owner) {
        if (owner->testAttribute(Qt::WA_ForceDisabled)) {
          owner_ = owner;
          owner_->setEnabled(true);
        }
        break;
      }
  }
  ~EnabledForPicture() {
    if (owner_) owner_->setEnabled(false);
  }
  EnabledForPicture(const EnabledForPicture&) = delete;
  EnabledForPicture& operator=(const EnabledForPicture&) = delete;

 private:
  QWidget* owner_ = nullptr;
};

}  // namespace

QImage TForm_Main::pictureOf(QWidget* form) {
  // Needs its name: an unnamed temporary would be destroyed at the semicolon, and the window would
  // be disabled again before the grab below.
  const EnabledForPicture enabled(this, form);
  return form->grab().toImage();
}

// Turns every exception into PageFailed, as it does a null form, so callers need only compare the
// result with PagePrinted. The window is left open or closed as it was found.
int TForm_Main::PrintFormPage(reports::PrintTarget& target, const QString& pageText, QWidget* form) {
  if (!form) return reports::PageFailed;
  try {
    reports::WindowPageArgs args;
    args.now = QDateTime::currentDateTime();
    // A function set in Now replaces the system clock, for the date and time on the page.
    if (Now) args.now = Now();
    args.pageText = pageText;
    if (form->isVisible()) {
      args.picture = pictureOf(form);
    } else {
      // Shown for the moment of the picture, as a user would open it.
      form->show();
      // Lets the new window be laid out and painted before the grab. It has to stay ahead of
      // pictureOf, which enables the main window on the condition that no event is handled in
      // between.
      QCoreApplication::processEvents();
      args.picture = pictureOf(form);
      form->close();
    }
    // Title and place are read from the current tabs and pages, so whatever page is wanted must
    // have been brought up before this method is called.
    args.pageTitle = SnapshotPageTitle(form);
    args.placeText = SnapshotPlaceText(form);
    args.errorSizeBox = [] { platform::ShowMessage(platform::MessageKind::Error, QStringLiteral("Error size.")); };
    return reports::RenderWindowPage(target, args);
  } catch (...) {
    return reports::PageFailed;
  }
}

// ---------------------------------------------------------- snapshot job

void TForm_Main::PrintFormSnapshot(QWidget* form) {
  reports::ReportCommand command;
  if (command.Refused()) return;
  bool failed = false;
  {
    // Lives in a block of its own, so the progress panel is dealt with before the failure message
    // below appears; the command outlives both.
    ProgressPanelCloser closer(ReportClosePauseMs);
    try {
      int copies = 0;
      // The dialog fills in the copies and yields the target, or null when the user does not
      // confirm. A function set in PrintDialog takes the place of the system's dialog. Input is
      // held only after the answer.
      std::shared_ptr<reports::PrintTarget> target =
          PrintDialog ? PrintDialog(copies) : SystemPrintDialog(this, copies, 1);
      if (!target) return;  // not confirmed: no message
      command.HoldInput();
      ShowProgress(GetProgressText());
      const auto jobs = reports::PlanJobs(1, copies, target->Options());
      const int total = PlannedPages(jobs);
      // Named in the queue as the page is titled, else by the window's caption.
      QString title = form ? SnapshotPageTitle(form) : QString();
      if (title.isEmpty() && form) title = form->windowTitle();
      // Positions count from 0 and the share is taken of 99, leaving 100 for a run that has really
      // finished: two copies show 49, then 99. A run that ends as neither Failed nor Printed gives
      // neither the 100 nor a message.
      const RunResult run = RunJobs(
          *target, title, jobs,
          [&](int position, int) { ShowProgress(reports::ProgressWithPercent(CurrentLanguage(), (position + 1) * 99 / total)); },
          [&](int) { return PrintFormPage(*target, FormatPageText(1, 1), form) == reports::PagePrinted; });
      failed = run == RunResult::Failed;
      if (run == RunResult::Printed) ShowProgress(reports::ProgressWithPercent(CurrentLanguage(), 100));
    } catch (...) {
      failed = true;
    }
  }
  if (failed) ShowPrintFailed();
}

// ------------------------------------------------------------ group report

void TForm_Main::PrintGroupReport(bool askOptions, bool parameter, bool date, bool info) {
  // Checked before the command is made and before any window opens, so a group type with no report
  // leaves nothing to undo.
  const int type = FrameAuswahl->GetGroupType();
  if (type != 0 && type != 10 && type != 20 && type != 30 && type != 50) {
    ShowNotAvailableMessage();
    return;
  }
  reports::ReportCommand command;
  if (command.Refused()) return;
  if (askOptions) {
    // Any result but 1 ends the command quietly. After a 1, the three boxes replace the values
    // passed in; without askOptions the caller's values stand.
    if (ShowWindowModal(FormRapport) != 1) return;
    parameter = FormRapport->CheckBox_Parameter->isChecked();
    date = FormRapport->CheckBox_Datum->isChecked();
    info = FormRapport->CheckBox_Info->isChecked();
  }
  bool failed = false;
  {
    ProgressPanelCloser closer(ReportClosePauseMs);
    int copies = 0;
    std::shared_ptr<reports::PrintTarget> target;
    // Has its own try to tell two kinds of null target apart: an unconfirmed dialog returns
    // without a message, while one that threw sets failed and reaches the message at the end.
    try {
      target = PrintDialog ? PrintDialog(copies) : SystemPrintDialog(this, copies, 0);
    } catch (...) {
      target = nullptr;
      failed = true;
    }
    if (!target) {
      if (!failed) return;
    } else {
      command.HoldInput();
      try {
        // Put back on every way out, a failed or stopped run included. The
        // view is set before the progress shows: a session that ends there
        // keeps what the run leaves.
        ViewItemsRestore restore(this);
        MenuItem_AnsichtTyp1Click(this);
        MenuItem_Zoom50Click(this);
        // The handler switches the item over, so it is called only when the wanted state differs
        // from the tick: wanted on with tag 0 means a click, wanted on with tag 1 means none.
        if (parameter != (platform::tagOf(Item(QStringLiteral("MenuItem_AnsichtParameter"))) == 1)) MenuItem_AnsichtParameterClick(this);
        if (date != (platform::tagOf(Item(QStringLiteral("MenuItem_AnsichtDatum"))) == 1)) MenuItem_AnsichtDatumClick(this);
        ShowProgress(GetProgressText());

        reports::GroupPanelView view(FrameAuswahl);
        // The number of slots in use; it serves as the whole of one copy in the percentage below.
        const int n = TFrame_Auswahl::SlotCount - FrameAuswahl->GetFreeCount();
        reports::GroupPageArgs args;
        args.parameter = parameter;
        args.date = date;
        args.groupType = FrameAuswahl->GetGroupType();
        QString name = Label_Gruppenname->text();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        // Cuts the extension, but not a dot at the very start, nor one followed by a slash, which
        // belongs to a folder: "c.ext" becomes "c", "a.b/c" stays.
        if (dot > 0 && name.indexOf(QLatin1Char('/'), dot) < 0) name.truncate(dot);
        args.groupName = name;
        args.title = GetReportTitle();
        args.now = Now ? Now() : QDateTime::currentDateTime();
        const reports::PrinterValues values = target->Values();
        // The announced count comes from the same layout the pages use.
        const std::vector<int> starts = reports::GroupPageStarts(values, view, args);
        // Without a start there is no page to plan; the throw lands in the catch below, so the
        // view is put back and the failure is told.
        if (starts.empty()) throw std::runtime_error("layout does not advance");
        const int groupPages = int(starts.size());
        // The info page, if wanted, is the last: its number is groupPages + 1, and both lambdas
        // below recognise it by that.
        const int count = groupPages + (info ? 1 : 0);
        // Must come before the plan and the percentages, which divide by the copies.
        if (copies < 1) copies = 1;
        const auto jobs = reports::PlanJobs(count, copies, target->Options());
        // Every copy of every page in order: the progress runs over the
        // copies and the print texts; any other choice of pages over the pages.
        bool everyPage = PlannedPages(jobs) == count * copies;
        // Compares the plan with whole copies one after another. For three pages and two copies it
        // has to read 1 2 3 1 2 3; the order 1 1 2 2 3 3 has the right length but fails at the
        // second page.
        for (int position = 0; const auto& job : jobs)
          for (int page : job) everyPage = everyPage && page == position++ % count + 1;
        const int total = PlannedPages(jobs);
        auto progress = [&](int position, int page) {
          if (page > groupPages) return;  // the info page shows none of its own
          const int copy = position / count;
          const int first = starts[size_t(page - 1)];  // the page's first print text, from 0
          int percent = position * 100 / total;
          // Counts the print texts that lie before this page. With 10 texts, pages starting at 0
          // and 6, an info page and two copies, position 4 is page 2 of the second copy: (10 * 1 +
          // 6) * 100 / 20 gives 80. An empty group goes by copies alone, which avoids a division
          // by 0.
          if (everyPage) percent = n > 0 ? (n * copy + first) * 100 / (n * copies) : copy * 100 / copies;
          ShowProgress(reports::ProgressWithPercent(CurrentLanguage(), percent));
        };
        auto printPage = [&](int page) {
          if (page > groupPages)
            return PrintFormPage(*target, FormatPageText(count, count), FormInfo) == reports::PagePrinted;
          // The same args serve the whole run; only the start and the page text change from page
          // to page, so pages can be printed in whatever order the plan holds.
          args.startSlot = starts[size_t(page - 1)];
          args.pageText = FormatPageText(page, count);
          int next = args.startSlot;
          if (reports::RenderGroupPage(target.get(), values, view, args, &next) != reports::PagePrinted) return false;
          // The page has to end where the layout run said it would.
          if (page < groupPages) return next == starts[size_t(page)];
          // No start follows the last group page, so the end is accepted as 0 or as an unchanged
          // start.
          return next == 0 || next == args.startSlot;
        };
        // The run shows its progress in the message panel only; it offers no
        // cancel window.
        reports::PageMemory pageMemory;
        const RunResult run = RunJobs(*target, name.isEmpty() ? args.title : name, jobs, progress, printPage);
        failed = run == RunResult::Failed;
        if (run == RunResult::Printed) ShowProgress(reports::ProgressWithPercent(CurrentLanguage(), 100));
      } catch (...) {
        failed = true;
      }
    }
  }
  if (failed) ShowPrintFailed();
}

// ---------------------------------------------------------- service reports

namespace {

// Both connection windows call their tab control by this name, so one function serves them. A
// missing window or control is passed over.
void selectTab(QWidget* window, int index) {
  if (!window) return;
  if (auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("PageControl_Kommunikation"))) tabs->setCurrentIndex(index);
}

}  // namespace

// The pages of a service report and the run over them. A page names a window, which it does not
// own, and optionally a step that brings the right tab or page forward just before the picture;
// without one, the window is taken as it stands.
struct TForm_Main::ServiceReport {
  struct Page {
    std::function<void()> bringUp;
    QWidget* window;
  };

  // As the page button does (it is disabled with the main window meanwhile).
  static void clickPage(TForm_Main* m, int page) {
    // The repaint paints at once instead of waiting for an event, so the new page is on the window
    // before it is pictured.
    m->FrameService->SelectPage(page);
    m->repaint();
  }

  // One job per copy of the pages, named after the report's button and the
  // part's caption; the service page goes back to its first page after a
  // complete run.
  static void run(TForm_Main* m, QToolButton* button, const std::vector<Page>& pages, int firstPage);
};

void TForm_Main::ServiceReport::run(TForm_Main* m, QToolButton* button, const std::vector<Page>& pages, int firstPage) {
  // Read before the run starts to switch pages, so the job's name comes from the heading the user
  // had in front.
  const QString title = (button ? button->text() + QStringLiteral(" - ") : QString()) + m->Label_ObenElse->text();
  reports::ReportCommand command;
  if (command.Refused()) return;
  bool failed = false;
  {
    ProgressPanelCloser closer(m->ReportClosePauseMs);
    try {
      int copies = 0;
      std::shared_ptr<reports::PrintTarget> target = m->PrintDialog ? m->PrintDialog(copies) : SystemPrintDialog(m, copies, int(pages.size()));
      if (!target) return;
      command.HoldInput();
      ShowProgress(m->GetProgressText());
      const int P = int(pages.size());
      const auto jobs = reports::PlanJobs(P, copies, target->Options());
      const int total = PlannedPages(jobs);
      reports::PageMemory pageMemory;
      // Pages are numbered from 1 and the list from 0. The step runs again for each copy, which
      // keeps a tab chosen for one page from appearing on another. The percentage includes the
      // page being started: the first of 13 shows 7.
      const RunResult run = RunJobs(
          *target, title, jobs,
          [&](int position, int) { ShowProgress(reports::ProgressWithPercent(CurrentLanguage(), (position + 1) * 100 / total)); },
          [&](int p) {
            const Page& page = pages[size_t(p - 1)];
            if (page.bringUp) page.bringUp();
            return m->PrintFormPage(*target, m->FormatPageText(p, P), page.window) == reports::PagePrinted;
          });
      // One page that can't be printed, a null window included, fails its page call. Only a
      // complete run returns to firstPage; otherwise the service page stays where the run left it.
      failed = run == RunResult::Failed;
      if (run == RunResult::Printed) {
        ShowProgress(reports::ProgressWithPercent(CurrentLanguage(), 100));
        clickPage(m, firstPage);
      }
    } catch (...) {
      failed = true;
    }
  }
  if (failed) ShowPrintFailed();
}

void TForm_Main::PrintPrinterSettingsReport() {
  // The outer lambda makes a step for a page number; the step holds this, which is sound because
  // the run ends before this method returns.
  auto page = [this](int index) { return [this, index] { ServiceReport::clickPage(this, index); }; };
  // The order here is the order on paper. The connection window stands in it twice, with tab 0 and
  // tab 1; the title of each page follows from the tab its step has chosen. Window pointers are
  // taken when the list is built, so the windows must exist by then.
  const std::vector<ServiceReport::Page> pages = {
      {page(0), this},
      {nullptr, FormServiceAufstarten},
      {nullptr, FormServiceZuordnung},
      {nullptr, FormServiceInterface},
      {nullptr, FormServiceBedienung},
      {nullptr, FormServiceDuesenwahl},
      {nullptr, FormServiceProgramme},
      {page(3), this},
      {page(1), this},
      {[] { selectTab(FormServiceKommunikation, 0); }, FormServiceKommunikation},
      {[] { selectTab(FormServiceKommunikation, 1); }, FormServiceKommunikation},
      {page(2), this},
      {nullptr, FormInfo},
  };
  ServiceReport::run(this, FrameService->SpeedButton_RapportPrinter, pages, 0);
}

void TForm_Main::PrintPcPagesReport() {
  auto page = [this](int index) { return [this, index] { ServiceReport::clickPage(this, index); }; };
  // Pages 5 to 8 belong to the service page's other view mode, where the titles are looked up from
  // 5 on. Between the first two come the three tabs of the port window, and a complete run goes
  // back to page 5.
  const std::vector<ServiceReport::Page> pages = {
      {page(5), this},
      {[] { selectTab(FormServiceComPort, 0); }, FormServiceComPort},
      {[] { selectTab(FormServiceComPort, 1); }, FormServiceComPort},
      {[] { selectTab(FormServiceComPort, 2); }, FormServiceComPort},
      {page(6), this},
      {page(7), this},
      {page(8), this},
      {nullptr, FormInfo},
  };
  ServiceReport::run(this, FrameService->SpeedButton_RapportPC, pages, 5);
}
