// The PC part's backup and restore pages with their two worker threads.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "app/service/AccessLevel.h"
#include "app/main/MainServices.h"
#include "app/service/ServicePageLinks.h"
#include "printers/Unitdrucker.h"
#include "app/main/UnitMessage.h"
#include "app/service/PcBackup.h"
#include "app/service/PcThreads.h"
#include "app/service/UnitFrameService.h"
#include "platform/DataRoot.h"
#include "platform/MessageService.h"
#include "platform/ServedWait.h"
#include "platform/Settings.h"
#include "platform/TextList.h"
#include "platform/ThreadShutdown.h"

namespace {

// Each text line of the page's boxes ends with a blank and a line break.
QString boxText(std::initializer_list<QString> lines) {
  // A null QString asks for an empty line and adds just the break, while an empty but non-null
  // text would still get its blank. So boxText({"A", QString(), "B"}) gives "A \n\nB \n".
  QString s;
  for (const QString& l : lines) s += l.isNull() ? QStringLiteral("\n") : l + QStringLiteral(" \n");
  return s;
}

// Marks a page as busy or idle by recolouring its path line and its four item rows. The labels are
// found by object name, so the names built here must match those set in buildPcPages; a name that
// finds nothing is skipped without an error.
void setLineColour(TFrame_Service& page, const QString& word, const QColor& c) {
  QStringList names = {QStringLiteral("Label_") + word};
  for (const char* item : {"Daten", "Grafiken", "Layout", "Einstellungen"}) {
    // Two labels per item, for example Label_SichernDaten and Label_SichernDatenText, which makes
    // nine names together with Label_Sichern.
    names << QStringLiteral("Label_") + word + QLatin1String(item);
    names << QStringLiteral("Label_") + word + QLatin1String(item) + QStringLiteral("Text");
  }
  for (const QString& n : names)
    if (auto* l = page.findChild<QLabel*>(n)) {
      QPalette p = l->palette();
      p.setColor(QPalette::Window, c);
      l->setPalette(p);
      // A label paints its Window colour only with the auto fill on. The white value fields have
      // it from valueLabel, but the caption labels beside them are not built there.
      l->setAutoFillBackground(true);
    }
}

// The failure box says why, below its usual line.
QString withReason(const QString& line, const QString& reason) {
  // An empty reason leaves the usual line as it is, so that the box does not end in stray empty
  // lines.
  return reason.isEmpty() ? line : line + QStringLiteral("\n\n") + reason;
}

// A new run starts only once the last run of its kind has reported (its
// last steps only put the cursor back): that one is awaited briefly and
// deleted. False, with the error beep, while it has not ended.
template <typename T>
bool dropEndedRun(T*& thread) {
  // No earlier run of this kind, or its object was already deleted by a previous call.
  if (!thread) return true;
  // After a timeout the pointer stays set and the thread object stays alive, so a later press of
  // the button can try again. Deleting it here would pull the object away from under its running
  // Execute.
  if (platform::WaitForThreadServingWindow(*thread, 10000) != platform::ServedWaitEnd::Done) {
    platform::Beep(platform::BeepKind::Error);
    return false;
  }
  // The pointer is taken by reference: clearing it also clears the page's member, which would
  // otherwise point at a deleted thread.
  delete thread;
  thread = nullptr;
  return true;
}

// The archive key is one of the site's settings: while their file cannot be
// read, a backup would be packed with the default key (and later refused),
// and the site's backups could not be unpacked.
bool refusedWhileSiteSettingsUnread(bool restore) {
  // True means that the user has already been told and the caller must stop. Both run buttons ask
  // this before they look at the paths or put their question.
  if (platform::Settings::instance().fileValuesKnown()) return false;
  const QString path = mainwindow::path(platform::PathIndex::PathConfig) + pcbackup::kSiteSettingsFile;
  platform::ShowMessage(
      platform::MessageKind::Error,
      (restore ? QStringLiteral("Herstellen ist nicht möglich: ") : QStringLiteral("Sichern ist nicht möglich: ")) +
          QStringLiteral("Die Einstellungsdatei mit dem Archivschlüssel kann nicht gelesen werden.\n\n") +
          QDir::toNativeSeparators(path));
  return true;
}

}  // namespace

// ---------------------------------------------------------------- threads

Thread_Sichern::Thread_Sichern(TFrame_Service& page)
    : platform::WorkerThread(QStringLiteral("Sichern")), page_(&page) {}

