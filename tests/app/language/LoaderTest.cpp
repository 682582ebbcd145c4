// The language loader in the started program: what a file changes in the
// main window and its dialogs, and what a rejected file leaves alone.
#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"
#include "common/UnreadableFiles.h"
#include "app/group/UnitGruppeKonvertieren.h"
#include "app/language/UnitSprachen.h"
#include "app/reports/UnitRapport.h"
#include "app/counters/UnitZaehler.h"
#include "app/counters/UnitZaehlerSoll.h"
#include "app/language/LanguageFileWriter.h"
#include "files/TForm_FileDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMetaProperty>
#include <QTabWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Runs language files through Form_Sprachen->LoadLanguageFile() in the started program and reads
// back what the windows show. A test makes a body with section() and lines(),
// langtest::fileLines() and build() add the header and checksum, and write() stores the bytes
// under LANGUAGE in the test's root. The result is 1 for a file applied to its end and negative
// otherwise. The loader's table fixes how many lines a section takes, so a body must match those
// counts unless misalignment is what is being tested. Rejected loads are judged by comparing
// snapshot() before and after.
class LanguageLoader : public apptest::AppFixture {
 protected:
  void SetUp() override { start(); }

  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = root.path() + QStringLiteral("/LANGUAGE/") + name;
    // EXPECT and not ASSERT: a Google Test ASSERT returns without a value, which a function
    // returning QString cannot do.
    EXPECT_TRUE(testsupport::writeFile(path, bytes));
    return path;
  }

  // What the windows show; compared before and after a rejected load.
  QStringList snapshot() const {
    // The checksum field is left out on purpose, since a rejected file may still change it; crc()
    // reads it separately. The path and header line kept by Form_Sprachen are included, so a
    // rejected file must not replace the record of the last accepted one either.
    QStringList s = mainWindow().UiTexts();
    s << mainWindow().SpeedButton_Gruppen()->text() << Form_Main->findChild<QAction*>(QStringLiteral("PrintScreen"))->text()
      << mainWindow().FrameAuswahl()->SpeedButton_Oeffnen->text() << mainWindow().FrameService()->Label_Sprache->text()
      << FormGruppeKonvertieren->BitBtn_Cancel->text() << Form_Sprachen->PfadFileName << Form_Sprachen->HeaderLine6;
    return s;
  }

  QString crc() const {
    return mainWindow().FrameService()->findChild<QLineEdit*>(QStringLiteral("Edit_SpracheCRC"))->text();
  }

  static QStringList lines(const char* prefix, int count) {
    QStringList l;
    // Numbering starts at 1, so a text such as "Top#3" names both its section and its line there,
    // and a line that lands in the wrong control shows where it came from.
    for (int k = 1; k <= count; ++k) l << QStringLiteral("%1#%2").arg(QLatin1String(prefix)).arg(k);
    return l;
  }
};

QStringList section(const QString& name, const QStringList& texts) { return QStringList{name} + texts; }

}  // namespace

