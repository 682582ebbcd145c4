/*
 * Runs a worker thread that waits for the main window to become visible, then hands eleven
 * numbered steps, one at a time, to the GUI thread and finishes there with a closing step. Execute
 * does only the waiting and sequencing; the widgets, the frames and cursorSet_ are used inside the
 * calls it passes to Synchronize. The steps build on their order: settings, counters and lists are
 * loaded first, and the window turns opaque in step 10. A stop request is honoured between steps,
 * not inside one.
 */
#include "app/main/UnitStartup.h"

#include "app/printers/UnitAnsichtEinstellen.h"
#include "app/main/UnitMain.h"
#include "platform/DataRoot.h"
#include "platform/MessageService.h"
#include "platform/Sound.h"

#include <QApplication>
#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <mutex>

Thread_Startup::Thread_Startup(bool) : platform::WorkerThread(QStringLiteral("Startup")) {}

namespace {

std::mutex gShownMutex;
std::condition_variable gShown;

void bringToFront() {
  if (!Form_Main) return;
  Form_Main->raise();
  Form_Main->activateWindow();
}

}  // namespace

// Taking and dropping the lock before notifying means Execute is either still ahead of its look at
// the flag or already waiting, so the wake-up cannot fall between the two. The visible flag must
// be set before this call.
void Thread_Startup::MainWindowShown() {
  { const std::lock_guard<std::mutex> lock(gShownMutex); }
  gShown.notify_all();
}

void Thread_Startup::Execute() {
  // No step may run before the window is visible. The flag is looked at
  // under the lock the window's notice takes, so a notice is never missed;
  // the bound keeps a stop noticed within 10 ms.
  {
    std::unique_lock<std::mutex> lock(gShownMutex);
    while (!Terminated() && !(Form_Main && Form_Main->VisibleFlag()))
      gShown.wait_for(lock, std::chrono::milliseconds(10));
  }
  try {
    for (int step = 1; step <= kStepCount && !Terminated(); ++step) {
      Synchronize([this, step] { RunStep(step); });
      msleep(10);
    }
  } catch (...) {
    // The remaining steps are skipped; the final step still runs.
  }
  // This block is also reached when the thread is stopped during the wait: no numbered step runs
  // then, but the closing step does.
  try {
    Synchronize([this] { FinalStep(); });
  } catch (...) {
  }
  Terminate();
}

void Thread_Startup::RunStep(int step) {
  TForm_Main* m = Form_Main;
  if (!m) return;
  switch (step) {
    case 1: {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      cursorSet_ = true;
      const QString sound = m->PathTable.value(platform::PathIndex::PathSound) + QStringLiteral("00.wav");
      // A missing sound file stays silent; the beep is for a file that exists but could not be
      // played.
      if (QFileInfo::exists(sound) && !platform::PlaySoundAsync(sound)) platform::Beep(platform::BeepKind::Error);
      break;
    }
    case 2: m->CloseGroup(); break;
    case 3: m->FrameBearbeiten->Frame_BearbeitenDatum->LoadDateFormats(); break;
    case 4:
      m->FrameService->LoadSettingsFile();
      m->FrameService->LoadLastBackupInfo();
      m->FrameService->LoadRecentBackupFiles();
      m->FrameZaehler->LoadCounters();
      break;
    case 5: {
      m->LoadRecentGroups();
      const QString newest = m->PathTable.value(0);
      if (!newest.isEmpty() && QFileInfo(newest).isFile()) {
        // Group folders in path-table order 17..22 and their group types.
        static const int kTypes[] = {0, 50, 10, 20, 30, 40};
        // The first folder that matches decides: a path containing the third one (i = 2) gives
        // type 10. Without a match the type stays 0, the same as for the first folder.
        int type = 0;
        for (int i = 0; i < 6; ++i) {
          if (newest.contains(m->PathTable.value(platform::PathIndex::PathGroups + i), Qt::CaseSensitive)) {
            type = kTypes[i];
            break;
          }
        }
        m->FrameAuswahl->SetView(-1, type, -1, -1);
      }
      break;
    }
    case 6: m->FrameDrucker->LoadPrinterLists(); break;
    case 7:
      if (Form_AnsichtEinstellen) {
        Form_AnsichtEinstellen->LoadStartupSettings();
        Form_AnsichtEinstellen->LoadLayout();
      }
      break;
    case 8: m->LoadWindowSettings(); break;
    case 9:
      m->FrameDrucker->SpeedButton_SuchenClick(this);
      m->FrameDrucker->SpeedButton_StartClick(this);
      break;
    case 10:
      m->setWindowOpacity(1.0);
      bringToFront();
      break;
    case 11: bringToFront(); break;
    default: break;
  }
}

void Thread_Startup::FinalStep() {
  // Qt stacks override cursors, so one is restored only if step 1 set it; a stop before step 1
  // leaves nothing to undo.
  if (cursorSet_) {
    QApplication::restoreOverrideCursor();
    cursorSet_ = false;
  }
  bringToFront();
  if (Form_Main) Form_Main->StartupEnded();
}
