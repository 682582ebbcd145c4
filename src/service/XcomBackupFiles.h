#pragma once
// The printer-settings backup's two archives, "NAME.zsys5" and
// "NAME.zecomsys5", replaced as one save (model/FileSetSave.h): after any
// failure or kill and the next start both are new or both old.
#include "model/FileSetSave.h"

#include <QByteArray>
#include <QString>

namespace service {

const fileset::Kind& SettingsBackupKind();

// Puts the archives in place of the pair at `zsys5Path`; `ecom` null: the
// printer has no ZEVU.SYS, and an older second archive goes with the save.
// Without a fault of the caller's, the one set for tests below.
bool WriteSettingsBackup(const QString& zsys5Path, const QByteArray& zsys, const QByteArray* ecom,
                         fileset::Failure* failure = nullptr, const fileset::Fault& fault = {});

// For tests: makes a step of every backup's save fail as the system would
// with the error returned (0: the step runs); empty to stop.
void SetSettingsBackupFault(fileset::Fault fault);

}  // namespace service
