/*
 * Builds the service page and runs its two parts: pages 0 to 4 serve a printer, the later ones the
 * PC, and each part has its own navigation bar over one shared page stack. Opening the printer
 * part has the printer table start the engine thread; choosing a page then leaves a job code with
 * that engine, which the page reaches through withEngine. Closing the printer part stops the
 * engine before the address and status threads start again. ViewMode ties this together: 1 for the
 * printer part, 0 for the PC part, -1 when closed; the watch timer and CloseService both go by it.
 */
#include "app/widgets/PageWidgets.h"
#include "app/service/Unitservicevivezuru50.h"
#include "app/service/Unitservicerederada50.h"
#include "app/service/AccessLevel.h"
#include "app/service/UnitFrameService.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/ClickLabel.h"
#include "app/service/Unitservicecounter.h"
#include "app/service/Unitservicekommunikation.h"
#include "printers/Unitservicecomport.h"
#include "app/main/MainServices.h"
#include "app/service/ServicePageLinks.h"
#include "printers/Unitdrucker.h"
#include "app/main/UnitMessage.h"
#include "app/service/PcThreads.h"
#include "app/service/ServicePageUi.h"
#include "app/service/UnitConsole.h"
#include "platform/MessageService.h"
#include "platform/ThreadShutdown.h"
#include "platform/WindowHelpers.h"
#include "printers/PrinterLink.h"
#include "service/ServiceJobs.h"
#include "service/Thread_XCOM.h"

namespace {

// Mauve stands for the printer part and grey for the PC part, both as the page background and as
// the mark under the chosen navigation button.
const QColor kMauve(138, 117, 138);
const QColor kGrey(128, 128, 128);

using pagewidgets::button;
using pagewidgets::label;
using pagewidgets::named;

// An underlined label that works as a link to a setting dialog.
QLabel* linkLabel(QWidget* parent, const QString& name, const QString& caption) {
  // The byte array made by toLatin1 lives until the end of this statement, so its pointer is good
  // for the constructor call and no longer.
  auto* l = new ClickLabel(name.toLatin1().constData(), parent);
  l->setText(caption);
  // font() gives a read-only reference, so the font is copied, changed and set back; size and
  // family stay as inherited.
  QFont f = l->font();
  f.setUnderline(true);
  l->setFont(f);
  return l;
}

// The user cannot type here. The text is set from the program by object name, as
// resetPrinterValues does, so the name given must be the one used there.
QLineEdit* valueEdit(QWidget* parent, const QString& name) {
  auto* e = named<QLineEdit>(parent, name);
  e->setReadOnly(true);
  return e;
}

// One row of a group box: a caption, a value edit and what stands beside it.
void valueRow(QGridLayout* grid, int row, QWidget* box, const QString& labelName, const QString& caption,
              const QString& edit, const QString& buttonName) {
  // Caption, edit and button take columns 0, 1 and 2 of the row. An empty button name leaves
  // column 2 free, as for the number of print heads, which can be read but has no dialog button.
  grid->addWidget(label(box, labelName, caption), row, 0);
  grid->addWidget(valueEdit(box, edit), row, 1);
  if (!buttonName.isEmpty()) grid->addWidget(button(box, buttonName, QStringLiteral("...")), row, 2);
}

QGroupBox* groupBox(QWidget* parent, const char* name, const QString& caption) {
  auto* g = named<QGroupBox>(parent, QString::fromLatin1(name));
  g->setTitle(caption);
  return g;
}

// Object names of one printer page's widgets, in two groups that the reset treats differently:
// edits go back to a yellow "?", controls are disabled. The names must match those used in
// buildPrinterPages letter for letter, as the compiler cannot check them.
struct PageValues {
  QStringList edits;
  QStringList controls;  // buttons and link labels disabled until read
};

// What each printer page shows as "?" until the engine has read it.
const std::array<PageValues, 4>& printerValues() {
  // Filled once, by the lambda on the first call; later calls return the same tables, so the
  // reference stays valid while the program runs. The array index is the page index, 0 to 3.
  static const std::array<PageValues, 4> pages = [] {
    std::array<PageValues, 4> p;
    p[0].edits = {"Edit_GeraetTyp",
                  "Edit_DruckkopfAnzahl",
                  "Edit_EinlauferkennungModus",
                  "Edit_DruckgeschwindigkeitTaktquelle",
                  "Edit_DruckgeschwindigkeitIst",
                  "Edit_DruckqualitaetVertikal",
                  "Edit_DruckqualitaetHorizontal",
                  "Edit_BedienteilIst"};
    p[0].controls = {"SpeedButton_GeraetTyp",
                     "Label_Aufstarten",
                     "Label_Backup",
                     "Label_Restore",
                     "Label_Zuordnung",
                     "SpeedButton_EinlauferkennungModus",
                     "Label_Interface",
                     "SpeedButton_DruckgeschwindigkeitTaktquelle",
                     "SpeedButton_DruckqualitaetInfo",
                     "SpeedButton_DruckqualitaetHorizontal",
                     "SpeedButton_Bedienteil",
                     "Label_Bedienung",
                     "Label_Duesenwahl",
                     "Label_Programme"};
    p[1].edits = {
        "Edit_DeviceViveZuru50", "Edit_FirmwareViveZuru50", "Edit_KommunikationViveZuru50", "Edit_Zeit", "Edit_Datum",
        "Edit_ZaehlerStand"};
    p[1].controls = {"SpeedButton_DeviceViveZuru50", "SpeedButton_KommunikationViveZuru50", "SpeedButton_Zeit",
                     "SpeedButton_Datum", "SpeedButton_ZaehlerStand"};
    // Pages 2 and 3 have eight numbered rows, so their names are put together here. For n = 3 this
    // gives Edit_Device3RedeRada50 for page 2 and Edit_Typ3Druckkopf50 for page 3. In all, page 2
    // gets 16 edits and 8 buttons, page 3 gets 32 of each.
    for (int n = 1; n <= 8; ++n) {
      const QString k = QString::number(n);
      p[2].edits << "Edit_Device" + k + "RedeRada50"
                 << "Edit_Firmware" + k + "RedeRada50";
      p[2].controls << "SpeedButton_Device" + k + "RedeRada50";
      for (const char* what : {"Position", "Ausrichtung", "Eiererkennung", "Typ"}) {
        p[3].edits << QStringLiteral("Edit_%1%2Druckkopf50").arg(QLatin1String(what), k);
        p[3].controls << QStringLiteral("SpeedButton_%1%2Druckkopf50").arg(QLatin1String(what), k);
      }
    }
    return p;
  }();
  return pages;
}

// The question stands in English and German in one text, so it can be read whatever language is
// loaded. PageControl_ServiceChange asks it whenever the CLI page is chosen.
QString consoleWarning() {
  return QStringLiteral(
      "The CLI may only be used by professionals trained by Redad AG.\n"
      "Through the wrong use of the CLI there is a danger that the Printer gets destroyed and needs to be "
      "replaced.\n\n"
      "Das CLI darf nur von Redad AG ausgebildeten Fachpersonen verwendet werden.\n"
      "Durch das falsche Verwenden des CLI besteht die Gefahr, dass der Drucker zerstört wird und ersetzt werden "
      "muss.\n\n\n"
      "Do you really want to use the CLI?\n"
      "Wollen Sie das CLI wirklich verwenden?");
}

}  // namespace

