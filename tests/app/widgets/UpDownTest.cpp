/*
 * Drives the up-down control through its arrow buttons and through key events sent to its text
 * field, then compares the held position, the field's text and the emitted values. Three option
 * builders stand for the places that use the control, and a small fixture builds control and field
 * under one parent and records each emitted step. A table of cases covers stepping, wrapping and
 * stopping at the limits. The later tests cover signal order, the disabled state, setting against
 * taking a position, the constructor with a name, and the buttons' sizes.
 */
#include <gtest/gtest.h>

#include "app/widgets/UpDown.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>

#include <memory>
#include <vector>

namespace {

using From = UpDownOptions::From;
using Buttons = UpDownOptions::Buttons;

// The three kinds of place that use the up-down.
// The setting dialogs and the element frames: the arrows step from what the
// field shows, and the field's arrow keys step too.
UpDownOptions dialog(int min, int max, bool wrap) { return {.Min = min, .Max = max, .Wrap = wrap}; }
// The layout settings: the arrows step from the position the window took
// from the field last; the field's arrow keys are not the up-down's.
UpDownOptions layout(bool wrap) {
  // Wrap is left to the caller because the cases need both: left and top stop at 0, while width
  // and height go round between 0 and 10000.
  return {.Min = 0, .Max = 10000, .Wrap = wrap, .StepFrom = From::Position, .ArrowKeys = false};
}
// The editor page and the barcode frame: larger steps, the position held by
// the page, buttons filling the place the page gives them.
UpDownOptions editor(int min, int max, int increment, bool wrap) {
  return {.Min = min, .Max = max, .Increment = increment, .Wrap = wrap, .StepFrom = From::Position,
          .ArrowKeys = false, .Look = Buttons::Fill};
}

// Up and Down click the control's buttons; KeyUp and KeyDown go to the field, so they move the
// control only if it handles the field's keys.
enum class Act { Up, Down, KeyUp, KeyDown };

// The parent widget owns the field and the up-down, so the raw pointers hold as long as the
// fixture does. The recording lambda keeps `this`, so the fixture has to stay where it was built.
struct Arrows {
  explicit Arrows(const UpDownOptions& o, bool bound = true) {
    field = new QLineEdit(&parent);
    // Unbound, the field still exists but the up-down doesn't know it; the table then expects its
    // text to stay empty.
    upDown = new TUpDown(&parent, o, bound ? field : nullptr);
    QObject::connect(upDown, &TUpDown::stepped, upDown, [this](int p) { emitted.push_back(p); });
  }
  void act(Act a) {
    switch (a) {
      case Act::Up: upDown->UpButton->click(); break;
      case Act::Down: upDown->DownButton->click(); break;
      case Act::KeyUp:
      case Act::KeyDown: {
        // sendEvent delivers before it returns, so the event can live on the stack, and the field
        // needs neither focus nor a visible window.
        QKeyEvent press(QEvent::KeyPress, a == Act::KeyUp ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(field, &press);
        break;
      }
    }
  }
  QWidget parent;
  QLineEdit* field;
  TUpDown* upDown;
  std::vector<int> emitted;
};

TEST(UpDown, EachPlaceStepsAsItDid) {
  struct Case {
    const char* what;
    UpDownOptions options;
    bool bound;
    // Differs from the shown number where the source of the step matters: with 5 held and "20"
    // shown, Up gives 21 from the field but would give 6 from the position.
    int position;       // held before the step
    const char* shown;  // in the field before the step
    Act act;
    int after;
    const char* shownAfter;
    // A step stopped at a limit still emits that limit, as 1000 does; the list is empty only where
    // the control ignores the key.
    std::vector<int> emitted;
  };
  // Steps past a limit land on the limit: 4995 + 10 is 5005 and becomes 5000, and 15 - 10 is 5 and
  // becomes 10. With wrap they land on the opposite limit, so 180 + 180 gives 0.
  const Case cases[] = {
      {"dialog: from the number shown", dialog(1, 31, true), true, 5, "20", Act::Up, 21, "21", {21}},
      {"dialog: a number out of range steps from the position", dialog(1, 31, true), true, 5, "40", Act::Up, 6, "6",
       {6}},
      {"dialog: text that is no number steps from the position", dialog(1, 31, true), true, 5, "x", Act::Down, 4, "4",
       {4}},
      {"dialog: wraps up", dialog(1, 31, true), true, 5, "31", Act::Up, 1, "1", {1}},
      {"dialog: wraps down", dialog(1, 31, true), true, 5, "1", Act::Down, 31, "31", {31}},
      {"dialog: stops at the top", dialog(1, 1000, false), true, 5, "1000", Act::Up, 1000, "1000", {1000}},
      {"dialog: stops at the bottom", dialog(-1000, 1000, false), true, 5, "-1000", Act::Down, -1000, "-1000",
       {-1000}},
      {"dialog: the field's Up key", dialog(1, 31, false), true, 5, "7", Act::KeyUp, 8, "8", {8}},
      {"dialog: the field's Down key", dialog(1, 31, false), true, 5, "7", Act::KeyDown, 6, "6", {6}},
      {"layout: from the position, not the field", layout(false), true, 3, "7", Act::Up, 4, "4", {4}},
      {"layout: the field's keys are not the up-down's", layout(false), true, 3, "7", Act::KeyUp, 3, "7", {}},
      {"layout: left and top stop at 0", layout(false), true, 0, "0", Act::Down, 0, "0", {0}},
      {"layout: width and height wrap up", layout(true), true, 10000, "10000", Act::Up, 0, "0", {0}},
      {"layout: width and height wrap down", layout(true), true, 0, "0", Act::Down, 10000, "10000", {10000}},
      {"editor: tenths step by ten and stop at the limit", editor(0, 5000, 10, false), false, 4995, "", Act::Up, 5000,
       "", {5000}},
      {"editor: the lower limit", editor(10, 1500, 10, false), false, 15, "", Act::Down, 10, "", {10}},
      {"editor: the orientation toggles 180 up", editor(0, 180, 180, true), true, 180, "180", Act::Up, 0, "0", {0}},
      {"editor: the orientation toggles 0 down", editor(0, 180, 180, true), true, 0, "0", Act::Down, 180, "180",
       {180}},
      {"editor: from the position, not the field", editor(-32000, 32000, 1, false), true, 7, "-5", Act::Down, 6, "6",
       {6}},
      {"editor: the field's keys are not the up-down's", editor(1, 50, 1, false), true, 3, "3", Act::KeyDown, 3, "3",
       {}},
  };
  for (const Case& c : cases) {
    Arrows a(c.options, c.bound);
    // TakePosition leaves the field alone, so position and text can be set apart; SetPosition
    // would write the one into the other.
    a.upDown->TakePosition(c.position);
    a.field->setText(QString::fromLatin1(c.shown));
    a.act(c.act);
    EXPECT_EQ(a.upDown->Position(), c.after) << c.what;
    EXPECT_EQ(a.field->text(), QString::fromLatin1(c.shownAfter)) << c.what;
    EXPECT_EQ(a.emitted, c.emitted) << c.what;
  }
}

TEST(UpDown, TheFieldChangesBeforeSteppedIsEmitted) {
  Arrows a(dialog(0, 10, false));
  QString shownWhenStepped;
  QObject::connect(a.upDown, &TUpDown::stepped, a.upDown, [&] { shownWhenStepped = a.field->text(); });
  // One change per step: the field goes straight to the new number, with no clearing or second
  // write that would run its handlers twice.
  QSignalSpy changes(a.field, &QLineEdit::textChanged);
  a.act(Act::Up);
  EXPECT_EQ(shownWhenStepped, QStringLiteral("1"));
  EXPECT_EQ(changes.count(), 1);
}

TEST(UpDown, ADisabledUpDownNeitherMovesNorEmits) {
  for (Act act : {Act::Up, Act::Down, Act::KeyUp, Act::KeyDown}) {
    Arrows a(dialog(0, 10, false));
    // 5 lies well inside 0 to 10, so no limit can hide a step that should not happen.
    a.upDown->TakePosition(5);
    a.field->setText(QStringLiteral("5"));
    // Only the up-down is disabled. The field stays enabled and still receives the keys, so the
    // control itself has to ignore them.
    a.upDown->setEnabled(false);
    a.act(act);
    // Calls the step directly, past the buttons, whose own disabled state would already swallow a
    // click.
    a.upDown->Click(true);
    EXPECT_EQ(a.upDown->Position(), 5);
    EXPECT_EQ(a.field->text(), QStringLiteral("5"));
    EXPECT_TRUE(a.emitted.empty());
  }
}

TEST(UpDown, SettingWritesTheFieldTakingDoesNotAndBothKeepTheLimits) {
  Arrows a(dialog(1, 30, false));
  a.field->setText(QStringLiteral("x"));
  a.upDown->TakePosition(99);
  EXPECT_EQ(a.upDown->Position(), 30);
  EXPECT_EQ(a.field->text(), QStringLiteral("x"));
  a.upDown->SetPosition(-4);
  EXPECT_EQ(a.upDown->Position(), 1);
  EXPECT_EQ(a.field->text(), QStringLiteral("1"));

  // The refresh runs the field's change handler even when the text stays.
  QSignalSpy changes(a.field, &QLineEdit::textChanged);
  // QLineEdit emits textChanged only when the text differs, so writing "1" over "1" is silent.
  a.upDown->SetPosition(1);
  EXPECT_EQ(changes.count(), 0);
  a.upDown->SetPositionRefresh(1);
  EXPECT_EQ(changes.count(), 1);

  // New limits hold the position inside them; a maximum below the minimum
  // is taken as the minimum.
  a.upDown->SetPosition(20);
  a.upDown->SetLimits(1, 12);
  EXPECT_EQ(a.upDown->Position(), 12);
  a.upDown->SetLimits(5, 2);
  // The limits 5 and 2 become 5 and 5, which leaves 5 as the only position.
  EXPECT_EQ(a.upDown->Max, 5);
  EXPECT_EQ(a.upDown->Position(), 5);
  EXPECT_TRUE(a.emitted.empty()) << "only arrows emit";
}

TEST(UpDown, TheDialogFormIsNamedAndTheFieldShowsItsStart) {
  QWidget parent;
  auto* field = new QLineEdit(&parent);
  // After the name come minimum, maximum, start and wrap. The start of 17 is written to the field
  // at once.
  auto* u = new TUpDown(&parent, field, "UpDown_Tag", 1, 31, 17, true);
  EXPECT_EQ(u->objectName(), QStringLiteral("UpDown_Tag"));
  EXPECT_EQ(u->Position(), 17);
  EXPECT_EQ(field->text(), QStringLiteral("17"));
  EXPECT_EQ(u->Associate(), field);
  field->setText(QStringLiteral("31"));
  u->Click(true);
  EXPECT_EQ(field->text(), QStringLiteral("1")) << "steps from the field and wraps";
  // This form handles the field's arrow keys without being told to: the "1" left by the wrap
  // becomes "2".
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  QApplication::sendEvent(field, &up);
  EXPECT_EQ(field->text(), QStringLiteral("2"));
}

TEST(UpDown, ButtonsRepeatTakeNoFocusAndLookAsTheirPlaceWants) {
  for (Buttons look : {Buttons::Small, Buttons::Fill}) {
    UpDownOptions o;
    o.Look = look;
    QWidget parent;
    auto* u = new TUpDown(&parent, o);
    // The height of 21 is odd and below twice 11, so fixed buttons can't be mistaken for ones that
    // share the space.
    u->setGeometry(0, 0, 17, 21);
    parent.show();
    // Layouts settle only once the window is shown and its events have run; sizes read earlier
    // could be stale.
    QApplication::processEvents();
    EXPECT_EQ(u->UpButton->arrowType(), Qt::UpArrow);
    EXPECT_EQ(u->DownButton->arrowType(), Qt::DownArrow);
    for (QToolButton* b : {u->UpButton, u->DownButton}) {
      EXPECT_TRUE(b->autoRepeat());
      EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
      if (look == Buttons::Small) {
        EXPECT_EQ(b->size(), QSize(17, 11));
        EXPECT_EQ(b->minimumSize(), b->maximumSize()) << "fixed";
      } else {
        EXPECT_EQ(b->width(), 17);
      }
    }
    if (look == Buttons::Fill) {
      EXPECT_EQ(u->UpButton->height() + u->DownButton->height(), 21) << "the two share the given height";
      // QRect::bottom() is top + height - 1, so 20 is the last row of a height of 21.
      EXPECT_EQ(u->DownButton->geometry().bottom(), 20);
    }
  }
}

}  // namespace
