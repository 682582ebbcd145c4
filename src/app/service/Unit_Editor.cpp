/*
 * Carries one printer configuration text between the printer, an edit box and files on the PC. A
 * printer transfer runs in a worker thread that goes through numbered steps, keeps the first
 * failure as a negative code and touches the widgets through Synchronize, where that code ends up
 * in LastResult. Opening and saving on the PC run in the GUI thread itself. Both kinds share the
 * progress panel, and its being shown is the busy mark that refuses a close, an open, a save or
 * another download. The worker gets its file name and printer before it starts, and owes the
 * printer a way back until the transfer has ended.
 */
#include "app/service/Unit_Editor.h"
#include "app/widgets/WindowColours.h"

#include "app/widgets/MemoPrint.h"
#include "model/UnitZipUnzip.h"
#include "app/main/MainServices.h"
#include "app/service/ServiceDialog.h"
#include "platform/SaveFailure.h"
#include "platform/DataRoot.h"
#include "platform/FileSync.h"
#include "platform/MessageService.h"
#include "platform/Settings.h"
#include "platform/ShellFiles.h"
#include "platform/TextList.h"
#include "platform/ThreadShutdown.h"
#include "platform/WorkingNames.h"
#include "printers/PrinterFileTransfer.h"
#include "printers/PrinterLink.h"
#include "printers/Unitdrucker.h"

#include <QApplication>
#include <cerrno>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The result ends in a slash, because callers append file names directly. The override wins over
// the program's path, and the system's temporary folder stands in when neither gives one.
QString tmpFolder() {
  QString p = TForm_Editor::TmpFolderOverride.isEmpty() ? mainwindow::path(platform::PathIndex::PathTmp)
                                                        : TForm_Editor::TmpFolderOverride;
  if (p.isEmpty()) p = QDir::tempPath() + QLatin1Char('/');
  if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
  return p;
}

// The program's own service object is preferred; without it one is built at the first call and
// lives until the program ends. As callers may share the object, they hold its Lock from
// SetTempFolder to the end of their work.
TForm_ZipUnzip& zipService() {
  if (Form_ZipUnzip) return *Form_ZipUnzip;
  static TForm_ZipUnzip own;
  return own;
}

// Blocks the calling thread. The test also keeps a negative value from turning into a huge wait,
// since msleep takes an unsigned number.
void localPause(int ms) {
  if (ms > 0) QThread::msleep(ms);
}

}  // namespace

// ---- the transfer threads -------------------------------------------------------

EditorTransferThread::EditorTransferThread(const QString& name, TForm_Editor* window)
    : platform::WorkerThread(name), window_(window) {}

void EditorTransferThread::pause(int ms) {
  if (ms > 0) QThread::msleep(ms);
}

// The values are kept on the thread object first, then shown through Synchronize if the window
// still exists. The lambda captures the parameters by reference, so it relies on Synchronize
// returning only after it has run. Step 0 of 0 hides the panel; an empty text leaves the previous
// caption standing.
void EditorTransferThread::ReportProgress(int step, int count, const QString& text) {
  ProgressStep = step;
  ProgressCount = count;
  ProgressText = text;
  Synchronize([&] {
    if (window_) window_->ShowProgress(step, count, text);
  });
}

// The lock covers one command and its reply, so other users of the link may come in between two
// exchanges. The handle is read under the lock, which gives the current one after a reconnection.
// Clearing the reply first keeps an earlier command's text out of it.
int EditorTransferThread::Exchange(const QString& command, QString& reply, int timeoutMs) {
  reply.clear();
  LinkLockGuard lock;
  return LinkSendCommand(LinkHandle.load(), command, reply, timeoutMs);
}

// A slot of -1 means that no printer was connected when the transfer began; then no attempt is
// made. Of ConnectPrinter's results, 1 alone counts as success.
bool EditorTransferThread::connectAgain() { return printers_ && slot_ >= 0 && printers_->ConnectPrinter(slot_) == 1; }

// For KONFIG.SYS this gives "~KONFIG.SYS" in the temporary folder. The tilde keeps it apart from
// the plain name that saving to the PC uses in the same folder.
QString EditorTransferThread::LocalCopy() const { return tmpFolder() + QLatin1Char('~') + FileName; }