// The position in the list is what counts, since texts are fetched by index: 0 is the start of the
// printer part's title, 31 the caption of the backup and restore buttons. New texts belong at the
// end. The repeated entries (19 and 24, 20 and 25, 23 and 29) must stay, or the indexes after them
// shift.
QStringList TFrame_Service::DefaultMessageTexts() {
  // Shared beginning of entries 7 to 10, the four reasons why a language could not be loaded.
  const QString notLoaded = QStringLiteral("Sprache wurde nicht geladen.\n\n");
  return {QStringLiteral("Einstellen"),
          QStringLiteral("Druckqualität"),
          QStringLiteral("Nicht vorhanden"),
          QStringLiteral("Nicht bereit"),
          QStringLiteral("Kartentyp wird nicht unterstützt"),
          QStringLiteral("MB frei"),
          QStringLiteral("Sprache wurde erfolgreich geladen."),
          notLoaded + QStringLiteral("File kann nicht geöffnet werden."),
          notLoaded + QStringLiteral("File ist nicht kompatibel mit Rivezu50."),
          notLoaded + QStringLiteral("File ist fehlerhaft."),
          notLoaded + QStringLiteral("Fehler nicht bekannt."),
          QStringLiteral("Ziel für die Sicherung der Druckereinstellungen auswählen"),
          QStringLiteral("Die Sicherung der Druckereinstellungen wurde erfolgreich durchgeführt."),
          QStringLiteral("Die Sicherung der Druckereinstellungen konnte nicht durchgeführt werden."),
          QStringLiteral("Quelle für das Herstellen der Druckereinstellungen auswählen"),
          QStringLiteral("Die Druckereinstellungen wurde erfolgreich hergestellt."),
          QStringLiteral("Die Druckereinstellungen konnten nicht hergestellt werden."),
          QStringLiteral("Es wurde noch nie eine Sicherung durchgeführt."),
          QStringLiteral("Letzte Sicherung abgeschlossen am"),
          QStringLiteral("Bitte speichern oder schliessen Sie die geöffneten Daten"),
          QStringLiteral("um Datenverlust zu vermeiden."),
          QStringLiteral("Ziel nicht vorhanden."),
          QStringLiteral("Das Sichern kann mehrere Minuten dauern."),
          QStringLiteral("Soll gestartet werden?"),
          QStringLiteral("Bitte speichern oder schliessen Sie die geöffneten Daten"),
          QStringLiteral("um Datenverlust zu vermeiden."),
          QStringLiteral("Quelle nicht vorhanden."),
          QStringLiteral("Das Herstellen kann mehrere Minuten dauern."),
          QStringLiteral("Die markierten Ziele werden durch die Daten aus der Quelle ersetzt."),
          QStringLiteral("Soll gestartet werden?"),
          QStringLiteral("Dateien ansehen"),
          QStringLiteral("Starten"),
          QStringLiteral("Aktiv")};
}

// The order of the steps matters. The message texts must be there before ui_ and the bottom
// buttons take them, the page stack before the pages are added, and the console and the OK button
// before they are joined. At the end the page is hidden and waits for ShowPcPart or
// ShowPrinterPart.
TFrame_Service::TFrame_Service(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("Frame_Service"));
  comments_.fill(servicepage::DefaultComment());
  MessageTexts = DefaultMessageTexts();
  ui_ = std::make_unique<ServicePageUi>(*this, MessageTexts);

  // The connection settings dialog of this page reaches the main window here.
  TFormServiceComPort::Environment& env = TFormServiceComPort::Env();
  // These functions capture nothing of the page and ask for the main services at each call.
  // Without them the dialog gets a null window, an invalid colour or 0, so it has to cope with
  // those answers.
  env.mainWindow = []() -> QWidget* { return mainServices() ? mainServices()->Window() : nullptr; };
  env.formColour = [] { return mainServices() ? mainServices()->FormColour() : QColor(); };
  env.printScreenTag = [] { return mainServices() ? mainServices()->PrintMark() : 0; };
  env.openManual = [] {
    if (mainServices()) mainServices()->ShowHelp();
  };
  env.accessLevel = [] { return accesslevel::Current; };

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  Panel_Mitte = named<QWidget>(this, QStringLiteral("Panel_Mitte"));
  Panel_Mitte->setAutoFillBackground(true);
  outer->addWidget(Panel_Mitte, 1);
  auto* middle = new QVBoxLayout(Panel_Mitte);
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
  // Creates Panel_Top and Panel_TopPC as children of Panel_Mitte, so it has to run after that
  // panel exists and before the two bars are put into its layout.
  buildNavigation();
  middle->addWidget(Panel_Top);
  middle->addWidget(Panel_TopPC);
  PageControl_Service = named<QStackedWidget>(Panel_Mitte, QStringLiteral("PageControl_Service"));
  middle->addWidget(PageControl_Service, 1);
  // A page's index is its place in the stack. The printer pages go in first to get 0 to 4, and the
  // PC pages follow; swapping the two calls would make each navigation button open the wrong page.
  buildPrinterPages();
  buildPcPages();
  buildBottom();
  // Joined only now because the console comes from buildPrinterPages and the OK button from
  // buildBottom.
  Console->OkButton = SpeedButton_Abbrechen;
  // The poll period is lent, not handed out: the reference points into the engine, so it is used
  // inside withEngine and must not be kept after the call.
  Console->EnginePeriod = [this](const std::function<void(std::atomic<std::int32_t>&)>& use) {
    return withEngine([&use](service::Thread_XCOM& engine) { use(engine.PollPeriod); });
  };
  outer->addWidget(Panel_Unten);

  // Console controls and settings.
  if (auto* count = findChild<QLabel*>(QStringLiteral("Label_CountCLI"))) {
    count->setText(QString());
    count->hide();
  }
  if (auto* terminate = findChild<QToolButton*>(QStringLiteral("SpeedButton_TerminateCLI"))) {
    terminate->setEnabled(false);
    terminate->hide();
  }

  // Every exchange with a printer runs under the link lock; it exists before
  // any printer thread starts.
  LinkKind = -1;
  LinkLockCreate();
  // Does nothing while the page has no printer table yet. ShowPrinterPart calls it again for that
  // reason, before it starts the engine.
  installEngineFactory();
  // An engine that ended by itself (its printer gone, the idle threads not
  // stoppable) leaves the part without a printer: it closes with a box.
  engineWatch_.setInterval(200);
  connect(&engineWatch_, &QTimer::timeout, this, [this] {
    // The flag stays false unless an engine was found and has finished. A closed page, the PC
    // part, a missing engine and a running engine therefore all leave the tick without effect.
    bool ended = false;
    if (ViewMode != 1 || !withEngine([&ended](service::Thread_XCOM& engine) { ended = engine.isFinished(); }) ||
        !ended)
      return;
    // Closing comes before the box. CloseService stops this timer, so no further tick can open a
    // second box while the first one waits for its answer.
    CloseService();
    platform::ShowMessage(platform::MessageKind::Error, NoPrinterText);
  });
  // The restore page starts with "Daten" marked.
  CheckBox_HerstellenDaten->setChecked(true);
  UpdateRestoreButton();
  Panel_Top->hide();
  Panel_TopPC->hide();
  hide();
}

