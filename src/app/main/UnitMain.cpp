/*
 * Runs the main window. Its constructor locks the data root, settles what a stopped run left half
 * written, builds the panels, menus and five pages, and starts a thread for the rest of the
 * start-up. switchPage shows one page at a time, and the key, wheel and menu handlers pass their
 * commands to the page that is open. FormClose decides whether the window may close and writes the
 * kept lists; FinishClose, once the printer threads have ended, starts the installer or keeps the
 * lock. A start that cannot go on throws ProcessExit.
 */
#include "app/main/UnitMain.h"

#include "app/editors/EditedGroup.h"
#include "app/widgets/ClickLabel.h"
#include "app/online/UnitBrowser.h"
#include "app/online/UnitUpdate.h"
#include "app/main/SavesAtStart.h"
#include "app/printers/LayoutFile.h"
#include "app/printers/UnitAssistentDruckersuchen.h"
#include "app/printers/UnitFormular.h"
#include "app/reports/PrintTarget.h"
#include "app/reports/ReportRuns.h"
#include "app/service/PcBackup.h"
#include "app/service/PcThreads.h"
#include "app/service/ServiceLaunchers.h"
#include "app/service/ServicePageLinks.h"
#include "app/main/MainServices.h"
#include "app/main/UnitMessage.h"
#include "app/main/UnitStartup.h"
#include "editors/DateFormatTable.h"
#include "files/GroupExchange.h"
#include "files/Thread_ExportGruppe.h"
#include "files/Thread_ImportGruppe.h"
#include "model/DrucktextFile.h"
#include "model/FileSetSave.h"
#include "model/GroupSaveJournal.h"
#include "platform/GuiDispatch.h"
#include "platform/DataRoot.h"
#include "printers/PrinterLink.h"
#include "platform/KeyPreview.h"
#include "platform/MessageService.h"
#include "platform/Settings.h"
#include "platform/Sound.h"
#include "platform/TextList.h"
#include "platform/ThreadShutdown.h"
#include "platform/WholeFile.h"
#include "platform/WindowHelpers.h"
#include "platform/WorkingNames.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QShortcutEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <thread>

// Set at the very start of the constructor and cleared when construction fails or the window is
// destroyed, so code outside has to test it for null.
TForm_Main* Form_Main = nullptr;

namespace {

// The size at the start, the least size while shown, and the fixed strips around the page area. At
// 792 x 573 the pages get 792 - 112 = 680 by 573 - 40 - 24 = 509 pixels.
constexpr int kClientWidth = 792;
constexpr int kClientHeight = 573;
constexpr int kMinClientWidth = 775;
constexpr int kMinClientHeight = 543;
constexpr int kLeftWidth = 112;
constexpr int kTopHeight = 40;
constexpr int kBottomHeight = 24;
// "V02.00" and 25 numbers.
constexpr int kWindowSettingsLines = 26;

// The values are also positions in the table of shapes in switchPage; both must keep the same
// order.
enum Page { PageGroup = 0, PagePrinter = 1, PageCounter = 2, PagePc = 3 };

// The order has to stay ascending: ZoomItems keeps it, and the two halves of the zoom field move
// to the neighbouring entry. Each step has a menu item named MenuItem_Zoom with the number behind
// it, created from this same table.
const int kZoomSteps[] = {10, 25, 50, 75, 100, 150, 200, 400};

QLabel* newPanel(QWidget* parent, const char* name, const QString& caption = QString()) {
  auto* panel = new QLabel(caption, parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setAlignment(Qt::AlignCenter);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setAutoFillBackground(true);  // panels stacked on top of each other hide the ones below
  return panel;
}

QToolButton* newTextButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(caption);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return b;
}

// The two pictures made here are kept in Image_Markiert and Image_Unmarkiert, from which SetTicked
// takes the icon of a menu item.
QPixmap tickPixmap(bool ticked) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QPen(Qt::black, 1));
  p.drawRect(2, 2, 11, 11);
  if (ticked) {
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(4, 8, 7, 11);
    p.drawLine(7, 11, 12, 4);
  }
  return pm;
}

// The files of CONFIG the program writes whole, each through a working name
// beside it: the lists it keeps, the program's and the backup's settings, the
// site settings and the date formats.
QStringList configFilesWrittenWhole() {
  // The start hands these names to removeCutOffWrites. A file written through a working name but
  // not listed here would keep its cut-off working file in CONFIG, so a new file of that kind
  // belongs in this list.
  QStringList names = pcbackup::SettingsFiles();
  names << QStringLiteral("Rivezu50_20.ini") << QStringLiteral("Rivezu50_21.ini") << pcbackup::kSiteSettingsFile
        << QString::fromLatin1(editors::DateFormatTable::kFileName);
  return names;
}

}  // namespace

// The texts are reached by position, for example 29 for the caption of an import and 31 for that
// of an export, and the print texts ask by index too. A text added in the middle would shift all
// the later ones, so new ones go at the end. Entry 0 is empty, which makes the first text number
// 1.
QStringList TForm_Main::DefaultUiTexts() {
  const QString nl2 = QStringLiteral("\n\n");
  return {QString(),
          QStringLiteral("Standby"),
          QStringLiteral("Aufstarten"),
          QStringLiteral("Datum Update"),
          QStringLiteral("Benutzer Eingabe"),
          QStringLiteral("Druckkopf Update"),
          QStringLiteral("Daten Laden"),
          QStringLiteral("PC"),
          QStringLiteral("FirmwareLoader AP"),
          QStringLiteral("FirmwareLoader FL"),
          QStringLiteral("Stop"),
          QStringLiteral("Drucken"),
          QStringLiteral("Schlafen"),
          QStringLiteral("Fehler"),
          QStringLiteral("?"),
          QStringLiteral("Ausgeschaltet"),
          QStringLiteral("Für 'Rivezu50' wird eine Bildschirmeinstellung von 96 DPI verlangt.") + nl2 +
              QStringLiteral("Bitte ändern Sie die Bildschirmeinstellung und starten Sie 'Rivezu50' neu."),
          QStringLiteral("Der Printer ist mit dem 'Datum Update' beschäftigt.") + nl2 +
              QStringLiteral("Bitte warten Sie, bis dies beendet ist"),
          QStringLiteral("Version des Drucktextes ist veraltet und wird nicht unterstützt."),
          QStringLiteral("Version des Drucktextes wird nicht unterstützt."),
          QStringLiteral("Daten in einem Ordner speichern?"),
          QStringLiteral("Schliessen Daten"),
          QStringLiteral("Daten sind noch nicht gespeichert.") + nl2 + QStringLiteral("Fortfahren?"),
          QStringLiteral("Exportieren Daten"),
          QStringLiteral("Bitte warten..."),
          QStringLiteral("Daten"),
          QStringLiteral("Neu"),
          QStringLiteral("Öffnen Daten"),
          QStringLiteral("Alte Daten"),
          QStringLiteral("Importieren Daten"),
          QStringLiteral("Speichern Daten"),
          QStringLiteral("Exportieren Daten"),
          QStringLiteral("Öffnen Grafik"),
          QStringLiteral("Sprache"),
          QStringLiteral("Öffnen Benutzerhandbuch"),
          QStringLiteral("Exportieren Objekt als Grafik"),
          QStringLiteral("Daten verwalten"),
          QStringLiteral("Grafiken verwalten"),
          QStringLiteral("Konvertieren"),
          QStringLiteral("Neu"),
          QStringLiteral("Passwort:"),
          QStringLiteral("Schreibschutz aktivieren"),
          QStringLiteral("Schreibschutz deaktivieren"),
          QStringLiteral("Schreibschutz entfernen"),
          // Follows the name of a group file that a save would replace.
          QStringLiteral("besteht bereits. Ersetzen?")};
}

// Written in two languages because the screen is checked before UiTexts has been filled.
QString TForm_Main::DpiRefusalText() {
  return QStringLiteral(
      "Für 'Rivezu50' wird eine Bildschirmeinstellung von 96 DPI verlangt...\n\n"
      "For 'Rivezu50' a screen setting of 96 DPI is required...\n\n");
}

// A refusal stays one when the session's end closed its box.
void TForm_Main::refuse(const QString& text) {
  platform::ShowMessage(platform::MessageKind::Error, text);
  throw ProcessExit{-1};
}

// The process entry serves the session's end from the start's first box on:
// the end closes the box that is open, and the box returns into the start.
// The start then goes no further (no later step, no window), and the
// process ends as at any session's end, the data root locked until then.
void TForm_Main::endStartIfSessionEnded() {
  if (!platform::MessageBoxesEnded()) return;
  // Comes before the throw, so the lock is settled before the constructor unwinds. Exit code 0
  // marks an orderly end, where a refusal gives -1.
  InstanceMutex.keepUntilProcessEnd();
  throw ProcessExit{0};
}

