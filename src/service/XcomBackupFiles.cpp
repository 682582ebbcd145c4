#include "service/XcomBackupFiles.h"

#include "service/Thread_XCOM.h"

namespace service {

const fileset::Kind& SettingsBackupKind() {
  static const fileset::Kind kind{QStringLiteral("SETTINGS"), [](const QString& zsys5Path) {
                                    const QString ecom = EcomPathOf(zsys5Path);
                                    if (ecom == zsys5Path) return QStringList();
                                    return QStringList{zsys5Path, ecom};
                                  }};
  return kind;
}

bool WriteSettingsBackup(const QString& zsys5Path, const QByteArray& zsys, const QByteArray* ecom,
                         fileset::Failure* failure, const fileset::Fault& fault) {
  // The printer's settings are for its owner's eyes only.
  return fileset::Save(SettingsBackupKind(), zsys5Path, {&zsys, ecom}, fileset::Access::OwnerOnly, failure, fault);
}

}  // namespace service
