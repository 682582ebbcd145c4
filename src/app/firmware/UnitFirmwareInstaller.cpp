/*
 * Runs the window that opens, edits, saves and installs firmware projects in one of two modes, AP
 * (0) or FL (1). Opening unpacks a project file into WorkFolder by way of ZipFolder and puts its
 * readme into the summary and editor pages; adding files and managing content change WorkFolder
 * directly, and saving writes the editor text back there before packing. Installation is handed to
 * a thread that is given this window and works while the controls are locked. Open, save and
 * install share one pattern: lock Panel_Top, colour the pages yellow, work, then colour the result
 * and unlock. The enabled state of Panel_Top doubles as the busy flag, so a path that locks the
 * panel must also release it.
 */
#include "app/firmware/UnitFirmwareInstaller.h"
#include "app/widgets/WindowColours.h"
#include "app/widgets/MemoPrint.h"

#include "app/main/MainServices.h"
#include "app/main/UnitMessage.h"
#include "firmware/FirmwareProject.h"
#include "platform/DataRoot.h"
#include "platform/GuiDispatch.h"
#include "platform/MessageService.h"
#include "platform/ShellFiles.h"
#include "platform/WindowHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <atomic>
#include <cstdlib>

namespace {

constexpr quint32 kNavigationOnly = kFileDialogNavigation;
constexpr quint32 kAllOperations = kFileDialogAllButtons;

// Documents of a project that Help may hand to the desktop. A project file
// comes from outside: anything that could run (scripts, programs, desktop
// entries) is never opened.
bool openableDocument(const QString& name) {
  // The check looks at the text after the last dot and ignores case: "Manual.PDF" passes,
  // "manual.pdf.sh" counts as "sh" and is refused. A name without a dot has an empty suffix, which
  // is not in the list, so it is refused too.
  static const QStringList kTypes = {QStringLiteral("pdf"), QStringLiteral("txt"), QStringLiteral("htm"),
                                     QStringLiteral("html"), QStringLiteral("rtf")};
  return kTypes.contains(QFileInfo(name).suffix().toLower());
}

void colourMemo(QPlainTextEdit* memo, quint32 bgr) {
  QPalette p = memo->palette();
  // Only the Base role changes, the background behind the text; the other roles of the memo's
  // palette are kept.
  p.setColor(QPalette::Base, platform::colourFromBgr(bgr));
  memo->setPalette(p);
}

// The hourglass, balanced however often it is asked for.
void hourglass(bool on) {
  // Qt keeps override cursors on a stack, so two sets would need two restores. The flag lets one
  // hourglass(false) undo any number of hourglass(true) calls, and a call with false while nothing
  // is shown does nothing.
  static bool shown = false;
  if (on && !shown) QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!on && shown) QApplication::restoreOverrideCursor();
  shown = on;
}

}  // namespace

