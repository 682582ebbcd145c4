// The language-file sections of the element frames and the font chooser:
// every target exists, holds its German text, and shows its own line of a
// marker file.
#include "app/AppFixture.h"
#include "app/language/LanguageFileWriter.h"
#include "app/language/UnitSprachen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <optional>

#include "app/editors/UnitBearbeitenBild.h"
#include "app/editors/UnitBearbeitenDatum.h"
#include "app/editors/UnitBearbeitenText.h"
#include "app/editors/UnitFont.h"

namespace {

// Proves that each line of a language section reaches its own control or string. A Row joins a
// line number, a getter and the German default. The getters look their target up when called, so
// the same rows serve before and after loading. check() first compares the defaults and makes sure
// the rows leave no gap in the section, then writes a marker file, has Form_Sprachen load it and
// reads the rows again. Each test only builds the rows of one section, from frames that SetUp has
// fetched from the started program.
template <typename Frame>
Frame* programFrame() {
  // An existing frame is reused, as a second one of the same class would leave two candidates for
  // one section. A new one belongs to Form_Main, which deletes it.
  if (Frame* f = Form_Main->findChild<Frame*>()) return f;
  return new Frame(Form_Main);
}

using Getter = std::function<std::optional<QString>()>;

// line counts from 1 within the section, without its header. german is the text expected before
// any file is loaded.
struct Row {
  int line;
  Getter get;
  QString german;
};

// Wraps a lookup into a getter. find is copied into it and run at each call; a null widget becomes
// nullopt, which check() reports as a missing target.
template <typename W>
Getter textOf(std::function<W*()> find) {
  return [find]() -> std::optional<QString> {
    W* w = find();
    if (!w) return std::nullopt;
    // A group box has a title and no text(). The choice is made at compile time, as the other
    // branch would not compile for it.
    if constexpr (std::is_same_v<W, QGroupBox>) return w->title();
    else return w->text();
  };
}

// For texts kept in a string instead of on a widget. The string is copied at each call, so the
// getter sees what loading has put there.
Getter value(std::function<const QString*()> find) {
  return [find]() -> std::optional<QString> {
    const QString* s = find();
    return s ? std::optional<QString>(*s) : std::nullopt;
  };
}

class ElementFrameLanguage : public apptest::AppFixture {
 protected:
  void SetUp() override {
    // programFrame needs Form_Main, so the program has to be started first.
    start();
    text = programFrame<TFrame_BearbeitenText>();
    date = programFrame<TFrame_BearbeitenDatum>();
    bild = programFrame<TFrame_BearbeitenBild>();
  }

  // Checks the German defaults, loads a file with "<marker>#<line>" in every
  // line of the section, and checks that each target shows its line.
  void check(const QString& section, int lines, const QString& marker, const std::vector<Row>& rows) {
    // One entry more than there are lines, because lines count from 1: 10 lines give 11 entries
    // and entry 0 stays unused. A row's line must lie within 1 to lines, as the index is not
    // checked.
    std::vector<bool> covered(std::size_t(lines) + 1, false);
    for (const Row& r : rows) {
      covered[std::size_t(r.line)] = true;
      const std::optional<QString> now = r.get();
      // Leaves check() before the empty optional is read in the next comparison.
      ASSERT_TRUE(now.has_value()) << section.toStdString() << " line " << r.line << ": no target";
      // The defaults have to be compared before the load below overwrites them.
      EXPECT_EQ(*now, r.german) << section.toStdString() << " line " << r.line;
    }
    // A section line that no row names fails here, so a line added to the section needs a row as
    // well.
    for (int l = 1; l <= lines; ++l) EXPECT_TRUE(covered[std::size_t(l)]) << section.toStdString() << " line " << l;

    QStringList body{section};
    // Gives "S#1" to "S#10" for a section of 10 lines with marker S. As each text is unique, two
    // swapped targets show up even when their German texts are equal.
    for (int l = 1; l <= lines; ++l) body << QStringLiteral("%1#%2").arg(marker).arg(l);
    const QString path = root.path() + QStringLiteral("/LANGUAGE/marker.lng");
    ASSERT_TRUE(testsupport::writeFile(path, langtest::build(langtest::fileLines(body))));
    ASSERT_EQ(Form_Sprachen->LoadLanguageFile(path), 1);
    // Reads through the same getters again. A target that has gone missing reads as an empty
    // string and fails too.
    for (const Row& r : rows)
      EXPECT_EQ(r.get().value_or(QString()), QStringLiteral("%1#%2").arg(marker).arg(r.line))
          << section.toStdString() << " line " << r.line;
  }