namespace {
// A stopped backup or restore ends at its next step; the longest steps
// (packing one folder's file, one copy to a slow stick) are checked on the way.
constexpr int kPcRunEndBoundMs = 60000;
}  // namespace

// A run still in progress is ended here, since the threads work for this page and must not outlive
// it. The watch timer is stopped first, so it cannot close the page while it is being taken down.
TFrame_Service::~TFrame_Service() {
  closing_ = true;
  engineWatch_.stop();
  // The program's end has stopped and awaited a backup or restore in
  // progress already. One still running here is stopped: a backup leaves the
  // older file at its target, a restore the live data as it was (or, cut off
  // in its swaps, to the next start's settling). Should it not end within
  // the bound, the process ends before the thread is destroyed under it.
  for (platform::WorkerThread* t :
       {static_cast<platform::WorkerThread*>(PcBackupThread), static_cast<platform::WorkerThread*>(PcRestoreThread)}) {
    if (!t) continue;
    t->Terminate();
    // The bound holds for each thread, not for both together: with a backup and a restore both
    // running, the wait could reach 60000 + 60000 ms, two minutes. The delete below is reached
    // only once the thread has ended.
    if (!t->WaitFor(kPcRunEndBoundMs)) platform::EndProcessWithThreadsRunning(EXIT_FAILURE);
    delete t;
  }
  // Cleared so that whatever still looks at these pointers during the rest of the teardown finds
  // null instead of a deleted thread.
  PcBackupThread = nullptr;
  PcRestoreThread = nullptr;
  // The engine belongs to the printer page, which ends every printer thread
  // when it goes (before this page).
}

ServicePageUi& TFrame_Service::Ui() { return *ui_; }

// May be called any number of times. A window that does not exist yet is passed over and picked up
// at a later call, and ShowPrinterPart makes one at each opening. The property marks the windows
// that already have the filter.
void TFrame_Service::WatchServiceWindows() {
  for (QWidget* w : {static_cast<QWidget*>(FormServiceViveZuru50), static_cast<QWidget*>(FormServiceRedeRada50),
                     static_cast<QWidget*>(FormServiceKommunikation), static_cast<QWidget*>(FormServiceCounter)}) {
    if (!w || w->property("WatchedByServicePage").toBool()) continue;
    w->setProperty("WatchedByServicePage", true);
    w->installEventFilter(this);
  }
  // Qt::UniqueConnection keeps repeated calls from connecting the tab signal twice. It works
  // because the receiver is a member function; Qt cannot recognise a lambda as the same one again.
  if (FormServiceCounter)
    if (auto* tabs = FormServiceCounter->findChild<QTabWidget*>(QStringLiteral("PageControl_Zaehler")))
      connect(tabs, &QTabWidget::currentChanged, this, &TFrame_Service::syncWindowFlags, Qt::UniqueConnection);
  syncWindowFlags();
}

// Copies which service windows are visible into ui_. It reads all four windows afresh at each call
// instead of following single events, so one missed change is put right by the next. The counter
// page keeps its last value when that window is missing.
void TFrame_Service::syncWindowFlags() {
  auto shown = [](QWidget* w) { return w && w->isVisible(); };
  ui_->MainUnitWindowVisible = shown(FormServiceViveZuru50);
  ui_->HeadUnitWindowVisible = shown(FormServiceRedeRada50);
  ui_->CommunicationDialogVisible = shown(FormServiceKommunikation);
  ui_->CounterWindowVisible = shown(FormServiceCounter);
  if (FormServiceCounter)
    if (auto* tabs = FormServiceCounter->findChild<QTabWidget*>(QStringLiteral("PageControl_Zaehler")))
      ui_->CounterWindowPage = tabs->currentIndex();
}

// Serves the windows registered in WatchServiceWindows. The event is only looked at and then
// passed on to the base class, so the window still receives it.
bool TFrame_Service::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::Hide) syncWindowFlags();
  return QWidget::eventFilter(watched, event);
}

// The one way from the page to a running engine. fn runs before this returns, while the printer
// table holds the thread, so it should be short and open no box. The result is false, and fn is
// not called, when there is no printer table, no thread of this kind or one of another type.
bool TFrame_Service::withEngine(const std::function<void(service::Thread_XCOM&)>& fn) const {
  TFrame_DruckerCore* printers = PrinterTable();
  if (!printers) return false;
  bool found = false;
  printers->WithThread(WorkerThreadKind::Xcom, [&](platform::WorkerThread* t) {
    if (auto* engine = qobject_cast<service::Thread_XCOM*>(t)) {
      found = true;
      fn(*engine);
    }
  });
  return found;
}