// The paths are read from the page through Synchronize before the long work starts, so that the
// packing itself runs on copies and does not touch a widget. Finish follows whatever happens,
// because it frees the page and puts the cursor back.
void Thread_Sichern::Execute() {
  Synchronize([this] { BeginBackup(); });
  int result = 0;
  try {
    // CreateBackup reports success with 0, whereas Result uses 1 for success. The last argument
    // lets the packing ask whether it should stop, and Reason receives the cause that Finish
    // shows.
    result = pcbackup::CreateBackup(DataRoot, TmpFolder, Target, &Reason, [this] { return Terminated(); }) == 0 ? 1 : 0;
  } catch (...) {
    // An exception counts as a failed run. Let out of Execute, it would skip Finish and leave the
    // button off and the wait cursor on.
    result = 0;
  }
  Finish(result);
}

void Thread_Sichern::BeginBackup() {
  // Set before the page is tested, because Finish restores the cursor without such a test. The
  // override cursors form a stack, so each set needs exactly one restore.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!page_) return;
  page_->OnBackupStarted();
  setLineColour(*page_, QStringLiteral("Sichern"), Qt::yellow);
  DataRoot = mainwindow::path(platform::PathIndex::PathDataRoot);
  TmpFolder = mainwindow::path(platform::PathIndex::PathTmp);
  // The target is fixed at this moment. CreateBackup works with this copy, not with the line on
  // the page.
  Target = page_->BackupTarget();
}

// Works in three steps: the page is set back to idle, the outcome is told, then the cursor is
// restored. The page takes presses again while the message is still open, which is why a new run
// first goes through dropEndedRun.
void Thread_Sichern::Finish(int result) {
  Result = result;
  Synchronize([this, result] {
    if (!page_) return;
    page_->OnBackupFinished();
    setLineColour(*page_, QStringLiteral("Sichern"), Qt::white);
    // A failed run leaves the last-backup line, the recent list and the restore source as they
    // were.
    if (result != 1) return;
    // The backup just made becomes the proposed source on the restore page.
    page_->SetRestoreSource(page_->BackupTarget());
    const QDateTime now = QDateTime::currentDateTime();
    page_->LastBackupDate = now.toString(QStringLiteral("dd.MM.yyyy"));
    page_->LastBackupTime = now.toString(QStringLiteral("hh:mm"));
    page_->SaveLastBackupInfo();
    // Add before save: saving also shows entry 0 in both path lines, so the new file has to be at
    // the front by then.
    page_->AddRecentBackupFile(page_->BackupTarget());
    page_->SaveRecentBackupFiles();
  });
  // A run stopped by the program's end has nobody to tell.
  if (!Terminated())
    platform::ShowMessage(result == 1 ? platform::MessageKind::Information : platform::MessageKind::Error,
                          result == 1 ? QStringLiteral("Sicherung wurde erfolgreich durchgeführt.")
                                      : withReason(QStringLiteral("Sicherung wurde nicht erfolgreich durchgeführt."), Reason));
  Synchronize([] { QApplication::restoreOverrideCursor(); });
}

Thread_Herstellen::Thread_Herstellen(TFrame_Service& page)
    : platform::WorkerThread(QStringLiteral("Herstellen")), page_(&page) {}

// Follows the same course as the backup thread: read the page, work on copies, then finish in any
// case. The difference is that a selection of items goes along and the raw return value is kept in
// Code.
void Thread_Herstellen::Execute() {
  Synchronize([this] { BeginRestore(); });
  int result = 0;
  try {
    // The choice comes from the copies taken in BeginRestore, so a box ticked during the run has
    // no effect on it.
    pcbackup::Items items;
    items.groups = RestoreGroups;
    items.graphics = RestoreGraphics;
    items.layout = RestoreLayout;
    items.settings = RestoreSettings;
    Code = pcbackup::RestoreBackup(Source, DataRoot, items, &Reason, [this] { return Terminated(); });
    result = Code == 0 ? 1 : 0;
  } catch (...) {
    result = 0;
  }
  Finish(result);
}

