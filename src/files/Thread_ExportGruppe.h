#pragma once
// Packs the saved group file and its print-text files into one encrypted
// exchange archive (".zgw5"): the group file first, then the print texts in
// print-text order, all under their bare names.
#include "files/GroupExchange.h"
#include "platform/WorkerThread.h"

#include <QString>
#include <QStringList>

class Thread_ExportGruppe : public platform::WorkerThread {
 public:
  // Not started here: the caller resumes the thread.
  Thread_ExportGruppe(bool createSuspended, GroupExchangeUi ui);
  ~Thread_ExportGruppe() override;

  QString GroupFolder;  // ends in "/"
  QStringList GroupLines;
  QString ArchivePath;
  QString TempFolder;

  void Prepare();
  void Finish(int result);
  // A failure's box, with its cause; nothing for a success or a stop.
  void TellFailure(int result);

  // Writes the archive of a group: 1 done, else the failure code (-10..-12
  // "V02.00", -20..-23 later versions, -30 no known version, -1 the
  // temporary folder). The archive at archivePath is replaced only when
  // everything has been packed; a failure leaves a previous one as it was.
  // `reason`, when given, gets a failure's cause in words for the user: a
  // disk without room names the archive's folder and the room the export
  // needs there.
  static int WriteArchive(const QString& groupFolder, const QStringList& lines, const QString& archivePath,
                          const QString& tempFolder, QString* reason = nullptr);

  // The cause of the thread's failure, as WriteArchive gave it.
  QString Reason;

 protected:
  void Execute() override;

 private:
  void progressStep(bool pause);
  GroupExchangeUi ui_;
  bool cursorSet_ = false;
};
