// libFuzzer target for the language-file reader: header and checksum check,
// then the walk over fixed sections and text blocks.
#include "FuzzSupport.h"
#include "language/LanguageFile.h"
#include "platform/TextList.h"

#include <QCoreApplication>

namespace {

// Built on the first call and then shared by every input. The sink is static because the callbacks
// write to it long after the building lambda has returned; slots 1 to 3 take the fixed lines, 8 to
// 15 the block fields.
language::SectionTable& table() {
  static language::SectionTable t = [] {
    static QStringList sink(16);
    language::SectionTable s;
    s.add(QStringLiteral("[TForm_Main]"), 3);
    for (int line = 1; line <= 3; ++line)
      s.target(QStringLiteral("[TForm_Main]"), line, [line](const QString& v) { sink[line] = v; });
    s.add(QStringLiteral("[Leer]"), 0);
    language::Section& block = s.addTextBlock(QStringLiteral("[Texte]"));
    // The mask keeps any field number inside the sink: field 20 gives 4 and lands in slot 12.
    block.blockField = [](int field, const QString& v) { sink[(field & 7) + 8] = v; };
    return s;
  }();
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnsureApp<QCoreApplication>();
  QStringList lines = {"; Sprachdatei", "Deutsch", "", "", "", "", "", "", "[TForm_Main]", "Datei", "Bearbeiten",
                       "Hilfe", "[Texte]", "eins", "zwei", "[Ende]"};
  lines[language::kProgramLine] = language::kProgramName;
  // Summed after the program name is set, so the sum is taken from the lines as they then stand.
  lines[language::kChecksumLine] = language::checksumText(lines);
  fuzz::WriteSeed(QStringLiteral("language.txt"), platform::encodeWindows1252(lines.join(QStringLiteral("\r\n"))));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Messages().clear();
  const QStringList lines = platform::splitTextLines(platform::decodeWindows1252(fuzz::Bytes(data, size)));
  const QString sum = language::checksumText(lines);
  (void)language::checkHeader(lines, sum);
  // The walk runs whatever the header check returned, so inputs with a wrong checksum still reach
  // it.
  language::Counts counts;
  (void)language::walk(lines, table(), counts);
  for (const QString& l : lines) (void)language::trimControls(l);
  return 0;
}
