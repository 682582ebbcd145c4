#pragma once
// What a window may take from the main window: the path table, the colours,
// the UI texts and the clock; the prepared file dialog, modal showing,
// window printing and help; and the few calls that reach the other pages.
// Windows include this header, never the main window's own.
#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

class QDialog;
class QMenu;
class QToolButton;
class QWidget;
class TFrame_Auswahl;
class TFrame_DruckerCore;

// The pages of the main window.
enum class MainPage { Groups, Editor, Printers, Counters, Service };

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
  // Shows the prepared file dialog modally and returns its result.
  virtual int ShowFileDialog(QDialog* dialog) = 0;
  // Shows a window modally and returns its result.
  virtual int ShowModal(QWidget* window) = 0;
  // Prints a picture of a window; the print mark is set meanwhile when asked.
  virtual void PrintWindow(QWidget* window, bool markPrinting = false) = 0;
  // The print mark: 1 while a window picture prints.
  virtual int PrintMark() const = 0;
  virtual void SetPrintMark(int mark) = 0;
  // The service page's report (Ctrl+Q).
  virtual void PrintReport() = 0;
  virtual void ShowHelp() = 0;
  virtual void ShowInfo() = 0;
  virtual void OpenMailPage() = 0;
  virtual void OpenShopPage() = 0;
  // Ends the program (closes the main window).
  virtual void Close() = 0;
  virtual void RunStartupAgain() = 0;

  // ---- the frame around the pages
  virtual void ShowPage(MainPage page) = 0;
  virtual QToolButton* PageButton(MainPage page) = 0;
  virtual QToolButton* HelpButton() = 0;
  virtual QToolButton* ShopButton() = 0;
  // The caption strip of a page other than the groups page, or the group's.
  virtual void ShowPageCaption(const QString& text) = 0;
  virtual void ShowGroupCaption() = 0;
  // The five status panels at the bottom (1..5).
  virtual QWidget* StatusPanel(int n) = 0;
  // The busy overlay with its progress bar.
  virtual void ShowBusy(const QString& text, int steps) = 0;
  virtual void SetBusyProgress(int position) = 0;
  virtual void HideBusy() = 0;
  // True while the open group has unsaved changes.
  virtual bool GroupUnsaved() const = 0;
  virtual void SetGroupUnsaved() = 0;
  // The editor's export button.
  virtual void EnableExport(bool on) = 0;
  // The editor's tool strips (grid and crosshair as chosen), or the group's.
  virtual void ShowEditTools(bool show) = 0;

  // ---- the other pages
  // The open group, which the element editor writes back into.
  virtual TFrame_Auswahl* GroupPanel() = 0;
  // The printer table, its marks and threads.
  virtual TFrame_DruckerCore* Printers() = 0;
  virtual void ShowPrinterPage() = 0;
  virtual void HidePrinterPage() = 0;
  virtual QMenu* PrinterViewMenu() = 0;
  virtual int RunningCounters() = 0;
  virtual QString StopCountersFirstText() const = 0;
  // The groups page shows its slots again after a view change.
  virtual void ResetGroupView() = 0;
  // The language label of the service page ("Deutsch", "English", ...).
  virtual QString LanguageLabel() const = 0;
  virtual int SaveServiceSettings() = 0;
  // The service page's version field and update button.
  virtual void SetVersionColour(const QColor& colour) = 0;
  virtual void EnableUpdateButton(bool on) = 0;
  virtual bool ServiceEngineRunning() = 0;
  // Hands a job to the running service engine; false when none runs.
  virtual bool PostServiceJob(int code) = 0;
  // A page as a plain widget, for the windows that set controls by name
  // (operating modes, language files).
  virtual QWidget* PageWidget(MainPage page) = 0;
};

// The main window's services; null while there is no main window.
MainServices* mainServices();
// Made by the main window; tests may set their own.
void setMainServices(MainServices* services);

namespace mainwindow {
// Ctrl+P prints a picture of the dialog, F1 opens the user manual.
void installDialogKeys(QWidget* dialog);
// Shows the prepared file dialog through the main window, or on its own.
int showFileDialog(QDialog* dialog);
// Shows a window modally through the main window, or on its own (0 for a
// window that is no dialog).
int showModal(QWidget* window);
// Centres a window over the main window; false when there is none.
bool centre(QWidget* window);
}  // namespace mainwindow