// The order of the steps carries the start. The lock comes before anything in the data root is
// changed, the panels before the pages that live in Panel_Mitte, the path table before the
// settling of saves that takes its folders from there, and the start-up thread last, when all it
// works on exists. Whatever is thrown on the way clears the global again and goes on to the
// caller.
TForm_Main::TForm_Main(QWidget* owner) : QWidget(owner) {
  // Later windows and the frames below reach the main window through the
  // global, from the first moment on.
  Form_Main = this;
  setMainWindowServices(mainWindowLink());
  try {
    setObjectName(QStringLiteral("Form_Main"));
    setWindowOpacity(0.0);  // opaque at start-up step 10
    resize(kClientWidth, kClientHeight);
    move(0, 0);
    setFont(QFont(QStringLiteral("Verdana")));

    // The NT-family check has no counterpart here, and the data root needs no
    // hidden attribute: its users find it through the program.
    if (!InstanceMutex.acquire(platform::dataRoot())) refuse(InstanceMutex.refusal());
    // The density is rounded before it is compared: 95.8 passes as 96, 120 is refused. Without a
    // primary screen there is nothing to check.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      if (qRound(screen->logicalDotsPerInch()) != 96) refuse(DpiRefusalText());
    }
    // A PC restore stopped half-way is finished or undone before anything
    // reads the data folders (or creates a missing one empty); what a
    // stopped PC backup left goes too.
    pcbackup::SettleStoppedRestore(platform::dataRoot());
    endStartIfSessionEnded();
    pcbackup::DropStoppedBackups(platform::dataRoot());

    // Has to come before the link hooks, which take two of its labels, and before the pages, which
    // get Panel_Mitte as parent.
    buildRegions();

    // The printer link reports from worker threads: post to the window.
    LinkHooks hooks;
    // A report can arrive after its label is gone. The QPointer turns null with the label, and it
    // is tested inside the posted call, on the GUI thread, where no label can be destroyed between
    // the test and the use.
    QPointer<QLabel> amount = Label_MengeXCOM;
    QPointer<QLabel> block = Label_SizeXCOM;
    hooks.amount = [amount](std::int64_t bytes) {
      QMetaObject::invokeMethod(qApp, [amount, bytes] {
        if (amount) amount->setText(QString::number(bytes));
      }, Qt::QueuedConnection);
    };
    hooks.blockSize = [block](int chars) {
      QMetaObject::invokeMethod(qApp, [block, chars] {
        if (block) block->setText(QString::number(chars));
      }, Qt::QueuedConnection);
    };
    hooks.outOfMemory = [] { ShowOutOfMemoryMessage(); };
    LinkSetHooks(hooks);

    FrameAuswahl = new TFrame_Auswahl(Panel_Mitte);
    FrameBearbeiten = new TFrame_Bearbeiten(Panel_Mitte);
    FrameDrucker = new TFrame_Drucker(Panel_Mitte);
    FrameService = new TFrame_Service(Panel_Mitte);
    // The counter page takes a reference to the printer page, so that one is created first.
    FrameZaehler = new TFrame_Zaehler(Panel_Mitte, *FrameDrucker);
    auto* grid = new QGridLayout(Panel_Mitte);
    grid->setContentsMargins(0, 0, 0, 0);
    // All five pages lie in the same grid cell and start hidden; switchPage and the editor show
    // the one that is wanted.
    for (QWidget* f : std::initializer_list<QWidget*>{FrameAuswahl, FrameBearbeiten, FrameDrucker, FrameService,
                                                      FrameZaehler}) {
      grid->addWidget(f, 0, 0);
      f->hide();
    }
    wireGroupPage();
    wireReports();
    wirePrinterPage();
    wireEditorPage();
    wireCountersPage();
    wireServicePage();
    wireOperatingModes();

    UiTexts = DefaultUiTexts();
    // Print texts are also loaded on worker threads; they read the window
    // texts on the GUI thread, where a language file may replace them.
    drucktext::SetWindowTextSource([](int index) {
      QString text;
      // The text is filled in by reference, so this relies on runOnGuiThread returning only after
      // the lambda has run. An index outside the list, or a main window that is gone, gives an
      // empty text.
      platform::runOnGuiThread([&] {
        if (Form_Main && index >= 0 && index < Form_Main->UiTexts.size()) text = Form_Main->UiTexts.at(index);
      });
      return text;
    });
    // Numbers read and shown with "." as the decimal separator whatever the
    // desktop's language; no grouping.
    QLocale::setDefault(QLocale::c());
    setWindowTitle(platform::kAppCaption);

    const QString start = platform::startFolder();
    platform::MakePrivatePath(start);
    // File names are appended directly to these entries, as in the path of the site settings
    // below, so each folder has to end with a slash.
    PathTable = platform::buildPathTable(start);
    // Group saves cut off by a kill or a power loss are finished or undone
    // before anything reads a group; a record that does not fit its group is
    // named to the operator.
    QStringList groupFolders;
    // The group folders are a closed run of indices, both ends included. An index placed inside
    // the run is settled as well, one placed outside it is not.
    for (int i = platform::PathIndex::PathGroups; i <= platform::PathIndex::PathGroupsVizoza2S2K; ++i)
      groupFolders << PathTable.value(i);
    groupsave::SettleGroupSavesAtStart(groupFolders);
    endStartIfSessionEnded();
    // What a kill between a working name's link and its rename left in
    // CONFIG: nothing else would ever remove it, and a backup would carry
    // it. The data root's lock, held since the first step, keeps every other
    // program of ours from writing there now.
    platform::removeCutOffWrites(PathTable.value(platform::PathIndex::PathConfig), configFilesWrittenWhole());
    // The same for a printer job's working file in TMP.
    reports::RemoveLeftQueueFiles(PathTable.value(platform::PathIndex::PathTmp));
    // A printer job an ended process left held in its queue goes once the
    // print service answers, or prints if it was counted as handed over;
    // the start does not wait for that.
    if (std::vector<reports::HeldJobNote> held = reports::LeftHeldJobNotes(PathTable.value(platform::PathIndex::PathTmp));
        !held.empty())
      std::thread([held = std::move(held)] { reports::SettleHeldJobs(held); }).detach();
    // The same for the layouts, in every folder below LAYOUT; a layout
    // save cut off between its renames is first finished or undone. Then
    // every save of several files the register names, wherever it went (a
    // layout exported, a printer-settings backup), and every backup record
    // in SERVICE. What is left alone is named once.
    mainwindow::SettleSavesAtStart(PathTable.value(platform::PathIndex::PathLayout),
                                   PathTable.value(platform::PathIndex::PathConfig),
                                   PathTable.value(platform::PathIndex::PathService));
    const QString siteSettings =
        PathTable.value(platform::PathIndex::PathConfig) + pcbackup::kSiteSettingsFile;
    if (!platform::Settings::instance().load(siteSettings))
      platform::ShowMessage(
          platform::MessageKind::Warning,
          QStringLiteral("Die Einstellungsdatei ist vorhanden, kann aber nicht gelesen werden:\n\n%1\n\n"
                         "Bis sie gelesen werden kann, gelten die Grundeinstellungen, und der PC kann weder "
                         "gesichert noch hergestellt werden.\n\n"
                         "The settings file is there but cannot be read. Until it can, the defaults hold, and "
                         "the PC can be neither backed up nor restored.")
              .arg(QDir::toNativeSeparators(siteSettings)));
    endStartIfSessionEnded();

    if (FrameAuswahl->Init() != 0) throw ProcessExit{-1};
    endStartIfSessionEnded();
    // The folder WORK below TMP has to be set first, because ClearWorkFolder takes no path of its
    // own.
    FrameAuswahl->SetWorkFolder(PathTable.value(platform::PathIndex::PathTmp) + QStringLiteral("WORK/"));
    FrameAuswahl->ClearWorkFolder();

    Panel_ObenTop->raise();

    // Both shades are derived from the button face: the frame is lowered by 27 and the pages'
    // panels by 9, which sets the page area off from the frame.
    FormColour = platform::loweredColour(platform::buttonFaceColour(), 27);
    PageColour = platform::loweredColour(platform::buttonFaceColour(), 9);
    platform::setBackgroundColour(this, FormColour);
    for (QWidget* p : std::initializer_list<QWidget*>{Panel_Unten1, Panel_Unten2, Panel_Unten3, Panel_Unten4,
                                                      Panel_Unten5})
      platform::setBackgroundColour(p, FormColour);
    for (QWidget* p : std::initializer_list<QWidget*>{
             FrameAuswahl->Panel_Top, FrameBearbeiten, FrameBearbeiten->Panel1, FrameBearbeiten->BottomPanel,
             FrameDrucker->Panel_Top, FrameDrucker->Panel_Aktion, FrameZaehler->Panel_Top, FrameZaehler->Panel_Aktion,
             FrameZaehler->Panel_AktionLeer, FrameService->Panel_Top, FrameService->Panel_TopPC,
             FrameService->Panel_Unten})
      platform::setBackgroundColour(p, PageColour);
    ProgressBar_DruckerSuchen->setStyleSheet(
        QStringLiteral("QProgressBar::chunk { background-color: rgb(0, 128, 0); }"));

    keyPreview_ =
        new platform::KeyPreview(this, [this](int key, Qt::KeyboardModifiers m) { FormKeyDown(this, key, m); });
    // On X the window takes keys from its first paint, long before the
    // start-up has loaded what the keys act on and shown the saved page:
    // they wait, and act in the order pressed once the window is ready.
    keyPreview_->HoldWhile([this] { return keysWait(); });
    // Installed on the application because wheel and shortcut events go to child widgets and not
    // to this window. It comes after the pages exist, since the wheel handlers use FrameAuswahl
    // without a null test.
    qApp->installEventFilter(this);  // the mouse wheel, the page buttons' mnemonics

    // Whatever is thrown while the start-up thread is made is told as a lack of memory and ends
    // the process with -1.
    try {
      RunStartupAgain();
    } catch (...) {
      ShowOutOfMemoryMessage();
      throw ProcessExit{-1};
    }
  } catch (...) {
    // A constructor that throws never reaches its own destructor, so the filter, the global and
    // the services link are taken back here. Left as they are, they would point to a destroyed
    // window.
    qApp->removeEventFilter(this);
    Form_Main = nullptr;
    setMainWindowServices(nullptr);
    throw;
  }
}

// The state is reset before the thread exists, so keys wait from its first step on. Freeing itself
// and the registration for shutdown are set before Resume, because a running thread can end, and
// be gone, at any moment. For the same reason the destructor goes by startupGuard_ and not by
// StartupThread.
void TForm_Main::RunStartupAgain() {
  startupBegins();
  StartupThread = new Thread_Startup(true);
  startupGuard_ = StartupThread;
  StartupThread->SetFreeOnTerminate(true);
  // A session that ends during the start-up runs none of its later steps.
  platform::RegisterForShutdown(StartupThread);
  StartupThread->Resume(QThread::LowPriority);
}

void TForm_Main::WireServiceLaunchers() { InstallServiceLaunchers(FrameService); }

void TForm_Main::startupBegins() {
  startupRuns_ = true;
  // Every list is read anew; until then none of them is written.
  for (platform::KeptList* list : KeptLists()) list->Forget();
  searchWait_.invalidate();
  // From here on a click on a page button sets this again, and LoadWindowSettings then leaves the
  // clicked page open and does not go to the saved one.
  pageChosenDuringStartup_ = false;
}

// The running mark is cleared first; after that keysWait depends on searchWait_ alone, which runs
// while the page buttons are locked and is invalid once they are free.
void TForm_Main::StartupEnded() {
  startupRuns_ = false;
  ReportUnusableLists();
  // The printer search of its last steps locks the page buttons until it
  // ends; a page key let through meanwhile would be lost, and the keys
  // behind it would meet the wrong page. The wait ends when the buttons
  // are enabled again (seen in the event filter).
  if (SpeedButton_Gruppen->isEnabled()) searchWait_.invalidate();
  else searchWait_.start();
}

// Holds keys during the start-up and then for as long as the search wait is valid, at most
// kKeysWaitForSearchMs. The bound keeps a search that does not free the buttons from swallowing
// keys for good. Once it has passed, the wait is invalidated and cannot return before the next
// start-up.
bool TForm_Main::keysWait() {
  if (startupRuns_) return true;
  if (searchWait_.isValid() && searchWait_.elapsed() <= kKeysWaitForSearchMs) return true;
  searchWait_.invalidate();
  return false;
}

// Takes the window apart from the outside in: first the links through which other code reaches it,
// then the start-up thread that works on it, then the pages.
TForm_Main::~TForm_Main() {
  drucktext::SetWindowTextSource(nullptr);
  // The register of saves in progress belongs to this window's data root.
  fileset::SetRegister(QString());
  qApp->removeEventFilter(this);
  if (startupGuard_) {
    // It frees itself; it must not outlive the window it works on.
    startupGuard_->Terminate();
    // Waits at most five seconds, so a thread that hangs does not keep the window from being
    // destroyed.
    startupGuard_->WaitFor(5000);
  }
  // The pages are deleted here and not left to Qt's parent, which would destroy them only after
  // the members of this class are gone, while they may still use them.
  delete FrameAuswahl;
  delete FrameBearbeiten;
  delete FrameDrucker;
  delete FrameService;
  delete FrameZaehler;
  // Only a window that is still the registered one clears the global and the services link.
  if (Form_Main == this) {
    Form_Main = nullptr;
    setMainWindowServices(nullptr);
  }
}

// ------------------------------------------------------------------ regions

