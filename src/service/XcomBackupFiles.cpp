/*
 * Describes a settings backup as a file set of two paths, both derived from the first archive's
 * path, and hands the contents to fileset::Save. A fault stored under a mutex stands in when the
 * caller passes none.
 */
#include "service/XcomBackupFiles.h"

#include "service/Thread_XCOM.h"

#include <mutex>

namespace service {

const fileset::Kind& SettingsBackupKind() {
  static const fileset::Kind kind{QStringLiteral("SETTINGS"), [](const QString& zsys5Path) {
                                    const QString ecom = EcomPathOf(zsys5Path);
                                    // A path that already ends in ".zecomsys5" maps to itself; the
                                    // empty list keeps one file from standing for both archives.
                                    if (ecom == zsys5Path) return QStringList();
                                    return QStringList{zsys5Path, ecom};
                                  }};
  return kind;
}

namespace {

std::mutex faultLock;
fileset::Fault& testFault() {
  static fileset::Fault fault;
  return fault;
}

}  // namespace

void SetSettingsBackupFault(fileset::Fault fault) {
  std::lock_guard<std::mutex> lock(faultLock);
  testFault() = std::move(fault);
}

bool WriteSettingsBackup(const QString& zsys5Path, const QByteArray& zsys, const QByteArray* ecom,
                         fileset::Failure* failure, const fileset::Fault& fault) {
  // The stored fault is copied under the lock, which is released before the save runs.
  fileset::Fault used = fault;
  if (!used) {
    std::lock_guard<std::mutex> lock(faultLock);
    used = testFault();
  }
  // The printer's settings are for its owner's eyes only.
  return fileset::Save(SettingsBackupKind(), zsys5Path, {&zsys, ecom}, fileset::Access::OwnerOnly, failure, used);
}

}  // namespace service