  // The frames are not owned by the fixture; SetUp finds them in the program or creates them
  // there.
  TFrame_BearbeitenText* text = nullptr;
  TFrame_BearbeitenDatum* date = nullptr;
  TFrame_BearbeitenBild* bild = nullptr;
};

// Turns a pointer to a widget member into a getter. The frame is fixed when the row is built, the
// member is read at each call.
template <typename W, typename F, typename M>
Getter member(F* frame, M m) {
  return textOf<W>([frame, m]() -> W* { return frame->*m; });
}

// Like member(), but for the one global chooser. Form_Font is read at each call, and a null
// pointer counts as no target.
template <typename W, typename M>
Getter fontMember(M m) {
  return textOf<W>([m]() -> W* { return Form_Font ? Form_Font->*m : nullptr; });
}

}  // namespace

TEST_F(ElementFrameLanguage, FontChooserSection) {
  using F = TForm_Font;
  check(QStringLiteral("[Bearbeiten_Schriftauswahl]"), 10, QStringLiteral("S"),
        {{1, [] { return std::optional<QString>(Form_Font->windowTitle()); }, QStringLiteral("Schrift")},
         {2, fontMember<QCheckBox>(&F::CheckBox_BesteBreite), QStringLiteral("Beste Qualität")},
         {3, value([] { return &Form_Font->WidthText; }), QStringLiteral("Breite")},
         {4, fontMember<QCheckBox>(&F::CheckBox_Bolt), QStringLiteral("Fett")},
         {5, fontMember<QCheckBox>(&F::CheckBox_Italic), QStringLiteral("Kursiv")},
         {6, fontMember<QCheckBox>(&F::CheckBox_Underline), QStringLiteral("Unterstrichen")},
         {7, fontMember<QCheckBox>(&F::CheckBox_StrikeOut), QStringLiteral("Durchgestrichen")},
         {8, fontMember<QLabel>(&F::Label_Vorschau), QStringLiteral("Vorschau:")},
         {9, fontMember<QPushButton>(&F::BitBtn_OK), QStringLiteral("OK")},
         {10, fontMember<QPushButton>(&F::BitBtn_Cancel), QStringLiteral("Abbrechen")}});
}

TEST_F(ElementFrameLanguage, TextFrameSection) {
  using T = TFrame_BearbeitenText;
  std::vector<Row> rows = {{1, member<QGroupBox>(text, &T::GroupBox_Text), QStringLiteral("Text Objekt")},
                           {2, member<QLabel>(text, &T::Label_Eingabe), QStringLiteral("Eingabe:")},
                           {3, member<QLabel>(text, &T::Label_FastEdit), QStringLiteral("Formularfeld:")},
                           {4, member<QPushButton>(text, &T::SpeedButton_Schriftart), QStringLiteral("Öffnen")},
                           {5, member<QLabel>(text, &T::Label_Hoehe), QStringLiteral("Höhe:")},
                           {6, member<QLabel>(text, &T::Label_Breite), QStringLiteral("Breite:")},
                           {7, member<QLabel>(text, &T::Label_TextWinkel), QStringLiteral("Winkel:")},
                           {8, member<QCheckBox>(text, &T::CheckBox_Proportional), QStringLiteral("Proportional")}};
  const QStringList german = framefields::DefaultFontTexts();
  for (int k = 0; k < 6; ++k)
    rows.push_back({9 + k, value([this, k] { return &text->FontTexts[k]; }), german[k]});
  check(QStringLiteral("[Bearbeiten_Text]"), 14, QStringLiteral("T"), rows);
}