// Translates the outcome of EnterPcState into the editor's codes, with the tens digit telling the
// stage: -1x for enabling, -2x for the request, -3x for waiting on the state. The later codes of
// the two Execute methods go on from -41.
int EditorTransferThread::EnterConfigState(int count, printers::PrinterWayBack& wayBack) {
  printers::PcStateEntry how;
  // Phase 0 is not reported here, because the caller has shown step 1 with its caption already.
  // Phase 1 then shows as step 2 of `count`.
  how.before = [this, count](int phase) {
    if (phase > 0) ReportProgress(phase + 1, count, QString());
    pause(StepPauseMs);
  };
  how.pause = [this] { pause(StepPauseMs); };
  using printers::PcEntry;
  switch (printers::EnterPcState(wayBack, how)) {
    case PcEntry::Entered: return 0;
    case PcEntry::NotBegun: case PcEntry::EnableFailed: return -11;
    case PcEntry::EnableRefused: return -12;
    case PcEntry::RequestFailed: return -21;
    case PcEntry::RequestRefused: return -22;
    case PcEntry::QueryFailed: return -31;
    case PcEntry::Unreadable: return -32;
    case PcEntry::ForeignWord: return -33;
    case PcEntry::NeverReached: return -34;
  }
  // Reached only with a value outside the cases above; it counts as a state that was not reached.
  return -34;
}

// For KONFIG.SYS the path becomes "SYSTEM\KONFIG.SYS", or plain "KONFIG.SYS" when the reply starts
// with "Fehler". The refusal is thus a normal answer, and only a failed exchange returns false,
// with `path` left untouched.
bool EditorTransferThread::PrinterPath(QByteArray& path) {
  QString reply;
  if (Exchange(QStringLiteral("MAXDF"), reply) != 0) return false;
  // A printer that refuses "MAXDF" keeps the file in its root.
  path = (reply.startsWith(QStringLiteral("Fehler")) ? QString() : QStringLiteral("SYSTEM\\")).toLatin1() +
         FileName.toLatin1();
  return true;
}

