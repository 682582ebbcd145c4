/*
 * Turns the settings into the lines of the file and back, both directions driven by one table of
 * blocks that is built on first use. A block pairs a key with the number of its value lines and
 * two functions, one turning settings into text and one putting text back. The writer walks the
 * table from top to bottom, so the table order is the file order; the reader searches it for a key
 * and hands the lines after the key to the block found. A changed key or line count therefore
 * takes effect in both directions at once.
 */
#include "app/service/ProgramSettingsFile.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace servicepage {

namespace {

const QString kLanguageKey = QStringLiteral("[Form_Sprachen->PfadFileName]");

QString commentKey(const CommentKey& k) {
  return QStringLiteral("[%1->%2->Text]").arg(QLatin1String(k.window), QLatin1String(k.control));
}

QString flagKey(const char* box) { return QStringLiteral("[FormServiceComPort->%1->Checked]").arg(QLatin1String(box)); }
QString namesKey(int lan) { return QStringLiteral("[FormServiceComPort->Edit_DruckerNameLAN%1[10]->Text]").arg(lan); }
QString placesKey(int lan) {
  return QStringLiteral("[FormServiceComPort->Edit_DruckerStandortLAN%1[10]->Text]").arg(lan);
}
QString portKey(int lan) { return QStringLiteral("[FormServiceComPort->Edit_PortLAN%1->Text]").arg(lan); }

QString flagText(std::uint8_t on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// One block of the file: its key, how many value lines follow, how the values
// are written and how they are taken back.
struct Block {
  QString key;
  // Must equal the number of lines `write` returns: the reader steps over this many lines after
  // the key, so a wrong count would shift the reading of whatever follows.
  int valueLines;
  std::function<QStringList(const ProgramSettings&)> write;
  std::function<void(const QStringList&, ProgramSettings&, ProgramSettingsRead&)> read;
};

Block listBlock(const QString& key, std::array<QString, 10> struct_LAN::*list, struct_LAN ConnectionSettings::*lan) {
  return {key, 10,
          [list, lan](const ProgramSettings& s) {
            const auto& a = s.Connection.*lan.*list;
            return QStringList(a.begin(), a.end());
          },
          [list, lan](const QStringList& v, ProgramSettings& s, ProgramSettingsRead&) {
            auto& a = s.Connection.*lan.*list;
            // A list cut short changes just the entries it has lines for: with 4 lines, a[0] to
            // a[3] are set and a[4] to a[9] keep their values.
            for (int k = 0; k < v.size() && k < 10; ++k) a[k] = v[k];
          }};
}

Block flagBlock(const QString& key, const std::function<std::uint8_t&(ConnectionSettings&)>& field) {
  return {key, 1,
          [field](const ProgramSettings& s) {
            // `field` hands out a writable reference, so the const settings are copied and the
            // flag is read from the copy.
            auto c = s.Connection;
            return QStringList{flagText(field(c))};
          },
          [field](const QStringList& v, ProgramSettings& s, ProgramSettingsRead&) {
            bool ok = false;
            const long long n = v.value(0).trimmed().toLongLong(&ok, 10);
            // Any number but 0 counts as on, so "-2" is stored as 1.
            if (ok) field(s.Connection) = n != 0 ? 1 : 0;
          }};
}

// The port travels as text in both directions, with no check that it is a number.
Block portBlock(const QString& key, struct_LAN ConnectionSettings::*lan) {
  return {
      key, 1, [lan](const ProgramSettings& s) { return QStringList{(s.Connection.*lan).Port}; },
      [lan](const QStringList& v, ProgramSettings& s, ProgramSettingsRead&) { (s.Connection.*lan).Port = v.value(0); }};
}

const std::vector<Block>& blocks() {
  static const std::vector<Block> table = [] {
    std::vector<Block> b;
    b.push_back({kLanguageKey, 1, [](const ProgramSettings& s) { return QStringList{s.LanguagePath}; },
                 [](const QStringList& v, ProgramSettings& s, ProgramSettingsRead& r) {
                   s.LanguagePath = v.value(0);
                   r.languageSeen = true;
                 }});
    // Comments[i] and CommentKeys()[i] belong together by index. `i` is captured by value because
    // the functions outlive the loop.
    for (int i = 0; i < kCommentCount; ++i)
      b.push_back(
          {commentKey(CommentKeys()[i]), 1, [i](const ProgramSettings& s) { return QStringList{s.Comments[i]}; },
           [i](const QStringList& v, ProgramSettings& s, ProgramSettingsRead&) { s.Comments[i] = v.value(0); }});
    // The flag lambdas spell out their return type: without it they would return a copy, which
    // cannot serve as the reference the reader writes through.
    b.push_back(
        flagBlock(flagKey("CheckBox_OnRS232"), [](ConnectionSettings& c) -> std::uint8_t& { return c.ComEnabled; }));
    b.push_back(
        flagBlock(flagKey("CheckBox_OnLAN1"), [](ConnectionSettings& c) -> std::uint8_t& { return c.Lan1.Active; }));
    b.push_back(listBlock(namesKey(1), &struct_LAN::Names, &ConnectionSettings::Lan1));
    b.push_back(listBlock(placesKey(1), &struct_LAN::Locations, &ConnectionSettings::Lan1));
    b.push_back(portBlock(portKey(1), &ConnectionSettings::Lan1));
    b.push_back(
        flagBlock(flagKey("CheckBox_OnLAN2"), [](ConnectionSettings& c) -> std::uint8_t& { return c.Lan2.Active; }));
    b.push_back(listBlock(namesKey(2), &struct_LAN::Names, &ConnectionSettings::Lan2));
    b.push_back(listBlock(placesKey(2), &struct_LAN::Locations, &ConnectionSettings::Lan2));
    b.push_back(portBlock(portKey(2), &ConnectionSettings::Lan2));
    return b;
  }();
  return table;
}

}  // namespace

const std::array<CommentKey, kCommentCount>& CommentKeys() {
  static const std::array<CommentKey, kCommentCount> keys = {{
      {"FormServiceViveZuru50", "Edit_ViveZuru50_X2_Kommentar"},
      {"FormServiceViveZuru50", "Edit_ViveZuru50_X3_Kommentar"},
      {"FormServiceViveZuru50", "Edit_ViveZuru50_X4_Kommentar"},
      {"FormServiceViveZuru50", "Edit_ViveZuru50_X5_Kommentar"},
      {"FormServiceRedeRada50", "Edit_RedeRada50_X4_Kommentar"},
  }};
  return keys;
}

QString DefaultComment() { return QString(26, QLatin1Char('.')); }

// A comment whose key is absent from the file thus stays at the 26 dots.
ProgramSettings::ProgramSettings() { Comments.fill(DefaultComment()); }

QString ProgramSettingsFileName() { return QStringLiteral("Rivezu50.ini"); }

QStringList ProgramSettingsLines(const ProgramSettings& settings) {
  QStringList lines;
  for (const Block& b : blocks()) {
    lines << b.key << b.write(settings);
    // With these, 15 keys, 51 value lines and 15 empty lines make the 81 lines. The reader passes
    // over an empty line like any unknown key.
    lines << QString();
  }
  return lines;
}

ProgramSettingsRead ParseProgramSettings(const QStringList& lines, ProgramSettings& settings) {
  ProgramSettingsRead read;
  const int n = lines.size();
  int i = 0;
  // Ending before the last line guarantees a key found here at least one value line, so `count` is
  // never 0.
  while (i < n - 1) {
    const Block* hit = nullptr;
    for (const Block& b : blocks())
      if (lines[i] == b.key) {
        hit = &b;
        break;
      }
    if (!hit) {
      ++i;
      continue;
    }
    const int first = i + 1;
    // With n = 8 and a list key at index 3, first is 4 and count is min(10, 4) = 4.
    const int count = std::min(hit->valueLines, n - first);
    hit->read(lines.mid(first, count), settings, read);
    // Jumping past the values keeps a comment that looks like a key from being taken for one. If a
    // key occurs twice, the later block is applied over the earlier.
    i = first + count;
  }
  return read;
}

}  // namespace servicepage
