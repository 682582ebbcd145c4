#pragma once
// The worker threads of the PC backup and restore pages. Their first and
// last steps run on the user-interface thread; the final box comes from the
// thread itself, so the hourglass stays until it is closed. The service page
// keeps the last thread of each kind and deletes it before starting the next.
#include <QPointer>
#include <QString>

#include "platform/WorkerThread.h"

class TFrame_Service;

class Thread_Sichern : public platform::WorkerThread {
  Q_OBJECT
 public:
  explicit Thread_Sichern(TFrame_Service& page);
  QString DataRoot, TmpFolder, Target;
  // 1 done, 0 failed (after the run).
  int Result = -1;
  // Why it failed, for the box.
  QString Reason;

 protected:
  void Execute() override;

 private:
  void BeginBackup();
  void Finish(int result);
  QPointer<TFrame_Service> page_;
};

class Thread_Herstellen : public platform::WorkerThread {
  Q_OBJECT
 public:
  explicit Thread_Herstellen(TFrame_Service& page);
  bool RestoreGroups = false, RestoreGraphics = false, RestoreLayout = false, RestoreSettings = false;
  QString Source, DataRoot;
  int Result = -1;
  // The restore's own result code (0 done) and why it failed.
  int Code = 0;
  QString Reason;
  // It has ended, failed or stopped before its first swap (every code of
  // pcbackup::RestoreBackup but done and -6, a failure among the swaps): the
  // live data is as it was. Not so when the run itself threw.
  bool EndedBeforeSwapping() const { return isFinished() && Code < 0 && Code != -6; }

 protected:
  void Execute() override;

 private:
  void BeginRestore();
  void Finish(int result);
  QPointer<TFrame_Service> page_;
};