// Each section is given its full number of lines, and the assertions then pick targets of
// different kinds: menu items, buttons, hints, combo items, window titles and entries of
// UiTexts().
TEST_F(LanguageLoader, AValidFileTranslatesTheMainWindowAndItsDialogs) {
  QStringList body;
  body << QStringLiteral("// main window") << QString();
  body << section(QStringLiteral("[Top]"), lines("Top", 11));
  body << section(QStringLiteral("[Top_Info]"), lines("Info", 4));
  body << section(QStringLiteral("[Daten]"), lines("Daten", 50));
  body << section(QStringLiteral("[Daten_Oeffnen]"), lines("Oeffnen", 10));
  body << section(QStringLiteral("[Zaehler_Soll]"), lines("Soll", 6));
  body << section(QStringLiteral("[Hilfe]"), lines("Hilfe", 5));
  body << section(QStringLiteral("[Rapport]"), lines("Rapport", 9));
  body << section(QStringLiteral("[Printer_Status]"), lines("Status", 15));
  const QString path = write(QStringLiteral("en.lng"), langtest::build(langtest::fileLines(body)));

  // Starting at -1 shows that the loader itself sets every count, including the zero for unknown
  // lines.
  int entries = -1, unknown = -1, comments = -1, empty = -1;
  ASSERT_EQ(Form_Sprachen->LoadLanguageFile(path, &entries, &unknown, &comments, &empty), 1);
  // Header plus eight sections; the two blank lines after line 0 and the
  // comments at the top are counted as such.
  EXPECT_EQ(entries, 9);
  EXPECT_EQ(unknown, 0);
  EXPECT_EQ(comments, 2);
  EXPECT_EQ(empty, 3);

  EXPECT_EQ(Form_Sprachen->PfadFileName, path);
  EXPECT_EQ(mainWindow().FrameService()->Label_Sprache->text(), QStringLiteral("English (UK)"));
  EXPECT_EQ(crc(), Form_Sprachen->HeaderLine4);

  // Captions and menu captions; a menu item keeps its shortcut text.
  EXPECT_EQ(Form_Main->findChild<QAction*>(QStringLiteral("Bedienungsmodus"))->text(), QStringLiteral("Top#1"));
  // Qt menus take the part after the tab as shortcut text. A loader that replaced the whole text
  // would lose "Ctrl+P".
  EXPECT_EQ(Form_Main->findChild<QAction*>(QStringLiteral("PrintScreen"))->text(), QStringLiteral("Top#3\tCtrl+P"));
  EXPECT_EQ(mainWindow().SpeedButton_Gruppen()->text(), QStringLiteral("Top#4"));
  EXPECT_EQ(mainWindow().SpeedButton_Kaufen()->text(), QStringLiteral("Top#11"));
  // Two file lines share one entry here, joined by an empty line: Info#1 and Info#2 make entry 16,
  // Info#3 and Info#4 entry 17.
  EXPECT_EQ(mainWindow().UiTexts()[16], QStringLiteral("Info#1\n\nInfo#2"));
  EXPECT_EQ(mainWindow().UiTexts()[17], QStringLiteral("Info#3\n\nInfo#4"));
  EXPECT_EQ(mainWindow().UiTexts()[25], QStringLiteral("Daten#1"));
  EXPECT_EQ(mainWindow().FrameAuswahl()->SpeedButton_Ansicht->text(), QStringLiteral("Daten#3"));
  EXPECT_EQ(mainWindow().FrameAuswahl()->SpeedButton_Schutz->text(), QStringLiteral("Daten#8"));
  EXPECT_EQ(Form_Main->findChild<QAction*>(QStringLiteral("MenuItem_AnsichtParameter"))->text(), QStringLiteral("Daten#9"));
  EXPECT_EQ(Form_Main->findChild<QAction*>(QStringLiteral("DrucktextgruppeLadenNeu"))->text(), QStringLiteral("Daten#13\tCtrl+N"));
  // One line, two targets: the save menu item and the hint of the save button.
  EXPECT_EQ(Form_Main->findChild<QAction*>(QStringLiteral("DrucktextgruppeSpeichernSpeichern"))->text(),
            QStringLiteral("Daten#17\tCtrl+S"));
  EXPECT_EQ(mainWindow().SpeedButton_DrucktextgruppeSpeichern()->toolTip(), QStringLiteral("Daten#17"));
  EXPECT_EQ(Form_Main->findChild<QAction*>(QStringLiteral("BearbeitenEinfuegenAlle"))->text(), QStringLiteral("Daten#40"));
  EXPECT_EQ(Form_Main->findChild<QAction*>(QStringLiteral("Lock_Entfernen"))->text(), QStringLiteral("Daten#50"));
  EXPECT_EQ(mainWindow().UiTexts()[38], QStringLiteral("Oeffnen#3"));
  EXPECT_EQ(FormGruppeKonvertieren->Label_GeraetTyp->text(), QStringLiteral("Oeffnen#5"));
  EXPECT_EQ(FormGruppeKonvertieren->BitBtn_Cancel->text(), QStringLiteral("Oeffnen#7"));
  EXPECT_EQ(mainWindow().UiTexts()[19], QStringLiteral("Oeffnen#10"));
  // The two items must be replaced and not added to. ASSERT stops the test here if the count is
  // off, since the next lines read items 0 and 1.
  ASSERT_EQ(FormZaehlerSoll->ComboBox_AnzahlSollModus->count(), 2);
  EXPECT_EQ(FormZaehlerSoll->ComboBox_AnzahlSollModus->itemText(0), QStringLiteral("Soll#3"));
  EXPECT_EQ(FormZaehlerSoll->ComboBox_AnzahlSollModus->itemText(1), QStringLiteral("Soll#4"));
  EXPECT_EQ(FormZaehlerSoll->BitBtn_OK->text(), QStringLiteral("Soll#5"));
  EXPECT_EQ(Form_Main->findChild<QAction*>(QStringLiteral("PopupMenu_Hilfe_Info"))->text(), QStringLiteral("Hilfe#4"));
  EXPECT_EQ(mainWindow().UiTexts()[34], QStringLiteral("Hilfe#5"));
  // Rapport#2 has three targets: two menu items that keep their shortcut text and the title of the
  // report window, which gets the bare line.
  EXPECT_EQ(Form_Main->findChild<QAction*>(QStringLiteral("PrintRapport"))->text(), QStringLiteral("Rapport#2\tCtrl+Q"));
  EXPECT_EQ(Form_Main->findChild<QAction*>(QStringLiteral("RapportDaten"))->text(), QStringLiteral("Rapport#2\tCtrl+Q"));
  EXPECT_EQ(FormRapport->windowTitle(), QStringLiteral("Rapport#2"));
  EXPECT_EQ(FormRapport->GroupBox_Inhalt->title(), QStringLiteral("Rapport#3"));
  EXPECT_EQ(FormRapport->CheckBox_Datum->text(), QStringLiteral("Rapport#6"));
  EXPECT_EQ(FormRapport->BitBtn_Cancel->text(), QStringLiteral("Rapport#9"));
  // The fifteen status lines go to entries 1 to 15; the first and the last are checked here.
  EXPECT_EQ(mainWindow().UiTexts()[1], QStringLiteral("Status#1"));
  EXPECT_EQ(mainWindow().UiTexts()[15], QStringLiteral("Status#15"));
  // Entries that no file writes stay as they were.
  const QStringList german = TForm_Main::DefaultUiTexts();
  for (int e : {0, 21, 22, 23}) EXPECT_EQ(mainWindow().UiTexts()[e], german[e]) << e;
}