void TForm_Main::buildRegions() {
  // In Qt a child created later lies above its siblings. Panel_ObenTop, Panel_ObenElse and the two
  // editing panels share the strip at the top, so what is seen there depends on the order of
  // creation, the lower() calls below and the later raise() calls of the pages.
  Panel_LinksOben = newPanel(this, "Panel_LinksOben");
  Label_LinksOben = new ClickLabel("Label_LinksOben", Panel_LinksOben);
  Label_LinksOben->setText(QStringLiteral("..."));
  Label_LinksOben->setGeometry(0, 0, kLeftWidth, kTopHeight);
  connect(Label_LinksOben, &ClickLabel::pressed, this, [this](Qt::MouseButton b) {
    if (b == Qt::LeftButton) Label_LinksObenClick(Label_LinksOben);
  });

  Panel_Links = new QWidget(this);
  Panel_Links->setObjectName(QStringLiteral("Panel_Links"));
  auto* left = new QVBoxLayout(Panel_Links);
  left->setContentsMargins(4, 8, 4, 8);
  left->setSpacing(6);
  // Puts the button into a shape widget of its own, which switchPage colours while the page is
  // open. The button is the result and the shape comes back through the reference; the page number
  // is copied into the click handler.
  auto pageButton = [&](const char* shapeName, const char* name, const QString& caption, QWidget*& shape,
                        int page) {
    shape = new QWidget(Panel_Links);
    shape->setObjectName(QString::fromLatin1(shapeName));
    auto* l = new QVBoxLayout(shape);
    l->setContentsMargins(4, 4, 4, 4);
    auto* b = newTextButton(shape, name, caption);
    b->setMinimumHeight(44);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    l->addWidget(b);
    left->addWidget(shape);
    connect(b, &QToolButton::clicked, this, [this, b, page] {
      // Set only here, in the button's clicked signal. Code that changes the page, such as
      // LoadWindowSettings, calls the Click methods directly and so does not count as the
      // operator's choice.
      if (startupRuns_) pageChosenDuringStartup_ = true;
      switch (page) {
        case PageGroup: SpeedButton_GruppenClick(b); break;
        case PagePrinter: SpeedButton_DruckerClick(b); break;
        case PageCounter: SpeedButton_ZaehlerClick(b); break;
        default: SpeedButton_ServiceClick(b); break;
      }
    });
    return b;
  };
  // The ampersand chooses the Alt key of each button: D, P, Z and C. eventFilter recognises them
  // by the caption, so a changed caption changes the key with it, and a letter used twice would
  // make the shortcut ambiguous, which the filter does not handle.
  SpeedButton_Gruppen = pageButton("ShapeDaten", "SpeedButton_Gruppen", QStringLiteral("&Daten"), ShapeDaten, PageGroup);
  SpeedButton_Drucker =
      pageButton("ShapePrinter", "SpeedButton_Drucker", QStringLiteral("&Printer"), ShapePrinter, PagePrinter);
  SpeedButton_Zaehler =
      pageButton("ShapeZaehler", "SpeedButton_Zaehler", QStringLiteral("&Zähler"), ShapeZaehler, PageCounter);
  SpeedButton_Service = pageButton("ShapePC", "SpeedButton_Service", QStringLiteral("P&C"), ShapePC, PagePc);
  left->addStretch();
  Label_SizeXCOM = newPanel(Panel_Links, "Label_SizeXCOM");
  Label_MengeXCOM = newPanel(Panel_Links, "Label_MengeXCOM");
  Label_SizeXCOM->setFrameStyle(QFrame::NoFrame);
  Label_MengeXCOM->setFrameStyle(QFrame::NoFrame);
  left->addWidget(Label_SizeXCOM);
  left->addWidget(Label_MengeXCOM);
  SpeedButton_Hilfe = newTextButton(Panel_Links, "SpeedButton_Hilfe", QStringLiteral("Hilfe"));
  SpeedButton_Kaufen = newTextButton(Panel_Links, "SpeedButton_Kaufen", QStringLiteral("Shop"));
  for (QToolButton* b : {SpeedButton_Hilfe, SpeedButton_Kaufen}) {
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    left->addWidget(b);
  }
  connect(SpeedButton_Hilfe, &QToolButton::clicked, this, [this] { SpeedButton_HilfeClick(SpeedButton_Hilfe); });
  connect(SpeedButton_Kaufen, &QToolButton::clicked, this, [this] { SpeedButton_KaufenClick(SpeedButton_Kaufen); });
  // This label and the next stay hidden; they only hold the two tick pictures for SetTicked.
  Image_Markiert = new QLabel(Panel_Links);
  Image_Markiert->setObjectName(QStringLiteral("Image_Markiert"));
  Image_Markiert->setPixmap(tickPixmap(true));
  Image_Markiert->hide();
  Image_Unmarkiert = new QLabel(Panel_Links);
  Image_Unmarkiert->setObjectName(QStringLiteral("Image_Unmarkiert"));
  Image_Unmarkiert->setPixmap(tickPixmap(false));
  Image_Unmarkiert->hide();

  Panel_ObenTop = newPanel(this, "Panel_ObenTop");
  auto* top = new QHBoxLayout(Panel_ObenTop);
  top->setContentsMargins(8, 0, 8, 0);
  Label_Gruppenname = new QLabel(Panel_ObenTop);
  Label_Gruppenname->setObjectName(QStringLiteral("Label_Gruppenname"));
  SpeedButton_DrucktextgruppeSpeichern =
      newTextButton(Panel_ObenTop, "SpeedButton_DrucktextgruppeSpeichern", QStringLiteral("Speichern"));
  // Whether this button is shown is also the mark for unsaved data: an import shows it, and
  // FormClose refuses while it is not hidden.
  SpeedButton_DrucktextgruppeSpeichern->hide();
  connect(SpeedButton_DrucktextgruppeSpeichern, &QToolButton::clicked, this,
          [this] { SpeedButton_DrucktextgruppeSpeichernClick(this); });
  top->addWidget(Label_Gruppenname, 1);
  top->addWidget(SpeedButton_DrucktextgruppeSpeichern);
  Panel_ObenElse = newPanel(this, "Panel_ObenElse");
  Label_ObenElse = new QLabel(Panel_ObenElse);
  Label_ObenElse->setObjectName(QStringLiteral("Label_ObenElse"));
  (new QHBoxLayout(Panel_ObenElse))->addWidget(Label_ObenElse);
  Panel_Bearbeiten1 = newPanel(this, "Panel_Bearbeiten1");
  SpeedButton_Exportieren = newTextButton(Panel_Bearbeiten1, "SpeedButton_Exportieren", QStringLiteral("Export"));
  SpeedButton_Exportieren->setEnabled(false);
  (new QHBoxLayout(Panel_Bearbeiten1))->addWidget(SpeedButton_Exportieren);
  Panel_Bearbeiten2 = newPanel(this, "Panel_Bearbeiten2");
  auto* tools = new QHBoxLayout(Panel_Bearbeiten2);
  tools->setContentsMargins(2, 2, 2, 2);
  SpeedButton_Raster1 = newTextButton(Panel_Bearbeiten2, "SpeedButton_Raster1", QStringLiteral("3"));
  SpeedButton_Raster2 = newTextButton(Panel_Bearbeiten2, "SpeedButton_Raster2", QStringLiteral("6"));
  SpeedButton_Raster3 = newTextButton(Panel_Bearbeiten2, "SpeedButton_Raster3", QStringLiteral("12"));
  SpeedButton_Fadenkreuz = newTextButton(Panel_Bearbeiten2, "SpeedButton_Fadenkreuz", QStringLiteral("+"));
  for (QToolButton* b : {SpeedButton_Raster1, SpeedButton_Raster2, SpeedButton_Raster3, SpeedButton_Fadenkreuz}) {
    tools->addWidget(b);
    b->setCheckable(true);
  }
  // At most one grid is down and all may be up: the group is kept by hand.
  SpeedButton_Raster1->setToolTip(QStringLiteral("Raster (0.25mm x 0.25mm)"));
  SpeedButton_Raster2->setToolTip(QStringLiteral("Raster (0.5mm x 0.5mm)"));
  SpeedButton_Raster3->setToolTip(QStringLiteral("Raster (1mm x 1mm)"));
  SpeedButton_Fadenkreuz->setToolTip(QStringLiteral("Fadenkreuz"));
  SpeedButton_Exportieren->setToolTip(QStringLiteral("Exportieren Objekt als Grafik"));
  // The 0.5 mm grid is down at the start. setChecked does not emit clicked, so no handler runs for
  // it.
  SpeedButton_Raster2->setChecked(true);
  connect(SpeedButton_Raster1, &QToolButton::clicked, this, [this] { SpeedButton_Raster1Click(SpeedButton_Raster1); });
  connect(SpeedButton_Raster2, &QToolButton::clicked, this, [this] { SpeedButton_Raster2Click(SpeedButton_Raster2); });
  connect(SpeedButton_Raster3, &QToolButton::clicked, this, [this] { SpeedButton_Raster3Click(SpeedButton_Raster3); });
  connect(SpeedButton_Fadenkreuz, &QToolButton::clicked, this,
          [this] { SpeedButton_FadenkreuzClick(SpeedButton_Fadenkreuz); });
  connect(SpeedButton_Exportieren, &QToolButton::clicked, this,
          [this] { SpeedButton_ExportierenClick(SpeedButton_Exportieren); });
  // The editing panels wait behind the caption panels until BeginEdit raises them.
  Panel_Bearbeiten1->lower();
  Panel_Bearbeiten2->lower();

  Panel_Mitte = new QWidget(this);
  Panel_Mitte->setObjectName(QStringLiteral("Panel_Mitte"));

  Panel_LinksUnten = new ClickLabel("Panel_LinksUnten", this);
  Panel_LinksUnten->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // 0 shows the date with the time as tool tip, 1 the time with the date as tool tip; a click on
  // the panel changes between them.
  Panel_LinksUnten->setProperty("Tag", 0);
  connect(Panel_LinksUnten, &ClickLabel::pressed, this, [this](Qt::MouseButton b) { Panel_LinksUntenMouseDown(b); });

  Panel_Unten1 = new ClickLabel("Panel_Unten1", this);
  Panel_Unten2 = newPanel(this, "Panel_Unten2");
  Panel_Unten3 = new ClickLabel("Panel_Unten3", this);
  Panel_Unten4 = newPanel(this, "Panel_Unten4");
  Panel_Unten5 = new ClickLabel("Panel_Unten5", this);
  for (QLabel* p : {static_cast<QLabel*>(Panel_Unten1), static_cast<QLabel*>(Panel_Unten3),
                    static_cast<QLabel*>(Panel_Unten5)})
    p->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel_Unten1->setText(QStringLiteral("Rivezu50"));
  Panel_Unten2->setText(QStringLiteral("0 / 0"));
  Panel_Unten3->setText(QStringLiteral("Normal"));
  Panel_Unten4->setText(QStringLiteral("50%"));
  Panel_Unten5->setText(QStringLiteral("R/W"));
  // Covers a status field with two labels side by side, so each half takes its own clicks, and
  // shows + or - only while the pointer is over that half. The labels come back through l and r
  // because their click handlers are connected afterwards.
  auto overlay = [&](QLabel* panel, const char* leftName, const char* rightName, ClickLabel*& l, ClickLabel*& r) {
    l = new ClickLabel(leftName, panel);
    r = new ClickLabel(rightName, panel);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(l);
    row->addWidget(r);
    connect(l, &ClickLabel::entered, this, [l] { l->setText(QStringLiteral("+")); });
    connect(r, &ClickLabel::entered, this, [r] { r->setText(QStringLiteral("-")); });
    connect(l, &ClickLabel::left, this, [l] { l->clear(); });
    connect(r, &ClickLabel::left, this, [r] { r->clear(); });
  };
  overlay(Panel_Unten2, "Label_Unten2l", "Label_Unten2r", Label_Unten2l, Label_Unten2r);
  overlay(Panel_Unten4, "Label_Unten4l", "Label_Unten4r", Label_Unten4l, Label_Unten4r);
  connect(Panel_Unten1, &ClickLabel::pressed, this, [this](Qt::MouseButton b) { Panel_Unten1MouseDown(b); });
  connect(Label_Unten2l, &ClickLabel::pressed, this, [this](Qt::MouseButton b) { Label_Unten2lMouseDown(b); });
  connect(Label_Unten2r, &ClickLabel::pressed, this, [this](Qt::MouseButton b) { Label_Unten2rMouseDown(b); });
  connect(Panel_Unten3, &ClickLabel::pressed, this, [this](Qt::MouseButton b) { Panel_Unten3MouseDown(b); });
  connect(Label_Unten4l, &ClickLabel::pressed, this, [this](Qt::MouseButton b) { Label_Unten4lMouseDown(b); });
  connect(Label_Unten4r, &ClickLabel::pressed, this, [this](Qt::MouseButton b) { Label_Unten4rMouseDown(b); });
  connect(Panel_Unten5, &ClickLabel::pressed, this, [this](Qt::MouseButton b) { Panel_Unten5MouseDown(b); });

  Panel_DruckerSuchen = new QFrame(this);
  Panel_DruckerSuchen->setObjectName(QStringLiteral("Panel_DruckerSuchen"));
  Panel_DruckerSuchen->setFrameStyle(QFrame::Panel | QFrame::Raised);
  auto* busy = new QVBoxLayout(Panel_DruckerSuchen);
  Label_DruckerSuchen = new QLabel(Panel_DruckerSuchen);
  Label_DruckerSuchen->setObjectName(QStringLiteral("Label_DruckerSuchen"));
  Label_DruckerSuchen->setAlignment(Qt::AlignCenter);
  ProgressBar_DruckerSuchen = new QProgressBar(Panel_DruckerSuchen);
  ProgressBar_DruckerSuchen->setObjectName(QStringLiteral("ProgressBar_DruckerSuchen"));
  busy->addWidget(Label_DruckerSuchen);
  busy->addWidget(ProgressBar_DruckerSuchen);
  platform::setBackgroundColour(Panel_DruckerSuchen, platform::buttonFaceColour());
  Panel_DruckerSuchen->hide();

  Timer_Datum = new QTimer(this);
  Timer_Datum->setObjectName(QStringLiteral("Timer_Datum"));
  // About three ticks a second: the clock shows a new second at most about a third of a second
  // late, and the counter buttons get their blink step from the same tick.
  Timer_Datum->setInterval(333);
  connect(Timer_Datum, &QTimer::timeout, this, [this] { Timer_DatumTimer(Timer_Datum); });
  Timer_Datum->start();

  buildMenus();
  layoutRegions();
}