TFormFirmwareInstaller::TFormFirmwareInstaller() {
  setObjectName(QStringLiteral("FormFirmwareInstaller"));
  // The widgets must exist first, because ShowProgress, resetProgress and ApplyAccessLevel below
  // all use them.
  buildWindow();
  // Called for both modes because SetMode creates the project folder of the mode it is given.
  // Afterwards the FL and the AP folder both exist and the window is left in mode 0.
  SetMode(1);
  SetMode(0);
  WorkFolder = pathTmp() + QStringLiteral("HEX/");
  QDir().mkpath(WorkFolder);
  ZipFolder = pathTmp() + QStringLiteral("APFLZipUnzip/");
  ShowProgress(0, 0, QString());
  resetProgress();
  firmware::EmptyFolder(WorkFolder);
  // Hidden until the operating mode shows them (development level).
  ApplyAccessLevel(0);
  // Kept as a replaceable function. The help command calls it with the path of a copy, and does
  // nothing further when it is unset.
  OpenDocument = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

// The override cursor belongs to the whole application, so it would outlive a window destroyed in
// the middle of an operation.
TFormFirmwareInstaller::~TFormFirmwareInstaller() { hourglass(false); }

void TFormFirmwareInstaller::buildWindow() {
  setWindowTitle(QStringLiteral("FirmwareInstaller50"));
  setFixedSize(792, 573);
  QFont f(QStringLiteral("Verdana"));
  f.setPixelSize(11);
  setFont(f);

  Panel_Top = new QWidget(this);
  Panel_Top->setObjectName(QStringLiteral("Panel_Top"));
  Panel_Top->setGeometry(0, 0, 790, 35);
  // The buttons start disabled and get their first real state from setButtons in FormShow. They
  // are children of Panel_Top, as are the two check boxes, so disabling the panel blocks them all
  // at once whatever their own states are.
  auto button = [this](const char* name, const char* caption, const char* hint, int left, int width) {
    auto* b = new QToolButton(Panel_Top);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromUtf8(caption));
    b->setToolTip(QString::fromUtf8(hint));
    b->setGeometry(left, 0, width, 35);
    b->setEnabled(false);
    return b;
  };
  SpeedButton_Oeffnen = button("SpeedButton_Oeffnen", "Open", "Open Printerconfiguration from PC", 0, 77);
  SpeedButton_Hilfe = button("SpeedButton_Hilfe", "Help", "Print...", 77, 77);
  SpeedButton_PrintScreen = button("SpeedButton_PrintScreen", "Print", "Print...", 154, 77);
  SpeedButton_Content = button("SpeedButton_Content", "Content", "Save Printerconfiguration on PC", 231, 77);
  SpeedButton_Add = button("SpeedButton_Add", "Add", "Open Printerconfiguration from PC", 308, 77);
  SpeedButton_Speichern = button("SpeedButton_Speichern", "Save", "Save Printerconfiguration on PC", 385, 77);
  SpeedButton_Download = button("SpeedButton_Download", "Download + Install", "", 640, 150);
  CheckBox_ForceViveZuru50 = new QCheckBox(QStringLiteral("Force ViveZuru50"), Panel_Top);
  CheckBox_ForceViveZuru50->setObjectName(QStringLiteral("CheckBox_ForceViveZuru50"));
  CheckBox_ForceViveZuru50->setGeometry(510, 1, 125, 17);
  CheckBox_ForceRedeRada50 = new QCheckBox(QStringLiteral("Force RedeRada50"), Panel_Top);
  CheckBox_ForceRedeRada50->setObjectName(QStringLiteral("CheckBox_ForceRedeRada50"));
  CheckBox_ForceRedeRada50->setGeometry(510, 18, 125, 17);

  PageControl_FirmwareInstaller50 = new QTabWidget(this);
  PageControl_FirmwareInstaller50->setObjectName(QStringLiteral("PageControl_FirmwareInstaller50"));
  PageControl_FirmwareInstaller50->setTabPosition(QTabWidget::South);
  PageControl_FirmwareInstaller50->setGeometry(0, 36, 792, 537);
  QFont mono(QStringLiteral("Courier New"));
  mono.setPixelSize(11);
  // The order of the three calls below fixes the tab numbers that the rest of the code uses: 0
  // summary, 1 protocol, 2 editor. Inserting a page would shift setCurrentIndex, setTabVisible and
  // the title table of the print command. The memo pointer is passed by reference so that the
  // lambda fills in the member.
  auto page = [&](const char* sheet, const char* memoName, const char* caption, bool readOnly, QPlainTextEdit*& memo) {
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(sheet));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    memo = new QPlainTextEdit(w);
    memo->setObjectName(QString::fromLatin1(memoName));
    memo->setReadOnly(readOnly);
    memo->setFont(mono);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setContextMenuPolicy(Qt::NoContextMenu);
    l->addWidget(memo);
    PageControl_FirmwareInstaller50->addTab(w, QString::fromLatin1(caption));
    return w;
  };
  TabSheet_Info = page("TabSheet_Info", "Memo_Info", "Project Summary", true, Memo_Info);
  TabSheet_Log = page("TabSheet_Log", "Memo_Log", "Installation Protocol", true, Memo_Log);
  TabSheet_InfoEditor = page("TabSheet_InfoEditor", "Memo_InfoEditor", "Project Summary Editor", false, Memo_InfoEditor);

  // A child of the window rather than of a page, so it floats over whichever page is in front. It
  // stays hidden until ShowProgress gets a position or a maximum other than zero.
  Panel_Fortschritt = new QFrame(this);
  Panel_Fortschritt->setObjectName(QStringLiteral("Panel_Fortschritt"));
  Panel_Fortschritt->setGeometry(183, 259, 460, 70);
  Panel_Fortschritt->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel_Fortschritt->setAutoFillBackground(true);
  platform::setBackgroundColour(Panel_Fortschritt, platform::colourFromBgr(wincolour::kSilver));
  Label_Fortschritt = new QLabel(QStringLiteral("Übertrage Firmware für ViveZuru50..."), Panel_Fortschritt);
  Label_Fortschritt->setObjectName(QStringLiteral("Label_Fortschritt"));
  Label_Fortschritt->setGeometry(10, 6, 440, 20);
  ProgressBar_Fortschritt = new QProgressBar(Panel_Fortschritt);
  ProgressBar_Fortschritt->setObjectName(QStringLiteral("ProgressBar_Fortschritt"));
  ProgressBar_Fortschritt->setGeometry(10, 30, 440, 30);
  ProgressBar_Fortschritt->setRange(0, 100);
  ProgressBar_Fortschritt->setTextVisible(false);
  QPalette bar = ProgressBar_Fortschritt->palette();
  bar.setColor(QPalette::Highlight, platform::colourFromBgr(wincolour::kGreen));
  ProgressBar_Fortschritt->setPalette(bar);
  Panel_Fortschritt->hide();

  Timer_Progress = new QTimer(this);
  Timer_Progress->setObjectName(QStringLiteral("Timer_Progress"));
  Timer_Progress->setInterval(10);

  connect(SpeedButton_Oeffnen, &QToolButton::clicked, this, [this] { SpeedButton_OeffnenClick(); });
  connect(SpeedButton_Speichern, &QToolButton::clicked, this, [this] { SpeedButton_SpeichernClick(); });
  connect(SpeedButton_Add, &QToolButton::clicked, this, [this] { SpeedButton_AddClick(); });
  connect(SpeedButton_Content, &QToolButton::clicked, this, [this] { SpeedButton_ContentClick(); });
  connect(SpeedButton_Hilfe, &QToolButton::clicked, this, [this] { SpeedButton_HilfeClick(); });
  connect(SpeedButton_PrintScreen, &QToolButton::clicked, this, [this] { SpeedButton_PrintScreenClick(); });
  connect(SpeedButton_Download, &QToolButton::clicked, this, [this] { SpeedButton_DownloadoldClick(); });
  connect(Timer_Progress, &QTimer::timeout, this, [this] { Timer_ProgressTimer(); });
  // Also fires when code changes the text, not just when the user types. That is why clearing or
  // filling the editor is done under a QSignalBlocker.
  connect(Memo_InfoEditor, &QPlainTextEdit::textChanged, this, [this] { Memo_InfoEditorChange(); });
  mainwindow::installDialogKeys(this);
}