TEST_F(LanguageLoader, CounterPageTextsAndFields) {
  QStringList body = section(QStringLiteral("[Zaehler]"), lines("Z", 23));
  body << section(QStringLiteral("[Zaehler_Frage]"), lines("F", 2));
  ASSERT_EQ(Form_Sprachen->LoadLanguageFile(write(QStringLiteral("z.lng"), langtest::build(langtest::fileLines(body)))), 1);
  TFrame_Zaehler* z = mainWindow().FrameZaehler();
  EXPECT_EQ(z->TextZaehler, QStringLiteral("Z#1"));
  EXPECT_EQ(z->SpeedButton_Uebersicht->text(), QStringLiteral("Z#3"));
  EXPECT_EQ(z->Fernsteuerung1_Standby->text(), QStringLiteral("Z#16"));
  EXPECT_EQ(z->TextForAllOfCounter, QStringLiteral("Z#19"));
  EXPECT_EQ(z->HeaderLabels[1]->text(), QStringLiteral("Z#20"));
  EXPECT_EQ(z->HeaderLabels[4]->text(), QStringLiteral("Z#23"));
  EXPECT_EQ(z->TextNotReached, QStringLiteral("F#1"));
  EXPECT_EQ(z->TextSwitchOffReset, QStringLiteral("F#2"));
}