// Overwrites the code standing in the engine, so of two calls in quick succession the engine may
// see only the second. Without an engine the code is dropped silently. That suits page changes; a
// setting the user confirmed goes through PostConfirmedJob, which reports its failure.
void TFrame_Service::PostJob(int code) {
  withEngine([code](service::Thread_XCOM& engine) { engine.JobCode.store(code); });
}

// Returns true only if the engine took the job with its values; in the other cases the user sees a
// box. A full queue and a closed page get different texts. If no engine is found, the starting
// value Closed stands and leads to the transfer failure text.
bool TFrame_Service::PostConfirmedJob(int code, const QString& window) {
  // The dialog's values first: the engine is held only for the hand-over.
  service::ServiceValues values = ui_->Snapshot(window);
  using Posting = service::Thread_XCOM::Posting;
  // Without an engine the page has closed. Any box waits until the engine is
  // no longer held.
  Posting posting = Posting::Closed;
  withEngine([&](service::Thread_XCOM& engine) { posting = engine.TryPostJob(code, std::move(values)); });
  if (posting == Posting::QueueFull)
    platform::ShowMessage(platform::MessageKind::Error, service::JobQueueFullText());
  else if (posting == Posting::Closed)
    // Confirmed as the page closed: nothing will write it.
    platform::ShowMessage(platform::MessageKind::Error, ui_->MessageText(window, service::DialogText::TransferFailed));
  return posting == Posting::Posted;
}

// The code now standing in the engine, or -1 without one.
int TFrame_Service::PostedJob() const {
  int code = -1;
  withEngine([&code](service::Thread_XCOM& engine) { code = engine.JobCode.load(); });
  return code;
}

TFrame_DruckerCore* TFrame_Service::PrinterTable() const { return links_ ? links_->Printers() : nullptr; }

// False both without an engine and for one that has ended but is still in the printer table. The
// watch timer has to tell these two apart and so asks isFinished itself.
bool TFrame_Service::EngineRunning() const {
  bool running = false;
  withEngine([&running](service::Thread_XCOM& engine) { running = engine.isRunning(); });
  return running;
}

// Tells the printer table how to make the engine; nothing is created here. The table calls the
// function when it needs a thread of this kind. PrepareEngine, if set, gets the engine before the
// table does. The function holds this page and the table by pointer, so both must exist whenever
// it is called.
void TFrame_Service::installEngineFactory() {
  TFrame_DruckerCore* printers = PrinterTable();
  if (!printers) return;
  printers->SetThreadFactory(WorkerThreadKind::Xcom, [this, printers]() -> platform::WorkerThread* {
    auto* engine = new service::Thread_XCOM(*printers, *ui_);
    if (PrepareEngine) PrepareEngine(engine);
    return engine;
  });
}

// ------------------------------------------------------------------ layout

void TFrame_Service::buildNavigation() {
  struct Nav {
    const char* button;
    const char* caption;
    const char* shape;
  };
  // The index in this table is the page index that SelectPage gets. The first five entries go into
  // the printer bar, the other four into the PC bar. A row moved here must move in the page stack
  // as well, and so must the limit of 5 used in the colouring.
  static const Nav navs[9] = {{"SpeedButton_Printer", "Printer", "ShapePrinter"},
                              {"SpeedButton_ViveZuru50", "ViveZuru50", "ShapeViveZuru50"},
                              {"SpeedButton_RedeRada50", "RedeRada50", "ShapeRedeRada50"},
                              {"SpeedButton_Druckkopf", "Druckkopf", "ShapeDruckkopf"},
                              {"SpeedButton_CLI", "CLI", "ShapeCLI"},
                              {"SpeedButton_Software", "Rivezu50", "ShapeSoftware"},
                              {"SpeedButton_Tools", "Verwalten", "ShapeTools"},
                              {"SpeedButton_Backup", "Sichern", "ShapeBackup"},
                              {"SpeedButton_Restore", "Herstellen", "ShapeRestore"}};
  Panel_Top = named<QWidget>(Panel_Mitte, QStringLiteral("Panel_Top"));
  Panel_TopPC = named<QWidget>(Panel_Mitte, QStringLiteral("Panel_TopPC"));
  for (QWidget* bar : {Panel_Top, Panel_TopPC}) bar->setFixedHeight(70);
  auto* top = new QHBoxLayout(Panel_Top);
  auto* topPc = new QHBoxLayout(Panel_TopPC);
  SpeedButton_RapportPrinter =
      button(Panel_Top, QStringLiteral("SpeedButton_RapportPrinter"), QStringLiteral("Rapport"));
  SpeedButton_RapportPC = button(Panel_TopPC, QStringLiteral("SpeedButton_RapportPC"), QStringLiteral("Rapport"));
  top->addWidget(SpeedButton_RapportPrinter);
  topPc->addWidget(SpeedButton_RapportPC);
  for (QToolButton* r : {SpeedButton_RapportPrinter, SpeedButton_RapportPC})
    connect(r, &QToolButton::clicked, this, [this] {
      // Deals with events already waiting, such as the repaint of the released button, before the
      // report is asked for.
      QCoreApplication::processEvents();
      emit reportWanted();
    });
  // Puts each button over its coloured strip in a small column of its own. The strip is what
  // SelectPage colours to mark the open page.
  for (int i = 0; i < 9; ++i) {
    QWidget* bar = i < 5 ? Panel_Top : Panel_TopPC;
    auto* column = new QWidget(bar);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    NavButtons[i] = button(column, QString::fromLatin1(navs[i].button), QString::fromLatin1(navs[i].caption));
    NavShapes[i] = named<QFrame>(column, QString::fromLatin1(navs[i].shape));
    NavShapes[i]->setFixedHeight(6);
    NavShapes[i]->setAutoFillBackground(true);
    v->addWidget(NavButtons[i]);
    v->addWidget(NavShapes[i]);
    // The stretch goes in just before the fifth button, so CLI stands at the right end, apart from
    // the four pages. The cast is valid because at i = 4 the bar is Panel_Top, whose layout was
    // created above as a QHBoxLayout.
    if (i == 4) (static_cast<QHBoxLayout*>(bar->layout()))->addStretch();
    bar->layout()->addWidget(column);
    connect(NavButtons[i], &QToolButton::clicked, this, [this, i] { SelectPage(i); });
  }
  topPc->addStretch();
  SpeedButton_CLI = NavButtons[PageCli];
}

