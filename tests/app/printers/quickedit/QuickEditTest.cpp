// The quick-edit form over real print-text and group files in a temporary
// folder: records by group type, the form-field list, the base date, saving
// back, leaving without OK, and group files it must refuse.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cerrno>
#include <cstring>

#include "app/printers/UnitFormular.h"
#include "common/FileSizeLimit.h"
#include "common/TempDir.h"
#include "model/DrucktextUnit.h"
#include "platform/MessageService.h"
#include "platform/SaveFailure.h"
#include "platform/TextList.h"

namespace {

using testsupport::readFile;

// The tests fill this by position, as in {{"a"}, 0, 1, 5} for fields, orientation, fastEdit and
// offset, so the order of the members is part of its use.
struct TextSpec {
  QStringList fields;     // texts of form fields 1, 2, ... (an empty entry skips that number)
  int orientation = 0;
  // 1 makes the form show its base date controls, 0 hides them.
  int fastEdit = 1;
  int offset = 0;
};

// Clears the old selection, then points image and parameter at the same slot, so that the text
// element set next belongs to one slot. Slots count from 1 here.
void select(TFrame_Drucktext& f, int slot) {
  f.Deselect();
  f.SelectedImage = f.GetElementImage(slot);
  f.SelectedParameter = f.GetElementParameter(slot);
}

// Returns void because ASSERT_EQ needs it. A failed save ends this helper but not its caller; the
// test runs on with the failure recorded.
void writeText(const QString& path, const TextSpec& spec) {
  TFrame_Drucktext f;
  for (int i = 0; i < spec.fields.size(); ++i) {
    // Skipping leaves a real gap in the numbers: {"eins", "zwei", "", "vier"} writes fields 1, 2
    // and 4.
    if (spec.fields.at(i).isEmpty()) continue;
    select(f, i + 1);
    f.GetElementImage(i + 1)->Left = 10 + 120 * i;
    f.GetElementImage(i + 1)->Top = 20;
    f.SetNumberedTextElement(spec.fields.at(i), 0, -1, 14, i + 1);
    f.Deselect();
  }
  f.Orientation = static_cast<std::int8_t>(spec.orientation);
  f.SetDateOffsetFlag(static_cast<std::uint8_t>(spec.fastEdit));
  f.SetDateOffset(spec.offset);
  // The checksums are renewed after the last change and before saving. The first test repeats
  // these three calls in the same order for its expected file, which is compared byte for byte.
  f.UpdatePixelChecksum();
  f.UpdateParameterChecksum();
  f.UpdateChecksums();
  ASSERT_EQ(f.SaveToFile(path), 0);
}

// Form-field texts of a print-text file, in field order.
QStringList fieldsOf(const QString& path) {
  TFrame_Drucktext f;
  EXPECT_EQ(f.LoadFromFile(path), 0);
  QStringList out;
  // Ends at the first number that is not found, so fields behind a gap are not returned: 1, 2 and
  // 4 give two texts. The list is therefore also a check that no number was lost.
  for (int n = 1; n <= 30 && f.SelectElementOfKind(TFrame_Drucktext::KindNumberedText, n) == 1; ++n)
    out << *f.SelectedParameter;
  return out;
}

// Reads through a fresh frame, so the value comes from the file and not from what the form holds
// in memory.
int offsetOf(const QString& path) {
  TFrame_Drucktext f;
  EXPECT_EQ(f.LoadFromFile(path), 0);
  return f.GetDateOffset();
}

class QuickEdit : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

  // A "V06.00" group of the given type over texts T00.w56, T01.w56, ...
  QString writeGroup(int type, const std::vector<TextSpec>& texts, const QString& name = "Gruppe.gw5") {
    // Ten header lines, with the type at index 2 and the number of texts at index 4; the file
    // names start at index 10 and an empty line ends the list. Two texts make 13 lines. The
    // damaged-group test changes lines by these indexes.
    QStringList lines{"V06.00", "0", QString::number(type), "Gruppe", QString::number(texts.size()), "400",
                      "0", "0", "0", "0"};
    for (size_t i = 0; i < texts.size(); ++i) {
      // The names depend on the position alone, so a second group written in the same test
      // replaces the texts of the first.
      const QString file = QStringLiteral("T%1.w56").arg(i, 2, 10, QLatin1Char('0'));
      writeText(path(file), texts[i]);
      lines << file;
    }
    lines << "";
    EXPECT_TRUE(platform::saveTextList(path(name), lines));
    return path(name);
  }