TEST_F(LanguageLoader, WindowsNotBuiltYetAreSkippedAndLaterSectionsStayAligned) {
  // "[Paint]" and "[Browser]" belong to windows that are not built: their
  // lines are used up all the same, text blocks too, so "[Hilfe]" lands right.
  QStringList body = section(QStringLiteral("[Paint]"), lines("Paint", 27));
  // The first text of "[Browser]" looks like a section name. It must be used up as one of that
  // section's three lines and must not start a section.
  body << section(QStringLiteral("[Browser]"), {QStringLiteral("[Hilfe]"), QStringLiteral("x"), QStringLiteral("y")});
  // A text block has no fixed length; the blank line is all that parts its inner "[Hilfe]" from
  // the real one. Taken as a section, the inner name would use up the blank line, the real
  // "[Hilfe]" and Hilfe#1 to Hilfe#3, and entry 34 would end as Hilfe#3 and not Hilfe#5.
  body << QStringLiteral("[TextSTART_INFO]") << QStringLiteral("w1") << QStringLiteral("[Hilfe]") << QString();
  body << section(QStringLiteral("[Hilfe]"), lines("Hilfe", 5));
  int entries = 0, unknown = 0;
  ASSERT_EQ(Form_Sprachen->LoadLanguageFile(write(QStringLiteral("s.lng"), langtest::build(langtest::fileLines(body))),
                                            &entries, &unknown),
            1);
  EXPECT_EQ(Form_Main->findChild<QAction*>(QStringLiteral("PopupMenu_Hilfe_Hilfe"))->text(), QStringLiteral("Hilfe#1\tF1"));
  EXPECT_EQ(mainWindow().UiTexts()[34], QStringLiteral("Hilfe#5"));
  // Entries include the unknown lines, so the difference is the number of recognised sections: the
  // header, "[Paint]", "[Browser]", "[TextSTART_INFO]" and "[Hilfe]".
  EXPECT_EQ(entries - unknown, 5);
}

TEST_F(LanguageLoader, UnknownLinesAndAShortSectionAreCountedNotApplied) {
  // "[Daten_Speichern]" lacks its third line: it takes the next name as its
  // text, and the lines of the lost section are walked as unknown lines.
  QStringList body{QStringLiteral("[Unbekannt]"), QStringLiteral("[Daten_Speichern]"), QStringLiteral("S1"),
                   QStringLiteral("S2"), QStringLiteral("[Daten_Lock_Unlock]"), QStringLiteral("L1"),
                   QStringLiteral("L2"), QStringLiteral("L3"), QStringLiteral("L4")};
  int entries = 0, unknown = 0;
  ASSERT_EQ(Form_Sprachen->LoadLanguageFile(write(QStringLiteral("u.lng"), langtest::build(langtest::fileLines(body))),
                                            &entries, &unknown),
            1);
  // The three lines of "[Daten_Speichern]" go to entries 30, 20 and 31, in that order; the indices
  // do not follow the order of the file.
  EXPECT_EQ(mainWindow().UiTexts()[30], QStringLiteral("S1"));
  EXPECT_EQ(mainWindow().UiTexts()[20], QStringLiteral("S2"));
  EXPECT_EQ(mainWindow().UiTexts()[31], QStringLiteral("[Daten_Lock_Unlock]"));
  // Entry 40 is the target of the first "[Daten_Lock_Unlock]" line. It keeps its default because
  // that name was used up as a text.
  EXPECT_EQ(mainWindow().UiTexts()[40], TForm_Main::DefaultUiTexts()[40]);
  // The unknown lines are "[Unbekannt]" and L1 to L4. With the header and "[Daten_Speichern]" that
  // makes the 7 entries below.
  EXPECT_EQ(unknown, 5);
  EXPECT_EQ(entries, 7);
}

