#include "files/GroupExchange.h"

#include "files/TForm_FileDialog.h"
#include "platform/WorkerThread.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include <algorithm>
#include <atomic>

namespace groupexchange {

namespace {
std::atomic<bool> running{false};
}

int PauseMs = 500;

void Pause(const platform::WorkerThread& thread) {
  thread.Pause(PauseMs);
}

bool TryBegin() {
  bool expected = false;
  return running.compare_exchange_strong(expected, true);
}

void End() { running.store(false); }

bool Running() { return running.load(); }

void ShowBusy(const GroupExchangeUi& ui) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (ui.Label) ui.Label->setText(ui.Caption + QStringLiteral("..."));
  if (ui.Progress) {
    ui.Progress->setMaximum(4);
    ui.Progress->setValue(0);
  }
  if (ui.Panel) {
    ui.Panel->show();
    ui.Panel->raise();
  }
  if (ui.MainWindow) ui.MainWindow->repaint();
}

void StepBusy(const GroupExchangeUi& ui) {
  if (ui.Progress) ui.Progress->setValue(std::min(ui.Progress->value() + 1, ui.Progress->maximum()));
}

void HideBusy(const GroupExchangeUi& ui) {
  if (ui.Panel) {
    ui.Panel->lower();
    ui.Panel->hide();
  }
  if (ui.MainWindow) ui.MainWindow->repaint();
  QApplication::restoreOverrideCursor();
}

void SetupDialog(TForm_FileDialog& dialog, const QString& caption, unsigned char mode, const QString& defaultName,
                 const QString& tmpFolder) {
  static const struct {
    const char* caption;
    const char* path;
  } places[] = {
      {"Eigene Dateien", "Eigene Dateien"},
      {"Desktop", "Desktop"},
      {"Arbeitsplatz", "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"},
      {"Netzwerkumgebung", "::{208D2C60-3AEA-1069-A2D7-08002B30309D}"},
      {"", ""},
  };
  for (unsigned i = 0; i < std::size(places); ++i) {
    const QString c = QString::fromLatin1(places[i].caption);
    const QString p = QString::fromLatin1(places[i].path);
    dialog.SetHomeEntry(i, c, p, p);
    dialog.SetBrowseEntry(i, c, p, p);
  }
  dialog.ClearExtensionList1();
  dialog.ClearExtensionList2();
  dialog.ClearFilterList();
  dialog.Setup(caption, QStringLiteral("zgw5"), 96, -1, 0x3FF7F, mode, defaultName, 2);
  dialog.SetClipboardFolder(tmpFolder + QStringLiteral("ZGW5"));
}

}  // namespace groupexchange
