// libFuzzer target for the print-text file reader (.w56 and .w57 files come
// from users, other installations and printers' read-back), and the drawing
// of what it accepted.
#include "FuzzSupport.h"
#include "model/DrucktextUnit.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnsureApp<QGuiApplication>();
  // A text as the program itself writes it.
  TFrame_Drucktext t;
  t.SetPrintParameters(10, 400, 20, 10, 1, 0, 0, 0, 10, 400, 20, 10, 1);
  const QString path = fuzz::ScratchPath(QStringLiteral("seed.w56"));
  if (t.WritePrintTextFile(path) == 0) fuzz::WriteSeed(QStringLiteral("written.w56"), fuzz::ReadAll(path));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Messages().clear();
  for (const char* name : {"input.w56", "input.w57"}) {
    const QString path = fuzz::WriteInput(data, size, QString::fromLatin1(name));
    TFrame_Drucktext t;
    if (t.LoadFromFile(path) == 0) {
      (void)t.RenderToImage(0);
      (void)t.RenderToImage(1);
    }
  }
  return 0;
}
