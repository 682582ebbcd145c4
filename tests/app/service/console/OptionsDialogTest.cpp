// The console options dialog writes the page's options as soon as a control
// changes: numbers are clamped to 1..1000000, a non-number brings the current
// value back, an empty edit turns red and changes nothing.
#include "app/service/UnitServicePP.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

TEST(OptionsDialog, EditsTheConsoleOptionsAtOnce) {
  int repeats = 1, period = 100, clearMode = 1, space = 1;
  TFormServicePP d;
  d.SetOptions({&repeats, &period, &clearMode, &space});
  d.show();
  EXPECT_EQ(d.Edit_CLIPERIOD->text(), QStringLiteral("100"));
  EXPECT_TRUE(d.CheckBox_CLISPACE->isChecked());

  const struct {
    QLineEdit* edit;
    const char* typed;
    const char* shown;
    int* field;
    int stored;
    quint32 colour;
  } cases[] = {
      {d.Edit_CLIPERIOD, "0", "1", &period, 1, 0xF0CAA6},
      {d.Edit_CLIPERIOD, "2000000", "1000000", &period, 1000000, 0xF0CAA6},
      {d.Edit_CLIPERIOD, "", "", &period, 1000000, 0x0000FF},
      {d.Edit_CLIREPEATS, "5", "5", &repeats, 5, 0xF0CAA6},
      {d.Edit_CLIREPEATS, "abc", "5", &repeats, 5, 0xF0CAA6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    c.edit->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(c.edit->text(), QString::fromLatin1(c.shown));
    EXPECT_EQ(*c.field, c.stored);
    EXPECT_EQ(ServiceDialog::ColourOf(c.edit), c.colour);
  }
  d.CheckBox_CLISPACE->click();
  EXPECT_EQ(space, 0);
  d.CheckBox_CLICLS->click();
  EXPECT_EQ(clearMode, 0);
  d.hide();
}

}  // namespace