// Adds the five printer pages in the order of their indexes, which SelectPage and the poll codes
// rely on. The edits start empty; resetPrinterValues fills them with "?" when the part opens. It
// finds them by object name, so a widget renamed here must be renamed in printerValues too.
void TFrame_Service::buildPrinterPages() {
  // Printer
  auto* printer = named<QWidget>(PageControl_Service, QStringLiteral("TabSheet_Drucker50"));
  auto* pgrid = new QGridLayout(printer);
  {
    auto* g = groupBox(printer, "GroupBox_Einlauferkennung", QStringLiteral("Druckstart"));
    auto* l = new QGridLayout(g);
    valueRow(l, 0, g, QStringLiteral("Label_EinlauferkennungModus"), QStringLiteral("Modus:"), QStringLiteral("Edit_EinlauferkennungModus"),
             QStringLiteral("SpeedButton_EinlauferkennungModus"));
    l->addWidget(linkLabel(g, QStringLiteral("Label_Interface"), QStringLiteral("Interface")), 1, 1);
    pgrid->addWidget(g, 0, 0);
  }
  {
    auto* g = groupBox(printer, "GroupBox_Druckgeschwindigkeit", QStringLiteral("Druckgeschwindigkeit"));
    auto* l = new QGridLayout(g);
    valueRow(l, 0, g, QStringLiteral("Label_DruckgeschwindigkeitTaktquelle"), QStringLiteral("Taktquelle:"), QStringLiteral("Edit_DruckgeschwindigkeitTaktquelle"),
             QStringLiteral("SpeedButton_DruckgeschwindigkeitTaktquelle"));
    l->addWidget(label(g, QStringLiteral("Label_DruckgeschwindigkeitIst"), QStringLiteral("Ist:")), 1, 0);
    l->addWidget(valueEdit(g, QStringLiteral("Edit_DruckgeschwindigkeitIst")), 1, 1);
    pgrid->addWidget(g, 1, 0);
  }
  {
    auto* g = groupBox(printer, "GroupBox_Druckqualitaet", QStringLiteral("Druckqualität"));
    auto* l = new QGridLayout(g);
    valueRow(l, 0, g, QStringLiteral("Label_DruckqualitaetVertikal"), QStringLiteral("Vertikal:"), QStringLiteral("Edit_DruckqualitaetVertikal"),
             QStringLiteral("SpeedButton_DruckqualitaetInfo"));
    valueRow(l, 1, g, QStringLiteral("Label_DruckqualitaetHorizontal"), QStringLiteral("Horizontal:"), QStringLiteral("Edit_DruckqualitaetHorizontal"),
             QStringLiteral("SpeedButton_DruckqualitaetHorizontal"));
    pgrid->addWidget(g, 2, 0);
  }
  {
    auto* g = groupBox(printer, "GroupBox_Bedienteil", QStringLiteral("Bedienteil"));
    auto* l = new QGridLayout(g);
    valueRow(l, 0, g, QStringLiteral("Label_BedienteilTyp"), QStringLiteral("Typ:"), QStringLiteral("Edit_BedienteilIst"),
             QStringLiteral("SpeedButton_Bedienteil"));
    auto* links = new QHBoxLayout;
    links->addWidget(linkLabel(g, QStringLiteral("Label_Bedienung"), QStringLiteral("Bedienung")));
    links->addWidget(linkLabel(g, QStringLiteral("Label_Duesenwahl"), QStringLiteral("Düsenwahl")));
    links->addWidget(linkLabel(g, QStringLiteral("Label_Programme"), QStringLiteral("Programme")));
    l->addLayout(links, 1, 1);
    pgrid->addWidget(g, 0, 1);
  }
  {
    auto* g = groupBox(printer, "GroupBox_Geraet", QStringLiteral("Gerät"));
    auto* l = new QGridLayout(g);
    valueRow(l, 0, g, QStringLiteral("Label_GeraetTyp"), QStringLiteral("Typ:"), QStringLiteral("Edit_GeraetTyp"),
             QStringLiteral("SpeedButton_GeraetTyp"));
    valueRow(l, 1, g, QStringLiteral("Label_DruckkopAnzahl"), QStringLiteral("Anzahl Druckköpfe:"), QStringLiteral("Edit_DruckkopfAnzahl"), QString());
    auto* links = new QHBoxLayout;
    links->addWidget(linkLabel(g, QStringLiteral("Label_Zuordnung"), QStringLiteral("Zuordnung")));
    links->addWidget(linkLabel(g, QStringLiteral("Label_Aufstarten"), QStringLiteral("Aufstarten")));
    links->addWidget(linkLabel(g, QStringLiteral("Label_Backup"), QStringLiteral("Sichern")));
    links->addWidget(linkLabel(g, QStringLiteral("Label_Restore"), QStringLiteral("Herstellen")));
    l->addLayout(links, 2, 1);
    // Starts in row 1 and covers two rows, so this box stands beside both the print speed and the
    // print quality box on the left.
    pgrid->addWidget(g, 1, 1, 2, 1);
  }
  PageControl_Service->addWidget(printer);

  // ViveZuru50
  auto* main = named<QWidget>(PageControl_Service, QStringLiteral("TabSheet_ViveZuru50"));
  auto* mgrid = new QGridLayout(main);
  {
    auto* g = groupBox(main, "GroupBox_VersionViveZuru50", QStringLiteral("Version"));
    auto* l = new QGridLayout(g);
    // Stands where the RedeRada50 page shows its numbers 1 to 8, so both version tables read
    // alike.
    l->addWidget(new QLabel(QStringLiteral("0"), g), 0, 0);
    l->addWidget(label(g, QStringLiteral("Label_DeviceViveZuru50"), QStringLiteral("Device:")), 0, 1);
    l->addWidget(valueEdit(g, QStringLiteral("Edit_DeviceViveZuru50")), 0, 2);
    l->addWidget(label(g, QStringLiteral("Label_FirmwareViveZuru50"), QStringLiteral("Firmware:")), 0, 3);
    l->addWidget(valueEdit(g, QStringLiteral("Edit_FirmwareViveZuru50")), 0, 4);
    l->addWidget(button(g, QStringLiteral("SpeedButton_DeviceViveZuru50"), QStringLiteral("...")), 0, 5);
    mgrid->addWidget(g, 0, 0, 1, 2);
  }
  {
    auto* g = groupBox(main, "GroupBox_Clock", QStringLiteral("Uhr"));
    auto* l = new QGridLayout(g);
    valueRow(l, 0, g, QStringLiteral("Label_Zeit"), QStringLiteral("Zeit:"), QStringLiteral("Edit_Zeit"), QStringLiteral("SpeedButton_Zeit"));
    valueRow(l, 1, g, QStringLiteral("Label_Datum"), QStringLiteral("Datum:"), QStringLiteral("Edit_Datum"), QStringLiteral("SpeedButton_Datum"));
    mgrid->addWidget(g, 1, 0);
  }
  {
    auto* g = groupBox(main, "GroupBox_Zaehler", QStringLiteral("Zähler"));
    auto* l = new QGridLayout(g);
    valueRow(l, 0, g, QStringLiteral("Label_Zaehler"), QStringLiteral("Anzahl Ausdrucke:"), QStringLiteral("Edit_ZaehlerStand"),
             QStringLiteral("SpeedButton_ZaehlerStand"));
    mgrid->addWidget(g, 1, 1);
  }
  {
    auto* g = groupBox(main, "GroupBox_KommunikationViveZuru50", QStringLiteral("Kommunikation"));
    auto* l = new QGridLayout(g);
    valueRow(l, 0, g, QStringLiteral("Label_KommunikationViveZuru50"), QStringLiteral("Schnittstelle:"), QStringLiteral("Edit_KommunikationViveZuru50"),
             QStringLiteral("SpeedButton_KommunikationViveZuru50"));
    mgrid->addWidget(g, 2, 0, 1, 2);
  }
  PageControl_Service->addWidget(main);

  // RedeRada50
  auto* heads = named<QWidget>(PageControl_Service, QStringLiteral("TabSheet_RedeRada50"));
  {
    auto* v = new QVBoxLayout(heads);
    auto* g = groupBox(heads, "GroupBox_VersionRedeRada50", QStringLiteral("Version"));
    auto* l = new QGridLayout(g);
    // n is the unit number in the object names and the grid row at once, so row 0 stays empty. The
    // caption labels of all eight rows share one object name: findChild would return just one of
    // them, and findChildren is needed to reach them all.
    for (int n = 1; n <= 8; ++n) {
      const QString k = QString::number(n);
      l->addWidget(new QLabel(k, g), n, 0);
      // One caption per column, repeated on every row.
      l->addWidget(label(g, QStringLiteral("Label_DeviceRedeRada50"), QStringLiteral("Device:")), n, 1);
      l->addWidget(valueEdit(g, "Edit_Device" + k + "RedeRada50"), n, 2);
      l->addWidget(label(g, QStringLiteral("Label_FirmwareRedeRada50"), QStringLiteral("Firmware:")), n, 3);
      l->addWidget(valueEdit(g, "Edit_Firmware" + k + "RedeRada50"), n, 4);
      l->addWidget(button(g, "SpeedButton_Device" + k + "RedeRada50", QStringLiteral("...")), n, 5);
      // The print head served by this unit: the print-head window.
      l->addWidget(button(g, "SpeedButton_Druckkopf" + k + "RedeRada50", QStringLiteral("Druckkopf")), n, 6);
    }
    v->addWidget(g);
  }
  PageControl_Service->addWidget(heads);

  // Druckkopf
  auto* printHeads = named<QWidget>(PageControl_Service, QStringLiteral("TabSheet_Druckkopf50"));
  {
    auto* v = new QVBoxLayout(printHeads);
    auto* g = groupBox(printHeads, "GroupBox_Druckkopf50", QString());
    auto* l = new QGridLayout(g);
    // These words are part of the object names as well as the visible captions. A translation may
    // change the label text, but the array has to stay as it is.
    const char* columns[] = {"Position", "Ausrichtung", "Eiererkennung", "Typ"};
    // Each value takes two columns, the edit at 1 + 2c and its button at 2 + 2c, with the caption
    // above the edit. For Typ, c = 3, that is 7 and 8; column 0 holds the row number.
    for (int c = 0; c < 4; ++c)
      l->addWidget(label(g, QStringLiteral("Label_%1Druckkopf50").arg(QLatin1String(columns[c])),
                         QString::fromLatin1(columns[c]) + ':'),
                   0, 1 + 2 * c);
    for (int n = 1; n <= 8; ++n) {
      const QString k = QString::number(n);
      l->addWidget(new QLabel(k, g), n, 0);
      for (int c = 0; c < 4; ++c) {
        const QString what = QString::fromLatin1(columns[c]);
        l->addWidget(valueEdit(g, "Edit_" + what + k + "Druckkopf50"), n, 1 + 2 * c);
        l->addWidget(button(g, "SpeedButton_" + what + k + "Druckkopf50", QStringLiteral("...")), n, 2 + 2 * c);
      }
    }
    v->addWidget(g);
  }
  PageControl_Service->addWidget(printHeads);

  // CLI: the command console.
  auto* cli = named<QWidget>(PageControl_Service, QStringLiteral("TabSheet_CLI"));
  {
    auto* v = new QVBoxLayout(cli);
    // The console gets the addresses of the four option variables, not copies. Changes made
    // through them are seen on both sides, and the variables must live as long as the console
    // does.
    Console = new TFrame_Console(cli, {&CliRepeats, &CliPeriod, &CliClearMode, &CliSpace});
    // The guard does more than answer: when it refuses, it has already shown the user why, so the
    // console needs no box of its own.
    Console->RefusedBusy = [this] { return RefusedWhileDateUpdate(); };
    v->addWidget(Console, 1);
  }
  PageControl_Service->addWidget(cli);
}