void TForm_Main::layoutRegions() {
  const int w = width();
  const int h = height();
  // A window lower than the two strips, 64 pixels together, would otherwise give the middle a
  // negative height.
  const int midH = std::max(0, h - kTopHeight - kBottomHeight);
  Panel_LinksOben->setGeometry(0, 0, kLeftWidth, kTopHeight);
  Panel_Links->setGeometry(0, kTopHeight, kLeftWidth, midH);
  Panel_ObenTop->setGeometry(kLeftWidth, 0, w - kLeftWidth, kTopHeight);
  Panel_ObenElse->setGeometry(kLeftWidth, 0, w - kLeftWidth, kTopHeight);
  Panel_Bearbeiten1->setGeometry(kLeftWidth, 0, 120, kTopHeight);
  // Anchored right: keeps its distance to the right edge of the 792 design.
  Panel_Bearbeiten2->setGeometry(w - (kClientWidth - 684), 0, kClientWidth - 684, kTopHeight);
  Panel_Mitte->setGeometry(kLeftWidth, kTopHeight, w - kLeftWidth, midH);
  const int y = h - kBottomHeight;
  Panel_LinksUnten->setGeometry(0, y, kLeftWidth, kBottomHeight);
  const int w5 = 50, w4 = 90, w3 = 90, w2 = 110;
  // The fields are placed from the right edge, x moving left by the width of each. In a window 792
  // wide they start at 742, 652, 562 and 452, and Panel_Unten1 fills the 340 pixels left between
  // 112 and 452.
  int x = w - w5;
  Panel_Unten5->setGeometry(x, y, w5, kBottomHeight);
  x -= w4;
  Panel_Unten4->setGeometry(x, y, w4, kBottomHeight);
  x -= w3;
  Panel_Unten3->setGeometry(x, y, w3, kBottomHeight);
  x -= w2;
  Panel_Unten2->setGeometry(x, y, w2, kBottomHeight);
  Panel_Unten1->setGeometry(kLeftWidth, y, std::max(0, x - kLeftWidth), kBottomHeight);
  Panel_DruckerSuchen->setGeometry(w / 2 - 160, h / 2 - 40, 320, 80);
}

void TForm_Main::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A resize that arrives before buildRegions has run finds no panels to place; Panel_Mitte is
  // null until then.
  if (Panel_Mitte) layoutRegions();
}

// -------------------------------------------------------------------- menus

QAction* TForm_Main::Item(const QString& name) const { return findChild<QAction*>(name); }

// ------------------------------------------------- the frame for the pages

void TForm_Main::showPageCaption(const QString& text) {
  Label_ObenElse->setText(text);
  Panel_ObenElse->raise();
}

void TForm_Main::showGroupCaption() { Panel_ObenTop->raise(); }

// The colour is written to both text roles of the palette and, as a plain number, to the property
// FontColour, so it can be read back from the widget without its palette.
void TForm_Main::setStatusColour(const QColor& colour) {
  for (QWidget* w : std::initializer_list<QWidget*>{Panel_Unten1, Panel_Unten2, Panel_Unten3, Panel_Unten4,
                                                    Panel_Unten5}) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    w->setPalette(p);
    w->setProperty("FontColour", colour.rgb());
  }
}

// Locks or frees the page buttons and the status fields together and turns the status texts grey
// while they are locked. Enabling SpeedButton_Gruppen also raises the EnabledChange event on which
// eventFilter ends the wait for keys after the start-up.
void TForm_Main::enableFrame(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{SpeedButton_Gruppen, SpeedButton_Drucker, SpeedButton_Zaehler,
                                                    SpeedButton_Service})
    w->setEnabled(on);
  // Help and shop are never locked; freeing the frame frees them too.
  if (on) {
    SpeedButton_Hilfe->setEnabled(true);
    SpeedButton_Kaufen->setEnabled(true);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{Panel_Unten1, Panel_Unten2, Panel_Unten3, Panel_Unten4,
                                                    Panel_Unten5})
    w->setEnabled(on);
  setStatusColour(on ? QColor(Qt::black) : QColor(128, 128, 128));
}

// The tag is the state that the rest of the code reads and SaveWindowSettings writes; the icon
// only shows it. A null item, as Item returns for an unknown name, is passed over.
void TForm_Main::SetTicked(QAction* item, bool ticked) {
  if (!item) return;
  platform::setTag(item, ticked ? 1 : 0);
  item->setIcon(QIcon((ticked ? Image_Markiert : Image_Unmarkiert)->pixmap()));
}

// The list has the order of kZoomSteps, smallest first, whatever the order in the menu, so its
// neighbours are the next smaller and the next larger step.
QList<QAction*> TForm_Main::ZoomItems() const {
  QList<QAction*> items;
  for (int z : kZoomSteps) items.append(Item(QStringLiteral("MenuItem_Zoom%1").arg(z)));
  return items;
}