// ---- helpers --------------------------------------------------------------------

QString TFormFirmwareInstaller::pathTmp() const {
  // The fallback under the data root serves both a missing service object and an empty configured
  // path. Callers append folder names directly, as in pathTmp() + "HEX/", so the returned path has
  // to end with a slash.
  if (MainServices* m = mainServices(); m && !m->Path(platform::PathIndex::PathTmp).isEmpty())
    return m->Path(platform::PathIndex::PathTmp);
  return platform::dataRoot() + QStringLiteral("/TMP/");
}

QString TFormFirmwareInstaller::baseCaption() const {
  return Mode == 1 ? QStringLiteral("FirmwareInstaller50 FL") : QStringLiteral("FirmwareInstaller50 AP");
}

// The arguments do not follow the buttons' order on the screen: install comes fourth although its
// button is at the far right. For example, true, false, true, false, false, true, true from
// FormShow turns on Open, Print, Add and Content and leaves Help, Download and Save off.
void TFormFirmwareInstaller::setButtons(bool open, bool help, bool print, bool install, bool save, bool add,
                                        bool content) {
  SpeedButton_Oeffnen->setEnabled(open);
  SpeedButton_Hilfe->setEnabled(help);
  SpeedButton_PrintScreen->setEnabled(print);
  SpeedButton_Download->setEnabled(install);
  SpeedButton_Speichern->setEnabled(save);
  SpeedButton_Add->setEnabled(add);
  SpeedButton_Content->setEnabled(content);
}

// Colours tell the state of the pages: yellow while working, red after a failure, and white,
// silver and white at rest.
void TFormFirmwareInstaller::setMemoColours(quint32 info, quint32 log, quint32 editor) {
  colourMemo(Memo_Info, info);
  colourMemo(Memo_Log, log);
  colourMemo(Memo_InfoEditor, editor);
}

// Stops the timer first, so no tick can show half-reset values. The panel itself is not hidden
// here; callers do that with ShowProgress(0, 0, ...).
void TFormFirmwareInstaller::resetProgress() {
  Timer_Progress->stop();
  Timer_Progress->setInterval(10);
  SetProgressMode(0);
  std::atomic_ref<std::int32_t>(ProgressCount).store(0);
  ProgressMax = 0;
  ProgressText.clear();
}

void TFormFirmwareInstaller::repaintNow() {
  // repaint() draws at once instead of waiting for the event loop, which matters because open and
  // save keep the GUI thread occupied between their steps.
  if (isVisible()) repaint();
}