void TFrame_Service::buildBottom() {
  Panel_Unten = named<QWidget>(this, QStringLiteral("Panel_Unten"));
  Panel_Unten->setFixedHeight(70);
  SpeedButton_Abbrechen = button(Panel_Unten, QStringLiteral("SpeedButton_Abbrechen"), QStringLiteral("OK"));
  // Entry 31 of the message texts is "Starten" by default and serves both buttons. value() gives
  // an empty caption instead of failing if a loaded list is shorter.
  SpeedButton_Sichern = button(Panel_Unten, QStringLiteral("SpeedButton_Sichern"), MessageTexts.value(31));
  SpeedButton_Herstellen = button(Panel_Unten, QStringLiteral("SpeedButton_Herstellen"), MessageTexts.value(31));
  // Only one of the three shows at a time, centred in the panel.
  auto* row = new QHBoxLayout(Panel_Unten);
  // Hidden widgets take no room in a Qt layout, so with equal stretches on both sides the one
  // visible button ends up in the middle.
  row->addStretch();
  for (QToolButton* b : {SpeedButton_Abbrechen, SpeedButton_Sichern, SpeedButton_Herstellen}) {
    b->setFixedSize(82, 50);
    row->addWidget(b);
  }
  row->addStretch();
  connect(SpeedButton_Abbrechen, &QToolButton::clicked, this, [this] { SpeedButton_AbbrechenClick(this); });
  connect(SpeedButton_Sichern, &QToolButton::clicked, this, [this] { SpeedButton_SichernClick(this); });
  connect(SpeedButton_Herstellen, &QToolButton::clicked, this, [this] { SpeedButton_HerstellenClick(this); });
}