TEST_F(LanguageLoader, AFileThatFailsTheHeaderChangesNothingButTheChecksumField) {
  const QString firstPath = write(QStringLiteral("first.lng"),
      langtest::build(langtest::fileLines(section(QStringLiteral("[Daten_Speichern]"), lines("First", 3)))));
  // A file is accepted first, so that the snapshot holds loaded texts and a path. A rejected file
  // that reset the windows to their defaults would then show up as well.
  ASSERT_EQ(Form_Sprachen->LoadLanguageFile(firstPath), 1);
  const QStringList before = snapshot();

  // The body is valid and its "Bad" texts aim at entries and buttons that the snapshot covers, so
  // a section applied before the rejection would be noticed.
  QStringList body = section(QStringLiteral("[Top]"), lines("Bad", 11)) +
                     section(QStringLiteral("[Daten_Speichern]"), lines("Bad", 3));
  // A comment padded until the checksum has a letter among its digits, so
  // that its lower-case form differs.
  body << QStringLiteral("//");
  auto hasLetter = [](const QByteArray& bytes) {
    const QStringList l = platform::splitTextLines(platform::decodeWindows1252(bytes));
    return l[4] != l[4].toLower();
  };
  while (!hasLetter(langtest::build(langtest::fileLines(body)))) body.last() += QLatin1Char('x');
  QStringList wrongProgram = langtest::fileLines(body);
  // The trailing blank is the only difference, so the name must match exactly. build() then makes
  // a checksum that fits the changed line, which leaves the name as the sole reason for -2.
  wrongProgram[5] = QStringLiteral("Rivezu50 ");
  // A line one byte longer than when the checksum was made, and the right
  // checksum in lower case.
  const QStringList signedLines =
      platform::splitTextLines(platform::decodeWindows1252(langtest::build(langtest::fileLines(body))));
  QStringList longer = signedLines;
  longer[8] += QLatin1Char('x');
  const QByteArray wrongSum = langtest::build(longer, false);
  QStringList lower = signedLines;
  lower[4] = lower[4].toLower();
  const QByteArray lowerSum = langtest::build(lower, false);
  struct Case {
    const char* what;
    QByteArray bytes;
    int result;
    bool crcShown;
  };
  const Case cases[] = {
      {"wrong program name", langtest::build(wrongProgram), -2, true},
      {"wrong checksum", wrongSum, -3, true},
      {"lower-case checksum", lowerSum, -3, true},
      {"short file", langtest::build(langtest::fileLines({}).mid(0, 7)), -4, true},
      {"missing file", QByteArray(), -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The dash marks the field as untouched. Without it, a checksum left by the case before could
    // pass for one shown by this case.
    mainWindow().FrameService()->findChild<QLineEdit*>(QStringLiteral("Edit_SpracheCRC"))->setText(QStringLiteral("-"));
    QString path = root.path() + QStringLiteral("/LANGUAGE/none.lng");
    if (!c.bytes.isNull()) path = write(QStringLiteral("bad.lng"), c.bytes);
    int entries = -1;
    EXPECT_EQ(Form_Sprachen->LoadLanguageFile(path, &entries), c.result);
    // The count is set to 0 even when the load fails; the -1 above would show if it were left
    // alone.
    EXPECT_EQ(entries, 0);
    EXPECT_EQ(snapshot(), before);
    const QStringList read = platform::splitTextLines(platform::decodeWindows1252(c.bytes));
    // Where the file could be read, the field shows what language::checksumText() gives for its
    // lines. For the missing file the dash must still be there.
    EXPECT_EQ(crc(), c.crcShown ? language::checksumText(read) : QStringLiteral("-"));
  }
  EXPECT_EQ(Form_Sprachen->PfadFileName, firstPath);
}

// A file past the bound, or no plain file at all, is not read: it fails as
// an unreadable file, before any checksum, and changes nothing.
TEST_F(LanguageLoader, FilesPastTheBoundAndNoFilesAreUnreadable) {
  // The content is a valid language file, so a rejection can only come from what place() makes of
  // the path and not from the header or the checksum.
  const QByteArray good =
      langtest::build(langtest::fileLines(section(QStringLiteral("[Daten_Speichern]"), lines("Gross", 3))));
  const QStringList before = snapshot();
  for (const testsupport::UnreadableCase& c : testsupport::unreadableCases()) {
    SCOPED_TRACE(c.what);
    const QString path = root.path() + QStringLiteral("/LANGUAGE/big.lng");
    ASSERT_TRUE(c.place(path, good, language::kMaxFileBytes));
    mainWindow().FrameService()->findChild<QLineEdit*>(QStringLiteral("Edit_SpracheCRC"))->setText(QStringLiteral("-"));
    EXPECT_EQ(Form_Sprachen->LoadLanguageFile(path), language::Result::Unreadable);
    EXPECT_EQ(snapshot(), before);
    // The dash proves that the load ended before a checksum was shown.
    EXPECT_EQ(crc(), QStringLiteral("-"));
  }
}

TEST_F(LanguageLoader, ASectionCutShortByTheEndOfTheFileKeepsWhatWasApplied) {
  // The last line is L2 and not the usual comment, so the file ends inside "[Daten_Lock_Unlock]"
  // with two of its four texts given.
  QStringList all = langtest::fileLines(section(QStringLiteral("[Daten_Speichern]"), lines("S", 3)) +
                                            QStringList{QStringLiteral("[Daten_Lock_Unlock]"), QStringLiteral("L1")},
                                        QStringLiteral("English"), QStringLiteral("(UK)"), QStringLiteral("L2"));
  int entries = -1;
  // Unlike a failure in the header, this -4 undoes nothing: the complete section and both lines of
  // the cut one stay applied, and only the third target, entry 42, keeps its default.
  EXPECT_EQ(Form_Sprachen->LoadLanguageFile(write(QStringLiteral("cut.lng"), langtest::build(all)), &entries), -4);
  EXPECT_EQ(mainWindow().UiTexts()[31], QStringLiteral("S#3"));
  EXPECT_EQ(mainWindow().UiTexts()[40], QStringLiteral("L1"));
  EXPECT_EQ(mainWindow().UiTexts()[41], QStringLiteral("L2"));
  EXPECT_EQ(mainWindow().UiTexts()[42], TForm_Main::DefaultUiTexts()[42]);
  EXPECT_EQ(entries, 2);  // the header and the first section
}

TEST_F(LanguageLoader, Windows1252TextArrivesRight) {
  const QString french = QStringLiteral("Français");
  // The euro sign and the dash set Windows-1252 apart from Latin-1, which has no characters for
  // them; the umlauts alone would not show the difference.
  const QStringList texts{QStringLiteral("Öffnen Größe"), QStringLiteral("Ça coûte 5 € – « oui »"),
                          QStringLiteral("Zähler")};
  const QByteArray bytes =
      langtest::build(langtest::fileLines(section(QStringLiteral("[Daten_Speichern]"), texts), french, QString()));
  // The file holds single bytes: "ö" is 0xF6 and "€" 0x80.
  ASSERT_TRUE(bytes.contains("\xD6" "ffnen Gr\xF6\xDF" "e"));
  ASSERT_TRUE(bytes.contains("\x80"));
  ASSERT_EQ(Form_Sprachen->LoadLanguageFile(write(QStringLiteral("fr.lng"), bytes)), 1);
  EXPECT_EQ(mainWindow().UiTexts()[30], texts[0]);
  EXPECT_EQ(mainWindow().UiTexts()[20], texts[1]);
  EXPECT_EQ(mainWindow().UiTexts()[31], texts[2]);
  // The second language line is empty, but the joining blank is still added, hence the blank at
  // the end.
  EXPECT_EQ(mainWindow().FrameService()->Label_Sprache->text(), QStringLiteral("Français "));
}

TEST_F(LanguageLoader, LabelsShowFileTextAsPlainText) {
  const QStringList body = section(QStringLiteral("[Daten_Oeffnen]"),
                                   {"a", "b", "c", "d", "<b>Typ</b>", "OK", "Abbrechen", "h", "i", "j"});
  ASSERT_EQ(Form_Sprachen->LoadLanguageFile(write(QStringLiteral("p.lng"), langtest::build(langtest::fileLines(body)))), 1);
  // text() returns the raw string in either format, so the format needs a check of its own. With
  // Qt's default, AutoText, the label would draw the tags as bold type.
  EXPECT_EQ(FormGruppeKonvertieren->Label_GeraetTyp->textFormat(), Qt::PlainText);
  EXPECT_EQ(FormGruppeKonvertieren->Label_GeraetTyp->text(), QStringLiteral("<b>Typ</b>"));
}

TEST(LanguageSectionTable, HoldsEveryNameOfTheFormatWithItsLineCount) {
  TForm_Sprachen loader;
  const language::SectionTable& t = loader.Sections();
  // The 103 names are 29 text blocks, counted below, and 74 sections with a fixed number of lines.
  // A wrong line count in this table would shift the reading of everything after that section in a
  // file.
  EXPECT_EQ(t.size(), 103);
  const std::pair<const char*, int> samples[] = {
      {"[Header]", 5},  {"[Top]", 11},       {"[Daten]", 50},     {"[Printer]", 38}, {"[Paint]", 27},
      {"[FileDialog]", 28}, {"[Zaehler]", 23}, {"[Rapport]", 9}, {"[PC_Herstellen]", 14}, {"[Update]", 2},
      {"[Daten_Speichern]", 3}, {"[Daten_Speichern_Ersetzen]", 1}};
  for (const auto& [name, lines] : samples) {
    const language::Section* s = t.find(QString::fromLatin1(name));
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->lines, lines) << name;
    EXPECT_FALSE(s->textBlock) << name;
  }
  int blocks = 0;
  for (const language::Section& s : t.sections()) blocks += s.textBlock ? 1 : 0;
  EXPECT_EQ(blocks, 29);
  EXPECT_TRUE(t.find(QStringLiteral("[TextSTART_INFO]"))->textBlock);
  EXPECT_TRUE(t.find(QStringLiteral("[TextFEHLER_INFO]"))->textBlock);
}

