/*
 * Runs an archive import on a worker thread: the window work before and after goes through
 * Synchronize, while the unpacking itself stays on this thread. Execute lets Prepare set the paths
 * and empty both work folders, unpacks under the archiver's lock, and hands the outcome to Finish,
 * which opens the group. The path members are written in Prepare and read only after it has
 * returned. groupexchange::End comes last, after a failure too.
 */
#include "files/Thread_ImportGruppe.h"

#include "model/UnitZipUnzip.h"
#include "platform/MessageService.h"
#include "platform/ShellFiles.h"
#include "platform/ThreadShutdown.h"

#include <QDir>

Thread_ImportGruppe::Thread_ImportGruppe(bool, GroupExchangeUi ui)
    : platform::WorkerThread(QStringLiteral("ImportGruppe")), ui_(std::move(ui)) {
  // Its steps run on the windows: it must end before they are destroyed.
  platform::RegisterForShutdown(this);
}

Thread_ImportGruppe::~Thread_ImportGruppe() = default;

void Thread_ImportGruppe::Prepare() {
  groupexchange::ShowBusy(ui_);
  cursorSet_ = true;
  ArchivePath = ui_.ArchivePath ? ui_.ArchivePath() : QString();
  ImportFolder = ui_.TmpFolder + QStringLiteral("IMPORT/");
  // Emptied first because Finish opens a *.gw5 it finds here: one left from an earlier import
  // could be taken for the new one.
  platform::EmptyWorkFolder(ImportFolder);
  TempFolder = ui_.TmpFolder + QStringLiteral("ImportZipUnzip/");
  platform::EmptyWorkFolder(TempFolder);
}

void Thread_ImportGruppe::progressStep(bool pause) {
  Synchronize([this] { groupexchange::StepBusy(ui_); });
  if (pause) groupexchange::Pause(*this);
}

void Thread_ImportGruppe::Finish(int result) {
  bool opened = false;
  if (result == 1) {
    try {
      // Sorted by name, so of several group files the first by name is opened.
      const QStringList groups =
          QDir(ImportFolder).entryList({QStringLiteral("*.gw5")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
      if (!groups.isEmpty() && ui_.OpenGroup) {
        // A group that failed to load must not look like a successful,
        // unsaved import: it is closed again and the import fails.
        if (ui_.OpenGroup(ImportFolder + groups.first()) == 0) {
          if (ui_.MarkImported) ui_.MarkImported();
          opened = true;
        } else if (ui_.CloseGroup) {
          ui_.CloseGroup();
        }
      }
    } catch (...) {
      opened = false;
    }
  }
  platform::Beep(opened ? platform::BeepKind::Information : platform::BeepKind::Error);
  if (cursorSet_) groupexchange::HideBusy(ui_);
  cursorSet_ = false;
}

void Thread_ImportGruppe::Execute() {
  int result = -1;
  try {
    Synchronize([this] { Prepare(); });
    progressStep(true);
    progressStep(true);
    TForm_ZipUnzip* zip = Form_ZipUnzip;
    if (zip && !Terminated()) {
      auto lock = zip->Lock();
      if (zip->SetTempFolder(TempFolder) == 0) {
        progressStep(false);
        // Only 1 lets Finish open a group; -2 (unpacking failed) ends like -1 in the error beep.
        result = zip->Unzip(ArchivePath, ImportFolder, TForm_ZipUnzip::ArchivePassword()) == 0 ? 1 : -2;
      }
    }
    if (result == 1) progressStep(true);
  } catch (...) {
    result = -1;
  }
  try {
    Synchronize([this, result] { Finish(result); });
  } catch (...) {
  }
  groupexchange::End();
}