void TFrame_Service::centreBottomButtons() {
  // The panel's layout keeps them centred at every width.
  Panel_Unten->layout()->activate();
}

// Both widgets need the colour: Panel_Mitte fills its own background and would otherwise cover
// that of the page with the old one.
void TFrame_Service::setPartColour(const QColor& c) {
  platform::setBackgroundColour(Panel_Mitte, c);
  platform::setBackgroundColour(this, c);
}

// An index that matches no button, such as -1, sets all nine strips back to the neutral colour.
void TFrame_Service::markShape(int page) {
  for (int i = 0; i < 9; ++i) {
    const QColor mark = i < 5 ? kMauve : kGrey;
    platform::setBackgroundColour(NavShapes[i], i == page ? mark : platform::buttonFaceColour());
  }
}

// ------------------------------------------------------------------- parts

void TFrame_Service::ShowPcPart() {
  ViewMode = 0;
  emit statusBarFolded();
  emit pageCaptionShown(QStringLiteral("PC"));
  Panel_Top->hide();
  Panel_TopPC->hide();
  Panel_TopPC->show();
  centreBottomButtons();
  setPartColour(kGrey);
  SelectPage(PagePc);
  // The dialog button is locked while the heartbeat runs. Without a printer table there is nothing
  // to wait for and it stays enabled.
  SpeedButton_Kommunikation->setEnabled(!(PrinterTable() && PrinterTable()->HeartbeatRunning()));
  show();
}

// Opens the printer part in steps, each needing the one before: a marked printer, the factory, the
// engine, then the display. The early returns all come before ViewMode becomes 1, so after a
// failed start CloseService does not take the part for open.
void TFrame_Service::ShowPrinterPart() {
  TFrame_DruckerCore* printers = PrinterTable();
  if (!printers) return;
  // The engine serves the first printer that is present and marked; without
  // one it could only end at once, so the part does not open.
  if (printers->NextMarkedPrinter(0) < 0) {
    platform::ShowMessage(platform::MessageKind::Error, NoPrinterText);
    // The part stays shut, so the printer page gets its controls back and is shown again.
    printers->EnableAfterAction();
    emit printerPageShowWanted();
    return;
  }
  installEngineFactory();
  WatchServiceWindows();
  const int started = printers->ControlThread(WorkerThreadKind::Xcom, 1);
  if (started == 0) return;  // the program ends
  // A negative result means that the start failed. The empty function serves as a test: withEngine
  // returns true only if an engine is really there, so a start reported as good but without an
  // engine is a failure too.
  if (started < 0 || !withEngine([](service::Thread_XCOM&) {})) {
    printers->FatalStartFailure();
    return;
  }
  // Gives the engine a defined code for the time until SelectPage below posts that of the page
  // shown.
  PostJob(service::job::Idle);
  QApplication::restoreOverrideCursor();
  ViewMode = 1;

  // Title: the location, else the name, of the printer served.
  const int slot = printers->GetCurrentPrinter();
  QString location, name;
  {
    // The lock covers just the copying of the two strings and is released before any signal goes
    // out. The slot is checked because there may be no current printer; both strings then stay
    // empty.
    PrinterLockGuard lock(*printers);
    if (slot >= 0 && slot < kPrinterSlots) {
      location = printers->Printers[slot].Location;
      name = printers->Printers[slot].Name;
    }
  }
  // With the default text and a location "Halle 2" the title reads "Einstellen - Halle 2". A
  // location of blanks counts as empty and the name takes its place; if that is blank too,
  // "Einstellen" stands alone.
  QString title = MessageTexts.value(0);
  if (!location.trimmed().isEmpty())
    title += QStringLiteral(" - ") + location;
  else if (!name.trimmed().isEmpty())
    title += QStringLiteral(" - ") + name;
  emit pageCaptionShown(title);

  Panel_Top->hide();
  Panel_TopPC->hide();
  Panel_Top->show();
  centreBottomButtons();
  setPartColour(kMauve);
  // Must come before SelectPage, which posts the poll code: afterwards it could wipe out values
  // just read. It also keeps the values of an earlier session from passing for current ones.
  resetPrinterValues();
  // Pages 1 to 3 are opened again, anything else leads to PagePrinter. CloseService stores 0 for
  // the console, so the part does not open with the console's warning: closed on 2 it returns to
  // 2, closed on 4 it starts on the printer page.
  const int page = LastPrinterPage >= 1 && LastPrinterPage <= 3 ? LastPrinterPage : PagePrinter;
  SelectPage(page);
  emit printerPageHideWanted();
  // The printer page gives the strip back to the group caption as it hides.
  emit pageCaptionShown(title);
  show();
  // Started last, when ViewMode and the display are in place, since its handler may close the part
  // again at once.
  engineWatch_.start();
}

// Covers all four pages, not just the one about to be shown, so no page can present an old value
// as read. Yellow and "?" mark a value as unknown, and the disabled controls keep dialogs from
// opening on it.
void TFrame_Service::resetPrinterValues() {
  for (const PageValues& page : printerValues()) {
    for (const QString& name : page.edits) {
      ui_->SetText(name, QStringLiteral("?"));
      ui_->SetColour(name, service::Colour::Yellow);
    }
    for (const QString& name : page.controls) ui_->SetEnabled(name, false);
  }
}

