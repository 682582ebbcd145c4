#include "app/reports/ReportRuns.h"

#include "app/group/UnitAuswahl.h"
#include "app/group/UnitFrameDrucktext.h"
#include "app/group/UnitFrameParameter.h"
#include "app/main/UnitMessage.h"
#include "platform/MessageService.h"
#include "platform/ServedWait.h"

#include <QAbstractPrintDialog>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QThread>

#include <utility>

namespace reports {

namespace {

std::function<QString()>& languageLabel() {
  static std::function<QString()> label;
  return label;
}

bool shown(const QWidget* w) { return w && !w->isHidden(); }

// Aborts a job that is still open when the run leaves early.
class JobGuard {
 public:
  explicit JobGuard(PrintTarget& t) : t_(t) {}
  ~JobGuard() {
    if (open) {
      try {
        t_.Abort();
      } catch (...) {
      }
    }
  }
  bool open = false;

 private:
  PrintTarget& t_;
};

}  // namespace

void SetLanguageLabel(std::function<QString()> label) { languageLabel() = std::move(label); }

ReportLanguage CurrentLanguage() {
  const auto& label = languageLabel();
  return ReportLanguageOf(label ? label() : QString());
}

void ShowPrintFailed() {
  const ReportLanguage lang = CurrentLanguage();
  const PrintRefusal why = TakePrintRefusal();
  // Copies handed over before the failure wait held at the service: the
  // box says so beside it, or nobody would know they are there.
  const HeldCopies held = TakeHeldCopies();
  const QString beside =
      held.Any() ? QLatin1Char(' ') + HeldCopiesText(lang, held.queue, held.Held(), held.unseen) : QString();
  const QString failed = TakeServiceSilent() ? PrintServiceSilentText(lang) : PrintRefusedText(lang, why);
  platform::ShowMessage(platform::MessageKind::Error, failed + beside);
}

void ShowPrintServiceSilent() {
  platform::ShowMessage(platform::MessageKind::Error, PrintServiceSilentText(CurrentLanguage()));
}

void ShowNothingToPrint(const JobOptions& options) {
  // With odd or even pages only, the range may well be there and hold none
  // of them.
  const bool all = options.pageSet == JobOptions::PageSet::All;
  platform::ShowMessage(platform::MessageKind::Warning, NothingToPrintText(CurrentLanguage(), all ? options.fromPage : 0,
                                                                           all ? options.toPage : 0));
}

void ShowProgress(const QString& text) {
  if (FormMessage) FormMessage->ShowMessagePanel(QString(), text, false, QColor(255, 255, 0));
  QCoreApplication::processEvents();
}

namespace {
int gReportCommands = 0;
}  // namespace

ReportCommand::ReportCommand() : refused_(gReportCommands > 0) {
  if (!refused_) ++gReportCommands;
}

ReportCommand::~ReportCommand() {
  held_.reset();
  if (!refused_) --gReportCommands;
}

void ReportCommand::HoldInput() {
  if (!refused_ && !held_) held_ = std::make_unique<platform::HeldInput>();
}

bool ReportCommand::Running() { return gReportCommands > 0; }

ProgressPanelCloser::~ProgressPanelCloser() {
  if (pauseMs_ > 0) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < pauseMs_) {
      // Keys and clicks are not served here: taken, they would start another
      // command inside this one (the command's hold drops them).
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
      QThread::msleep(10);
    }
  }
  if (FormMessage) FormMessage->close();
}

std::shared_ptr<PrintTarget> SystemPrintDialog(QWidget* parent, int& copies, int pageCount) {
  // Without a screen nobody could answer the dialog.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return nullptr;
  // The printer and its dialog ask the print service for its printers on
  // this thread, and would wait there for as long as it does not answer.
  TakeServiceSilent();
  switch (ProbePrintService()) {
    case ServiceCall::Answered:
    case ServiceCall::Committed: break;
    case ServiceCall::Silent: ShowPrintServiceSilent(); return nullptr;
    case ServiceCall::Ended: return nullptr;
  }
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  QPrintDialog dialog(printer.get(), parent);
  dialog.setObjectName(QStringLiteral("PrintDialog"));
  // The chosen pages and the collation are honoured by the jobs' plan; a
  // single page has no range to choose.
  if (pageCount == 1)
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  else if (pageCount > 1)
    dialog.setMinMax(1, pageCount);
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  copies = printer->copyCount();
  return std::make_shared<QPrinterTarget>(printer);
}

