#pragma once
// What the group export and import threads need of the main window, handed
// to them by the commands so that the threads stay free of the window class,
// and the one-exchange-at-a-time guard.
#include "files/FileDialogRequest.h"

#include <QString>

#include <functional>

class QLabel;
class QProgressBar;
class QWidget;
namespace platform {
class WorkerThread;
}

struct GroupExchangeUi {
  QWidget* MainWindow = nullptr;
  QWidget* Panel = nullptr;  // the busy panel
  QLabel* Label = nullptr;
  QProgressBar* Progress = nullptr;
  QString Caption;    // window text; "..." is appended
  QString TmpFolder;  // TMP of the path table, ending in "/"
  // The archive chosen in the file dialog.
  std::function<QString()> ArchivePath;
  // Export: the group file as last loaded or saved.
  std::function<QString()> GroupFilePath;
  // Import: loads the group (0 when loaded), marks it as imported and
  // unsaved, or closes it again after a failed load.
  std::function<int(const QString& path)> OpenGroup;
  std::function<void()> MarkImported;
  std::function<void()> CloseGroup;
};

namespace groupexchange {

// Both threads and every other zip user share one archiver and its temporary
// folder, so only one exchange may run at a time. TryBegin claims the slot
// (false while an exchange runs); the thread gives it back when it ends.
bool TryBegin();
void End();
bool Running();

// Milliseconds of each pause between progress steps (tests shorten it).
extern int PauseMs;
// One such pause, cut short when the thread is asked to stop.
void Pause(const platform::WorkerThread& thread);

// The busy panel of the main window, on the GUI thread: ShowBusy puts up
// the caption + "...", position 0 of 4, the hourglass; StepBusy moves one
// step; HideBusy takes it all down again.
void ShowBusy(const GroupExchangeUi& ui);
void StepBusy(const GroupExchangeUi& ui);
void HideBusy(const GroupExchangeUi& ui);

// The file dialog's request for choosing an exchange archive to open or to
// save; it starts in "Computer".
FileDialogRequest DialogRequest(const QString& caption, FileDialogMode mode, const QString& defaultName,
                                const QString& tmpFolder);

}  // namespace groupexchange