void TForm_Main::buildMenus() {
  // The object names given here are how the rest of the code finds an entry: Item looks an action
  // up by name and returns null for one it does not find. A renamed entry therefore needs the same
  // change wherever its name is used.
  auto menu = [&](const char* name) {
    auto* m = new QMenu(this);
    m->setObjectName(QString::fromLatin1(name));
    return m;
  };
  // The shortcut texts are only shown; the key map handles the keys.
  auto item = [&](QMenu* m, const char* name, const QString& caption, const QString& shortcut = QString()) {
    // Qt shows the text behind the tab in the shortcut column of the menu without registering a
    // key. A new shortcut text therefore needs its own case in FormKeyDown, or the key does
    // nothing.
    QAction* a = m->addAction(shortcut.isEmpty() ? caption : caption + QLatin1Char('\t') + shortcut);
    a->setObjectName(QString::fromLatin1(name));
    platform::setTag(a, 0);
    return a;
  };
  auto finish = [&](QMenu* m) {
    m->addSeparator();
    m->addAction(QStringLiteral(" "));
  };

  PopupMenu_Algemein = menu("PopupMenu_Algemein");
  connect(item(PopupMenu_Algemein, "Bedienungsmodus", QStringLiteral("Bedienungsmodus")), &QAction::triggered, this,
          [this] { BedienungsmodusClick(this); });
  connect(item(PopupMenu_Algemein, "Sprache", QStringLiteral("Sprache")), &QAction::triggered, this,
          [this] { SpracheClick(this); });
  connect(item(PopupMenu_Algemein, "PrintScreen", QStringLiteral("Bildschirm drucken"), QStringLiteral("Ctrl+P")),
          &QAction::triggered, this, [this] { PrintScreenClick(this); });
  connect(item(PopupMenu_Algemein, "PrintRapport", QStringLiteral("Rapport drucken"), QStringLiteral("Ctrl+Q")),
          &QAction::triggered, this, [this] { PrintRapportClick(this); });
  finish(PopupMenu_Algemein);

  PopupMenu_Hilfe = menu("PopupMenu_Hilfe");
  connect(item(PopupMenu_Hilfe, "PopupMenu_Hilfe_Hilfe", QStringLiteral("Benutzerhandbuch"), QStringLiteral("F1")),
          &QAction::triggered, this, [this] { PopupMenu_Hilfe_HilfeClick(this); });
  connect(item(PopupMenu_Hilfe, "PopupMenu_Hilfe_Support", QStringLiteral("TeamViewer")), &QAction::triggered, this,
          [this] { PopupMenu_Hilfe_SupportClick(this); });
  connect(item(PopupMenu_Hilfe, "PopupMenu_Hilfe_Email", QStringLiteral("E-Mail")), &QAction::triggered, this,
          [this] { PopupMenu_Hilfe_EmailClick(this); });
  connect(item(PopupMenu_Hilfe, "PopupMenu_Hilfe_Info", QStringLiteral("Info")), &QAction::triggered, this,
          [this] { PopupMenu_Hilfe_InfoClick(this); });
  finish(PopupMenu_Hilfe);

  PopupMenu_AuswahlGruppeLaden = menu("PopupMenu_AuswahlGruppeLaden");
  connect(item(PopupMenu_AuswahlGruppeLaden, "DrucktextgruppeLadenNeu", QStringLiteral("Neu..."),
               QStringLiteral("Ctrl+N")),
          &QAction::triggered, this, [this] { DrucktextgruppeLadenNeuClick(this); });
  connect(item(PopupMenu_AuswahlGruppeLaden, "DrucktextgruppeLadenLaden", QStringLiteral("Öffnen..."),
               QStringLiteral("Ctrl+O")),
          &QAction::triggered, this, [this] { DrucktextgruppeLadenLadenClick(this); });
  // The ten places for recent groups are made once, hidden and without text. The index is copied
  // into each handler, so the entry OeffnenLast3 calls OeffnenLastClick(3).
  for (int i = 0; i < 10; ++i) {
    const QByteArray n = "OeffnenLast" + QByteArray::number(i);
    QAction* a = item(PopupMenu_AuswahlGruppeLaden, n.constData(), QString());
    a->setVisible(false);
    connect(a, &QAction::triggered, this, [this, i] { OeffnenLastClick(i); });
  }
  QAction* clearRecent = item(PopupMenu_AuswahlGruppeLaden, "OeffnenLoeschen", QStringLiteral("Liste löschen"));
  connect(clearRecent, &QAction::triggered, this, [this, clearRecent] { OeffnenLoeschenClick(clearRecent); });
  connect(item(PopupMenu_AuswahlGruppeLaden, "DrucktextgruppeImportieren", QStringLiteral("Importieren...")),
          &QAction::triggered, this, [this] { DrucktextgruppeImportierenClick(this); });
  finish(PopupMenu_AuswahlGruppeLaden);

  PopupMenu_AuswahlGruppeSpeichern = menu("PopupMenu_AuswahlGruppeSpeichern");
  connect(item(PopupMenu_AuswahlGruppeSpeichern, "DrucktextgruppeSpeichernSpeichern", QStringLiteral("Speichern"),
               QStringLiteral("Ctrl+S")),
          &QAction::triggered, this, [this] { DrucktextgruppeSpeichernSpeichernClick(this); });
  connect(item(PopupMenu_AuswahlGruppeSpeichern, "DrucktextgruppeSpeichernSpeichernUnter",
               QStringLiteral("Speichern unter...")),
          &QAction::triggered, this, [this] { DrucktextgruppeSpeichernSpeichernUnterClick(this); });
  connect(item(PopupMenu_AuswahlGruppeSpeichern, "DrucktextgruppeExportierenNach", QStringLiteral("Exportieren...")),
          &QAction::triggered, this, [this] { DrucktextgruppeExportierenNachClick(this); });
  finish(PopupMenu_AuswahlGruppeSpeichern);

  PopupMenu_AuswahlBearbeiten = menu("PopupMenu_AuswahlBearbeiten");
  {
    QMenu* m = PopupMenu_AuswahlBearbeiten;
    using Handler = void (TForm_Main::*)(QObject*);
    // The edit commands share one signature, so a single helper can take any of them as a member
    // pointer and call it with the main window as sender. The enabled flag is only the state at
    // the start.
    auto command = [&](QMenu* in, const char* name, const QString& caption, Handler h, bool enabled,
                       const QString& shortcut = QString()) {
      QAction* a = item(in, name, caption, shortcut);
      a->setEnabled(enabled);
      connect(a, &QAction::triggered, this, [this, h] { (this->*h)(this); });
      return a;
    };
    // A submenu is found and switched through its menuAction, which gets the name and starts
    // disabled. The entries inside are enabled themselves, so freeing this one action opens the
    // whole submenu.
    auto subMenu = [&](QMenu* in, const char* name, const QString& caption) {
      QMenu* sub = in->addMenu(caption);
      sub->menuAction()->setObjectName(QString::fromLatin1(name));
      platform::setTag(sub->menuAction(), 0);
      sub->menuAction()->setEnabled(false);
      return sub;
    };
    command(m, "BearbeitenBearbeiten", QStringLiteral("Bearbeiten..."), &TForm_Main::BearbeitenBearbeitenClick, true,
            QStringLiteral("Ctrl+E"));
    m->addSeparator();
    command(m, "BearbeitenHinzufgenDrucktext", QStringLiteral("Neu"), &TForm_Main::BearbeitenHinzufgenDrucktextClick,
            true, QStringLiteral("Ins"));
    command(m, "BearbeitenLeeren", QStringLiteral("Leeren"), &TForm_Main::BearbeitenLeerenClick, true);
    command(m, "BearbeitenEntfernen", QStringLiteral("Entfernen"), &TForm_Main::BearbeitenEntfernenClick, false,
            QStringLiteral("Del"));
    m->addSeparator();
    command(m, "BearbeitenKopieren", QStringLiteral("Kopieren"), &TForm_Main::BearbeitenKopierenClick, true,
            QStringLiteral("Ctrl+C"));
    command(m, "BearbeitenAusschneiden", QStringLiteral("Ausschneiden"), &TForm_Main::BearbeitenAusschneidenClick,
            false, QStringLiteral("Ctrl+X"));
    command(m, "BearbeitenEinfuegen", QStringLiteral("Einfügen"), &TForm_Main::BearbeitenEinfuegenClick, false,
            QStringLiteral("Ctrl+V"));
    command(m, "BearbeitenEinfuegenObjekte", QStringLiteral("- Objekte"), &TForm_Main::BearbeitenEinfuegenObjekteClick,
            false);
    QMenu* objects = subMenu(m, "BearbeitenEinfuegenObjekte2", QStringLiteral("- Objekte..."));
    command(objects, "BearbeitenEinfuegenObjekteK1", QStringLiteral("Objekte  x.1"),
            &TForm_Main::BearbeitenEinfuegenObjekteK1Click, true);
    command(objects, "BearbeitenEinfuegenObjekteK2", QStringLiteral("Objekte  x.2"),
            &TForm_Main::BearbeitenEinfuegenObjekteK2Click, true);
    command(objects, "BearbeitenEinfuegenObjekteK3", QStringLiteral("Objekte  x.3"),
            &TForm_Main::BearbeitenEinfuegenObjekteK3Click, true);
    command(objects, "BearbeitenEinfuegenObjekteK4", QStringLiteral("Objekte  x.4"),
            &TForm_Main::BearbeitenEinfuegenObjekteK4Click, true);
    command(m, "BearbeitenEinfuegenParameter", QStringLiteral("- Parameter"),
            &TForm_Main::BearbeitenEinfuegenParameterClick, false);
    QMenu* parameters = subMenu(m, "BearbeitenEinfuegenParameter2", QStringLiteral("- Parameter..."));
    command(parameters, "BearbeitenEinfuegenParameterX", QStringLiteral("Parameter X"),
            &TForm_Main::BearbeitenEinfuegenParameterXClick, true);
    command(parameters, "BearbeitenEinfuegenParameterXWarten", QStringLiteral("Parameter X Warten Links/Rechts"),
            &TForm_Main::BearbeitenEinfuegenParameterXWartenClick, true);
    command(parameters, "BearbeitenEinfuegenParameterY", QStringLiteral("Parameter Y"),
            &TForm_Main::BearbeitenEinfuegenParameterYClick, true);
    m->addSeparator();
    command(m, "BearbeitenEinfuegenAlle", QStringLiteral("Einfügen für alle"), &TForm_Main::BearbeitenEinfuegenAlleClick,
            false);
    command(m, "BearbeitenEinfuegenAlleObjekte", QStringLiteral("- Objekte"),
            &TForm_Main::BearbeitenEinfuegenAlleObjekteClick, false);
    command(m, "BearbeitenEinfuegenAlleParameter", QStringLiteral("- Parameter"),
            &TForm_Main::BearbeitenEinfuegenAlleParameterClick, false, QStringLiteral("Ctrl+R"));
    QMenu* all = subMenu(m, "BearbeitenEinfuegenAlle2", QStringLiteral("- Parameter..."));
    command(all, "BearbeitenEinfuegenAlleParameterX", QStringLiteral("Parameter X"),
            &TForm_Main::BearbeitenEinfuegenAlleParameterXClick, true);
    command(all, "BearbeitenEinfuegenAlleParameterXWarten", QStringLiteral("Parameter X Warten Links/Rechts"),
            &TForm_Main::BearbeitenEinfuegenAlleParameterXWartenClick, true);
    command(all, "BearbeitenEinfuegenAlleParameterY", QStringLiteral("Parameter Y"),
            &TForm_Main::BearbeitenEinfuegenAlleParameterYClick, true);
    m->addSeparator();
    command(m, "Konvertieren", QStringLiteral("Konvertieren..."), &TForm_Main::KonvertierenClick, true);
  }
  item(PopupMenu_AuswahlBearbeiten, "RapportDaten", QStringLiteral("Rapport drucken"), QStringLiteral("Ctrl+Q"));
  finish(PopupMenu_AuswahlBearbeiten);

  PopupMenu_Vorschau = menu("PopupMenu_Vorschau");
  connect(item(PopupMenu_Vorschau, "MenuItem_AnsichtParameter", QStringLiteral("Parameter")), &QAction::triggered,
          this, [this] { MenuItem_AnsichtParameterClick(this); });
  connect(item(PopupMenu_Vorschau, "MenuItem_AnsichtDatum", QStringLiteral("Datum Objekte")), &QAction::triggered, this,
          [this] { MenuItem_AnsichtDatumClick(this); });
  PopupMenu_Vorschau->addSeparator();
  connect(item(PopupMenu_Vorschau, "MenuItem_AnsichtTyp1", QStringLiteral("Normal")), &QAction::triggered, this,
          [this] { MenuItem_AnsichtTyp1Click(this); });
  connect(item(PopupMenu_Vorschau, "MenuItem_AnsichtTyp2", QStringLiteral("Vorschau")), &QAction::triggered, this,
          [this] { MenuItem_AnsichtTyp2Click(this); });
  PopupMenu_Vorschau->addSeparator();
  // Runs backwards so that 400 % stands at the top of the menu. The size is cast to int because
  // the index has to fall to -1 to end the loop, which an unsigned one could not.
  for (int i = int(std::size(kZoomSteps)) - 1; i >= 0; --i) {
    const QByteArray n = "MenuItem_Zoom" + QByteArray::number(kZoomSteps[i]);
    QAction* a = item(PopupMenu_Vorschau, n.constData(), QStringLiteral("%1 %").arg(kZoomSteps[i]));
    platform::setTag(a, 0);
    connect(a, &QAction::triggered, this, [this, a] { ZoomClick(a); });
  }
  finish(PopupMenu_Vorschau);

  PopupMenu_Lock = menu("PopupMenu_Lock");
  connect(item(PopupMenu_Lock, "Lock_On", QStringLiteral("Aktivieren...")), &QAction::triggered, this,
          [this] { Lock_OnClick(this); });
  QAction* lockOff = item(PopupMenu_Lock, "Lock_Off", QStringLiteral("Deaktivieren..."));
  lockOff->setEnabled(false);
  connect(lockOff, &QAction::triggered, this, [this] { Lock_OffClick(this); });
  QAction* lockRemove = item(PopupMenu_Lock, "Lock_Entfernen", QStringLiteral("Entfernen..."));
  lockRemove->setEnabled(false);
  connect(lockRemove, &QAction::triggered, this, [this] { Lock_EntfernenClick(this); });
  finish(PopupMenu_Lock);

  PopupMenu_AuswahlGruppeSchliessen = menu("PopupMenu_AuswahlGruppeSchliessen");
  connect(item(PopupMenu_AuswahlGruppeSchliessen, "DrucktextgruppeSchliessenJa", QStringLiteral("Ja")),
          &QAction::triggered, this, [this] { DrucktextgruppeSchliessenJaClick(this); });
  connect(item(PopupMenu_AuswahlGruppeSchliessen, "DrucktextgruppeSchliessenNein", QStringLiteral("Nein")),
          &QAction::triggered, this, [this] { DrucktextgruppeSchliessenNeinClick(this); });
  finish(PopupMenu_AuswahlGruppeSchliessen);

  PopupMenu_Leer = menu("PopupMenu_Leer");
}

// -------------------------------------------------------------------- pages

void TForm_Main::switchPage(int page) {
  struct Shape {
    QWidget* shape;
    QColor colour;
  };
  // The rows follow the order of enum Page, because the loop below compares its index with the
  // page. The editor has no row: it is opened by BeginEdit and not by a page button.
  const Shape shapes[] = {{ShapeDaten, QColor(114, 114, 141)},
                          {ShapePrinter, QColor(138, 117, 138)},
                          {ShapeZaehler, QColor(117, 138, 122)},
                          {ShapePC, QColor(128, 128, 128)}};
  for (int i = 0; i < 4; ++i)
    platform::setBackgroundColour(shapes[i].shape, i == page ? shapes[i].colour : platform::buttonFaceColour());
  update();
  // Closing the printer part gives the printer page back: first.
  FrameService->CloseService();
  // The pages are closed before one is shown, so two of them never share the cell, and a click on
  // the page already open closes and opens it again. The editor is left out here; BeginEdit
  // disables the page buttons while it is shown.
  FrameAuswahl->HideFrame();
  FrameDrucker->HideFrame();
  FrameZaehler->HideFrame();
  switch (page) {
    case PageGroup: FrameAuswahl->ShowFrame(); break;
    case PagePrinter: FrameDrucker->ShowFrame(); break;
    case PageCounter: FrameZaehler->ShowFrame(); break;
    default: FrameService->ShowPcPart(); break;
  }
}

