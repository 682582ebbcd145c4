/*
 * Checks the dialog for a counter's target, first shown without a modal loop and then run through
 * exec(). Value is the number the caller sets and reads back; showing the dialog copies it into
 * the field, and text changes write valid numbers back to it, limited to 0 to 1000000. Text that
 * is only empty or a lone minus marks the field red and leaves Value alone. The tests reuse one
 * dialog for several steps, so what a step leaves in Value is the starting point of the next.
 */
#include "app/counters/UnitZaehlerSoll.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class TargetDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Value has to be set before show(), which is when the field is filled. The wait for exposure
    // is needed before keyboard focus can be checked.
    d.Value = 500;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  }
  void TearDown() override { d.hide(); }
  TFormZaehlerSoll d;
};

TEST_F(TargetDialogTest, ShowingPutsTheValueIntoTheFieldAndFocusesCancel) {
  EXPECT_EQ(d.Edit_AnzahlSoll->text(), "500");
  EXPECT_FALSE(d.FieldIsRed());
  EXPECT_EQ(d.UpDownPosition, 0);
  EXPECT_TRUE(d.BitBtn_Cancel->hasFocus());
  EXPECT_EQ(d.ComboBox_AnzahlSollModus->itemText(0), "Schnell");
  EXPECT_EQ(d.ComboBox_AnzahlSollModus->itemText(1), "Genau");
}

TEST_F(TargetDialogTest, TypedTextIsCheckedAndClamped) {
  struct Case {
    const char* typed;
    const char* field;
    int value;
    bool red;
  };
  const std::vector<Case> cases = {
      {"1234", "1234", 1234, false},
      {" 77 ", " 77 ", 77, false},  // blanks around a number are fine as typed
      {"1000001", "1000000", 1000000, false},
      {"99999999999999999999999", "1000000", 1000000, false},
      {"-5", "0", 0, false},
      {"-", "-", 0, true},          // keeps the last valid value (0 from the case before)
      {"", "", 0, true},
      {"300", "300", 300, false},
      {"12ab", "300", 300, false},  // digits and letters are not a number
      {"zwölf", "300", 300, false},
      {"+8", "8", 8, false},
  };
  // The rows build on each other through the one dialog: "12ab" falls back to 300 only because the
  // row before it left 300. Moving a row changes what its successors must expect.
  for (const Case& c : cases) {
    d.Edit_AnzahlSoll->setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(d.Edit_AnzahlSoll->text(), QString::fromUtf8(c.field)) << c.typed;
    EXPECT_EQ(d.Value, c.value) << c.typed;
    EXPECT_EQ(d.FieldIsRed(), c.red) << c.typed;
  }
}

TEST_F(TargetDialogTest, UpAndDownStepWithinTheLimits) {
  d.Edit_AnzahlSoll->setText("0");
  d.UpDown_AnzahlSollDown->click();
  EXPECT_EQ(d.Edit_AnzahlSoll->text(), "0");
  EXPECT_EQ(d.Value, 0);
  d.UpDown_AnzahlSollUp->click();
  EXPECT_EQ(d.Edit_AnzahlSoll->text(), "1");
  d.Edit_AnzahlSoll->setText("1000000");
  // A step at the upper limit changes nothing, but the click still hands the focus to the field,
  // which the arrow keys below rely on.
  d.UpDown_AnzahlSollUp->click();
  EXPECT_EQ(d.Edit_AnzahlSoll->text(), "1000000");
  EXPECT_EQ(d.Value, 1000000);
  EXPECT_TRUE(d.Edit_AnzahlSoll->hasFocus());
  // The arrow keys in the field act as the buttons.
  QTest::keyClick(d.Edit_AnzahlSoll, Qt::Key_Down);
  EXPECT_EQ(d.Edit_AnzahlSoll->text(), "999999");
  QTest::keyClick(d.Edit_AnzahlSoll, Qt::Key_Up);
  EXPECT_EQ(d.Edit_AnzahlSoll->text(), "1000000");
  // From an emptied field the step starts at the last valid value.
  d.Edit_AnzahlSoll->setText("");
  d.UpDown_AnzahlSollDown->click();
  EXPECT_EQ(d.Edit_AnzahlSoll->text(), "999999");
}

}  // namespace

// Modal runs: the dialog is answered once it shows.
class TargetDialogModal : public ::testing::Test {
 protected:
  int run(const std::function<void(TFormZaehlerSoll&)>& act) {
    // exec() blocks, so the action is queued beforehand and runs inside the dialog's own event
    // loop. The action has to close the dialog, otherwise exec() does not return.
    QTimer::singleShot(0, &d, [this, act] {
      (void)QTest::qWaitForWindowExposed(&d);
      act(d);
    });
    return d.exec();
  }
  TFormZaehlerSoll d;
};

TEST_F(TargetDialogModal, OkAndCancelPaths) {
  d.Value = 40;
  EXPECT_EQ(run([](TFormZaehlerSoll& f) {
              f.Edit_AnzahlSoll->clear();
              f.BitBtn_OK->click();
            }),
            QDialog::Accepted);
  EXPECT_EQ(d.Edit_AnzahlSoll->text(), "40") << "an empty field gets the last value back";
  EXPECT_EQ(d.Value, 40);

  // Value is still 40 from the run before; a lone minus is accepted by OK and leaves it so.
  EXPECT_EQ(run([](TFormZaehlerSoll& f) {
              f.Edit_AnzahlSoll->setText("-");
              f.BitBtn_OK->click();
            }),
            QDialog::Accepted);
  EXPECT_EQ(d.Value, 40);

  EXPECT_EQ(run([](TFormZaehlerSoll& f) {
              f.Edit_AnzahlSoll->setText("77");
              QTest::keyClick(&f, Qt::Key_Escape);
            }),
            QDialog::Rejected);

  d.Value = 5;
  EXPECT_EQ(run([](TFormZaehlerSoll& f) {
              f.Edit_AnzahlSoll->setFocus();
              f.Edit_AnzahlSoll->setText("66");
              QTest::keyClick(f.Edit_AnzahlSoll, Qt::Key_Return);
            }),
            QDialog::Accepted);
  EXPECT_EQ(d.Value, 66);
  EXPECT_EQ(d.Edit_AnzahlSoll->text(), "66");

  // The last accepted run left 66 in Value, and this run changes nothing, so the field can only
  // show 66 again.
  EXPECT_EQ(run([](TFormZaehlerSoll& f) { f.BitBtn_Cancel->click(); }), QDialog::Rejected);
  EXPECT_EQ(d.Edit_AnzahlSoll->text(), "66") << "showing again writes the value back";
}
