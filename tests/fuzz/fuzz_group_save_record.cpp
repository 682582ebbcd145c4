// libFuzzer target for the record a group save keeps beside its group file,
// read through the settling the program's start runs over its group folders.
// The first byte chooses the group the record stands beside (G or one that is
// not there) and which of the save's working files lie beside it; the rest is
// the record. Whatever the record says, the files of the other group H and a
// file outside the folders stay as they were, and a record beside a group
// that is not there touches nothing at all. The folder is laid out anew for
// every input.
#include "FuzzSupport.h"
#include "model/GroupSaveJournal.h"

#include <QDir>

namespace {

QString groups() { return fuzz::ScratchPath(QStringLiteral("GROUPS")); }
QString folder() { return groups() + QStringLiteral("/Rivezu50/"); }
QString outside() { return fuzz::ScratchPath(QStringLiteral("outside.w56")); }

void put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

// Two groups as a save leaves them, G with two texts and H with one.
void layOut() {
  QDir(groups()).removeRecursively();
  QDir().mkpath(folder());
  for (const char* name : {"G.gw5", "G_1.w56", "G_2.w57", "H.gw5", "H_1.w56"})
    put(folder() + QLatin1String(name), QByteArray("file ") + name);
  put(outside(), "outside");
}

// Every file of the group folder, and the one outside it, with what it holds.
QMap<QString, QByteArray> files() {
  QMap<QString, QByteArray> out;
  for (const QFileInfo& f : QDir(folder()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
    out[f.fileName()] = fuzz::ReadAll(f.filePath());
  out[QStringLiteral("outside")] = fuzz::ReadAll(outside());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnsureApp<QCoreApplication>();
  // A record as a save writes it, for each way in.
  layOut();
  groupsave::GroupSaveJournal journal(folder() + QStringLiteral("G.gw5"),
                                      {QStringLiteral("G_1.w56"), QStringLiteral("G_2.w57"), QStringLiteral("G_3.w56")});
  put(journal.newGroupFile(), "new group file");
  QStringList sources;
  for (int i = 1; i <= 3; ++i) {
    sources << fuzz::ScratchPath(QStringLiteral("source_%1.w56").arg(i));
    put(sources.last(), "new text " + QByteArray::number(i));
  }
  if (journal.begin(sources)) {
    const QByteArray record = fuzz::ReadAll(journal.recordFile());
    for (char way : {'\1', '\3', '\5', '\x0f'}) fuzz::WriteSeed(QStringLiteral("record-%1").arg(int(way)), way + record);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Messages().clear();
  if (size < 1) return 0;
  layOut();
  const bool ofG = data[0] & 1;
  // The save's working files lie beside G only when its record does.
  if (ofG && (data[0] & 2)) put(folder() + QStringLiteral(".~G.gw5"), "new group file");
  if (ofG && (data[0] & 4)) put(folder() + QStringLiteral(".~old~G_1.w56"), "former text");
  if (ofG && (data[0] & 8)) put(folder() + QStringLiteral(".~G_3.w56"), "new text");
  put(folder() + (ofG ? QStringLiteral(".~journal~G.gw5") : QStringLiteral(".~journal~X.gw5")),
      fuzz::Bytes(data + 1, size - 1));
  const QMap<QString, QByteArray> before = files();

  const QStringList refused = groupsave::RecoverGroupSavesBelow(groups());

  const QMap<QString, QByteArray> after = files();
  for (const char* kept : {"H.gw5", "H_1.w56", "outside"})
    if (after.value(QLatin1String(kept)) != before.value(QLatin1String(kept))) __builtin_trap();
  if (!ofG && (after != before || refused.size() != 1)) __builtin_trap();
  return 0;
}
