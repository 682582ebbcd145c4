#include "app/main/SavesAtStart.h"

#include "app/printers/LayoutFile.h"
#include "model/FileSetSave.h"
#include "platform/WholeFile.h"
#include "service/XcomBackupFiles.h"

#include <QDir>

namespace mainwindow {

QString SaveRegisterName() { return QStringLiteral("Speichervorgaenge.lst"); }

QStringList SettleSavesAtStart(const QString& layoutFolder, const QString& configFolder,
                               const QString& serviceFolder) {
  // A write of the register itself a kill cut off.
  platform::removeCutOffWrites(configFolder, {SaveRegisterName()});
  fileset::SetRegister(QDir(configFolder).filePath(SaveRegisterName()));
  // The register first: the saves it names know their own working files,
  // and see them before the sweep of LAYOUT removes them.
  fileset::LeftAlone left = fileset::SettleRegistered({layoutfile::LayoutSaveKind(), service::SettingsBackupKind()});
  left.add(layoutfile::SettleLayoutFolder(layoutFolder));
  // A backup's record the register does not name (a register lost or
  // written by hand) is still named.
  left.add(fileset::SettleRecordsIn(service::SettingsBackupKind(), serviceFolder));
  // Told at every start while such an entry stays: a record keeps its files
  // from being saved, and only a person can tell what it stands for.
  fileset::TellLeftAlone(left);
  return left.all();
}

}  // namespace mainwindow