namespace {

// Every text the windows hold that a language line can reach: captions,
// hints, items, tab and window titles, text fields kept as properties, and
// the text tables of the main window and the service page.
QString everyText() {
  QStringList t;
  // Reads string properties through Qt's meta-object, which reaches texts that a class declares
  // with Q_PROPERTY without naming each class here. Other property types are skipped.
  auto props = [&t](const QObject* o) {
    const QMetaObject* m = o->metaObject();
    for (int i = 0; i < m->propertyCount(); ++i) {
      const QVariant v = m->property(i).read(o);
      if (v.typeId() == QMetaType::QString) t << v.toString();
      else if (v.typeId() == QMetaType::QStringList) t << v.toStringList();
    }
  };
  // allWidgets() also returns widgets that are not shown, so dialogs that exist but were never
  // opened are searched too. The casts are separate tests and not an else chain, each adding the
  // texts its type offers.
  for (QWidget* w : QApplication::allWidgets()) {
    t << w->windowTitle() << w->toolTip();
    if (auto* l = qobject_cast<QLabel*>(w)) t << l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) t << b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) t << g->title();
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) t << c->itemText(i);
    if (auto* tabs = qobject_cast<QTabWidget*>(w))
      for (int i = 0; i < tabs->count(); ++i) t << tabs->tabText(i);
    for (QAction* a : w->actions()) t << a->text() << a->toolTip();
    props(w);
  }
  // Picks up actions that are children of a window but were added to no widget, which the walk
  // through w->actions() misses.
  for (QWidget* w : QApplication::topLevelWidgets())
    for (QAction* a : w->findChildren<QAction*>()) t << a->text();
  t << mainWindow().UiTexts() << mainWindow().FrameService()->MessageTexts;
  for (const QString& c : mainWindow().FrameZaehler()->MainButtonCaptions) t << c;
  // The file dialog may not exist, and its column captions and message texts are read only when it
  // does.
  if (Form_FileDialog) {
    for (int c = 0; c < 5; ++c) t << Form_FileDialog->ColumnCaption(c);
    const TForm_FileDialog& d = *Form_FileDialog;
    t << d.TextNewFolderTitle << d.TextNewFolderPrompt << d.TextNewFolderName << d.TextRenameTitle
      << d.TextRenamePrompt << d.TextCancel << d.TextOpen << d.TextSave;
  }
  // The line break keeps neighbouring texts apart, so a marker cannot arise from the end of one
  // and the start of the next.
  return t.join(QLatin1Char('\n'));
}

}  // namespace

