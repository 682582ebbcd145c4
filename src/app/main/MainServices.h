#pragma once
// What every window may take from the main window: the path table, the
// colours, the UI texts and the clock; the window itself (dialogs centre on
// it), the file dialog, modal showing, window printing and help;
// and the busy overlay. Nothing here hands out a page:
// what one page needs of another goes through signals and narrow links
// that the main window wires. Windows include this header, never the main
// window's own.
#include "files/FileDialogRequest.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

class MainServices {
 public:
  virtual ~MainServices() = default;

  // ---- paths, colours, texts, clock
  // An entry of the path table (folders end in "/"); empty when out of range.
  virtual QString Path(int index) const = 0;
  virtual QStringList Paths() const = 0;
  virtual QColor FormColour() const = 0;
  virtual QColor PageColour() const = 0;
  // A UI text by its entry, the fallback when the entry is missing.
  virtual QString UiText(int index, const QString& fallback = QString()) const = 0;
  // The UI text whose German default is given (a language file may have
  // replaced it); the German text itself when it is no UI text.
  virtual QString UiTextOf(const QString& german) const = 0;
  virtual QDateTime Now() const = 0;

  // ---- the window itself: dialogs centre over it
  virtual QWidget* Window() = 0;

  // ---- file dialog, modal showing, window printing, help
  // Shows the file dialog for the request and returns the choice.
  virtual FileDialogResult ShowFileDialog(const FileDialogRequest& request) = 0;
  // Shows a window modally and returns its result.
  virtual int ShowModal(QWidget* window) = 0;
  // Prints a picture of a window (Ctrl+P), with the print mark set meanwhile
  // when asked. A failed print says so in its own box; nothing is thrown,
  // and the mark is cleared on every way out.
  virtual void PrintWindow(QWidget* window, bool mark) = 0;
  // The print mark: 1 while a window picture prints.
  virtual int PrintMark() const = 0;
  virtual void ShowHelp() = 0;

  // ---- the busy overlay with its progress bar
  virtual void ShowBusy(const QString& text, int steps) = 0;
  virtual void SetBusyProgress(int position) = 0;
  virtual void HideBusy() = 0;
};

// The main window's services; null while there is no main window.
MainServices* mainServices();
// Tests may set their own; they stand in front of the main window's.
void setMainServices(MainServices* services);
// The main window registers its own services for its lifetime (null at
// its end); this file never names the main window.
void setMainWindowServices(MainServices* services);

namespace mainwindow {
// Ctrl+P prints a picture of the dialog with the print mark set meanwhile,
// F1 opens the user manual.
void installDialogKeys(QWidget* dialog);
// Prints a picture of a window through the main window (nothing without
// one); the one way every window prints itself.
void printWindow(QWidget* window, bool mark);
// Shows the file dialog for the request through the main window, or on its
// own.
FileDialogResult showFileDialog(const FileDialogRequest& request);
// Shows a window modally through the main window, or on its own (0 for a
// window that is no dialog).
int showModal(QWidget* window);
// Centres a window over the main window; false when there is none.
bool centre(QWidget* window);
// The path of the index (platform::PathIndex) from the main window's
// services; empty without them.
QString path(int index);
}  // namespace mainwindow