void TFormFirmwareInstaller::pauseMs(int ms) {
  QElapsedTimer t;
  t.start();
  // Waits at least ms milliseconds while events and queued GUI jobs are still served; with 0 the
  // loop is not entered. User input is handled during the wait, so callers lock Panel_Top
  // beforehand, and a close request then meets the busy check in FormClose. The short sleep keeps
  // the loop from taking a whole processor core.
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    platform::serveGuiJobs();
    QThread::msleep(1);
  }
}

// The mode is stored in the timer's dynamic property "Tag". Before it is first set the property is
// an invalid variant, which reads as 0, the mode in which the progress display is shut down.
int TFormFirmwareInstaller::ProgressMode() const { return Timer_Progress ? Timer_Progress->property("Tag").toInt() : 0; }
void TFormFirmwareInstaller::SetProgressMode(int mode) {
  if (Timer_Progress) Timer_Progress->setProperty("Tag", mode);
}
bool TFormFirmwareInstaller::Busy() const { return !Panel_Top->isEnabled(); }

void TFormFirmwareInstaller::SetMode(std::uint32_t mode) {
  // Any value other than 1 falls back to 0, so Mode can be used as a plain two-way switch.
  Mode = mode == 1 ? 1 : 0;
  MainServices* m = mainServices();
  const QString hex = m && !m->Path(platform::PathIndex::PathHex).isEmpty()
                          ? m->Path(platform::PathIndex::PathHex)
                          : platform::dataRoot() + QStringLiteral("/HEX/");
  ProjectFolder = hex + (Mode == 1 ? QStringLiteral("FL") : QStringLiteral("AP"));
  QDir().mkpath(ProjectFolder);
  // The slash is added after the folder has been created, because users of ProjectFolder rely on
  // it as a folder path with its separator.
  ProjectFolder += QLatin1Char('/');
}

void TFormFirmwareInstaller::ShowProgress(int position, int maximum, const QString& text) {
  // Zero for both values is the signal to hide the panel. Position 0 with a maximum of 3 still
  // shows an empty bar. An empty text keeps the label as it was, which lets the later steps of
  // open and save repeat just the numbers.
  if (position != 0 || maximum != 0) {
    if (!text.isEmpty()) Label_Fortschritt->setText(text);
    // The maximum is set before the value because QProgressBar ignores a value outside its range.
    // A position of 7 with a maximum of 5 is shown as 5, and a negative maximum counts as 0.
    ProgressBar_Fortschritt->setMaximum(std::max(0, maximum));
    // A position beyond the end shows (and reads back) as the end.
    ProgressBar_Fortschritt->setValue(std::clamp(position, 0, std::max(0, maximum)));
    Panel_Fortschritt->show();
    Panel_Fortschritt->raise();
  } else {
    Label_Fortschritt->clear();
    Panel_Fortschritt->hide();
  }
  repaintNow();
}

void TFormFirmwareInstaller::Timer_ProgressTimer() {
  std::atomic_ref<std::int32_t> count(ProgressCount);
  switch (ProgressMode()) {
    // This is how a progress display ends: StopProgress merely sets mode 0, and the next tick
    // hides the panel, stops the timer and restores the 10 ms interval.
    case 0:
      ShowProgress(0, 0, QString());
      Timer_Progress->stop();
      Timer_Progress->setInterval(10);
      break;
    // Mode 1 only displays the count; whoever does the work has to advance it. It is read through
    // atomic_ref so that it can be changed from another thread.
    case 1: ShowProgress(count.load(), int(ProgressMax), ProgressText); break;
    case 2:
      // Mode 2 advances by one per tick, for work that reports no position of its own. With a
      // maximum of 300 and a 10 ms interval the bar fills in about three seconds; after that the
      // count runs on, but ShowProgress holds the bar at its end.
      ShowProgress(count.load(), int(ProgressMax), ProgressText);
      count.store(count.load() + 1);
      break;
    default: break;
  }
}

void TFormFirmwareInstaller::ApplyAccessLevel(int level) {
  // Compares for equality, not for a minimum, so a level above 40 hides the editing controls as
  // well.
  const bool development = level == 40;
  editingShown_ = development;
  SpeedButton_Content->setVisible(development);
  SpeedButton_Add->setVisible(development);
  SpeedButton_Speichern->setVisible(development);
  CheckBox_ForceViveZuru50->setVisible(development);
  CheckBox_ForceRedeRada50->setVisible(development);
  PageControl_FirmwareInstaller50->setTabVisible(2, development);
}