// Fetches the file into the local copy, reads that into `lines` and hands the text to the window
// at the very end. Each step runs only while r is 0, so r names the first step that failed: -41
// path, -51 fetch, -61 reading the copy, -71 the way back, -1 an exception.
void Thread_EditorLoad::Execute() {
  int r = 0;
  QStringList lines;
  // The load changes nothing on the printer: whatever ends it, a stop or a
  // failed step, the printer gets its state back.
  printers::PrinterWayBack wayBack([this] { return connectAgain(); });
  try {
    ReportProgress(1, 7, QStringLiteral("Upload Printerconfiguration..."));
    r = EnterConfigState(7, wayBack);
    QByteArray path;
    if (r == 0) {
      ReportProgress(4, 7, QString());
      pause(StepPauseMs);
      if (!PrinterPath(path)) r = -41;
    }
    if (r == 0) {
      ReportProgress(5, 7, QString());
      pause(StepPauseMs);
      std::int32_t rc = 0;
      {
        // A file larger than any configuration is no configuration: the
        // fetch stops at the editor's limit. The local copy is replaced only
        // by a complete file within it, so any failure keeps the old copy.
        LinkLockGuard lock;
        // The lock is held for the whole file, so no command sent under the same lock can get
        // between its parts.
        rc = LinkFetchFile(LocalCopy(), path, 0, kMaxFileBytes);
      }
      // The printer's settings are for its owner's eyes only.
      if (rc == 0) QFile::setPermissions(LocalCopy(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
      if (rc != 0) r = -51;
    }
    if (r == 0) {
      ReportProgress(6, 7, QString());
      pause(StepPauseMs);
      if (!platform::loadTextList(LocalCopy(), lines)) r = -61;
    }
    if (r == 0) {
      ReportProgress(7, 7, QString());
      pause(StepPauseMs);
      // A complete fetch still counts as failed when the printer did not get its state back: r
      // becomes -71 and the window shows no text.
      if (!wayBack.Run()) r = -71;
    }
  } catch (...) {
    // A code already set by a step is kept; -1 stands for an exception that came before one was
    // set.
    if (r == 0) r = -1;
  }
  // A failed step or an exception skips the Run of step 7, so the way back is run here for those
  // paths.
  wayBack.Run();
  // Asked after the last Run, so that the answer covers this attempt as well.
  const bool leftOut = wayBack.TakeLeftOut();
  // Set before the window is told, so the result is there even when the window is gone.
  Result = r;
  ReportProgress(0, 0, QString());
  // The memo gets the text only when the whole fetch succeeded.
  Synchronize([&] {
    TForm_Editor* w = window_;
    if (!w) return;
    w->setWindowTitle(QStringLiteral("Editor"));
    if (r == 0) {
      w->Memo_Editor->setPlainText(lines.join(QLatin1Char('\n')));
      // The memo stays locked and coloured while the message box is open; it becomes editable once
      // the box is closed.
      w->Memo_Editor->setEnabled(false);
      w->setMemoColour(wincolour::kLime);
      platform::ShowMessage(platform::MessageKind::Information,
                            QStringLiteral("Upload successfully completed... \nUpload erfolgreich ausgeführt..."));
      // The window can be destroyed while the box is open. window_ then reads null, whereas w, a
      // plain copy of the pointer, would dangle; so window_ has to be asked again before w is
      // used.
      if (!window_) return;
      w->Memo_Editor->setEnabled(true);
      w->setMemoColour(ServiceDialog::kWhite);
      w->setButtons(true, true, true, true, true);
    } else {
      w->Memo_Editor->clear();
      w->Memo_Editor->setEnabled(false);
      w->setMemoColour(wincolour::kRed);
      // At the program's end nobody waits for a box.
      if (!Terminated())
        platform::ShowMessage(platform::MessageKind::Error,
                              QStringLiteral("Error during Upload... \nFehler beim Upload...") +
                                  (leftOut ? QStringLiteral("\n\n") + printers::PrinterWayBack::LeftOutText() : QString()));
      if (!window_) return;
      w->setMemoColour(ServiceDialog::kWhite);
      // After a failed fetch the memo is empty, so there is nothing to save, print or send.
      // Opening a file from the PC stays possible.
      w->setButtons(true, true, false, false, false);
    }
    w->LastResult = r;
    // Override cursors are stacked: this takes back the one that FormShow set before the thread
    // started.
    QApplication::restoreOverrideCursor();
  });
}

// Writes the memo's text to the local copy, sends that to the printer and restarts it. The codes
// from -41 on differ from those of the load: -41 local copy, -51 path, -61 sending, -71 restart.
// The way back changes on the way: first the printer's old state, after a broken transfer none,
// after a complete one the restart.
void Thread_EditorSave::Execute() {
  int r = 0;
  // Until the file is sent the printer gets its state back, whatever ends
  // the save; once it is sent the restart gives it back.
  bool restarted = false;
  printers::PrinterWayBack wayBack([this] { return connectAgain(); });
  try {
    ReportProgress(1, 6, QStringLiteral("Download Printerconfiguration..."));
    r = EnterConfigState(6, wayBack);
    if (r == 0) {
      ReportProgress(3, 6, QString());
      pause(StepPauseMs);
      bool written = false;
      // The memo may be read only in the GUI thread, hence Synchronize around the writing. If the
      // window is gone, `written` stays false and the save ends with -41 before anything of the
      // file is sent.
      Synchronize([&] {
        if (window_)
          written = platform::saveTextList(LocalCopy(), window_->Memo_Editor->toPlainText().split(QLatin1Char('\n')),
                                           platform::FileAccess::OwnerOnly);
      });
      if (!written) r = -41;
    }
    QByteArray path;
    if (r == 0) {
      ReportProgress(4, 6, QString());
      pause(StepPauseMs);
      if (!PrinterPath(path)) r = -51;
    }
    if (r == 0) {
      ReportProgress(5, 6, QString());
      pause(StepPauseMs);
      std::int32_t rc = 0;
      {
        LinkLockGuard lock;
        // As in the load, one lock spans the whole file, so the transfer is not mixed with other
        // commands sent under it.
        rc = LinkSendFile(LocalCopy(), path, 0, nullptr);
      }
      // Part of the file may be in the printer: it must not run on it, and
      // waits in its PC state for the file to be sent again.
      if (rc != 0) {
        r = -61;
        wayBack.Forgo();
      } else {
        // The file is in: the restart is the way back from here, whatever
        // ends the save (a stop, a window gone in a progress step).
        wayBack.Owe({[&restarted] {
          // `restarted` is declared outside the try block, because this closure may first run in
          // the Run after the catch.
          const printers::Closing restart = printers::PrinterWayBack::Restart()();
          if (restart == printers::Closing::Done) {
            restarted = true;
            return printers::Closing::Done;
          }
          // A restart the printer may have taken gets no state after it.
          if (restart == printers::Closing::Unanswered) return restart;
          // The restart was not taken, so the printer at least gets its state back. `restarted`
          // stays false, which step 6 reports as a failure.
          return printers::PrinterWayBack::StatusSixty()();
        }});
      }
    }
    if (r == 0) {
      ReportProgress(6, 6, QStringLiteral("Restart Printer..."));
      pause(2 * StepPauseMs);
      // Run can also succeed through the state fallback, without a restart. Both are asked, since
      // the success message promises a restart.
      if (!wayBack.Run() || !restarted) r = -71;
    }
  } catch (...) {
    if (r == 0) r = -1;
  }
  // When the save is stopped after the file was sent but before step 6, this Run does the restart,
  // although r is already -1.
  wayBack.Run();
  const bool leftOut = wayBack.TakeLeftOut();
  Result = r;
  ReportProgress(0, 0, QString());
  Synchronize([&] {
    TForm_Editor* w = window_;
    if (!w) return;
    w->Memo_Editor->setEnabled(false);
    w->setMemoColour(r == 0 ? wincolour::kLime : wincolour::kRed);
    if (r == 0) {
      platform::ShowMessage(platform::MessageKind::Information,
                            QStringLiteral("Download of Printerconfiguration and Restart successfully completed... \n"
                                           "Download der Druckerkonfiguration und Neustart erfolgreich ausgeführt..."));
    } else {
      QString text = QStringLiteral(
          "Error during Download of Printerconfiguration... \nFehler beim Download der Druckerkonfiguration...");
      // A transfer that broke off may have left part of the file in the
      // printer; the printer stays in its configuration state, unrestarted.
      if (r == -61)
        text += QStringLiteral(
            "\n\nThe file in the printer may be incomplete: send it again before the printer is restarted.\n"
            "Die Datei im Drucker ist möglicherweise unvollständig: vor einem Neustart nochmals senden.\n\n") +
            printers::PrinterWayBack::LeftOutText();
      else if (leftOut)
        text += QStringLiteral("\n\n") + printers::PrinterWayBack::LeftOutText();
      if (!Terminated()) platform::ShowMessage(platform::MessageKind::Error, text);
    }
    // The box may have outlived the window, so window_ is asked again before w is used, as in the
    // load.
    if (!window_) return;
    // Unlike a failed load, a failed save keeps the text in the memo and leaves the download
    // enabled, so the same text can be sent again.
    w->Memo_Editor->setEnabled(true);
    w->setMemoColour(ServiceDialog::kWhite);
    // DownloadClick locked the panel and not the single buttons, so enabling it gives Open, Save
    // and Print back the state they had before.
    w->Panel_Top->setEnabled(true);
    w->SpeedButton_Download->setEnabled(true);
    w->LastResult = r;
    QApplication::restoreOverrideCursor();
  });
}

// ---- the window -------------------------------------------------------------------

TForm_Editor::TForm_Editor() : QDialog(nullptr) {
  setObjectName(QStringLiteral("Form_Editor"));
  setWindowTitle(QStringLiteral("Editor"));
  // CustomizeWindowHint limits the title bar to the hints named here. The close button is among
  // them, and its use goes through closeEvent, which can refuse.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  QFont f(QStringLiteral("Verdana"), 8);
  setFont(f);
  resize(792, 600);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  Panel_Top = new QWidget(this);
  Panel_Top->setObjectName(QStringLiteral("Panel_Top"));
  Panel_Top->setFixedHeight(35);
  auto* row = new QHBoxLayout(Panel_Top);
  row->setContentsMargins(0, 0, 0, 0);
  // Buttons start disabled; setButtons frees them according to what the window holds.
  auto button = [this](const char* name, const QString& caption, const QString& hint, int width) {
    auto* b = new QToolButton(Panel_Top);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setFixedWidth(width);
    b->setEnabled(false);
    return b;
  };
  SpeedButton_Oeffnen = button("SpeedButton_Oeffnen", QStringLiteral("Open"),
                               QStringLiteral("Open Printerconfiguration from PC"), 75);
  SpeedButton_Speichern =
      button("SpeedButton_Speichern", QStringLiteral("Save"), QStringLiteral("Save Printerconfiguration on PC"), 75);
  SpeedButton_PrintScreen = button("SpeedButton_PrintScreen", QStringLiteral("Print"), QStringLiteral("Print..."), 75);
  SpeedButton_Download =
      button("SpeedButton_Download", QStringLiteral("Download + Restart"), QStringLiteral("Download + Restart"), 150);
  row->addWidget(SpeedButton_Oeffnen);
  row->addWidget(SpeedButton_Speichern);
  row->addWidget(SpeedButton_PrintScreen);
  row->addStretch();
  row->addWidget(SpeedButton_Download);
  v->addWidget(Panel_Top);
  Memo_Editor = new QPlainTextEdit(this);
  Memo_Editor->setObjectName(QStringLiteral("Memo_Editor"));
  Memo_Editor->setFont(QFont(QStringLiteral("Courier New"), 8));
  Memo_Editor->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo_Editor->setContextMenuPolicy(Qt::NoContextMenu);
  v->addWidget(Memo_Editor, 1);
  // The panel is a child of the memo and belongs to no layout, so it floats over the text and
  // ShowProgress has to centre it.
  Panel_Fortschritt = new QWidget(Memo_Editor);
  Panel_Fortschritt->setObjectName(QStringLiteral("Panel_Fortschritt"));
  Panel_Fortschritt->setFixedSize(460, 70);
  Panel_Fortschritt->setAutoFillBackground(true);
  auto* pv = new QVBoxLayout(Panel_Fortschritt);
  Label_Fortschritt = new QLabel(Panel_Fortschritt);
  Label_Fortschritt->setObjectName(QStringLiteral("Label_Fortschritt"));
  ProgressBar_Fortschritt = new QProgressBar(Panel_Fortschritt);
  ProgressBar_Fortschritt->setObjectName(QStringLiteral("ProgressBar_Fortschritt"));
  ProgressBar_Fortschritt->setFixedSize(440, 30);
  ProgressBar_Fortschritt->setTextVisible(false);
  ProgressBar_Fortschritt->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: #00C000; }"));
  pv->addWidget(Label_Fortschritt);
  pv->addWidget(ProgressBar_Fortschritt);
  // Hidden is the idle state that Busy reads, so the window starts out idle.
  Panel_Fortschritt->hide();
  setMemoColour(ServiceDialog::kWhite);

  connect(SpeedButton_Oeffnen, &QToolButton::clicked, this, [this] { SpeedButton_OeffnenClick(); });
  connect(SpeedButton_Speichern, &QToolButton::clicked, this, [this] { SpeedButton_SpeichernClick(); });
  connect(SpeedButton_PrintScreen, &QToolButton::clicked, this, [this] { SpeedButton_PrintScreenClick(); });
  connect(SpeedButton_Download, &QToolButton::clicked, this, [this] { SpeedButton_DownloadClick(); });

  mainwindow::installDialogKeys(this);
  // The default way to ask for a file. FileKind is read at the moment of the call, so the dialog
  // follows the file that FormShow chose: saving with kind 2 proposes ZEVU with the extension
  // zecomsys5, with kind 0 KONFIG with zsys5. A cancelled dialog gives an empty path, on which the
  // callers do nothing.
  AskFile = [this](bool save) {
    const bool zevu = FileKind >= 2;
    FileDialogRequest request;
    request.Title = save ? QStringLiteral("Save Printerconfiguration on PC")
                         : QStringLiteral("Open Printerconfiguration from PC");
    request.Places = WithStandardPlaces(
        {{QStringLiteral("Rivezu50 (SERVICE)"), mainwindow::path(platform::PathIndex::PathService)},
         {QStringLiteral("-"), QString()},
         {QStringLiteral("Rivezu50 (GROUPS)"), mainwindow::path(platform::PathIndex::PathDataRoot) + QStringLiteral("GROUPS/")},
         {QStringLiteral("-"), QString()}});
    if (!save && !zevu) request.FixedExtensions = {QStringLiteral("sys")};
    request.Mode = save ? FileDialogMode::Save : FileDialogMode::Open;
    request.DefaultExtension = ArchiveExtension();
    if (save) request.DefaultFileName = zevu ? QStringLiteral("ZEVU") : QStringLiteral("KONFIG");
    request.ClipboardFolder = tmpFolder() + (zevu ? QStringLiteral("ZECOMSYS5") : QStringLiteral("ZSYS5"));
    const FileDialogResult chosen = mainwindow::showFileDialog(request);
    return chosen.chosen() ? chosen.Path : QString();
  };
}

// A transfer still running uses this window, so the destructor waits for it, up to a limit. A
// thread that has ended frees itself, which sets its QPointer to null and skips the wait.
TForm_Editor::~TForm_Editor() {
  for (EditorTransferThread* t : {static_cast<EditorTransferThread*>(LoadThread.data()),
                                  static_cast<EditorTransferThread*>(SaveThread.data())})
    if (t && t->isRunning()) t->WaitFor(60000);
}

QString TForm_Editor::PrinterFileName() const {
  return FileKind >= 2 ? QStringLiteral("ZEVU.SYS") : QStringLiteral("KONFIG.SYS");
}
// Given without the dot; SpeichernClick adds it to a path that has no suffix.
QString TForm_Editor::ArchiveExtension() const {
  return FileKind >= 2 ? QStringLiteral("zecomsys5") : QStringLiteral("zsys5");
}

// isHidden asks for the panel's own state. isVisible would also be false while the window itself
// is not on the screen, and a running transfer would then look idle.
bool TForm_Editor::Busy() const { return !Panel_Fortschritt->isHidden(); }

void TForm_Editor::setMemoColour(quint32 bgr) { ServiceDialog::SetColour(Memo_Editor, bgr); }

// `top` overrules the rest: children of a disabled panel cannot be clicked, but they keep their
// own setting for when the panel is enabled again.
void TForm_Editor::setButtons(bool top, bool open, bool save, bool print, bool download) {
  Panel_Top->setEnabled(top);
  SpeedButton_Oeffnen->setEnabled(open);
  SpeedButton_Speichern->setEnabled(save);
  SpeedButton_PrintScreen->setEnabled(print);
  SpeedButton_Download->setEnabled(download);
}

void TForm_Editor::ShowProgress(int step, int count, const QString& text) {
  if (step == 0 && count == 0) {
    Label_Fortschritt->clear();
    Panel_Fortschritt->hide();
  } else {
    if (!text.isEmpty()) Label_Fortschritt->setText(text);
    // The maximum goes first, because a progress bar ignores a value outside its range: step 4 set
    // against an old maximum of 3 would have no effect.
    ProgressBar_Fortschritt->setMaximum(count);
    ProgressBar_Fortschritt->setValue(step);
    // Centred in the memo: with a memo 792 wide and the panel 460 wide, x is (792 - 460) / 2 =
    // 166. qMax keeps the top left corner inside a memo smaller than the panel.
    Panel_Fortschritt->move(qMax(0, (Memo_Editor->width() - Panel_Fortschritt->width()) / 2),
                            qMax(0, (Memo_Editor->height() - Panel_Fortschritt->height()) / 2));
    Panel_Fortschritt->show();
    Panel_Fortschritt->raise();
  }
  update();
}

// Common start of both transfers. Everything the worker reads from its own fields is set before
// Resume, since nothing guards those fields once it runs. The thread frees itself when it ends, so
// the callers store it in their QPointer beforehand and do not touch it afterwards.
void TForm_Editor::startThread(EditorTransferThread* t) {
  t->SetFileName(PrinterFileName());
  TFrame_DruckerCore* printers = Printers;
  // The connected slot is noted now, because the link may be gone by the time the way back needs
  // it. -1 rules out a reconnection.
  t->SetPrinter(printers, printers ? printers->GetConnectedPrinter() : -1);
  t->SetFreeOnTerminate(true);
  // The program's end stops a transfer, which then gives the printer back.
  platform::RegisterForShutdown(t);
  // The panel shows from the start, so that closing is refused at once.
  ShowProgress(1, 1, QString());
  t->Resume(QThread::HighPriority);
}

void TForm_Editor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Runs with the window's show event: places the window, picks the file from CurrentFile and starts
// the fetch. Without a printer link it stops early with an empty memo, and only Open can be used.
void TForm_Editor::FormShow() {
  if (QScreen* s = screen()) {
    // Nine tenths of the screen's height, divided first in whole numbers: 1080 gives 972, and so
    // does 1085.
    const int h = s->availableGeometry().height() / 10 * 9;
    resize(width(), h);
    int left = x();
    // Centred over the main window: with that at x 100 and 1000 wide, a 792 wide editor goes to
    // 100 + 500 - 396 = 204.
    if (mainServices()) left = mainServices()->Window()->x() + mainServices()->Window()->width() / 2 - width() / 2;
    move(left, s->availableGeometry().height() / 2 - h / 2);
  }
  setWindowTitle(QStringLiteral("Editor"));
  Memo_Editor->clear();
  setMemoColour(wincolour::kYellow);
  setButtons(false, false, false, false, false);
  // Anything but "ZEVU" means KONFIG.SYS. As an open or a save puts a path into CurrentFile, the
  // opener has to set the word again before the next show.
  FileKind = CurrentFile == QStringLiteral("ZEVU") ? 2 : 0;
  if (LinkKind.load() < 0) {
    Memo_Editor->clear();
    Memo_Editor->setEnabled(false);
    setMemoColour(ServiceDialog::kWhite);
    setButtons(true, true, false, false, false);
    return;
  }
  Memo_Editor->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // 1 marks a running transfer; the worker replaces it by 0 or a negative code.
  LastResult = 1;
  auto* t = new Thread_EditorLoad(this);
  LoadThread = t;
  startThread(t);
}

// Common end of a failed open. Hiding the panel ends the busy state, and with Download disabled
// the emptied memo cannot be sent to the printer.
void TForm_Editor::failedLocal() {
  ShowProgress(0, 0, QString());
  // The previous file is no longer what the window shows.
  setWindowTitle(QStringLiteral("Editor"));
  Memo_Editor->clear();
  Memo_Editor->setEnabled(false);
  setMemoColour(wincolour::kRed);
  CurrentFile.clear();
  setButtons(true, true, false, false, false);
}

void TForm_Editor::SpeedButton_OeffnenClick() {
  if (Busy()) return;
  try {
    const QString path = AskFile ? AskFile(false) : QString();
    if (path.isEmpty()) return;
    // The suffix decides how the file is read, in lower case so that "KONFIG.SYS" counts as sys. A
    // file with another suffix is left alone without a message.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QStringLiteral("zsys5") || ext == QStringLiteral("zecomsys5")) OpenZippedFile(path);
    else if (ext == QStringLiteral("sys")) OpenSysFile(path);
  } catch (...) {
  }
}

// Reads a plain text file into the memo. The size is tested before the reading, so a file over the
// limit is not loaded at all. The old text is gone by then, which is why a failure leaves an empty
// window.
bool TForm_Editor::OpenSysFile(const QString& path) {
  ShowProgress(1, 3, QStringLiteral("Open Printerconfiguration..."));
  Panel_Top->setEnabled(false);
  Memo_Editor->setEnabled(false);
  setMemoColour(wincolour::kYellow);
  Memo_Editor->clear();
  localPause(LocalPauseMs);
  ShowProgress(2, 3, QString());
  QStringList lines;
  // A configuration file is small text; anything larger is not opened.
  if (QFileInfo(path).size() > EditorTransferThread::kMaxFileBytes || !platform::loadTextList(path, lines)) {
    failedLocal();
    return false;
  }
  Memo_Editor->setPlainText(lines.join(QLatin1Char('\n')));
  ShowProgress(3, 3, QString());
  CurrentFile = path;
  setWindowTitle(QStringLiteral("Editor - Printerconfiguration '%1'").arg(QFileInfo(path).fileName()));
  ShowProgress(0, 0, QString());
  Memo_Editor->setEnabled(true);
  setMemoColour(ServiceDialog::kWhite);
  // The text from the PC can be sent as well. It goes to the printer under the name from
  // PrinterFileName, not under the local file's name.
  setButtons(true, true, true, true, true);
  return true;
}

// Takes one file out of an archive, the one named by PrinterFileName. An archive that holds only
// KONFIG.SYS therefore fails to open while the window edits ZEVU.SYS. The old text stays in the
// memo until the outcome is known.
bool TForm_Editor::OpenZippedFile(const QString& path) {
  ShowProgress(1, 3, QStringLiteral("Open Printerconfiguration..."));
  Panel_Top->setEnabled(false);
  Memo_Editor->setEnabled(false);
  setMemoColour(wincolour::kYellow);
  localPause(LocalPauseMs);
  ZipSource = path;
  UnzipFolder = tmpFolder();
  ZipWorkFolder = tmpFolder() + QStringLiteral("EditorZipUnzip");
  ShowProgress(2, 3, QString());
  // The archive unpacks into a folder of its own: only the edited file is
  // taken from it, and nothing of it lands beside the program's other files.
  const QString extract = ZipWorkFolder + QStringLiteral("/Auspacken");
  // Starting from an empty folder keeps a file left by an earlier run from being taken for this
  // archive's content.
  bool ok = platform::EmptyWorkFolder(extract);
  if (ok) {
    try {
      TForm_ZipUnzip& zip = zipService();
      // Held to the end of the try block, so that no other user of the service changes its
      // temporary folder before Unzip has finished.
      auto lock = zip.Lock();
      zip.SetTempFolder(ZipWorkFolder);
      ok = zip.Unzip(path, extract, TForm_ZipUnzip::ArchivePassword()) == 0;
    } catch (...) {
      ok = false;
    }
  }
  ShowProgress(3, 3, QString());
  const QFileInfo found(extract + QLatin1Char('/') + PrinterFileName());
  QStringList lines;
  // The tests run in this order on purpose: nothing is read after a failed unpacking, a link in
  // the archive could lead to a file elsewhere, and the size is checked before the text is loaded.
  ok = ok && found.isFile() && !found.isSymLink() && found.size() <= EditorTransferThread::kMaxFileBytes &&
       platform::loadTextList(found.filePath(), lines);
  // By now the text is in `lines`, so the unpacked file can go, whether the open succeeded or not.
  platform::RemoveWorkFolder(extract);
  if (!ok) {
    failedLocal();
    return false;
  }
  Memo_Editor->setPlainText(lines.join(QLatin1Char('\n')));
  CurrentFile = path;
  setWindowTitle(QStringLiteral("Editor - Printerconfiguration '%1'").arg(QFileInfo(path).fileName()));
  ShowProgress(0, 0, QString());
  Panel_Top->setEnabled(true);
  Memo_Editor->setEnabled(true);
  setMemoColour(ServiceDialog::kWhite);
  setButtons(true, true, true, true, true);
  return true;
}

// Saves in three stages: the text to a temporary file, that file into a new archive beside the
// target, and the archive over the target by a rename. `ok` lets a stage run only after the one
// before it, and `error` and `failedFile` follow along for the message.
void TForm_Editor::SpeedButton_SpeichernClick() {
  if (Busy()) return;
  QString path = AskFile ? AskFile(true) : QString();
  if (path.isEmpty()) return;
  // "backup" becomes "backup.zsys5" for KONFIG.SYS. A suffix the path already has is kept, though
  // the content is an archive either way.
  if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + ArchiveExtension();
  ShowProgress(1, 3, QStringLiteral("Save Printerconfiguration..."));
  Panel_Top->setEnabled(false);
  Memo_Editor->setEnabled(false);
  setMemoColour(wincolour::kYellow);
  localPause(LocalPauseMs);
  // CurrentFile takes the new path before the save is known to work; a failure puts this value
  // back.
  const QString keptFile = CurrentFile;
  CurrentFile = path;
  // The temporary file bears the printer's file name, because OpenZippedFile looks for exactly
  // that name when the archive is opened again.
  const QString temp = tmpFolder() + PrinterFileName();
  const QStringList lines = Memo_Editor->toPlainText().split(QLatin1Char('\n'));
  // Needed for the failure message: a text of 3000 bytes asks for 3000 + 1024 = 4024 bytes of free
  // space.
  const qint64 textBytes = platform::textListBytes(lines).size();
  // The failed step's system error and the file it wrote, for the box.
  int error = 0;
  QString failedFile = temp;
  bool ok = platform::saveTextList(temp, lines, platform::FileAccess::OwnerOnly, &error);
  ShowProgress(2, 3, QString());
  ZipSource = temp;
  ZipTarget = path;
  ZipWorkFolder = tmpFolder() + QStringLiteral("EditorZipUnzip");
  ShowProgress(3, 3, QString());
  // The archive is written beside the target and takes its place only when
  // complete, so a failed save keeps an existing archive. Its working name is
  // made for this save alone: no file of the user's is taken or deleted.
  const QString fresh = ok ? platform::CreateFileBeside(path, QStringLiteral("neu")) : QString();
  if (ok && fresh.isEmpty()) {
    // errno is picked up right after the failed call, before another system call can overwrite it.
    error = errno;
    failedFile = path;
    ok = false;
  }
  // Holds the archive service's own code. It stays 0 when another step failed or an exception
  // came, and the message then derives its code from `error`.
  int code = 0;
  if (ok) {
    failedFile = path;
    try {
      QDir().mkpath(ZipWorkFolder);
      TForm_ZipUnzip& zip = zipService();
      auto lock = zip.Lock();
      zip.SetTempFolder(ZipWorkFolder);
      code = zip.Zip(temp, fresh, QString(), TForm_ZipUnzip::ArchivePassword(), TForm_ZipUnzip::kZipPrivate);
      if (code != 0) error = zip.LastWriteError();
      ok = code == 0;
    } catch (...) {
      ok = false;
    }
  }
  // One rename replaces the old archive, and only with one that is on the
  // disk: no moment without either, not even after a power loss.
  if (ok && !platform::replaceFileDurably(fresh, path)) {
    error = errno;
    ok = false;
  }
  // After a failed packing or rename the working file is still there and is removed. After a
  // successful rename its name is gone and this does nothing.
  if (!fresh.isEmpty()) QFile::remove(fresh);
  ShowProgress(0, 0, QString());
  Panel_Top->setEnabled(true);
  Memo_Editor->setEnabled(true);
  // Download is left out here and keeps the state it had before the save.
  SpeedButton_Oeffnen->setEnabled(true);
  SpeedButton_Speichern->setEnabled(true);
  SpeedButton_PrintScreen->setEnabled(true);
  if (!ok) {
    setMemoColour(wincolour::kRed);
    CurrentFile = keptFile;
    // A full disk needs room for the archive, which is never larger than
    // the text it packs by more than its headers.
    platform::ShowSaveFailure(code != 0 ? code : platform::SaveFailureCode(error), path,
                              platform::WriteFailureCause(error, failedFile, {textBytes + 1024}));
    return;
  }
  setMemoColour(ServiceDialog::kWhite);
  setWindowTitle(QStringLiteral("Editor - Printerconfiguration '%1'").arg(QFileInfo(path).fileName()));
}

// The opener's word becomes the printer's file name, a path is cut to its last part, and an empty
// CurrentFile prints with an empty title.
void TForm_Editor::SpeedButton_PrintScreenClick() {
  QString title;
  if (CurrentFile == QStringLiteral("ZEVU")) title = QStringLiteral("ZEVU.SYS");
  else if (CurrentFile == QStringLiteral("KONFIG")) title = QStringLiteral("KONFIG.SYS");
  else if (!CurrentFile.isEmpty()) title = QFileInfo(CurrentFile).fileName();
  memoprint::PrintMemo(this, Memo_Editor, title);
}

// Sends the memo's text to the printer. The worker reads the text only after the configuration
// state is reached, so the memo is locked from the click on and the text sent is the one the user
// saw.
void TForm_Editor::SpeedButton_DownloadClick() {
  if (Busy()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Panel_Top->setEnabled(false);
  Memo_Editor->setEnabled(false);
  setMemoColour(wincolour::kYellow);
  LastResult = 1;
  auto* t = new Thread_EditorSave(this);
  SaveThread = t;
  startThread(t);
}

// Refuses while the panel shows, as the running work still needs the window. Otherwise it clears
// the text and disables the download. It can run twice for one close, because QDialog's closeEvent
// calls reject on a visible dialog; the second run changes nothing more.
bool TForm_Editor::FormClose() {
  if (Busy()) {
    platform::Beep(platform::BeepKind::Error);
    QApplication::alert(this);
    return false;
  }
  Memo_Editor->clear();
  setMemoColour(ServiceDialog::kWhite);
  SpeedButton_Download->setEnabled(false);
  return true;
}

void TForm_Editor::closeEvent(QCloseEvent* event) {
  if (!FormClose()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Escape ends a dialog through reject without a close event, so the refusal has to stand here too.
void TForm_Editor::reject() {
  if (!FormClose()) return;
  QDialog::reject();
}
