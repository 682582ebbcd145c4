/*
 * Claims and frees the single exchange slot through one atomic flag, drives the busy panel, and
 * fills in the file dialog request for exchange archives. A true TryBegin is to be followed by
 * End, and ShowBusy by HideBusy, because override cursors stack up in Qt.
 */
#include "files/GroupExchange.h"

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
  // Test and claim are one atomic step, so of two callers arriving together one gets false.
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
  // Clamped: at 4 of 4, a further step stays at 4.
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

FileDialogRequest DialogRequest(const QString& caption, FileDialogMode mode, const QString& defaultName,
                                const QString& tmpFolder) {
  FileDialogRequest r;
  r.Title = caption;
  r.Places = StandardPlaces();
  // Index 2 of StandardPlaces is the computer folder.
  r.StartPlace = 2;
  r.Mode = mode;
  r.DefaultExtension = QStringLiteral("zgw5");
  r.DefaultFileName = defaultName;
  r.Buttons = kFileDialogAllButtons;
  r.ClipboardFolder = tmpFolder + QStringLiteral("ZGW5");
  return r;
}

}  // namespace groupexchange