// The loader of the started program: the main window has added the targets
// of its own controls and texts.
TEST_F(LanguageLoader, EveryLineOfEveryFixedSectionHasATarget) {
  QStringList missing;
  for (const language::Section& s : Form_Sprachen->Sections().sections()) {
    if (s.textBlock || s.name == QLatin1String("[Header]")) continue;
    for (int k = 0; k < s.lines; ++k)
      if (k >= int(s.targets.size()) || s.targets[std::size_t(k)].empty())
        missing << QStringLiteral("%1 %2").arg(s.name).arg(k + 1);
  }
  EXPECT_EQ(missing, QStringList());
}

// Goes further than a check that targets exist: the text has to arrive where a window holds it. If
// two lines wrote to the same single target, the marker of the earlier one would be missing.
TEST_F(LanguageLoader, EveryLineOfTheServicePagesPrinterPartAndTheFileDialogReachesAText) {
  // A marker on every line of every fixed section.
  QStringList body;
  for (const language::Section& s : Form_Sprachen->Sections().sections()) {
    if (s.textBlock || s.name == QLatin1String("[Header]")) continue;
    body << s.name;
    for (int k = 1; k <= s.lines; ++k) body << QStringLiteral("zz%1_%2zz").arg(s.name.mid(1, s.name.size() - 2)).arg(k);
  }
  ASSERT_EQ(Form_Sprachen->LoadLanguageFile(write(QStringLiteral("all.lng"), langtest::build(langtest::fileLines(body)))),
            1);
  const QString texts = everyText();
  QStringList lost;
  for (const char* name : {"[Printer_Einstellen]", "[Printer_Einstellen_Printer]", "[Printer_Einstellen_Printer_Sichern]",
                           "[Printer_Einstellen_Printer_Herstellen]", "[Printer_Einstellen_Druckkopf]",
                           "[Printer_Einstellen_ViveZuru50]", "[Printer_Einstellen_RedeRada50]",
                           "[Printer_Einstellen_Druckkopf_Druckkopf]", "[Printer_Einstellen_Druckkopf_Druckkopf_Info]",
                           "[Printer_Einstellen_Druckkopf_Druckkopf_Test]",
                           "[Printer_Einstellen_Druckkopf_Druckkopf_Reinigen]", "[Top]", "[FileDialog]"}) {
    const language::Section* s = Form_Sprachen->Sections().find(QString::fromLatin1(name));
    ASSERT_NE(s, nullptr) << name;
    for (int k = 1; k <= s->lines; ++k) {
      // Has to be put together exactly as in the loop that wrote the file, or every marker would
      // be reported as lost.
      const QString marker = QStringLiteral("zz%1_%2zz").arg(s->name.mid(1, s->name.size() - 2)).arg(k);
      if (!texts.contains(marker)) lost << marker;
    }
  }
  EXPECT_EQ(lost, QStringList());
  // The printer-part report names its pages by the navigation captions.
  EXPECT_EQ(mainWindow().FrameService()->findChild<QToolButton*>("SpeedButton_Druckkopf")->text(), "zzPrinter_Einstellen_3zz");
}