// Takes over the user's choice and quiets the printer threads. As this runs before RestoreBackup
// is called, the threads have been told to rest before any folder is replaced.
void Thread_Herstellen::BeginRestore() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!page_) return;
  page_->OnRestoreStarted();
  setLineColour(*page_, QStringLiteral("Herstellen"), Qt::yellow);
  RestoreGroups = page_->CheckBox_HerstellenDaten->isChecked();
  RestoreGraphics = page_->CheckBox_HerstellenGrafiken->isChecked();
  RestoreLayout = page_->CheckBox_HerstellenLayout->isChecked();
  RestoreSettings = page_->CheckBox_HerstellenEinstellungen->isChecked();
  Source = page_->RestoreSource();
  DataRoot = mainwindow::path(platform::PathIndex::PathDataRoot);
  // While the program closes, the printer page may already be gone, so it is not asked for its
  // threads. The copies above are filled by then.
  if (page_->Closing()) return;
  // The idle printer threads read the printer lists and the groups: they
  // rest while the folders are swapped.
  if (TFrame_DruckerCore* printers = page_->PrinterTable()) {
    // The second argument is 0 to stop and 1 to start; Finish uses the other value for the same
    // two threads.
    printers->ControlThread(WorkerThreadKind::Address, 0);
    printers->ControlThread(WorkerThreadKind::Status, 0);
  }
}

// Besides the steps of the backup's Finish, this one has to bring the printer threads back, which
// BeginRestore stopped. That waits until the message has been closed.
void Thread_Herstellen::Finish(int result) {
  Result = result;
  Synchronize([this] {
    if (!page_) return;
    page_->OnRestoreFinished();
    setLineColour(*page_, QStringLiteral("Herstellen"), Qt::white);
  });
  if (!Terminated())
    platform::ShowMessage(result == 1 ? platform::MessageKind::Information : platform::MessageKind::Error,
                          result == 1 ? QStringLiteral("Herstellen wurde erfolgreich durchgeführt.")
                                      : withReason(QStringLiteral("Herstellen wurde nicht erfolgreich durchgeführt."), Reason));
  // Restored groups alone do not need a new start-up. With the settings box ticked and result 1
  // this is true; with the same box and a failed run it is false, and the printer threads are just
  // started again.
  const bool restart = result == 1 && RestoreSettings;
  Synchronize([this, restart] {
    QApplication::restoreOverrideCursor();
    // While the program closes, its printer page may be gone already, and
    // nothing starts again once it has asked this run to stop.
    if (!page_ || page_->Closing() || Terminated()) return;
    if (restart) {
      // The whole start-up again takes the restored settings over (and
      // starts the printer search, which brings the idle threads back).
      emit page_->startupAgainWanted();
    } else if (TFrame_DruckerCore* printers = page_->PrinterTable()) {
      // A negative return means that a thread did not start. If the address thread fails, the
      // status thread is not tried any more and the failure is reported once.
      if (printers->ControlThread(WorkerThreadKind::Address, 1) < 0 ||
          printers->ControlThread(WorkerThreadKind::Status, 1) < 0)
        printers->FatalStartFailure();
    }
  });
}

// ------------------------------------------------------- last backup line

void TFrame_Service::LoadLastBackupInfo() {
  // "-" stands for "not known". Both values are set first, so a missing or foreign file leaves
  // this state instead of older values.
  LastBackupDate = QStringLiteral("-");
  LastBackupTime = QStringLiteral("-");
  QStringList lines;
  // The first line has to be this exact mark, otherwise the rest is ignored. QStringList::value
  // gives an empty string for an empty file, where at(0) would be out of range.
  if (platform::loadTextList(configPath(QStringLiteral("Rivezu50_20.ini")), lines) &&
      lines.value(0) == QLatin1String("V03.00")) {
    // A short file is accepted. With a date but no time, the time stays "-" and showBackupInfo
    // treats the backup as unknown.
    if (lines.size() > 1) LastBackupDate = lines.at(1);
    if (lines.size() > 2) LastBackupTime = lines.at(2);
  }
  showBackupInfo();
}

// Writes the mark, the date and the time in the order in which LoadLastBackupInfo reads them. A
// failure only beeps: the page still shows the new values, but the next start reads what the file
// holds.
void TFrame_Service::SaveLastBackupInfo() {
  const QString folder = mainwindow::path(platform::PathIndex::PathConfig);
  // mkpath also succeeds when the folder is already there. The file name is joined without a
  // slash, so the configured path has to end in one.
  if (!QDir().mkpath(folder) || !platform::saveTextList(folder + QStringLiteral("Rivezu50_20.ini"),
                                                        {QStringLiteral("V03.00"), LastBackupDate, LastBackupTime}))
    platform::Beep(platform::BeepKind::Error);
  showBackupInfo();
}