// ---- showing and closing --------------------------------------------------------

void TFormFirmwareInstaller::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFormFirmwareInstaller::FormShow() {
  mainwindow::centre(this);
  // Puts back the plain caption, since OpenProject may have added the name of a project that is no
  // longer loaded.
  setWindowTitle(baseCaption());
  PageControl_FirmwareInstaller50->setCurrentIndex(0);
  {
    const QSignalBlocker block(Memo_InfoEditor);
    Memo_Info->clear();
    Memo_Log->clear();
    Memo_InfoEditor->clear();
  }
  setMemoColours(wincolour::kWhite, wincolour::kSilver, wincolour::kWhite);
  ShowProgress(0, 0, QString());
  resetProgress();
  // FormClose leaves the panel disabled, so it has to be enabled here before the buttons can be
  // used again.
  Panel_Top->setEnabled(true);
  PageControl_FirmwareInstaller50->setEnabled(true);
  setButtons(true, false, true, false, false, true, true);
  CheckBox_ForceViveZuru50->setChecked(false);
  CheckBox_ForceRedeRada50->setChecked(false);
  // Each run of FormShow starts without project content; files of an earlier session would
  // otherwise be packed into the next saved project.
  firmware::EmptyFolder(WorkFolder);
}

bool TFormFirmwareInstaller::FormClose() {
  // While an operation runs the request is refused with a beep and a flash, and false tells the
  // caller to keep the window. Otherwise the controls are locked, the progress is reset,
  // WorkFolder is emptied and the result is true.
  if (Busy()) {
    platform::Beep(platform::BeepKind::Error);
    platform::flashWindow(this);
    return false;
  }
  Panel_Top->setEnabled(false);
  setButtons(false, false, false, false, false, false, false);
  CheckBox_ForceViveZuru50->setChecked(false);
  CheckBox_ForceRedeRada50->setChecked(false);
  ShowProgress(0, 0, QString());
  resetProgress();
  PageControl_FirmwareInstaller50->setCurrentIndex(0);
  Memo_Info->clear();
  Memo_Log->clear();
  colourMemo(Memo_Info, wincolour::kWhite);
  colourMemo(Memo_Log, wincolour::kSilver);
  firmware::EmptyFolder(WorkFolder);
  return true;
}

