// libFuzzer target for the group file: the reader every part of the program
// goes through (from a file and from a printer's bytes), the writer's output
// read back, and the readers built on it: the download's header and entry
// reader, the print-form page's entry reader and the read-back's layout check
// of a group file fetched from a printer. Run under a memory limit, it also
// holds the reader to its bound.
#include "FuzzSupport.h"
#include "app/printers/UnitFormular.h"
#include "model/GroupFile.h"
#include "printers/Thread_DownloadDT.h"
#include "printers/Thread_DownloadRestore.h"

#include <QGuiApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnsureApp<QGuiApplication>();
  const QStringList lines = {"V06.00", "-", "1", "Gruppe", "2", "490", "0", "0", "", "-", "T1.w56", "T2.w56", ""};
  fuzz::WriteSeed(QStringLiteral("group.gw5"), lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
  groupfile::GroupFile g;
  g.type = 30;
  g.name = QStringLiteral("LINIE");
  g.password = QStringLiteral("geheim");
  g.texts = QStringList{QStringLiteral("LINIE_1.w56"), QStringLiteral("LINIE_2.w57")};
  fuzz::WriteSeed(QStringLiteral("written.gw5"), groupfile::Encode(g));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Messages().clear();
  const QByteArray bytes = fuzz::Bytes(data, size);
  QStringList lines;
  if (groupfile::SplitLines(bytes, lines) == groupfile::Status::Ok && lines.size() > groupfile::kMaxLines + 1)
    std::abort();
  groupfile::GroupFile parsed;
  if (groupfile::Parse(lines, parsed) == groupfile::Status::Ok) {
    // Whatever reads can be written again and reads back the same.
    const QByteArray again = groupfile::Encode(parsed);
    if (!again.isEmpty()) {
      QStringList lines2;
      groupfile::GroupFile reread;
      if (groupfile::SplitLines(again, lines2) != groupfile::Status::Ok ||
          groupfile::Parse(lines2, reread) != groupfile::Status::Ok || reread.texts != parsed.texts ||
          reread.name != parsed.name || reread.type != parsed.type || reread.password != parsed.password ||
          reread.count != parsed.count)
        std::abort();
    }
  }

  const QString path = fuzz::WriteInput(data, size, QStringLiteral("input.gw5"));
  groupfile::GroupFile fromFile;
  (void)groupfile::Read(path, fromFile);
  for (int k : {0, 1, 2, 95, 96}) {
    int type = 0, count = 0, maxLength = 0, d1 = 0, d2 = 0;
    QString text;
    (void)ReadGroupFileHeader(path, k, type, count, maxLength, d1, d2, &text);
    (void)TForm_Formular::ReadGroupEntry(path, k, &count, &type, &text);
  }
  for (int mode = 0; mode <= 3; ++mode) {
    int count = 0;
    QStringList names;
    QString group;
    (void)Thread_DownloadRestore::ReadGroupLayout(lines, mode, count, names, group);
  }
  return 0;
}