TEST_F(ElementFrameLanguage, DateFrameSection) {
  using D = TFrame_BearbeitenDatum;
  std::vector<Row> rows = {{1, member<QGroupBox>(date, &D::GroupBox_Datum), QStringLiteral("Datum Objekt")},
                           {2, value([this] { return &date->DateObjectsTitle; }), QStringLiteral("Datum Objekte")},
                           {3, member<QLabel>(date, &D::Label_Format), QStringLiteral("Format:")},
                           {4, member<QLabel>(date, &D::Label_Wechsel), QStringLiteral("Wechsel:")},
                           {10, member<QLabel>(date, &D::Label_Basisdatum), QStringLiteral("Heute:")},
                           {11, member<QLabel>(date, &D::Label_Offset), QStringLiteral("Offset:")},
                           {12, member<QPushButton>(date, &D::SpeedButton_Schriftart), QStringLiteral("Öffnen")},
                           {13, member<QLabel>(date, &D::Label_Hoehe), QStringLiteral("Höhe:")},
                           {14, member<QLabel>(date, &D::Label_Breite), QStringLiteral("Breite:")},
                           {15, member<QLabel>(date, &D::Label_DatumWinkel), QStringLiteral("Winkel:")},
                           {16, member<QCheckBox>(date, &D::CheckBox_Proportional), QStringLiteral("Proportional")},
                           {23, value([this] { return &date->ElementTitle; }), QStringLiteral("Datum Objekt")},
                           {24, value([this] { return &date->FormatMissingText; }),
                            QStringLiteral("Dieses Format ist auf dem PC nicht installiert.")},
                           {25, value([this] { return &date->DateTitle; }), QStringLiteral("Datum")}};
  const QStringList rules = {QStringLiteral("täglich"), QStringLiteral("Montag/Donnerstag"),
                             QStringLiteral("Dienstag/Freitag"), QStringLiteral("Mittwoch/Samstag"),
                             QStringLiteral("nie")};
  for (int k = 0; k < 5; ++k)
    rows.push_back({5 + k,
                    [this, k]() -> std::optional<QString> {
                      // With a wrong number of items the getter returns the count instead of a
                      // text. If loading added to the list instead of replacing it, the test would
                      // fail with "10 items".
                      if (date->ComboBox_Wechsel->count() != 5) return QStringLiteral("%1 items").arg(date->ComboBox_Wechsel->count());
                      return date->ComboBox_Wechsel->itemText(k);
                    },
                    rules[k]});
  const QStringList german = framefields::DefaultFontTexts();
  for (int k = 0; k < 6; ++k) rows.push_back({17 + k, value([this, k] { return &date->FontTexts[k]; }), german[k]});
  // 14 rows from the table, 5 rules and 6 font words make up the 25 lines.
  check(QStringLiteral("[Bearbeiten_Datum]"), 25, QStringLiteral("D"), rows);
}

TEST_F(ElementFrameLanguage, BitmapFrameSection) {
  using B = TFrame_BearbeitenBild;
  check(QStringLiteral("[Bearbeiten_Bild]"), 8, QStringLiteral("B"),
        {{1, member<QGroupBox>(bild, &B::GroupBox_Grafik), QStringLiteral("Grafik Objekt")},
         {2, member<QPushButton>(bild, &B::SpeedButton_Paint), QStringLiteral("Bearbeiten")},
         {3, value([] { return &Form_Main->UiTexts[32]; }), QStringLiteral("Öffnen Grafik")},
         {4, member<QPushButton>(bild, &B::SpeedButton_Laden), QStringLiteral("Öffnen")},
         {5, member<QLabel>(bild, &B::Label_Hoehe), QStringLiteral("Höhe:")},
         {6, member<QLabel>(bild, &B::Label_Breite), QStringLiteral("Breite:")},
         {7, member<QLabel>(bild, &B::Label_GrafikWinkel), QStringLiteral("Winkel:")},
         {8, member<QCheckBox>(bild, &B::CheckBox_Proportional), QStringLiteral("Proportional")}});
}
