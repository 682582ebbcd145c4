/*
 * Passes requests from the windows on to the registered main window services. Two plain pointers
 * hold the registrations, and the helpers ask for the current one on each call, so a change takes
 * effect at once. Without services, the file dialog and modal showing fall back to Qt or the
 * dialog itself; the others do nothing or return an empty answer.
 */
#include "app/main/MainServices.h"

#include "files/TForm_FileDialog.h"
#include "platform/KeyPreview.h"
#include "platform/WindowHelpers.h"

#include <QDialog>

namespace {

// The main window's own services while it exists; tests may put theirs
// in front.
MainServices* gWindow = nullptr;
// Not owned: whoever registers an object must set null again before it is destroyed.
MainServices* gServices = nullptr;

}  // namespace

MainServices* mainServices() {
  return gServices ? gServices : gWindow;
}

void setMainServices(MainServices* services) { gServices = services; }

void setMainWindowServices(MainServices* services) { gWindow = services; }

namespace mainwindow {

void installDialogKeys(QWidget* dialog) {
  platform::InstallDialogKeys(
      dialog, [dialog] { printWindow(dialog, true); },
      [] {
        // Looked up when the key is pressed, not when the keys are installed.
        if (MainServices* m = mainServices()) m->ShowHelp();
      });
}

void printWindow(QWidget* window, bool mark) {
  if (MainServices* m = mainServices()) m->PrintWindow(window, mark);
}

FileDialogResult showFileDialog(const FileDialogRequest& request) {
  if (MainServices* m = mainServices()) return m->ShowFileDialog(request);
  return Form_FileDialog ? Form_FileDialog->Run(request) : FileDialogResult{};
}

int showModal(QWidget* window) {
  if (MainServices* m = mainServices()) return m->ShowModal(window);
  if (auto* dialog = qobject_cast<QDialog*>(window)) return dialog->exec();
  return 0;
}

bool centre(QWidget* window) {
  MainServices* m = mainServices();
  if (!m || !m->Window()) return false;
  platform::centreOver(window, m->Window());
  return true;
}

QString path(int index) { return mainServices() ? mainServices()->Path(index) : QString(); }

}  // namespace mainwindow