// Needs both the date and the time to show a known backup in grey; otherwise the text for "none"
// appears in red. It is called again after a change of language, because the text comes from
// MessageTexts.
void TFrame_Service::showBackupInfo() {
  QPalette p = Label_SichernInfo->palette();
  if (LastBackupDate != QLatin1String("-") && LastBackupTime != QLatin1String("-")) {
    // The three values go into one arg call, which fills the places in a single pass. Chained
    // calls would also replace a "%2" that happened to stand in an inserted text.
    Label_SichernInfo->setText(
        QStringLiteral("%1 %2 (%3).").arg(MessageTexts.value(18), LastBackupDate, LastBackupTime));
    p.setColor(QPalette::WindowText, QColor(192, 192, 192));
  } else {
    Label_SichernInfo->setText(MessageTexts.value(17));
    p.setColor(QPalette::WindowText, Qt::red);
  }
  Label_SichernInfo->setPalette(p);
}

// -------------------------------------------------------------- recent list

void TFrame_Service::LoadRecentBackupFiles() {
  // Emptied first, so that an unreadable file leaves ten empty entries.
  ClearRecentBackupFiles();
  QStringList lines;
  // A file with any other number of lines is ignored as a whole, since entries are addressed by
  // fixed places 0 to 9.
  if (platform::loadTextList(configPath(QStringLiteral("Rivezu50_21.ini")), lines) && lines.size() == 10)
    for (int i = 0; i < 10; ++i) RecentBackupFiles[i] = lines.at(i);
  showRecentLines();
}

void TFrame_Service::SaveRecentBackupFiles() {
  const QString folder = mainwindow::path(platform::PathIndex::PathConfig);
  // All ten places are written, the empty ones as empty lines. This keeps the count that
  // LoadRecentBackupFiles insists on.
  if (!QDir().mkpath(folder) ||
      !platform::saveTextList(folder + QStringLiteral("Rivezu50_21.ini"),
                              QStringList(RecentBackupFiles.begin(), RecentBackupFiles.end())))
    platform::Beep(platform::BeepKind::Error);
  showRecentLines();
}

// Puts entry 0 into both path lines, and with it replaces a target or source picked by hand. As
// each save of the list ends here, clearing the list also empties both lines.
void TFrame_Service::showRecentLines() {
  SetBackupTarget(RecentBackupFiles[0]);
  SetRestoreSource(RecentBackupFiles[0]);
  for (const char* name : {"SpeedButton_SichernZiel1", "SpeedButton_SichernZiel2", "SpeedButton_HerstellenQuelle1",
                           "SpeedButton_HerstellenQuelle2"})
    if (auto* b = findChild<QToolButton*>(QString::fromLatin1(name))) b->setToolTip(RecentBackupFiles[0]);
}

// Moves a file to the front of the list. With A, B, C and a new B, the old B is emptied first,
// then everything moves down by one: B, A, empty, C. The gap stays in the list and the menu hides
// it. What stood in place 9 drops out.
void TFrame_Service::AddRecentBackupFile(const QString& path) {
  // Paths without an existing file are not remembered.
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  RemoveRecentBackupFile(path);
  // Runs from the end to the front, so that each entry is copied before it is overwritten.
  for (int i = 9; i > 0; --i) RecentBackupFiles[i] = RecentBackupFiles[i - 1];
  RecentBackupFiles[0] = path;
}

// Empties matching entries without closing the gap, so the others keep their places. The texts are
// compared exactly; the same file written with other letter case counts as another entry.
void TFrame_Service::RemoveRecentBackupFile(const QString& path) {
  for (QString& e : RecentBackupFiles)
    if (e == path) e.clear();
}

void TFrame_Service::ClearRecentBackupFiles() {
  for (QString& e : RecentBackupFiles) e.clear();
}

int TFrame_Service::CountRecentBackupFiles() const {
  return int(
      std::count_if(RecentBackupFiles.begin(), RecentBackupFiles.end(), [](const QString& e) { return !e.isEmpty(); }));
}

