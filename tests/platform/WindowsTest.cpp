#include "platform/KeyPreview.h"
#include "platform/ModalStacking.h"
#include "platform/ServedWait.h"
#include "platform/WindowHelpers.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace platform;

// A modal window opened without a parent belongs to the main window: it is
// transient for it (so a bare X server keeps it above) and a message box
// appears over the main window, not in the middle of the screen.
TEST(ModalStacking, ParentlessModalWindowsBelongToTheMainWindow) {
  QWidget main;
  main.setGeometry(40, 30, 600, 400);
  KeepModalWindowsOnTop(&main);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

  QDialog dialog;
  dialog.setModal(true);
  dialog.show();
  ASSERT_NE(dialog.windowHandle(), nullptr);
  EXPECT_EQ(dialog.windowHandle()->transientParent(), main.windowHandle());
  dialog.hide();

  QMessageBox box(QMessageBox::Warning, "Titel", "Ein Text");
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  const QPoint mainCentre = main.frameGeometry().center();
  EXPECT_TRUE(QTest::qWaitFor([&] { return (box.frameGeometry().center() - mainCentre).manhattanLength() <= 2; }, 5000))
      << "box centre " << box.frameGeometry().center().x() << "," << box.frameGeometry().center().y();
  EXPECT_EQ(box.windowHandle()->transientParent(), main.windowHandle());
}

// A modeless window is the operator's to place: it is left alone.
TEST(ModalStacking, ModelessWindowsAreLeftAlone) {
  QWidget main;
  KeepModalWindowsOnTop(&main);
  main.show();
  QWidget tool;
  tool.show();
  ASSERT_NE(tool.windowHandle(), nullptr);
  EXPECT_EQ(tool.windowHandle()->transientParent(), nullptr);
}

// A keyboard sends Ctrl as a press of its own before the letter; the preview
// must still see Ctrl+N once, and a key the focused control ignores (which
// travels up to its parents as the same event) still only once.
TEST(KeyPreview, SeesEachPressOnceAsAKeyboardSendsThem) {
  QWidget window;
  auto* edit = new QWidget(&window);
  edit->setFocusPolicy(Qt::StrongFocus);
  std::vector<std::pair<int, Qt::KeyboardModifiers>> seen;
  new KeyPreview(&window, [&](int key, Qt::KeyboardModifiers m) { seen.emplace_back(key, m); });
  window.show();
  edit->setFocus();

  struct Step {
    bool press;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
  };
  const Step typing[] = {
      {true, Qt::Key_Control, Qt::ControlModifier}, {true, Qt::Key_N, Qt::ControlModifier},
      {false, Qt::Key_N, Qt::ControlModifier},      {false, Qt::Key_Control, Qt::NoModifier},
      {true, Qt::Key_Shift, Qt::ShiftModifier},     {true, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier},
      {true, Qt::Key_S, Qt::ShiftModifier | Qt::ControlModifier},
      {false, Qt::Key_S, Qt::ShiftModifier | Qt::ControlModifier},
      {true, Qt::Key_S, Qt::ShiftModifier | Qt::ControlModifier},  // held: repeated
  };
  // One event at a time, each built where the last one was, as an event
  // loop delivers them.
  auto send = [edit](const Step& s) {
    QKeyEvent e(s.press ? QEvent::KeyPress : QEvent::KeyRelease, s.key, s.mods);
    QApplication::sendEvent(edit, &e);
  };
  for (const Step& s : typing) send(s);
  // A modifier key's own press does not count itself as held.
  const std::vector<std::pair<int, Qt::KeyboardModifiers>> want = {
      {Qt::Key_Control, Qt::NoModifier},
      {Qt::Key_N, Qt::ControlModifier},
      {Qt::Key_Shift, Qt::NoModifier},
      {Qt::Key_Control, Qt::ShiftModifier},
      {Qt::Key_S, Qt::ShiftModifier | Qt::ControlModifier},
      {Qt::Key_S, Qt::ShiftModifier | Qt::ControlModifier},
  };
  EXPECT_EQ(seen, want);
}