void TForm_Main::SpeedButton_GruppenClick(QObject*) { switchPage(PageGroup); }
void TForm_Main::SpeedButton_DruckerClick(QObject*) { switchPage(PagePrinter); }
void TForm_Main::SpeedButton_ZaehlerClick(QObject*) { switchPage(PageCounter); }
void TForm_Main::SpeedButton_ServiceClick(QObject*) { switchPage(PagePc); }

// -------------------------------------------------------------------- input

void TForm_Main::FormKeyDown(QObject*, int key, Qt::KeyboardModifiers shift) {
  const bool plain = platform::modifiersAre(shift, Qt::NoModifier);
  const bool ctrl = platform::modifiersAre(shift, Qt::ControlModifier);
  TFrame_Auswahl* g = FrameAuswahl;
  // Only the first page in this chain that is not hidden gets the key. The empty branch of the
  // editor keeps its keys from reaching the printer page's branch, and the print and help keys
  // after the chain work on every page.
  if (!g->isHidden()) {
    // The state of this one button stands for all the editing keys. Moving through the print texts
    // does not ask for it.
    const bool edit = g->SpeedButton_Bearbeiten->isEnabled();
    if (plain) {
      switch (key) {
        case Qt::Key_PageUp:
        case Qt::Key_Up: g->SelectPrevious(); break;
        case Qt::Key_PageDown:
        case Qt::Key_Down: g->SelectNext(); break;
        case Qt::Key_Left: g->SelectPreviousSet(); break;
        case Qt::Key_Right: g->SelectNextSet(); break;
        case Qt::Key_Home: g->SelectPrintText(0); break;
        // Positions count from 0: in a group of five print texts End selects number 4.
        case Qt::Key_End: g->SelectPrintText(g->GetCount() - 1); break;
        case Qt::Key_Insert:
          if (edit) BearbeitenHinzufgenDrucktextClick(this);
          break;
        case Qt::Key_Delete:
          if (edit) BearbeitenEntfernenClick(this);
          break;
        default: break;
      }
    } else if (ctrl) {
      switch (key) {
        case Qt::Key_C:
          if (edit) BearbeitenKopierenClick(this);
          break;
        case Qt::Key_X:
          if (edit) BearbeitenAusschneidenClick(this);
          break;
        case Qt::Key_V:
          // The menu entry is asked as well, so the key does nothing that the menu would not offer
          // at that moment. Ctrl+R below follows the same rule.
          if (edit && Item(QStringLiteral("BearbeitenEinfuegen"))->isEnabled()) BearbeitenEinfuegenClick(this);
          break;
        case Qt::Key_R:
          if (edit && Item(QStringLiteral("BearbeitenEinfuegenAlleParameter"))->isEnabled())
            BearbeitenEinfuegenAlleParameterClick(this);
          break;
        case Qt::Key_E:
          if (edit) BearbeitenBearbeitenClick(this);
          break;
        case Qt::Key_N:
          if (g->SpeedButton_Oeffnen->isEnabled()) DrucktextgruppeLadenNeuClick(this);
          break;
        case Qt::Key_O:
          if (g->SpeedButton_Oeffnen->isEnabled()) DrucktextgruppeLadenLadenClick(this);
          break;
        case Qt::Key_S:
          if (g->SpeedButton_Speichern->isEnabled()) DrucktextgruppeSpeichernSpeichernClick(this);
          break;
        default: break;
      }
    }
  } else if (!FrameBearbeiten->isHidden()) {
    // The editor handles its own keys.
  } else if (!FrameDrucker->isHidden()) {
    const bool idle = !FrameDrucker->Timer_Herzschlag->isActive();
    const int mode = FrameDrucker->GetMode();
    if (plain && key == Qt::Key_Space && idle && (mode == 1 || mode == 2 || mode == 4))
      FrameDrucker->ToggleCurrentPrinterMark();
    else if (ctrl && key == Qt::Key_A && idle && mode == 1)
      FrameDrucker->ToggleAllPrinterMarks();
  }
  if (ctrl && key == Qt::Key_P) PrintScreenClick(this);
  else if (ctrl && key == Qt::Key_Q) PrintRapportClick(this);
  else if (plain && key == Qt::Key_F1) PopupMenu_Hilfe_HilfeClick(this);
}

// True tells eventFilter to swallow the event. While the group page is open the wheel is taken
// even if the window is disabled, only the selection then stays where it is; on the other pages
// false lets the wheel scroll as usual.
bool TForm_Main::FormMouseWheelDown(QObject*, Qt::KeyboardModifiers) {
  if (FrameAuswahl->isHidden()) return false;
  if (isEnabled()) FrameAuswahl->SelectNext();
  return true;
}

bool TForm_Main::FormMouseWheelUp(QObject*, Qt::KeyboardModifiers) {
  if (FrameAuswahl->isHidden()) return false;
  if (isEnabled()) FrameAuswahl->SelectPrevious();
  return true;
}

bool TForm_Main::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    // Only the search the start-up began is waited for: later printer
    // actions lock the page buttons as ever, and keys act at once.
    if (watched == SpeedButton_Gruppen && SpeedButton_Gruppen->isEnabled()) searchWait_.invalidate();
    return false;
  }
  if (event->type() == QEvent::Shortcut) {
    // A page button's mnemonic switches the page on the key press itself
    // (the button's own animated click would switch 100 ms later, after
    // the next key has already met the old page).
    auto* b = qobject_cast<QToolButton*>(watched);
    if (!b || (b != SpeedButton_Gruppen && b != SpeedButton_Drucker && b != SpeedButton_Zaehler &&
               b != SpeedButton_Service))
      return false;
    auto* se = static_cast<QShortcutEvent*>(event);
    // Only the button's own Alt key is taken over. An ambiguous shortcut, or another one set on
    // the same button, goes its usual way through Qt.
    if (se->isAmbiguous() || se->key() != QKeySequence::mnemonic(b->text())) return false;
    // click() emits clicked at once, so the page has changed when this call returns. The true
    // after it keeps the button from handling the same shortcut a second time.
    b->click();
    return true;
  }
  if (event->type() != QEvent::Wheel) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  // Events in other windows, such as dialogs, are left alone, and so are turns without a vertical
  // part, where dy is 0.
  if (!w || w->window() != this) return false;
  auto* we = static_cast<QWheelEvent*>(event);
  const int dy = we->angleDelta().y();
  if (dy == 0) return false;
  // Turning the wheel towards the user gives a negative value: -120 selects the next print text,
  // 120 the previous one. The size of the turn does not count, only its sign.
  return dy < 0 ? FormMouseWheelDown(this, we->modifiers()) : FormMouseWheelUp(this, we->modifiers());
}

// -------------------------------------------------------------------- clock

QString TForm_Main::DateText(const QDateTime& t) { return t.toString(QStringLiteral("dd.MM.yyyy")); }
QString TForm_Main::TimeText(const QDateTime& t) { return t.toString(QStringLiteral("hh:mm:ss")); }

void TForm_Main::Timer_DatumTimer(QObject*) {
  // Stopped here and started again at the end, so the timer cannot enter this method a second time
  // while it is still busy, and the next tick is counted from the end of the work.
  Timer_Datum->stop();
  const QDateTime now = Now();
  const QString date = DateText(now);
  const QString time = TimeText(now);
  if (platform::tagOf(Panel_LinksUnten) == 0) {
    Panel_LinksUnten->setText(date);
    Panel_LinksUnten->setToolTip(time);
  } else {
    Panel_LinksUnten->setText(time);
    Panel_LinksUnten->setToolTip(date);
  }
  // On the first tick lastDateText_ is still empty and the text is only remembered. After that the
  // edited print text is updated once each time the day changes, not at every tick.
  if (date != lastDateText_) {
    // Date elements of the print text being edited may show another date now.
    if (!lastDateText_.isEmpty()) FrameBearbeiten->Frame_DrucktextBearbeiten->Update();
    lastDateText_ = date;
  }
  FrameZaehler->BlinkCounterButtons();
  Timer_Datum->start();
}

void TForm_Main::Panel_LinksUntenMouseDown(Qt::MouseButton) {
  platform::setTag(Panel_LinksUnten, platform::tagOf(Panel_LinksUnten) == 0 ? 1 : 0);
  // Called directly so the other value appears with the click and not at the next tick; this also
  // starts the timer's interval afresh.
  Timer_DatumTimer(Panel_LinksUnten);
}

// --------------------------------------------------------------- status bar

void TForm_Main::Panel_Unten1MouseDown(Qt::MouseButton b) {
  if (b == Qt::LeftButton) KonvertierenClick(Panel_Unten1);
}

// The left half, which shows +, moves forward, and the right half, which shows -, moves back.
void TForm_Main::Label_Unten2lMouseDown(Qt::MouseButton b) {
  if (b == Qt::LeftButton) FrameAuswahl->SelectNext();
}

void TForm_Main::Label_Unten2rMouseDown(Qt::MouseButton b) {
  if (b == Qt::LeftButton) FrameAuswahl->SelectPrevious();
}

void TForm_Main::Panel_Unten3MouseDown(Qt::MouseButton b) {
  if (b != Qt::LeftButton) return;
  // The tag of the preview entry decides: 1 goes back to the normal view, and every other value
  // goes to the preview. That matters because LoadWindowSettings keeps the number from the file as
  // the tag even if it is neither 0 nor 1.
  if (platform::tagOf(Item(QStringLiteral("MenuItem_AnsichtTyp2"))) == 1) MenuItem_AnsichtTyp1Click(Panel_Unten3);
  else MenuItem_AnsichtTyp2Click(Panel_Unten3);
}

// Finds the ticked step and clicks the one after it: with 50 % ticked, at position 2, it chooses
// position 3, which is 75 %. The loop stops one short of the end, so at 400 % nothing happens, and
// neither does anything when no step is ticked.
void TForm_Main::Label_Unten4lMouseDown(Qt::MouseButton b) {
  if (b != Qt::LeftButton) return;
  const QList<QAction*> items = ZoomItems();
  for (int i = 0; i + 1 < items.size(); ++i) {
    if (platform::tagOf(items[i]) == 1) {
      ZoomClick(items[i + 1]);
      return;
    }
  }
}

// The mirror image for smaller steps: it starts at position 1, so 50 % goes to 25 % and at 10 %
// nothing happens.
void TForm_Main::Label_Unten4rMouseDown(Qt::MouseButton b) {
  if (b != Qt::LeftButton) return;
  const QList<QAction*> items = ZoomItems();
  for (int i = 1; i < items.size(); ++i) {
    if (platform::tagOf(items[i]) == 1) {
      ZoomClick(items[i - 1]);
      return;
    }
  }
}

void TForm_Main::Panel_Unten5MouseDown(Qt::MouseButton b) {
  if (b != Qt::LeftButton) return;
  if (FrameAuswahl->Locked) Lock_OffClick(Panel_Unten5);
  else Lock_OnClick(Panel_Unten5);
}

