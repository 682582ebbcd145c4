#pragma once
// Unpacks an exchange archive into TMP/IMPORT/ and opens the group found
// there in the group panel as a new, unsaved group without a group file.
#include "files/GroupExchange.h"
#include "platform/WorkerThread.h"

#include <QString>

class Thread_ImportGruppe : public platform::WorkerThread {
 public:
  // Not started here: the caller resumes the thread.
  Thread_ImportGruppe(bool createSuspended, GroupExchangeUi ui);
  ~Thread_ImportGruppe() override;

  QString ArchivePath;
  QString ImportFolder;  // ends in "/"
  QString TempFolder;    // ends in "/"

  void Prepare();
  void Finish(int result);

 protected:
  void Execute() override;

 private:
  void progressStep(bool pause);
  GroupExchangeUi ui_;
  bool cursorSet_ = false;
};