void TFormFirmwareInstaller::closeEvent(QCloseEvent* event) {
  if (!FormClose()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TFormFirmwareInstaller::reject() {
  if (Busy()) {
    FormClose();  // refused: beep and flash
    return;
  }
  if (FormClose()) QDialog::reject();
}

// ---- project commands -----------------------------------------------------------

// The installer's dialogs offer one folder as home and browse entry.
FileDialogRequest TFormFirmwareInstaller::onlyFolder(const QString& folder) {
  FileDialogRequest request;
  request.Places = {{QString(), folder}};
  return request;
}

FileDialogResult TFormFirmwareInstaller::runDialog(const FileDialogRequest& request) {
  // ShowFileDialog, when set, takes the place of the normal dialog, so a caller can supply the
  // result without user interaction.
  return ShowFileDialog ? ShowFileDialog(request) : mainwindow::showFileDialog(request);
}

// Open and save show the project folder alike; only caption, mode and the
// allowed operations differ. Empty when the user chose nothing.
QString TFormFirmwareInstaller::chooseProjectFile(const QString& caption, FileDialogMode mode, quint32 buttons) {
  FileDialogRequest request = onlyFolder(ProjectFolder);
  request.Title = caption;
  request.DefaultExtension = QStringLiteral("s50");
  request.Mode = mode;
  request.Buttons = buttons;
  // The clipboard folder depends on the mode, which keeps the FL and AP project files apart. The
  // add and content dialogs share a different pair, FLADD and APADD.
  request.ClipboardFolder = pathTmp() + (Mode == 1 ? QStringLiteral("FLS50") : QStringLiteral("APS50"));
  const FileDialogResult chosen = runDialog(request);
  return chosen.chosen() ? chosen.Path : QString();
}

void TFormFirmwareInstaller::SpeedButton_OeffnenClick() {
  const QString file =
      chooseProjectFile(QStringLiteral("Open Firmware Project from PC"), FileDialogMode::Open, kNavigationOnly);
  if (!file.isEmpty()) OpenProject(file);
}

void TFormFirmwareInstaller::SpeedButton_SpeichernClick() {
  const QString file =
      chooseProjectFile(QStringLiteral("Save Firmware Project on PC"), FileDialogMode::Save, kAllOperations);
  if (!file.isEmpty()) SaveProject(file);
}

void TFormFirmwareInstaller::SpeedButton_AddClick() {
  FileDialogRequest request;
  request.Title = QStringLiteral("Add File to Firmware Project");
  request.Places =
      WithStandardPlaces({{QStringLiteral("Rivezu50 (HEX)"), ProjectFolder}, {QStringLiteral("-"), QString()}});
  request.Extensions = {QStringLiteral("*")};
  request.HiddenExtensions = {QStringLiteral("s50")};
  request.Buttons = kAllOperations;
  request.ClipboardFolder = pathTmp() + (Mode == 1 ? QStringLiteral("FLADD") : QStringLiteral("APADD"));
  const FileDialogResult chosen = runDialog(request);
  if (!chosen.chosen()) return;
  // The file is copied into WorkFolder under its own name and becomes part of the project file
  // with the next save. Save is enabled only when the copy reports 1, so a failed copy leaves the
  // button as it was.
  if (platform::ShellCopyPath(chosen.Path, WorkFolder + QFileInfo(chosen.Path).fileName(), 1) == 1)
    SpeedButton_Speichern->setEnabled(true);
}

void TFormFirmwareInstaller::SpeedButton_ContentClick() {
  FileDialogRequest request = onlyFolder(WorkFolder);
  request.Title = QStringLiteral("Content of the Firmware Project");
  request.Extensions = {QStringLiteral("*")};
  request.FixedExtensions = {QStringLiteral("bin")};
  request.Mode = FileDialogMode::Manage;
  request.Buttons = kAllOperations;
  request.ClipboardFolder = pathTmp() + (Mode == 1 ? QStringLiteral("FLADD") : QStringLiteral("APADD"));
  // The result is ignored because the dialog manages WorkFolder itself; there is no chosen file to
  // process afterwards.
  runDialog(request);
}

void TFormFirmwareInstaller::SpeedButton_HilfeClick() {
  FileDialogRequest request = onlyFolder(WorkFolder);
  request.Title = QStringLiteral("Help");
  request.Extensions = {QStringLiteral("*")};
  request.HiddenExtensions = {QStringLiteral("bin")};
  request.Buttons = kNavigationOnly;
  request.ClipboardFolder = pathTmp() + QStringLiteral("APFLHELP");
  const FileDialogResult result = runDialog(request);
  if (!result.chosen()) return;
  const QString chosen = result.Path;
  const QFileInfo info(chosen);
  // Checked before anything is copied, so a refused file leaves no trace in the help folder.
  if (!openableDocument(info.fileName())) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  // The document is opened from a separate folder, so the viewer does not depend on WorkFolder,
  // which is emptied when another project fails to open or the window closes.
  const QString folder = pathTmp() + QStringLiteral("APFLHELP2/");
  QDir().mkpath(folder);
  QString target = folder + info.fileName();
  // An earlier copy goes; whatever cannot go (a folder of that name, a file
  // the user may not delete) keeps its name and the copy takes the next one.
  if (QFileInfo(target).isFile()) platform::ShellDeletePath(target, 1);
  // Looks for a free name: if "guide.pdf" is still there, "guide(1).pdf" is tried, then
  // "guide(2).pdf". The number goes before the last dot, so "a.b.pdf" becomes "a.b(1).pdf", and a
  // name without a suffix gets no dot. The limit of 9999 numbers keeps the loop finite.
  for (unsigned n = 1; QFileInfo::exists(target) && n < 10000; ++n)
    target = folder + QStringLiteral("%1(%2)").arg(info.completeBaseName()).arg(n) +
             (info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix());
  if (platform::ShellCopyPath(chosen, target, 1) != 1) return;
  // Sets the permissions outright rather than adding to them, so execute bits brought along from
  // the source are dropped.
  QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
  if (OpenDocument) OpenDocument(target);
}

int TFormFirmwareInstaller::OpenProject(const QString& file) {
  hourglass(true);
  ShowProgress(1, 3, QStringLiteral("Open Firmware Project..."));
  Panel_Top->setEnabled(false);
  setButtons(false, false, false, false, false, false, false);
  PageControl_FirmwareInstaller50->setCurrentIndex(0);
  {
    // Without the blocker, clearing the editor would emit textChanged, and Memo_InfoEditorChange
    // would switch Save back on just after setButtons turned it off.
    const QSignalBlocker block(Memo_InfoEditor);
    Memo_Info->clear();
    Memo_Log->clear();
    Memo_InfoEditor->clear();
  }
  setMemoColours(wincolour::kYellow, wincolour::kYellow, wincolour::kYellow);
  repaintNow();
  pauseMs(StepPauseMs);
  ShowProgress(2, 3, QString());
  pauseMs(StepPauseMs);

  // The readme is taken only from a completely unpacked project. A nonzero code from either step
  // ends in the failure branch below and is returned to the caller unchanged.
  int result = firmware::UnpackProject(file, WorkFolder, ZipFolder);
  QStringList readme;
  if (result == 0) {
    ShowProgress(3, 3, QString());
    pauseMs(StepPauseMs);
    result = firmware::TakeReadme(WorkFolder, readme);
  }
  if (result != 0) {
    ShowProgress(0, 0, QString());
    // Both folders are emptied so that no part of a failed project can be saved or installed.
    // Open, Add and Content stay available for a new start.
    firmware::EmptyFolder(WorkFolder);
    firmware::EmptyFolder(ZipFolder);
    PageControl_FirmwareInstaller50->setCurrentIndex(0);
    {
      const QSignalBlocker block(Memo_InfoEditor);
      Memo_Info->clear();
      Memo_Log->clear();
      Memo_InfoEditor->clear();
    }
    setMemoColours(wincolour::kRed, wincolour::kRed, wincolour::kRed);
    Panel_Top->setEnabled(true);
    setButtons(true, false, false, false, false, true, true);
    repaintNow();
    setWindowTitle(baseCaption());
    hourglass(false);
    return result;
  }
  {
    const QSignalBlocker block(Memo_InfoEditor);
    Memo_Info->setPlainText(readme.join(QLatin1Char('\n')));
    Memo_InfoEditor->setPlainText(readme.join(QLatin1Char('\n')));
  }
  ShowProgress(0, 0, QString());
  PageControl_FirmwareInstaller50->setCurrentIndex(0);
  setMemoColours(wincolour::kWhite, wincolour::kSilver, wincolour::kWhite);
  Panel_Top->setEnabled(true);
  setButtons(true, true, true, true, true, true, true);
  repaintNow();
  setWindowTitle(baseCaption() + QStringLiteral(" - Firmware Project '") + QFileInfo(file).fileName() +
                 QLatin1Char('\''));
  hourglass(false);
  return 0;
}

int TFormFirmwareInstaller::SaveProject(const QString& file) {
  hourglass(true);
  ShowProgress(1, 3, QStringLiteral("Save Firmware Project..."));
  Panel_Top->setEnabled(false);
  setButtons(false, false, false, false, false, false, false);
  PageControl_FirmwareInstaller50->setCurrentIndex(2);
  Memo_Log->clear();
  setMemoColours(wincolour::kYellow, wincolour::kYellow, wincolour::kYellow);
  repaintNow();
  pauseMs(StepPauseMs);
  ShowProgress(2, 3, QString());
  pauseMs(StepPauseMs);

  const QStringList lines = Memo_InfoEditor->toPlainText().split(QLatin1Char('\n'));
  // The readme has to be in WorkFolder before packing, or the project file would carry the old
  // text or none. After packing it is taken again as in OpenProject, and the summary page shows
  // those lines rather than the editor's text.
  int result = firmware::PutReadme(WorkFolder, lines);
  if (result == 0) result = firmware::PackProject(WorkFolder, ZipFolder, file);
  QStringList readme;
  if (result == 0) {
    ShowProgress(3, 3, QString());
    pauseMs(StepPauseMs);
    result = firmware::TakeReadme(WorkFolder, readme);
  }
  if (result != 0) {
    // The project file is replaced only by a complete new one, so an older
    // project of that name is still intact here and stays.
    ShowProgress(0, 0, QString());
    // Unlike a failed open, a failed save keeps WorkFolder and the editor text, so the user's work
    // is not lost. Save is off at first; editing the text or adding a file enables it again.
    firmware::EmptyFolder(ZipFolder);
    PageControl_FirmwareInstaller50->setCurrentIndex(0);
    Memo_Info->clear();
    Memo_Log->clear();
    setMemoColours(wincolour::kRed, wincolour::kRed, wincolour::kWhite);
    Panel_Top->setEnabled(true);
    setButtons(true, false, false, false, false, true, true);
    repaintNow();
    hourglass(false);
    return result;
  }
  Memo_Info->setPlainText(readme.join(QLatin1Char('\n')));
  ShowProgress(0, 0, QString());
  PageControl_FirmwareInstaller50->setCurrentIndex(0);
  setMemoColours(wincolour::kWhite, wincolour::kSilver, wincolour::kWhite);
  Panel_Top->setEnabled(true);
  setButtons(true, true, true, true, true, true, true);
  repaintNow();
  hourglass(false);
  return 0;
}

void TFormFirmwareInstaller::Memo_InfoEditorChange() { SpeedButton_Speichern->setEnabled(true); }

void TFormFirmwareInstaller::SpeedButton_PrintScreenClick() {
  const int page = PageControl_FirmwareInstaller50->currentIndex();
  // With no current page the index is -1 and memo stays null, so the function returns before the
  // index reaches kTitles.
  QPlainTextEdit* memo = page == 0 ? Memo_Info : page == 1 ? Memo_Log : page == 2 ? Memo_InfoEditor : nullptr;
  if (!memo) return;
  static const char* const kTitles[] = {"Info", "Protocol", "Info Editor"};
  const QString title = QString::fromLatin1(kTitles[page]);
  memoprint::PrintMemo(this, memo, title, title + QStringLiteral(" - Selection"));
}

// ---- installation ---------------------------------------------------------------

void TFormFirmwareInstaller::SpeedButton_DownloadoldClick() {
  // A click that arrives while an operation is running must not start a second installation on the
  // same WorkFolder.
  if (Busy()) return;
  hourglass(true);
  PageControl_FirmwareInstaller50->setCurrentIndex(1);
  PageControl_FirmwareInstaller50->setEnabled(false);
  Memo_Log->clear();
  colourMemo(Memo_Log, wincolour::kYellow);
  Panel_Top->setEnabled(false);
  setButtons(false, false, false, false, false, false, false);
  repaintNow();
  FirmwareInstallerThread* t = nullptr;
  try {
    if (Mode == 1)
      t = new Thread_FirmwareInstallerFL(*this);
    else
      t = new Thread_FirmwareInstallerAP(*this);
  } catch (...) {
    ShowOutOfMemoryMessage();
    std::exit(-1);
  }
  // Set before Resume so that it is in force before the thread can run. The pointer is not stored
  // and not used after Resume, because the thread may finish, and be freed, at any moment from
  // then on. The controls locked above are released by FinishInstallation.
  t->SetFreeOnTerminate(true);
  t->Resume(QThread::HighPriority);
}

void TFormFirmwareInstaller::AppendLog(const QString& line) {
  Memo_Log->appendPlainText(line);
  repaintNow();
}

void TFormFirmwareInstaller::ShowLogSucceeded() {
  // The colour remains after FinishInstallation, so the outcome stays visible until the next
  // operation or showing of the window recolours the page.
  colourMemo(Memo_Log, wincolour::kGreen);
  repaintNow();
}

void TFormFirmwareInstaller::ShowLogFailed() {
  colourMemo(Memo_Log, wincolour::kRed);
  repaintNow();
}

void TFormFirmwareInstaller::StartProgress(std::int32_t maximum, const QString& text, int mode, int intervalMs) {
  // The count, maximum and text are in place before the timer starts, so the first tick shows the
  // new job from 0 and not the remains of the last one. A negative maximum is stored as 0.
  std::atomic_ref<std::int32_t>(ProgressCount).store(0);
  ProgressMax = std::uint32_t(std::max(0, maximum));
  ProgressText = text;
  SetProgressMode(mode);
  Timer_Progress->setInterval(intervalMs);
  Timer_Progress->start();
}

void TFormFirmwareInstaller::SetProgressInterval(int intervalMs) { Timer_Progress->setInterval(intervalMs); }
int TFormFirmwareInstaller::ProgressBarPosition() { return ProgressBar_Fortschritt->value(); }
void TFormFirmwareInstaller::StopProgress() { SetProgressMode(0); }
bool TFormFirmwareInstaller::ForceMainUnit() { return CheckBox_ForceViveZuru50->isChecked(); }
bool TFormFirmwareInstaller::ForceHeadUnits() { return CheckBox_ForceRedeRada50->isChecked(); }

void TFormFirmwareInstaller::FinishInstallation() {
  // Stopping the timer first prevents a late tick from moving the bar after it is set back to 0.
  // The rest undoes the locks made by SpeedButton_DownloadoldClick: pages, top panel, buttons and
  // hourglass. The protocol page is brought to the front so that the log can be read.
  Timer_Progress->stop();
  ProgressBar_Fortschritt->setValue(0);
  SetProgressMode(0);
  PageControl_FirmwareInstaller50->setCurrentIndex(1);
  PageControl_FirmwareInstaller50->setEnabled(true);
  Panel_Top->setEnabled(true);
  setButtons(true, true, true, true, true, true, true);
  hourglass(false);
}