// The report entry is set each time just before the menu opens, since the page may have changed
// since the last time. The group page and the service page in view modes 0 and 1 have a report; on
// the editor, printer and counter pages the entry is off.
void TForm_Main::Label_LinksObenClick(QObject*) {
  bool enable = false;
  if (!FrameAuswahl->isHidden()) enable = true;
  else if (!FrameBearbeiten->isHidden() || !FrameDrucker->isHidden()) enable = false;
  else if (!FrameService->isHidden()) enable = FrameService->GetViewMode() == 0 || FrameService->GetViewMode() == 1;
  Item(QStringLiteral("PrintRapport"))->setEnabled(enable);
  const QPoint topLeft = Panel_LinksOben->mapToGlobal(QPoint(0, 0));
  // The divisions are whole-numbered and run from the left: for the panel of 112 x 40 pixels the
  // menu opens at 112 / 6 * 4 - 1 = 71 to the right and 40 / 2 - 1 = 19 down.
  PopupMenu_Algemein->popup(
      QPoint(topLeft.x() + Panel_LinksOben->width() / 6 * 4 - 1, topLeft.y() + Panel_LinksOben->height() / 2 - 1));
}

void TForm_Main::SpeedButton_HilfeClick(QObject*) {
  // Draws the button at once, without waiting for the event loop, before the menu opens beside it.
  SpeedButton_Hilfe->repaint();
  const QPoint topLeft = SpeedButton_Hilfe->mapToGlobal(QPoint(0, 0));
  PopupMenu_Hilfe->popup(QPoint(topLeft.x() + SpeedButton_Hilfe->width() - 1, topLeft.y() - 1));
}

// -------------------------------------------------------------------- close

bool TForm_Main::FormClose() {
  // A group load or save keeps the window answering while it runs, so a
  // close can arrive in the middle of it: the group is then neither the old
  // one nor the new one yet, and the unsaved mark still belongs to the group
  // being replaced. Such a close is refused like one during a printer
  // action; the next one, after the load, decides.
  if ((Form_AssistentDruckersuchen && Form_AssistentDruckersuchen->isVisible()) || !isEnabled() ||
      !FrameDrucker->Panel_Aktion->isEnabled() || FrameZaehler->CountRunningCounters() != 0 ||
      (FrameAuswahl && FrameAuswahl->IsBusy())) {
    // The beep and the flashing are the only answer to this refusal; no box is opened, because a
    // printer action or a load may be running.
    platform::Beep(platform::BeepKind::Error);
    platform::flashWindow(this);
    return false;
  }
  // The visible save button stands for unsaved data. isHidden asks for the button's own state,
  // which holds even while its panel or the window is not shown. The group page is opened first,
  // so the operator has the save button in view behind the message.
  if (!SpeedButton_DrucktextgruppeSpeichern->isHidden()) {
    SpeedButton_GruppenClick(this);
    const QStringList& m = FrameService->MessageTexts;
    platform::ShowMessage(platform::MessageKind::Error, m.value(TFrame_Service::kUnsavedText1) + QStringLiteral(" \n") +
                                                            m.value(TFrame_Service::kUnsavedText2) +
                                                            QStringLiteral(" \n\n"));
    return false;
  }
  // No refusal comes after this line, so the lists are written, the browser thread suspended and
  // the window hidden only for a close that goes through.
  SaveKeptLists();
  if (Form_Browser) Form_Browser->SuspendThread();
  // Asked while the window is still shown, and only if the agreement is not there yet. What counts
  // afterwards is InstallAgreed, read once at the end of this method.
  if (Form_Update && Form_Update->UpdateReady && !Form_Update->InstallAgreed) Form_Update->AskInstall();
  if (Form_Browser) Form_Browser->close();
  hide();
  const QString endSound = PathTable.value(platform::PathIndex::PathSound) + QStringLiteral("01.wav");
  // Played after the window is hidden, so the wait for its end is not seen. A missing file is
  // passed over in silence; one that cannot be played gives the error beep.
  if (QFileInfo::exists(endSound) && !platform::PlaySoundSync(endSound)) platform::Beep(platform::BeepKind::Error);
  // The data root stays locked and the installer waits until the printer
  // threads have ended (FinishClose): a second start must not find the data
  // root free while this program may still write to it. Only a close that
  // went through here installs: an agreement whose close was refused does not
  // carry over to a session's end.
  installAtEnd_ = Form_Update && Form_Update->InstallAgreed;
  return true;
}

// The lists are members of the window and its pages, and the result only points to them. It is put
// together anew at each call, because the printer and counter pages may not exist yet, and it must
// not be kept longer than the pages live.
std::vector<platform::KeptList*> TForm_Main::KeptLists() {
  std::vector<platform::KeptList*> lists = {&WindowSettingsFile, &RecentGroupsFile};
  if (FrameDrucker)
    for (platform::KeptList& l : FrameDrucker->PrinterListFiles) lists.push_back(&l);
  if (FrameZaehler) lists.push_back(&FrameZaehler->CounterListFile);
  return lists;
}

void TForm_Main::SaveKeptLists() {
  // A restore that replaces the settings files may be swapping them right
  // now; what it leaves there (the new files, or the old ones when it rolls
  // back) is what stays.
  if (FrameService && FrameService->RestoreRunning() && FrameService->PcRestoreThread &&
      FrameService->PcRestoreThread->RestoreSettings) {
    // A note for SaveKeptListsLeftToRestore, which writes the lists later if the restore ended
    // without reaching the files.
    listsLeftToRestore_ = true;
    return;
  }
  writeKeptLists();
}

void TForm_Main::writeKeptLists() {
  // Cleared before the writing, so a later call of SaveKeptListsLeftToRestore finds nothing left
  // to do.
  listsLeftToRestore_ = false;
  // Each list is written only over what the program has read from it.
  SaveRecentGroups();
  SaveWindowSettings();
  if (FrameDrucker) FrameDrucker->SavePrinterLists();
  if (FrameZaehler) FrameZaehler->SaveCounters();
}

// The second half of SaveKeptLists for a program that ends during a restore. It does nothing
// unless a save was put off. It is meant for the time after the restore has had its chance to end,
// since a restore still running means no write.
void TForm_Main::SaveKeptListsLeftToRestore() {
  if (!listsLeftToRestore_ || !FrameService) return;
  const Thread_Herstellen* restore = FrameService->PcRestoreThread;
  // Still running (it overstayed the end's bound), or it came to its swaps:
  // what it left there stays.
  if (!restore || !restore->EndedBeforeSwapping()) return;
  writeKeptLists();
}

void TForm_Main::ReportUnusableLists() {
  QStringList problems;
  for (const platform::KeptList* list : KeptLists())
    if (!list->Problem().isEmpty()) problems << list->Problem();
  if (problems.isEmpty()) return;
  // Said once per start, after the start-up's last step has returned (a box
  // shown inside that step would hold the start-up thread).
  const QString text = QStringLiteral("Einstellungen konnten nicht übernommen werden:\n\n") +
                       problems.join(QStringLiteral("\n\n"));
  // The zero timer puts the box off until control is back in the event loop, and the text is
  // copied into the call. With this window as context, the call is dropped if the window is
  // destroyed first.
  QTimer::singleShot(0, this, [text] { platform::ShowMessage(platform::MessageKind::Error, text); });
}

// Decides about the data root's lock for good, so it has to run after the last write of this
// program. The lock is released before the installer starts; without an installation it stays
// until the process is gone. installAtEnd_ can only be true if Form_Update existed in FormClose,
// and that window must still exist here.
void TForm_Main::FinishClose() {
  if (installAtEnd_) {
    InstanceMutex.release();
    Form_Update->RunInstaller();
    return;
  }
  InstanceMutex.keepUntilProcessEnd();
}

void TForm_Main::closeEvent(QCloseEvent* event) {
  // FormClose has already given its own signal or message when it refuses, so only the event is
  // turned down here.
  if (!FormClose()) {
    event->ignore();
    return;
  }
  event->accept();
  // Closing the main window ends the program even while another window
  // (a modeless message window, for example) is still shown.
  QCoreApplication::quit();
}

void TForm_Main::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The smallest size holds only while the window is shown.
  setMinimumSize(kMinClientWidth, kMinClientHeight);
  // Stored before the start-up is told, so code woken by MainWindowShown already finds the window
  // marked as shown.
  visibleFlag_.store(true);
  Thread_Startup::MainWindowShown();
}

void TForm_Main::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous()) return;  // minimised: still visible to the program
  visibleFlag_.store(false);
  setMinimumSize(0, 0);
}

// ------------------------------------------- services of Parts not built yet
//
// Commands refuse with the error beep while there is nothing they could act
// on; without the group panel no print text is ever current.

bool TForm_Main::commandRefused() {
  // The result is always true, so a caller can beep and test in one expression.
  platform::Beep(platform::BeepKind::Error);
  return true;
}

// Writes 26 lines whose meaning lies in their position alone: 0 the version, 1 to 5 state and
// place of the window, 6 to 8 the start page, 9 to 11 the quick-edit form, 12 to 23 the ticks of
// the view menu, 24 and 25 the views of the printer and counter pages. LoadWindowSettings reads
// the same positions, so a change to one needs the same change in the other and in
// kWindowSettingsLines.
void TForm_Main::SaveWindowSettings() {
  // 0 is normal, 1 minimised, 2 maximised. Minimised is asked first because a window can be both,
  // and LoadWindowSettings brings state 1 back as a normal window.
  auto state = [](const QWidget* w) { return w->isMinimized() ? 1 : w->isMaximized() ? 2 : 0; };
  QStringList lines;
  // The last three values mark the start page and are fixed: 0, 1, 0 means the printer page,
  // whatever page is open when the settings are written.
  lines << QStringLiteral("V02.00") << QString::number(state(this)) << QString::number(x())
        << QString::number(y()) << QString::number(width()) << QString::number(height()) << QStringLiteral("0")
        << QStringLiteral("1") << QStringLiteral("0");
  // Without the quick-edit form its three lines are still written, so the later positions do not
  // move; 1, 800 and 600 are the same values the reading falls back on.
  const QWidget* quick = Form_Formular;
  lines << QString::number(quick ? state(quick) : 1) << QString::number(quick ? quick->width() : 800)
        << QString::number(quick ? quick->height() : 600);
  for (const char* n : {"MenuItem_AnsichtParameter", "MenuItem_AnsichtDatum", "MenuItem_AnsichtTyp1",
                        "MenuItem_AnsichtTyp2", "MenuItem_Zoom400", "MenuItem_Zoom200", "MenuItem_Zoom150",
                        "MenuItem_Zoom100", "MenuItem_Zoom75", "MenuItem_Zoom50", "MenuItem_Zoom25",
                        "MenuItem_Zoom10"}) {
    // A report's own choice of parameters and dates is not the user's.
    const QString name = QString::fromLatin1(n);
    lines << QString::number(userViewTicks_.value(name, platform::tagOf(Item(name))));
  }
  lines << QString::number(platform::tagOf(FrameDrucker->PopupMenu_DruckerAnsicht))
        << QString::number(platform::tagOf(FrameZaehler->PopupMenu_DruckerAnsicht));
  WindowSettingsFile.Write(lines);
}