RunResult RunJobs(PrintTarget& target, const QString& title, const std::vector<std::vector<int>>& jobs,
                  const std::function<void(int position, int page)>& progress,
                  const std::function<bool(int page)>& printPage) {
  // The program's end ends the message boxes first, for good: the sign that
  // it has begun.
  const auto ending = [] { return platform::MessageBoxesEnded(); };
  if (ending()) return RunResult::Stopped;
  // Each page serves the window (its progress, the session's end): what the
  // user does meanwhile would start another command inside this one.
  const platform::HeldInput held;
  TakeReleaseUnconfirmed();
  TakeHeldCopies();
  TakePrintRefusal();
  if (jobs.empty()) {
    ShowNothingToPrint(target.Options());
    return RunResult::Printed;
  }
  int position = 0;
  for (const std::vector<int>& pages : jobs) {
    if (ending()) return RunResult::Stopped;
    JobGuard job(target);
    job.open = true;  // a job being opened counts as open
    // The queue shows what is printed; a report without a name of its own
    // goes out under the program's.
    if (!target.Begin(title.isEmpty() ? QStringLiteral("Rivezu50") : title)) {
      job.open = false;
      // The end may have cut a wait for the print service short.
      return ending() ? RunResult::Stopped : RunResult::Failed;
    }
    for (size_t i = 0; i < pages.size(); ++i) {
      if (i > 0) target.NewPage();
      progress(position++, pages[i]);
      // The guard drops the job either way.
      if (ending()) return RunResult::Stopped;
      if (!printPage(pages[i])) return RunResult::Failed;
    }
    job.open = false;
    if (!target.End()) return ending() ? RunResult::Stopped : RunResult::Failed;
  }
  // Counted as printed, yet copies wait held for a release that wants a
  // password (someone has to release them at their queue), or whose state
  // the service did not tell, or the service did not confirm a job's
  // release: one box says what holds. Copies a site keeps for its operator
  // by its own rule, and told so, are no news on their own.
  const ReportLanguage lang = CurrentLanguage();
  const HeldCopies copies = TakeHeldCopies();
  const bool unconfirmed = TakeReleaseUnconfirmed();
  const QString unconfirmedToo = unconfirmed ? QLatin1Char(' ') + ReleaseUnconfirmedText(lang) : QString();
  if (copies.unseen > 0)
    platform::ShowMessage(platform::MessageKind::Error,
                          HeldCopiesText(lang, copies.queue, copies.Held(), copies.unseen) + unconfirmedToo);
  else if (copies.forPassword > 0)
    platform::ShowMessage(platform::MessageKind::Warning,
                          HeldCopiesText(lang, copies.queue, copies.Held(), 0) + unconfirmedToo);
  else if (unconfirmed)
    platform::ShowMessage(platform::MessageKind::Information, ReleaseUnconfirmedText(lang));
  return RunResult::Printed;
}

int PlannedPages(const std::vector<std::vector<int>>& jobs) {
  int total = 0;
  for (const auto& job : jobs) total += int(job.size());
  return total;
}

// ------------------------------------------------------------ group page

int GroupPanelView::SlotAt(int position) const {
  return position >= 0 && position < TFrame_Auswahl::SlotCount ? frame_->FindSlotOfIndex(position) : -1;
}

bool GroupPanelView::Visible(int position) const {
  const int slot = SlotAt(position);
  return slot >= 0 && shown(frame_->Thumbnails[slot]);
}

QSize GroupPanelView::PictureSize(int position) const {
  const int slot = SlotAt(position);
  return slot < 0 ? QSize() : frame_->Thumbnails[slot]->Image_Drucktext->size();
}

QImage GroupPanelView::Picture(int position) const {
  const int slot = SlotAt(position);
  if (slot < 0) return {};
  auto* t = frame_->Thumbnails[slot];
  return t->Image_Drucktext->Picture.isNull() ? t->Bitmap() : t->Image_Drucktext->Picture;
}

QSize GroupPanelView::PanelSize(int position) const {
  const int slot = SlotAt(position);
  auto* p = slot < 0 ? nullptr : frame_->ParameterPanels[slot];
  return p ? p->size() : QSize();
}

QImage GroupPanelView::PanelPicture(int position) const {
  const int slot = SlotAt(position);
  auto* p = slot < 0 ? nullptr : frame_->ParameterPanels[slot];
  if (!p) return {};
  struct Saved {
    QWidget* w;
    QPalette palette;
    bool autoFill;
  };
  std::vector<Saved> saved;
  auto recolour = [&](QWidget* w, QPalette::ColorRole role, const QColor& c) {
    if (!w) return;
    saved.push_back({w, w->palette(), w->autoFillBackground()});
    QPalette pal = w->palette();
    pal.setColor(role, c);
    if (role == QPalette::Window) w->setAutoFillBackground(true);
    w->setPalette(pal);
  };
  recolour(p, QPalette::Window, Qt::white);
  for (QWidget* w : {p->Panel_ShowParameterX, p->Panel_ShowParameterY, p->Panel_Datum}) recolour(w, QPalette::Window, Qt::white);
  static const char* const kCaptions[] = {
      "Panel_ShowParameterXTitel", "Label_Vorlauf",   "Label_DrucktextLaenge",    "Label_Abstand",
      "Label_Anzahl",              "Label_Nachlauf",  "Label_Lage",               "Label_WartepositionLinks",
      "Label_WartepositionRechts", "Panel_ShowParameterYTitel", "Label_VorlaufZ", "Label_AbstandZ",
      "Label_AnzahlZ",             "Label_NachlaufZ", "Panel_ShowDatumTitel",     "Label_Format",
      "Label_Wechsel",             "Label_Datierung"};
  // The captions and title strips have a silver face of their own on screen
  // (dark text on it stays readable on the disabled panel); on paper they
  // stand on the panel's white like the rest.
  for (const char* name : kCaptions)
    for (QWidget* w : p->findChildren<QWidget*>(QString::fromLatin1(name))) {
      recolour(w, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
      recolour(w, QPalette::Window, Qt::white);
    }
  QImage picture;
  try {
    picture = p->grab().toImage();
  } catch (...) {
  }
  // Put every colour back, also after a failed picture.
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
    it->w->setPalette(it->palette);
    it->w->setAutoFillBackground(it->autoFill);
  }
  return picture;
}

QString GroupPanelView::Orientation(int position) const {
  const int slot = SlotAt(position);
  auto* p = slot < 0 ? nullptr : frame_->ParameterPanels[slot];
  QLabel* l = p ? p->Value(QStringLiteral("Label_LageWert")) : nullptr;
  return l ? l->text() : QString();
}

}  // namespace reports
