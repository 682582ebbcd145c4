#pragma once
// The read-back: fetches the group that the marked printer holds (its group
// file and every print text it lists) into TMP/RESTORE/ and opens it in the
// group panel as a new, unsaved group. It reads what a group download leaves
// on the printer ("GROUP.ZIP" with zipped print texts), or what older
// software left ("GROUP.GW5" with packed ".ZW5" print texts). It connects the
// printer itself, reports through the printer's read-back state text and
// leaves its outcome in the frame's OpenResult.
#include "platform/WorkerThread.h"
#include "printers/PrinterWayBack.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TFrame_DruckerCore;

class Thread_DownloadRestore : public platform::WorkerThread {
  Q_OBJECT
 public:
  explicit Thread_DownloadRestore(TFrame_DruckerCore& frame);
  ~Thread_DownloadRestore() override;

  int Slot = 0;
  QString GroupPath;
  int MaxDateFields = 0;
  int MaxDateType = 0;
  int TextSlots = 0;
  int TextCount = 0;
  int MaxTextLength = 0;
  // 2: "GROUP.ZIP" with ".ZIP" print texts; 1: "GROUP.GW5" with ".ZW5".
  int Mode = 0;

  // Connection tries and the pause between two of them (a busy network
  // printer needs a moment to become free).
  int ConnectTries = 12;
  int ConnectPauseMs = 500;
  // The time within which the tries end, the last one included, as far as
  // the tries so far tell how long one takes.
  int ConnectWithinMs = 15000;
  // Pause between two "STATUS 0" queries while waiting for state 50.
  int StatusPauseMs = 250;

  // TMP/RESTORE/ of the frame's temporary folder.
  QString RestoreFolder() const;

  // --- steps (public so that tests can run them on the test thread) ---
  void Init();
  int EnterTransferState();
  // False when the way back could not be completed (the printer may be
  // left switched off).
  bool LeaveTransferState();
  // The closing state the run owes from its first command that takes the
  // printer out of its state on.
  printers::PrinterWayBack wayBack_;
  // Fetches print text n (from 1) and writes it as the target file; 0 or a
  // negative code.
  int FetchPrintText(int n, const QString& target);
  void SetOpenState(const QString& text);
  // 0 opened; otherwise the group loader's code.
  int OpenRestoredGroup();
  void PostResult(int result);

  // Reads the layout of a fetched group file: the print-text count, the
  // names of the print texts (from 1) and the group name. False when the file
  // does not fit the mode, a number does not read, a count is out of range or
  // a name is not a bare file name.
  static bool ReadGroupLayout(const QStringList& lines, int mode, int& count, QStringList& names, QString& groupName);

 protected:
  void Execute() override;

 private:
  int command(const QByteArray& line, QByteArray& reply, int timeoutMs);
  // maxBytes >= 0: a larger file is refused while it arrives (kLinkFileTooLarge).
  int fetch(const QString& local, const QByteArray& name, qint64 maxBytes);
  QByteArray groupFileName() const;
  // The state word in the user's language.
  QString word(const QString& german) const;
  void pause(int ms);
  TFrame_DruckerCore& frame_;
};