// A handler that opens a modal window runs an event loop; the next press is
// delivered whole in there before the one that opened the window goes on to
// the parents. Neither may reach the handler twice.
TEST(KeyPreview, APressDeliveredInsideAHandlerDoesNotMakeTheFirstOneNew) {
  QWidget window;
  auto* inner = new QWidget(&window);
  auto* edit = new QWidget(inner);
  edit->setFocusPolicy(Qt::StrongFocus);
  std::vector<int> seen;
  bool nested = false;
  new KeyPreview(&window, [&](int key, Qt::KeyboardModifiers) {
    seen.push_back(key);
    if (key == Qt::Key_P && !nested) {
      nested = true;
      QKeyEvent q(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
      QApplication::sendEvent(edit, &q);
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(inner, &esc);
    }
  });
  window.show();
  edit->setFocus();
  QKeyEvent p(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
  QApplication::sendEvent(edit, &p);
  EXPECT_EQ(seen, (std::vector<int>{Qt::Key_P, Qt::Key_Q, Qt::Key_Escape}));
}

// A handler that lets the window system's events through (a save does) can
// meet its key's release, with a later time, before the press goes on to
// the parents: the press still reaches the handler once. Presses that come
// one after the other, each after its release, reach it each time, also
// within one millisecond at the same address.
TEST(KeyPreview, AReleaseWhileItsPressIsOnItsWayDoesNotMakeThePressNew) {
  QWidget window;
  auto* inner = new QWidget(&window);
  auto* edit = new QWidget(inner);
  edit->setFocusPolicy(Qt::StrongFocus);
  std::vector<int> seen;
  bool releaseInHandler = false;
  new KeyPreview(&window, [&](int key, Qt::KeyboardModifiers) {
    seen.push_back(key);
    if (!releaseInHandler) return;
    releaseInHandler = false;
    QKeyEvent r(QEvent::KeyRelease, key, Qt::ControlModifier);
    r.setTimestamp(1010);
    QApplication::sendEvent(edit, &r);
  });
  window.show();
  edit->setFocus();
  struct Step {
    bool press;
    ulong time;
    bool releaseInHandler;
  };
  const Step steps[] = {
      {true, 1000, true},                                      // released while its save runs
      {true, 1020, false},  {false, 1030, false},              // a slow hand
      {true, 1040, false},  {false, 1040, false},  {true, 1040, false},  // a fast program
  };
  for (const Step& st : steps) {
    releaseInHandler = st.releaseInHandler;
    QKeyEvent e(st.press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_S, Qt::ControlModifier);
    e.setTimestamp(st.time);
    QApplication::sendEvent(edit, &e);
  }
  EXPECT_EQ(seen, (std::vector<int>{Qt::Key_S, Qt::Key_S, Qt::Key_S, Qt::Key_S}));
}

// While held, the keys typed into the window wait: neither the handler nor
// the focused control nor a shortcut sees them. When the hold ends they
// arrive in the order typed, and a key typed in the moment the hold ends
// goes behind the waiting ones. Keys a program sends itself never wait.
TEST(KeyPreview, HeldKeysArriveInTheOrderTypedWhenTheHoldEnds) {
  QWidget window;
  auto* edit = new QLineEdit(&window);
  auto* button = new QPushButton(QStringLiteral("&Daten"), &window);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  std::vector<int> seen;
  auto* preview = new KeyPreview(&window, [&](int key, Qt::KeyboardModifiers) { seen.push_back(key); });
  bool held = true;
  preview->HoldWhile([&] { return held; });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  edit->setFocus();

  QTest::keyClicks(edit, QStringLiteral("ab"));
  QTest::keyClick(edit, Qt::Key_D, Qt::AltModifier);  // the button's mnemonic
  QKeyEvent own(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  QApplication::sendEvent(edit, &own);
  EXPECT_EQ(edit->text(), QStringLiteral("x"));
  EXPECT_EQ(seen, std::vector<int>{Qt::Key_X});
  EXPECT_EQ(clicks, 0);
  EXPECT_GT(preview->WaitingKeys(), 0);

  held = false;
  QTest::keyClick(edit, Qt::Key_C);  // a and b still wait
  EXPECT_EQ(edit->text(), QStringLiteral("x"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return preview->WaitingKeys() == 0; }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 1; }, 1000));  // an animated click
  EXPECT_EQ(edit->text(), QStringLiteral("xabc"));
  // The mnemonic takes its press, as it does for a key typed live.
  EXPECT_EQ(seen, (std::vector<int>{Qt::Key_X, Qt::Key_A, Qt::Key_B, Qt::Key_Alt, Qt::Key_C}));
}

// A waiting key that opens a modal window runs that window's loop while it
// is delivered: the keys behind it go to the window once it shows, and
// after it has closed, back to the window they were typed in.
TEST(KeyPreview, KeysBehindOneThatOpensADialogGoToTheDialog) {
  QWidget window;
  auto* edit = new QLineEdit(&window);
  int result = -1;
  bool dialogShown = false;
  auto* preview = new KeyPreview(&window, [&](int key, Qt::KeyboardModifiers m) {
    if (key != Qt::Key_N || !modifiersAre(m, Qt::ControlModifier)) return;
    QDialog dialog(&window);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    // A key lost on its way must not leave the test waiting.
    QTimer::singleShot(8000, &dialog, &QDialog::reject);
    QTimer::singleShot(0, &dialog, [&] { dialogShown = dialog.isVisible(); });
    result = dialog.exec();
  });
  bool held = true;
  preview->HoldWhile([&] { return held; });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  edit->setFocus();

  QTest::keyClick(edit, Qt::Key_N, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClicks(edit, QStringLiteral("z"));
  EXPECT_EQ(result, -1);
  held = false;
  ASSERT_TRUE(QTest::qWaitFor([&] { return result != -1; }, 10000));
  EXPECT_TRUE(dialogShown);
  EXPECT_EQ(result, int(QDialog::Accepted));
  EXPECT_TRUE(QTest::qWaitFor([&] { return preview->WaitingKeys() == 0; }, 5000));
  EXPECT_EQ(edit->text(), QStringLiteral("z"));
}

// A command started from a key runs with the user's input held (a report
// painting its pages, serving the window at each): the same key typed again
// meanwhile, in the window or in a window the command shows, is dropped and
// never acts later; a box the command opens takes its answer, and the
// command closes its own windows. The key that started it acts once.
TEST(HeldInput, DropsWhatTheUserDoesWhileACommandRunsButForItsBoxes) {
  QWidget window;
  auto* edit = new QLineEdit(&window);
  std::vector<int> seen;
  QString boxText, shownText;
  bool shownClosed = false, started = false;
  new KeyPreview(&window, [&](int key, Qt::KeyboardModifiers) {
    seen.push_back(key);
    if (key != Qt::Key_Q || started) return;
    started = true;
    const HeldInput held;
    QTest::keyClick(edit, Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("ab"));
    // A window the command shows, as a page's picture does.
    QWidget shown;
    auto* shownEdit = new QLineEdit(&shown);
    shown.show();
    QTest::keyClicks(shownEdit, QStringLiteral("cd"));
    shownText = shownEdit->text();
    shown.close();
    shownClosed = !shown.isVisible();
    // A box the command opens.
    QDialog box(&window);
    box.setModal(true);
    auto* answer = new QLineEdit(&box);
    box.show();
    QTest::keyClicks(answer, QStringLiteral("ja"));
    boxText = answer->text();
    box.close();
  });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  edit->setFocus();

  QTest::keyClick(edit, Qt::Key_Q, Qt::ControlModifier);
  QTest::qWait(50);
  // Ctrl comes as a key of its own.
  EXPECT_EQ(seen, (std::vector<int>{Qt::Key_Control, Qt::Key_Q}));
  EXPECT_EQ(edit->text(), QString());
  EXPECT_EQ(shownText, QString());
  EXPECT_TRUE(shownClosed);
  EXPECT_EQ(boxText, QStringLiteral("ja"));
  // Once the command has ended the window takes keys again.
  QTest::keyClicks(edit, QStringLiteral("x"));
  EXPECT_EQ(edit->text(), QStringLiteral("x"));
}

// A window that a command disabled takes no keys: its preview acts on none.
TEST(KeyPreview, ADisabledWindowsHandlerSeesNoKeys) {
  QWidget window;
  auto* edit = new QLineEdit(&window);
  std::vector<int> seen;
  new KeyPreview(&window, [&](int key, Qt::KeyboardModifiers) { seen.push_back(key); });
  window.show();
  edit->setFocus();
  window.setEnabled(false);
  QTest::keyClick(edit, Qt::Key_P, Qt::ControlModifier);
  window.setEnabled(true);
  QTest::keyClick(edit, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(seen, (std::vector<int>{Qt::Key_Control, Qt::Key_Q}));
}

// Tags are shared with code that sets the "Tag" property itself (the service
// engine's view of the page), so the property is the tag.
TEST(Tags, AreTheTagPropertyAndZeroWhereThereIsNone) {
  QObject o;
  EXPECT_EQ(platform::tagOf(&o), 0);
  platform::setTag(&o, 7);
  EXPECT_EQ(o.property("Tag").toInt(), 7);
  o.setProperty("Tag", -3);
  EXPECT_EQ(platform::tagOf(&o), -3);
  EXPECT_EQ(platform::tagOf(nullptr), 0);
  platform::setTag(nullptr, 1);  // no control, nothing to do
}