// Sets the defaults first, printer page, normal view and 50 %, and then lays over them as much of
// the file as can be used. Each early return below therefore leaves the window in a state that
// fits together up to that point.
void TForm_Main::LoadWindowSettings() {
  // A page the operator has clicked meanwhile stays: the saved one is only
  // where the program starts.
  const bool keepPage = pageChosenDuringStartup_;
  if (!keepPage) SpeedButton_DruckerClick(this);
  SetTicked(Item(QStringLiteral("MenuItem_AnsichtTyp1")), true);
  for (int z : {200, 150, 100, 75, 25, 10}) SetTicked(Item(QStringLiteral("MenuItem_Zoom%1").arg(z)), false);
  SetTicked(Item(QStringLiteral("MenuItem_Zoom50")), true);
  Panel_Unten3->setText(QStringLiteral("Normal"));
  FrameAuswahl->SetView(0, -1, platform::tagOf(Item(QStringLiteral("MenuItem_AnsichtParameter"))),
                        platform::tagOf(Item(QStringLiteral("MenuItem_AnsichtDatum"))));
  Panel_Unten4->setText(QStringLiteral("50%"));
  FrameAuswahl->SetZoom(50);
  platform::setTag(FrameDrucker->PopupMenu_DruckerAnsicht, 0);
  platform::setTag(FrameZaehler->PopupMenu_DruckerAnsicht, 0);

  QStringList lines;
  const QString path = PathTable.value(platform::PathIndex::PathConfig) + QStringLiteral("Rivezu50_0.ini");
  // Without lines to read the defaults set above stay.
  if (!WindowSettingsFile.Read(path, lines)) return;
  // A file of another form is kept (under another name): what it held is
  // taken as far as it goes, and the next save writes every line anew.
  if (lines.value(0) != QStringLiteral("V02.00") || lines.size() != kWindowSettingsLines)
    WindowSettingsFile.DoesNotFit();
  // A file of another version is not read any further. One of the right version with a different
  // number of lines is read as far as it reaches, but has already been marked as not fitting.
  if (lines.value(0) != QStringLiteral("V02.00")) return;
  // A line that is missing or holds no number gives the fallback: value() returns an empty text
  // for a position past the end, and toInt then fails.
  auto number = [&](int line, int fallback) {
    bool ok = false;
    const int v = lines.value(line).trimmed().toInt(&ok);
    return ok ? v : fallback;
  };
  // Lines the file does not have end the reading; what came before stays.
  if (lines.size() < 6) return;
  // Without a screen a desk of 1280 x 1024 is assumed, so the tests of size and place still have
  // something to compare with.
  const QRect desk = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 1024);
  const int state = number(1, 1);
  if (state == 0) {
    showNormal();
    int l = number(2, 0), t = number(3, 0), w = number(4, 800), h = number(5, 600);
    // The size is corrected before the place, because centring uses the corrected size. On a desk
    // 1920 wide a saved width of 1920 becomes 800, and a left edge of -8 then becomes 1920 / 2 -
    // 800 / 2 = 560.
    if (w >= desk.width()) w = 800;
    if (h >= desk.height()) h = 600;
    if (l < desk.left()) l = desk.width() / 2 - w / 2;
    if (t < desk.top()) t = desk.height() / 2 - h / 2;
    setGeometry(l, t, w, h);
  } else if (state == 2) {
    showMaximized();
  } else {
    // Reached for a window saved as minimised and for any other number, so the program does not
    // start minimised.
    showNormal();
  }
  if (lines.size() < 9) return;
  if (!keepPage) {
    // The first line that is not zero wins, in the order group, printer, counter; if all three are
    // zero the printer page opens.
    if (number(6, 0) != 0) SpeedButton_GruppenClick(this);
    else if (number(7, 0) != 0) SpeedButton_DruckerClick(this);
    else if (number(8, 0) != 0) SpeedButton_ZaehlerClick(this);
    else SpeedButton_DruckerClick(this);
  }
  if (lines.size() < 12) return;
  if (Form_Formular) {
    const int q = number(9, 1);
    // The form's state is only set and the form is not shown; Qt applies the state when it opens.
    // A size is taken only from a form that was saved in the normal state.
    if (q == 0) {
      int w = number(10, 800), h = number(11, 600);
      if (w >= desk.width()) w = 800;
      if (h >= desk.height()) h = 600;
      Form_Formular->resize(w, h);
      Form_Formular->setWindowState(Qt::WindowNoState);
    } else if (q == 2) {
      Form_Formular->setWindowState(Qt::WindowMaximized);
    } else {
      Form_Formular->setWindowState(Qt::WindowNoState);
    }
  }
  const char* tagged[] = {"MenuItem_AnsichtParameter", "MenuItem_AnsichtDatum", "MenuItem_AnsichtTyp1",
                          "MenuItem_AnsichtTyp2", "MenuItem_Zoom400", "MenuItem_Zoom200", "MenuItem_Zoom150",
                          "MenuItem_Zoom100", "MenuItem_Zoom75", "MenuItem_Zoom50", "MenuItem_Zoom25",
                          "MenuItem_Zoom10"};
  for (int i = 0; i < 12; ++i) {
    if (lines.size() <= 12 + i) return;
    QAction* a = Item(QString::fromLatin1(tagged[i]));
    const int v = number(12 + i, 0);
    SetTicked(a, v == 1);
    platform::setTag(a, v);  // the number as read, even when it is not 0 or 1
  }
  const int date = platform::tagOf(Item(QStringLiteral("MenuItem_AnsichtDatum")));
  const int param = platform::tagOf(Item(QStringLiteral("MenuItem_AnsichtParameter")));
  // The ticks alone change nothing in the page, so the view they stand for is set here: 0 is the
  // normal view and 1 the preview. If the file marks both, the normal view is taken; if it marks
  // neither, the default stays.
  if (platform::tagOf(Item(QStringLiteral("MenuItem_AnsichtTyp1"))) == 1) {
    Panel_Unten3->setText(QStringLiteral("Normal"));
    FrameAuswahl->SetView(0, -1, param, date);
  } else if (platform::tagOf(Item(QStringLiteral("MenuItem_AnsichtTyp2"))) == 1) {
    Panel_Unten3->setText(QStringLiteral("Vorschau"));
    FrameAuswahl->SetView(1, -1, param, date);
  }
  // Goes from the largest step down and stops at the first one ticked, so a file that marks
  // several gets the largest of them.
  for (int z : {400, 200, 150, 100, 75, 50, 25, 10}) {
    if (platform::tagOf(Item(QStringLiteral("MenuItem_Zoom%1").arg(z))) == 1) {
      Panel_Unten4->setText(QStringLiteral("%1%").arg(z));
      FrameAuswahl->SetZoom(z);
      break;
    }
  }
  // Here every number except 1 counts as 0, unlike the ticks of the view menu, which keep the
  // number as read. A shorter file leaves the 0 set at the top.
  if (lines.size() > 24) platform::setTag(FrameDrucker->PopupMenu_DruckerAnsicht, number(24, 0) == 1 ? 1 : 0);
  if (lines.size() > 25) platform::setTag(FrameZaehler->PopupMenu_DruckerAnsicht, number(25, 0) == 1 ? 1 : 0);
}

void TForm_Main::PrintScreenClick(QObject*) { mainwindow::printWindow(this, true); }

void TForm_Main::PrintRapportClick(QObject*) {
  // One print at a time; the one that runs keeps the window disabled.
  if (reports::ReportCommand::Running()) return;
  // The window is enabled again and the printing mark cleared on every way out.
  struct Restore {
    TForm_Main* m;
    ~Restore() {
      platform::setTag(m->Item(QStringLiteral("PrintScreen")), 0);
      m->setEnabled(true);
    }
  };
  // Asks for the page's own state and not for isVisible, which would also be false for an open
  // page whose window is not shown.
  auto visible = [](const QWidget* w) { return w && !w->isHidden(); };
  const bool service = visible(FrameService);
  const int mode = service ? FrameService->GetViewMode() : -1;
  // The report is chosen before anything is locked, so a page without one leaves the method with
  // the window untouched.
  std::function<void()> report;
  if (visible(FrameAuswahl)) report = [this] { PrintGroupReport(true, true, true, true); };
  else if (visible(FrameBearbeiten) || visible(FrameDrucker)) return;
  else if (service && mode == 1) report = [this] { PrintPrinterSettingsReport(); };
  else if (visible(FrameZaehler)) return;
  else if (service && mode == 0) report = [this] { PrintPcPagesReport(); };
  else return;
  setEnabled(false);
  // The tag of this menu entry is the mark that a print is running. The connection settings dialog
  // reads and sets the same tag through the callbacks that the PC page gives it.
  platform::setTag(Item(QStringLiteral("PrintScreen")), 1);
  // Set up right after the two changes it takes back; its destructor runs when the method is left,
  // after the report has returned.
  Restore restore{this};
  try {
    report();
  } catch (...) {
  }
}

// ------------------------------------------------------- group export and import

GroupExchangeUi TForm_Main::exchangeUi(const QString& caption, const QString& archive) {
  // Collects all that an export or import thread needs from the window: the progress panel, the
  // folders and the actions on the open group. The callbacks keep a plain pointer to this window,
  // so it must outlive the exchange, while the archive path is copied.
  GroupExchangeUi ui;
  ui.MainWindow = this;
  ui.Panel = Panel_DruckerSuchen;
  ui.Label = Label_DruckerSuchen;
  ui.Progress = ProgressBar_DruckerSuchen;
  ui.Caption = caption;
  ui.TmpFolder = PathTable.value(platform::PathIndex::PathTmp);
  ui.ArchivePath = [archive] { return archive; };
  // The full path of the open group is kept in the tool tip of the name label. It is read when the
  // thread asks and not now, so a group opened in between is taken into account.
  ui.GroupFilePath = [this] { return Label_Gruppenname->toolTip(); };
  ui.OpenGroup = [this](const QString& path) { return OpenGroupFile(path, 1, 0); };
  // Clears the group's path and shows the save button, so the imported group counts as unsaved and
  // FormClose refuses to close until that mark is gone.
  ui.MarkImported = [this] {
    FrameAuswahl->SetGroupPath(QString());
    SpeedButton_DrucktextgruppeSpeichern->setVisible(true);
    FrameAuswahl->SetGroupOpen();
  };
  ui.CloseGroup = [this] { CloseGroup(); };
  return ui;
}

void TForm_Main::DrucktextgruppeExportierenNachClick(QObject*) {
  // One exchange at a time: a second one would share the archiver with it.
  if (groupexchange::Running()) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  const QString caption = UiTexts.value(31);
  const FileDialogResult chosen = mainwindow::showFileDialog(groupexchange::DialogRequest(
      caption, FileDialogMode::Save, FrameAuswahl->GetGroupName(), PathTable.value(platform::PathIndex::PathTmp)));
  if (chosen.startFailed()) platform::Beep(platform::BeepKind::Error);
  if (!chosen.chosen()) return;
  // This call is what claims the exchange. The test of Running() above only spares the operator a
  // dialog that would lead nowhere; another exchange may have begun while the dialog was open.
  if (!groupexchange::TryBegin()) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  try {
    auto* t = new Thread_ExportGruppe(true, exchangeUi(caption, chosen.Path));
    ExportThread = t;
    // Set before Resume, because the thread may end and free itself as soon as it runs. For that
    // reason t is not used after Resume.
    t->SetFreeOnTerminate(true);
    t->Resume(QThread::NormalPriority);
  } catch (...) {
    ShowOutOfMemoryMessage();
    throw ProcessExit{-1};
  }
}

void TForm_Main::DrucktextgruppeImportierenClick(QObject*) {
  if (groupexchange::Running()) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  const QString caption = UiTexts.value(29);
  const FileDialogResult chosen = mainwindow::showFileDialog(groupexchange::DialogRequest(
      caption, FileDialogMode::Open, QString(), PathTable.value(platform::PathIndex::PathTmp)));
  if (chosen.startFailed()) platform::Beep(platform::BeepKind::Error);
  if (!chosen.chosen()) return;
  if (!groupexchange::TryBegin()) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  // The open group is closed only after an archive has been chosen and the exchange claimed, so a
  // cancelled dialog or a running exchange leaves it as it was.
  CloseGroup();
  try {
    auto* t = new Thread_ImportGruppe(true, exchangeUi(caption, chosen.Path));
    ImportThread = t;
    t->SetFreeOnTerminate(true);
    t->Resume(QThread::NormalPriority);
  } catch (...) {
    ShowOutOfMemoryMessage();
    throw ProcessExit{-1};
  }
}
