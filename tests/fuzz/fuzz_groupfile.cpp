// libFuzzer target for the readers of group files: the download's header and
// entry reader, the print-form page's entry reader and the read-back's
// layout check of a group file fetched from a printer.
#include "FuzzSupport.h"
#include "app/printers/UnitFormular.h"
#include "platform/TextList.h"
#include "printers/Thread_DownloadDT.h"
#include "printers/Thread_DownloadRestore.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnsureApp<QGuiApplication>();
  const QStringList lines = {"V06.00", "-", "1", "Gruppe", "2", "490", "0", "0", "", "-", "T1.w56", "T2.w56", ""};
  fuzz::WriteSeed(QStringLiteral("group.gw5"), lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Messages().clear();
  const QString path = fuzz::WriteInput(data, size, QStringLiteral("input.gw5"));
  for (int k : {0, 1, 2, 95, 96}) {
    int type = 0, count = 0, maxLength = 0, d1 = 0, d2 = 0;
    QString text;
    (void)ReadGroupFileHeader(path, k, type, count, maxLength, d1, d2, &text);
    (void)TForm_Formular::ReadGroupEntry(path, k, &count, &type, &text);
  }
  const QStringList lines = platform::splitTextLines(platform::decodeWindows1252(fuzz::Bytes(data, size)));
  for (int mode = 0; mode <= 3; ++mode) {
    int count = 0;
    QStringList names;
    QString group;
    (void)Thread_DownloadRestore::ReadGroupLayout(lines, mode, count, names, group);
  }
  return 0;
}