  // show() returns at once, unlike exec(), so the test keeps control and drives the form itself.
  // The group must be set before the form is shown.
  void open(const QString& group) {
    form.SetGroupFile(group);
    form.show();
  }
  // Runs also when an ASSERT has left the test early, so the form is never still open when the
  // fixture is destroyed.
  void TearDown() override { form.hide(); }

  // isHidden() tells whether the edit itself was hidden; isVisible() would also be false for each
  // edit while the form around it is closed.
  std::vector<QLineEdit*> shownEdits() const {
    std::vector<QLineEdit*> out;
    for (QLineEdit* e : form.FieldEdits)
      if (!e->isHidden()) out.push_back(e);
    return out;
  }

  // Members are destroyed in reverse order: the form goes first, while the message recorder and
  // the folder it works in still exist.
  QTemporaryDir dir;
  platform::ScopedMessageRecorder boxes;
  TForm_Formular form;
};

TEST_F(QuickEdit, EditedFieldIsSavedOnOkAndOnlyThatFileChanges) {
  const QString group = writeGroup(0, {{{"Stall 7", "Los 12"}}, {{"Anderes"}}});
  const QByteArray groupBefore = readFile(group), secondBefore = readFile(path("T01.w56"));
  open(group);
  EXPECT_EQ(form.windowTitle(), "Formular - 'Gruppe.gw5'");
  ASSERT_EQ(shownEdits().size(), 2u);
  EXPECT_EQ(form.FieldEdits[0]->text(), "Stall 7");
  // The tag is 100 times the text's place in the record plus the field number, both from 1: 102 is
  // field 2 of the first text, and 0 marks an edit without a field.
  EXPECT_EQ(form.FieldEdits[1]->property("Tag").toInt(), 102);
  form.FieldEdits[1]->setText("Los 13");
  // setText() emits textChanged but not textEdited, so a form that listened to the latter alone
  // would miss this change.
  EXPECT_EQ(form.Modified, 1);

  // What the file must hold: the same text changed through the model.
  TFrame_Drucktext expected;
  // Has to be loaded before OK, which overwrites this file. The result goes to a name the group
  // does not list, so the form leaves it alone.
  ASSERT_EQ(expected.LoadFromFile(path("T00.w56")), 0);
  ASSERT_EQ(expected.SelectElementOfKind(TFrame_Drucktext::KindNumberedText, 2), 1);
  expected.SetNumberedText("Los 13");
  expected.SelectElementOfKind(TFrame_Drucktext::KindNumberedText, -1);
  expected.UpdatePixelChecksum();
  expected.UpdateParameterChecksum();
  expected.UpdateChecksums();
  ASSERT_EQ(expected.SaveToFile(path("expected.w56")), 0);

  // click() goes through the button's signal and so checks the connection too; other tests call
  // the handler directly.
  form.BitBtn_OK->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(readFile(path("T00.w56")), readFile(path("expected.w56")));
  EXPECT_EQ(fieldsOf(path("T00.w56")), QStringList({"Stall 7", "Los 13"}));
  EXPECT_EQ(readFile(path("T01.w56")), secondBefore);
  EXPECT_EQ(readFile(group), groupBefore);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(QuickEdit, UnchangedOkWritesNothing) {
  const QString group = writeGroup(0, {{{"A"}}});
  // The form must load the text before the file is replaced. The other way round it would hold no
  // text to save, and the test would pass without proving anything.
  open(group);
  // Any write would replace this.
  ASSERT_TRUE(testsupport::writeFile(path("T00.w56"), "keep"));
  form.BitBtn_OKClick();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(readFile(path("T00.w56")), "keep");
}

TEST_F(QuickEdit, LeavingWithoutOkKeepsTheFilesAndEscapeDoesNotLeave) {
  const QString group = writeGroup(30, {{{"Eins"}}, {{"Zwei"}}});
  const QByteArray a = readFile(path("T00.w56")), b = readFile(path("T01.w56"));
  open(group);
  form.FieldEdits[0]->setText("geändert");
  // A QDialog closes on Escape by default, so the form has to take the key itself to stay open.
  QTest::keyClick(form.FieldEdits[0], Qt::Key_Escape);
  EXPECT_TRUE(form.isVisible());
  form.close();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(readFile(path("T00.w56")), a);
  EXPECT_EQ(readFile(path("T01.w56")), b);
}

// Seven texts in pairs give 7 / 2 = 3 full records, numbered 0 to 2; the last text is left over.
TEST_F(QuickEdit, PairsOfSevenTextsMakeThreeRecordsAndMovingSavesTheRecord) {
  std::vector<TextSpec> texts;
  for (int i = 0; i < 7; ++i) texts.push_back({{QStringLiteral("Text %1").arg(i + 1)}});
  const QString group = writeGroup(30, texts);
  open(group);
  EXPECT_EQ(form.TextCount, 7);
  EXPECT_EQ(form.TextsPerRecord, 2);
  EXPECT_EQ(form.LastRecord, 2);
  EXPECT_FALSE(form.SpeedButton_FastEditDown->isEnabled());
  EXPECT_TRUE(form.SpeedButton_FastEditUp->isEnabled());
  EXPECT_EQ(form.Panel_Top->height(), 238);
  // The label is record and place, both from 1, while the arrays count from 0: panel 1 in record 0
  // reads "1.2", and panel 0 in record 1 reads "2.1".
  EXPECT_EQ(form.Panel_Nummer[1]->text(), "1.2");

  form.FieldEdits[1]->setText("Text 2 neu");
  form.SpeedButton_FastEditUpClick();
  EXPECT_EQ(form.CurrentRecord, 1);
  // Moving on has already saved the edit, without OK, so the new record starts unmodified.
  EXPECT_EQ(form.Modified, 0);
  EXPECT_EQ(fieldsOf(path("T01.w56")), QStringList{"Text 2 neu"});
  EXPECT_EQ(form.TextFiles[0], path("T02.w56"));
  EXPECT_EQ(form.FieldEdits[0]->text(), "Text 3");
  EXPECT_EQ(form.Panel_Nummer[0]->text(), "2.1");

  form.SpeedButton_FastEditUpClick();
  EXPECT_EQ(form.CurrentRecord, 2);
  // Record 2 begins at text 2 * 2 = 4, so its second text is T05.
  EXPECT_EQ(form.TextFiles[1], path("T05.w56"));
  // The handler is called directly below and runs in spite of the disabled button, so it must keep
  // to the last record by itself.
  EXPECT_FALSE(form.SpeedButton_FastEditUp->isEnabled());
  form.SpeedButton_FastEditUpClick();  // the seventh text is in no record
  EXPECT_EQ(form.CurrentRecord, 2);
  form.SpeedButton_FastEditDownClick();
  EXPECT_EQ(form.CurrentRecord, 1);
  EXPECT_TRUE(form.SpeedButton_FastEditUp->isEnabled());
  EXPECT_TRUE(form.SpeedButton_FastEditDown->isEnabled());
}

TEST_F(QuickEdit, FieldListStopsAtTheFirstMissingNumber) {
  const QString group = writeGroup(0, {{{"eins", "zwei", "", "vier"}}});
  open(group);
  ASSERT_EQ(shownEdits().size(), 2u);
  EXPECT_EQ(form.FieldEdits[1]->text(), "zwei");
  EXPECT_EQ(form.FieldEdits[2]->property("Tag").toInt(), 0);
}

TEST_F(QuickEdit, TurnedPairShowsAndListsTheSecondTextFirst) {
  // Both texts have orientation 10. The second picture then stands above the first, and the edits
  // follow the pictures: tags 201, 202, 101.
  const QString group = writeGroup(50, {{{"erster"}, 10}, {{"zweiter", "zweiter b"}, 10}});
  open(group);
  EXPECT_EQ(form.Image_Drucktext[1]->y(), 10);
  EXPECT_EQ(form.Image_Drucktext[0]->y(), 113);
  ASSERT_EQ(shownEdits().size(), 3u);
  EXPECT_EQ(form.FieldEdits[0]->text(), "zweiter");
  EXPECT_EQ(form.FieldEdits[0]->property("Tag").toInt(), 201);
  EXPECT_EQ(form.FieldEdits[2]->property("Tag").toInt(), 101);
  // The third edit belongs to the first text. Saving must go by the tag and not by the edit's
  // position, or the change would land in T01.
  form.FieldEdits[2]->setText("erster neu");
  form.BitBtn_OKClick();
  EXPECT_EQ(fieldsOf(path("T00.w56")), QStringList{"erster neu"});
  EXPECT_EQ(fieldsOf(path("T01.w56")), QStringList({"zweiter", "zweiter b"}));
}

TEST_F(QuickEdit, SetOfFourTurnedIsArrangedFromTheLastText) {
  std::vector<TextSpec> texts(4, TextSpec{{"x"}, 10});
  open(writeGroup(40, texts));
  // The last text takes the top left place and the third the one below it; the first ends up at
  // the lower right but keeps its number 1.1.
  EXPECT_EQ(form.Image_Drucktext[3]->pos(), QPoint(35, 10));
  EXPECT_EQ(form.Image_Drucktext[2]->pos(), QPoint(35, 113));
  EXPECT_EQ(form.Image_Drucktext[0]->y(), 113);
  EXPECT_GT(form.Image_Drucktext[0]->x(), 218);
  EXPECT_EQ(form.Panel_Nummer[0]->text(), "1.1");
}

TEST_F(QuickEdit, OffsetFieldRefusesInvalidInputAndClampsRange) {
  struct Case {
    const char* typed;
    bool red;
    const char* shown;
    int offset;  // in every text of the record afterwards
  };
  // A lone "-" or an empty field may be the start of a number: it stays as typed, the offset
  // remains 5 and nothing counts as modified. Out of range values are cut to 32000 or -32000. Text
  // such as "abc" is replaced by the last valid offset, which does set Modified.
  const Case cases[] = {
      {"-", true, "-", 5}, {"", true, "", 5}, {"40000", false, "32000", 32000}, {"-40000", false, "-32000", -32000},
      {"abc", false, "5", 5}, {" 7", false, "7", 7}, {"-12", false, "-12", -12},
  };
  const QString group = writeGroup(30, {{{"a"}, 0, 1, 5}, {{"b"}, 0, 1, 5}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    open(group);
    EXPECT_TRUE(form.Edit_Basisdatum->isVisible());
    ASSERT_EQ(form.Edit_Basisdatum->text(), "5");
    form.Edit_Basisdatum->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(form.Edit_Basisdatum->property("Colour").toUInt(), c.red ? 255u : 15780518u);
    EXPECT_EQ(form.Edit_Basisdatum->text(), QString::fromLatin1(c.shown));
    // The offset belongs to the whole record, so both texts in memory must carry it before
    // anything is saved.
    EXPECT_EQ(form.ScratchTexts[0]->GetDateOffset(), c.offset);
    EXPECT_EQ(form.ScratchTexts[1]->GetDateOffset(), c.offset);
    EXPECT_EQ(form.Modified, c.red ? 0 : 1);
    if (!c.red) {
      EXPECT_EQ(form.DateTimePicker_Basisdatum->date(), QDate::currentDate().addDays(c.offset));
    }
    form.BitBtn_OKClick();
    EXPECT_EQ(offsetOf(path("T01.w56")), c.offset);
    // Back to the start for the next case.
    writeText(path("T00.w56"), {{"a"}, 0, 1, 5});
    writeText(path("T01.w56"), {{"b"}, 0, 1, 5});
  }
}

TEST_F(QuickEdit, PickedDateSetsTheOffsetOfEveryText) {
  open(writeGroup(30, {{{"a"}}, {{"b"}}}));
  // The opposite direction to typing: the date is turned into days from today and reaches the
  // edit, the spin box and both texts.
  form.DateTimePicker_Basisdatum->setDate(QDate::currentDate().addDays(3));
  EXPECT_EQ(form.Edit_Basisdatum->text(), "3");
  EXPECT_EQ(form.UpDown_Basisdatum->value(), 3);
  EXPECT_EQ(form.ScratchTexts[0]->GetDateOffset(), 3);
  EXPECT_EQ(form.ScratchTexts[1]->GetDateOffset(), 3);
  form.BitBtn_OKClick();
  EXPECT_EQ(offsetOf(path("T00.w56")), 3);
  EXPECT_EQ(offsetOf(path("T01.w56")), 3);
}

TEST_F(QuickEdit, BaseDateHiddenWithoutTheQuickEditFlag) {
  // The third value is fastEdit = 0. The form fields are still offered; just the base date
  // controls go.
  open(writeGroup(0, {{{"a"}, 0, 0}}));
  EXPECT_FALSE(form.DateTimePicker_Basisdatum->isVisible());
  EXPECT_FALSE(form.Edit_Basisdatum->isVisible());
  EXPECT_EQ(shownEdits().size(), 1u);
}

// A refused write: the box names the file and the system's cause in the
// group save's words, the file is as it was and the form keeps the edit.
TEST_F(QuickEdit, WriteFailureIsReportedWithItsCauseAndTheFormStays) {
  // Opening a folder for writing gives EISDIR; writing past the file size limit gives EFBIG.
  struct Case {
    const char* name;
    bool folderInTheWay;  // else the disk takes no more bytes
    int error;
  } cases[] = {{"folder in the way", true, EISDIR}, {"disk full", false, EFBIG}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString group = writeGroup(0, {{{"a"}}}, QStringLiteral("G_%1.gw5").arg(c.error));
    open(group);
    form.FieldEdits[0]->setText("b");
    const QString file = path("T00.w56");
    if (c.folderInTheWay) {
      // The file's name now belongs to a folder: the write must fail.
      ASSERT_TRUE(QFile::remove(file));
      ASSERT_TRUE(QDir().mkdir(file));
    }
    const QByteArray before = readFile(file);
    boxes.clear();
    {
      // The limit holds for the whole process, so the block confines it to the click; later rounds
      // and checks need to write again. RLIM_INFINITY leaves the folder case unlimited.
      testsupport::ScopedFileSizeLimit limit(c.folderInTheWay ? RLIM_INFINITY : 0);
      form.BitBtn_OKClick();
    }
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Modified, 1);
    EXPECT_EQ(readFile(file), before);
    if (!c.folderInTheWay) EXPECT_EQ(fieldsOf(file), QStringList({"a"}));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(boxes.boxes()[0].caption, platform::kAppCaption);
    const QString shown = QDir::toNativeSeparators(file);
    EXPECT_EQ(boxes.boxes()[0].text,
              platform::SaveFailureText(c.error, file,
                                        QStringLiteral("\"%1\" kann nicht geschrieben werden: %2.\n"
                                                       "\"%1\" cannot be written: %2.")
                                            .arg(shown, QString::fromLocal8Bit(std::strerror(c.error)))));
    // show() on a form that is already visible would not be a new showing, so it is hidden before
    // the next round opens it.
    form.hide();
    // The next round writes T00.w56 again and needs the name free. rmdir also fails if the refused
    // save left anything in the folder.
    if (c.folderInTheWay) ASSERT_TRUE(QDir().rmdir(file));
  }
}

TEST_F(QuickEdit, TextThatCouldNotBeLoadedIsNeverWritten) {
  const QString group = writeGroup(30, {{{"a"}}, {{"b"}}});
  ASSERT_TRUE(QFile::remove(path("T01.w56")));
  ASSERT_TRUE(testsupport::writeFile(path("T00.w56"), "kein Drucktext"));
  open(group);
  EXPECT_TRUE(shownEdits().empty());
  // The controls are changed from code although no text was loaded. OK must then close the form
  // without creating T01 or replacing T00.
  form.DateTimePicker_Basisdatum->setDate(QDate::currentDate().addDays(2));
  form.Edit_Basisdatum->setText("4");
  form.BitBtn_OKClick();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(QFileInfo::exists(path("T01.w56")));
  EXPECT_EQ(readFile(path("T00.w56")), "kein Drucktext");
}

TEST_F(QuickEdit, DamagedGroupFilesShowNothingAndWriteNothing) {
  const QString good = writeGroup(0, {{{"a"}}, {{"b"}}});
  const QByteArray text0 = readFile(path("T00.w56"));
  QStringList lines;
  ASSERT_TRUE(platform::loadTextList(good, lines));
  struct Case {
    const char* name;
    // Changes a copy of the good list; an empty function means that no file is written at all.
    std::function<void(QStringList&)> damage;
  };
  // In "no texts" two of the 13 lines go as well, leaving 11, the right length for a group of zero
  // texts. The count itself must therefore be refused, not the length.
  const Case cases[] = {
      {"missing", nullptr},
      {"unknown version", [](QStringList& l) { l[0] = "V07.00"; }},
      {"line too many", [](QStringList& l) { l << "extra"; }},
      {"line missing", [](QStringList& l) { l.removeLast(); }},
      {"count no number", [](QStringList& l) { l[4] = "zwei"; }},
      {"type no number", [](QStringList& l) { l[2] = "x"; }},
      {"no texts", [](QStringList& l) { l[4] = "0"; l.removeLast(); l.removeLast(); }},
      {"entry outside the folder", [](QStringList& l) { l[10] = "..\\T00.w56"; }},
      {"empty file", [](QStringList& l) { l.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString bad = path("bad.gw5");
    QFile::remove(bad);
    if (c.damage) {
      QStringList l = lines;
      c.damage(l);
      ASSERT_TRUE(platform::saveTextList(bad, l));
    }
    // What a previous group left in the form must not show.
    open(good);
    form.hide();
    open(bad);
    EXPECT_EQ(form.GroupType, -1);
    EXPECT_EQ(form.TextCount, -1);
    EXPECT_EQ(form.Panel_Top->height(), 0);
    EXPECT_TRUE(form.SpeedButton_FastEditUp->isHidden());
    EXPECT_TRUE(shownEdits().empty());
    // Text put into the hidden edits and a direct call of the record handler must not lead to a
    // write either.
    for (QLineEdit* e : form.FieldEdits) e->setText("x");
    form.SpeedButton_FastEditUpClick();
    form.BitBtn_OKClick();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(readFile(path("T00.w56")), text0);
  }
}

TEST(QuickEditGroupEntry, EveryVersionNamesItsEntries) {
  QTemporaryDir dir;
  // k counts the entries from 0. A refusal is expected to give -1 for both count and type.
  struct Case {
    QStringList lines;
    int k, count, type;
    const char* name;  // expected entry name, "" for a refusal
  };
  QStringList v2{"V02.00", "", "Alt", ""};
  for (int i = 0; i < 32; ++i) v2 << QStringLiteral("A%1.w56").arg(i);
  v2 << "";
  const Case cases[] = {
      {v2, 31, 32, 0, "A31.w56"},
      {v2, 32, -1, -1, ""},
      {{"V03.00", "kein", "G", "2", "a.w56", "b.w56", ""}, 1, 2, 0, "b.w56"},
      {{"V04.00", "20", "G", "1", "a.w56", "", "", ""}, 0, 1, 20, "a.w56"},
      {{"V04.00", "kein", "G", "1", "a.w56", "", "", ""}, 0, -1, -1, ""},
      {{"V05.00", "", "40", "G", "1", "400", "0", "", "", "c.w57", ""}, 0, 1, 40, "c.w57"},
      {{"V05.00", "", "40", "G", "1", "400", "0", "", "", "c.w57", ""}, -1, -1, -1, ""},
      {{"V06.00", "", "10", "G", "1", "400", "0", "0", "", "", "d\\e.w56", ""}, 0, -1, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.join('|').toStdString());
    const QString group = dir.path() + "/g.gw5";
    ASSERT_TRUE(platform::saveTextList(group, c.lines));
    // Start values that no case expects, so a refusal has to overwrite all three outputs and
    // cannot pass by leaving them alone.
    int count = 99, type = 99;
    QString entry = "x";
    const int r = TForm_Formular::ReadGroupEntry(group, c.k, &count, &type, &entry);
    EXPECT_EQ(r, *c.name ? 0 : -1);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(entry, *c.name ? dir.path() + "/" + c.name : QString());
  }
}

}  // namespace