// The tooltip is the actual store of the path: BackupTarget reads it back from there. Both texts
// have to be set together, or the page would show one path and use another.
void TFrame_Service::SetBackupTarget(const QString& path) {
  Label_Sichern->setText(path);
  Label_Sichern->setToolTip(path);
}

void TFrame_Service::SetRestoreSource(const QString& path) {
  Label_Herstellen->setText(path);
  Label_Herstellen->setToolTip(path);
}

// The run, the file dialogs and the checks before a run take the path from here, so nothing else
// may be put into this tooltip.
QString TFrame_Service::BackupTarget() const { return Label_Sichern->toolTip(); }
QString TFrame_Service::RestoreSource() const { return Label_Herstellen->toolTip(); }

// -------------------------------------------------------------- menus

void TFrame_Service::openRecentMenu(QMenu* menu, QLabel* line, bool restore) {
  const QString word = restore ? QStringLiteral("Herstellen") : QStringLiteral("Sichern");
  for (int i = 0; i < 10; ++i) {
    QAction* a = menu->findChild<QAction*>(word + QStringLiteral("Last") + QString::number(i));
    if (!a) continue;
    // Empty places are hidden, not removed, so the number of an action still matches its place in
    // the list.
    a->setVisible(!RecentBackupFiles[i].isEmpty());
    a->setText(QStringLiteral("- ") + RecentBackupFiles[i]);
  }
  if (QAction* clear = menu->findChild<QAction*>(word + QStringLiteral("Loeschen")))
    clear->setEnabled(CountRecentBackupFiles() > 0);
  // Keeps the menu nearly as wide as the path line; a line narrower than 18 pixels gives 0 instead
  // of a negative width.
  menu->setMinimumWidth(std::max(0, line->width() - 18));
  // The lower left corner of the path line, one pixel inside it, in screen coordinates as a popup
  // needs them.
  const QPoint at = line->mapToGlobal(QPoint(0, line->height() - 1));
  // When PopupAt is set, it takes the place of the usual popup and gets the same menu and
  // position.
  if (PopupAt)
    PopupAt(menu, at);
  else
    menu->popup(at);
}

void TFrame_Service::SpeedButton_SichernZiel1Click(QObject*) {
  openRecentMenu(PopupMenu_Sichern, Label_Sichern, false);
}

void TFrame_Service::SpeedButton_HerstellenQuelle1Click(QObject*) {
  openRecentMenu(PopupMenu_Herstellen, Label_Herstellen, true);
}

// Target and source picks share their places: the folder of the backup
// page's target when that file exists, else the shell's places.
static FileDialogRequest backupRequest(const QString& target) {
  const QFileInfo info(target);
  FileDialogRequest request;
  // A target whose file does not exist yet, as before a first backup, does not count here.
  if (!target.isEmpty() && info.isFile()) {
    // The place is named after the file without its last ending: "a.b.bak50" appears as "a.b". The
    // slash is added because absolutePath gives the folder without one.
    request.Places = WithStandardPlaces(
        {{info.completeBaseName(), info.absolutePath() + QLatin1Char('/')}, {QStringLiteral("-"), QString()}});
    request.StartPlace = 0;
  } else {
    request.Places = StandardPlaces();
    request.StartPlace = 2;
  }
  request.DefaultExtension = QStringLiteral("bak50");
  return request;
}

// Sets the path line only; nothing is written until the backup runs. The proposed file name is
// built anew from the current time at each opening.
void TFrame_Service::SichernAuswaehlenClick(QObject*) {
  FileDialogRequest request = backupRequest(BackupTarget());
  request.Title = QStringLiteral("Ziel auswählen");
  request.Mode = FileDialogMode::Save;
  request.DefaultFileName = pcbackup::DefaultFileName(QDateTime::currentDateTime());
  request.ClipboardFolder = mainwindow::path(platform::PathIndex::PathTmp) + QStringLiteral("SICHERN");
  const FileDialogResult chosen = mainwindow::showFileDialog(request);
  // The target later goes into the recent list's text file, so a path that such a file cannot hold
  // is refused here and the former target stays.
  if (chosen.chosen() && !RefuseUnstorablePath(chosen.Path)) SetBackupTarget(chosen.Path);
}

void TFrame_Service::HerstellenAuswaehlenClick(QObject*) {
  FileDialogRequest request = backupRequest(BackupTarget());
  request.Title = QStringLiteral("Quelle auswählen");
  request.ClipboardFolder = mainwindow::path(platform::PathIndex::PathTmp) + QStringLiteral("HERSTELLEN");
  const FileDialogResult chosen = mainwindow::showFileDialog(request);
  if (chosen.chosen()) SetRestoreSource(chosen.Path);
}