// Closes whichever part is open. For the printer part the engine is ended, the two background
// threads are started and the printer page takes over; for the PC part only the caption is given
// back. When nothing is open the call merely hides the page, so an extra close does no harm.
void TFrame_Service::CloseService() {
  // The engine's stop below keeps the window alive while the engine
  // finishes its exchange; a close that comes meanwhile (another way out of
  // the page) finds this one under way.
  if (stoppingEngine_) return;
  engineWatch_.stop();
  TFrame_DruckerCore* printers = PrinterTable();
  if (ViewMode == 1 && printers) {
    const int shown = ActivePage();
    LastPrinterPage = shown >= 0 && shown < PageCli ? shown : 0;
    // A setting confirmed just before the close is not written; the
    // technician is told so by its failure box.
    withEngine([](service::Thread_XCOM& engine) { engine.ReportUnsentJobs = true; });
    // Set before the stop and cleared right after it, because events are still handled in between.
    // Without it a second close would run through the whole sequence again inside the first.
    stoppingEngine_ = true;
    // Shown as busy: nothing on it takes input until the engine has ended.
    setEnabled(false);
    const int stopped = printers->ControlThread(WorkerThreadKind::Xcom, 0);
    setEnabled(true);
    stoppingEngine_ = false;
    // A failed stop is only signalled by a beep and the closing goes on, so the user is not held
    // on this page. Once message boxes have ended, the beep is left out too.
    if (stopped < 0 && !platform::MessageBoxesEnded()) platform::Beep(platform::BeepKind::Error);
    // The busy overlay belongs to the engine's transaction.
    ui_->EndBusy();
    // These threads start only after the engine has been stopped. If the address thread fails, the
    // status thread is not tried, and either failure ends in FatalStartFailure with the page
    // handover left out.
    if (printers->ControlThread(WorkerThreadKind::Address, 1) < 0 ||
        printers->ControlThread(WorkerThreadKind::Status, 1) < 0) {
      printers->FatalStartFailure();
      return;
    }
    printers->EnableAfterAction();
    ViewMode = -1;
    emit printerPageShowWanted();
    hide();
    return;
  }
  if (ViewMode == 0) emit groupCaptionShown();
  ViewMode = -1;
  hide();
}

// True means refused, and the user has been told. A missing main window service, a missing printer
// table or a slot outside the range all give false: in the last case the code stays 0, which is
// not 20. The state is copied under the lock and the box opens after its release, so other threads
// need not wait for the user.
bool TFrame_Service::RefusedWhileDateUpdate() {
  MainServices* m = mainServices();
  TFrame_DruckerCore* printers = PrinterTable();
  if (!m || !printers) return false;
  const int slot = printers->GetCurrentPrinter();
  int code = 0;
  {
    PrinterLockGuard lock(*printers);
    if (slot >= 0 && slot < kPrinterSlots) code = printers->Printers[slot].StateCode;
  }
  // The state code, not its name: a language file may give names that are
  // empty or equal.
  if (code != 20) return false;
  const QString german =
      QStringLiteral("Der Printer ist mit dem 'Datum Update' beschäftigt.\n\nBitte warten Sie, bis dies beendet ist");
  platform::ShowMessage(platform::MessageKind::Information, m->UiTextOf(german));
  return true;
}

void TFrame_Service::SpeedButton_AbbrechenClick(QObject*) {
  QCoreApplication::processEvents();
  CloseService();
}

// ------------------------------------------------------------------- pages

int TFrame_Service::ActivePage() const { return pageSelected_ ? PageControl_Service->currentIndex() : -1; }

// With -1, or another index outside the stack, no page is shown. A QStackedWidget that has pages
// cannot show none, so the stack itself is hidden and pageSelected_ remembers it; ActivePage then
// answers -1. The change handler is called directly, so it also runs when the page already showing
// is chosen again, where Qt would send no signal.
void TFrame_Service::SelectPage(int index) {
  for (int i = 0; i < 9; ++i)
    platform::setBackgroundColour(NavShapes[i], i == index ? (i < 5 ? kMauve : kGrey) : platform::buttonFaceColour());
  pageSelected_ = index >= 0 && index < PageControl_Service->count();
  if (pageSelected_) PageControl_Service->setCurrentIndex(index);
  PageControl_Service->setVisible(pageSelected_);
  PageControl_ServiceChange(this);
}

// Sets the bottom and report buttons for the page shown and tells the engine what to do. It goes
// by ActivePage, so SelectPage must have set the page first.
void TFrame_Service::PageControl_ServiceChange(QObject*) {
  const int page = ActivePage();
  auto bottom = [&](bool ok, bool reports, bool backup, bool restore) {
    // The console has this same button as its OkButton and may have disabled it; changing the page
    // makes it usable again.
    SpeedButton_Abbrechen->setEnabled(true);
    SpeedButton_Abbrechen->setVisible(ok);
    SpeedButton_RapportPrinter->setVisible(reports);
    SpeedButton_RapportPC->setVisible(reports);
    SpeedButton_Sichern->setVisible(backup);
    SpeedButton_Herstellen->setVisible(restore);
  };
  // Indexed by the page number, so the order must be that of the first four pages. The range check
  // below keeps other pages away from it.
  static const service::job::Code kPollCodes[4] = {service::job::PollPrinterPage, service::job::PollMainUnitPage,
                                                   service::job::PollHeadUnitPage, service::job::PollPrintHeadPage};
  if (page >= 0 && page <= 3) {
    bottom(true, true, false, false);
    PostJob(kPollCodes[page]);
  } else if (page == PageCli) {
    bottom(true, false, false, false);
    if (platform::ShowMessage(platform::MessageKind::WarningQuestion, consoleWarning()) == platform::MessageAnswer::Yes) {
      // Replaces the poll code of the page left behind, so the engine does not go on reading for
      // it while the console is in use.
      PostJob(service::job::Idle);
    } else {
      // Any answer but Yes closes the page. This calls the present function again with page -1,
      // which hides the buttons, so the outer call returns at once instead of doing the rest
      // twice.
      SelectPage(-1);
      return;
    }
  } else if (page == PagePc || page == PageTools) {
    bottom(false, true, false, false);
  } else if (page == PageBackup) {
    bottom(false, true, true, false);
  } else if (page == PageRestore) {
    bottom(false, true, false, true);
    UpdateRestoreButton();
  } else {
    bottom(false, false, false, false);
  }
  if (mainServices()) mainServices()->Window()->update();
}

// A restore needs at least one marked target: with all four boxes clear the button is disabled.
// While a restore runs the button is left as it is, so choosing the page again or changing a box
// cannot alter it during the run.
void TFrame_Service::UpdateRestoreButton() {
  if (restoreRunning_) return;
  SpeedButton_Herstellen->setEnabled(
      CheckBox_HerstellenDaten->isChecked() || CheckBox_HerstellenGrafiken->isChecked() ||
      CheckBox_HerstellenLayout->isChecked() || CheckBox_HerstellenEinstellungen->isChecked());
}