// The item numbers are the row numbers from buildPcPages: 0 data, 1 graphics, 2 layout, 3
// settings. A row added or moved there has to be followed here, because any other number opens the
// settings folders.
void TFrame_Service::ShowDataFolders(int item) {
  using namespace platform::PathIndex;
  FileDialogRequest request;
  request.Extensions = {QStringLiteral("*")};
  QString clipboard;
  switch (item) {
    case 0:
      request.Places = {{QStringLiteral("GROUPS"), mainwindow::path(PathDataRoot) + QStringLiteral("GROUPS/")}};
      clipboard = QStringLiteral("DATENANSEHEN");
      break;
    case 1:
      request.Places = {{QStringLiteral("BMP"), mainwindow::path(PathBmp)}};
      clipboard = QStringLiteral("GRAFIKENANSEHEN");
      break;
    case 2:
      request.Places = {{QStringLiteral("LAYOUT"), mainwindow::path(PathLayout)}};
      clipboard = QStringLiteral("LAYOUTANSEHEN");
      break;
    default:
      request.Places = {{QStringLiteral("CONFIG"), mainwindow::path(PathConfig)},
                        {QStringLiteral("SERVICE"), mainwindow::path(PathService)}};
      request.Extensions = {QStringLiteral("ini"), QStringLiteral("txt"), QStringLiteral("zsys5"),
                            QStringLiteral("zecomsys5")};
      clipboard = QStringLiteral("EINSTELLUNGENANSEHEN");
      break;
  }
  request.Title = MessageTexts.value(30);
  request.Mode = FileDialogMode::Manage;
  request.Buttons = kFileDialogNavigation;
  // Each kind of data has its own clipboard folder below the temporary path, so their contents are
  // kept apart.
  request.ClipboardFolder = mainwindow::path(PathTmp) + clipboard;
  mainwindow::showFileDialog(request);
}

// ------------------------------------------------------------------ runs

void TFrame_Service::OnBackupStarted() {
  // The click has set this already; setting it here again keeps the flag tied to the run itself.
  // OnBackupFinished clears it.
  backupRunning_ = true;
  // The blinking starts from the hidden state, and the timer then turns the arrow on and off.
  if (auto* arrow = findChild<QLabel*>(QStringLiteral("Image_SichernPfeil"))) arrow->hide();
  SpeedButton_Sichern->setText(MessageTexts.value(32));
  SpeedButton_Sichern->setEnabled(false);
  Timer_HerzschlagSichern->setInterval(100);
  Timer_HerzschlagSichern->start();
}

void TFrame_Service::OnBackupFinished() {
  backupRunning_ = false;
  // Shown explicitly, since the last tick may have left the arrow hidden.
  if (auto* arrow = findChild<QLabel*>(QStringLiteral("Image_SichernPfeil"))) arrow->show();
  SpeedButton_Sichern->setText(MessageTexts.value(31));
  SpeedButton_Sichern->setEnabled(true);
  Timer_HerzschlagSichern->stop();
}

void TFrame_Service::OnRestoreStarted() {
  restoreRunning_ = true;
  // Mirrors OnBackupStarted with the restore page's own arrow, button and timer, so the two pages
  // do not disturb each other's display.
  if (auto* arrow = findChild<QLabel*>(QStringLiteral("Image_HerstellenPfeil"))) arrow->hide();
  SpeedButton_Herstellen->setText(MessageTexts.value(32));
  SpeedButton_Herstellen->setEnabled(false);
  Timer_HerzschlagHerstellen->setInterval(100);
  Timer_HerzschlagHerstellen->start();
}

void TFrame_Service::OnRestoreFinished() {
  // From here on both run buttons accept a press again, even if the thread still has its message
  // and cursor steps ahead.
  restoreRunning_ = false;
  if (auto* arrow = findChild<QLabel*>(QStringLiteral("Image_HerstellenPfeil"))) arrow->show();
  SpeedButton_Herstellen->setText(MessageTexts.value(31));
  SpeedButton_Herstellen->setEnabled(true);
  Timer_HerzschlagHerstellen->stop();
}

void TFrame_Service::HeartbeatTick(bool restore) {
  // The arrow blinks; the button stays off while the run lasts, so that a
  // press cannot start a second run on the same data.
  if (auto* arrow =
          findChild<QLabel*>(restore ? QStringLiteral("Image_HerstellenPfeil") : QStringLiteral("Image_SichernPfeil")))
    arrow->setVisible(!arrow->isVisible());
}

// True means refused and already told. The message takes two texts in a row, so 19 stands for 19
// and 20, and 24 for 24 and 25. The groups page is asked for first, so that it can be in view when
// the message appears.
bool TFrame_Service::unsavedGroupRefused(int firstText) {
  if (!links_ || !links_->GroupUnsaved()) return false;
  emit groupsPageWanted();
  platform::ShowMessage(platform::MessageKind::Error,
                        boxText({MessageTexts.value(firstText), MessageTexts.value(firstText + 1), QString()}));
  return true;
}

// Checks from the cheapest to the one that needs an answer, and changes nothing until the user has
// agreed. Backup and restore exclude each other in both directions, since they work on the same
// data.
void TFrame_Service::SpeedButton_SichernClick(QObject*) {
  SpeedButton_Sichern->repaint();
  if (backupRunning_ || restoreRunning_) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  if (unsavedGroupRefused(19)) return;
  if (refusedWhileSiteSettingsUnread(false)) return;
  const QString target = BackupTarget();
  // The slash is kept for the folder test: "C:/a.bak50" is cut to "C:/". Without it "C:" would
  // remain, which on Windows means the drive's current folder.
  const int cut = target.lastIndexOf(QLatin1Char('/'));
  if (target.isEmpty() || cut < 0 || !QFileInfo(target.left(cut + 1)).isDir()) {
    platform::ShowMessage(platform::MessageKind::Error, boxText({MessageTexts.value(21), QString()}));
    return;
  }
  if (platform::ShowMessage(platform::MessageKind::Question,
                            boxText({MessageTexts.value(22), QString(), MessageTexts.value(23), QString()})) !=
      platform::MessageAnswer::Yes)
    return;
  // Comes after the question, so that a "No" has no wait and no side effect.
  if (!dropEndedRun(PcBackupThread)) return;
  // The thread starts to work only with Resume. By then it is registered for the program's end,
  // and the flag is set, so a second press before BeginBackup runs is refused too.
  PcBackupThread = new Thread_Sichern(*this);
  platform::RegisterForShutdown(PcBackupThread);
  backupRunning_ = true;
  PcBackupThread->Resume(QThread::NormalPriority);
}

// Stricter than a backup because it replaces data: it also asks for the access level, stopped
// counters and quiet printers. The checks come before the question, so the user is not asked about
// a restore that cannot run.
void TFrame_Service::SpeedButton_HerstellenClick(QObject*) {
  SpeedButton_Herstellen->repaint();
  if (accesslevel::Current < 10) {
    ShowAdministratorOnlyMessage();
    return;
  }
  if (backupRunning_ || restoreRunning_) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  if (unsavedGroupRefused(24)) return;
  if (refusedWhileSiteSettingsUnread(true)) return;
  // Without links_ there is nobody to ask about counters, and the check is passed over.
  if (links_ && links_->RunningCounters() != 0) {
    platform::ShowMessage(platform::MessageKind::Error, boxText({links_->StopCountersFirstText(), QString()}));
    return;
  }
  // The printer threads read the data a restore replaces.
  if (PrinterTable() && PrinterTable()->HeartbeatRunning()) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  const QString source = RestoreSource();
  if (source.isEmpty() || !QFileInfo(source).isFile()) {
    platform::ShowMessage(platform::MessageKind::Error, boxText({MessageTexts.value(26), QString()}));
    return;
  }
  if (platform::ShowMessage(platform::MessageKind::Question,
                            boxText({MessageTexts.value(27), QString(), MessageTexts.value(28), QString(),
                                     MessageTexts.value(29), QString()})) != platform::MessageAnswer::Yes)
    return;
  // From here on the same order as for a backup: drop the old thread, create, register, set the
  // flag, then resume.
  if (!dropEndedRun(PcRestoreThread)) return;
  PcRestoreThread = new Thread_Herstellen(*this);
  platform::RegisterForShutdown(PcRestoreThread);
  restoreRunning_ = true;
  PcRestoreThread->Resume(QThread::NormalPriority);
}
