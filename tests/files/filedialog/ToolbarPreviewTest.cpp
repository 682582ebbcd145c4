/*
 * Drives the file dialog through the fixture and checks what its widgets then show. A test puts
 * its files in the folder first, calls setup() or Prepare(), then selects items or calls the
 * dialog's click, wheel and key methods directly and compares widget state. Mouse dragging goes
 * through synthetic events instead. Tests that call show() finish with
 * SpeedButton_AbbrechenClick(), while the others work on a dialog that was never shown, so they
 * ask isHidden() rather than isVisible().
 */
#include "FileDialogFixture.h"
#include "common/FifoRelease.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QMouseEvent>
#include <QTimeZone>
#include <QTreeView>
#include <QToolButton>
#include <QWidget>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>

#include <sys/stat.h>

namespace {

// The field order matters, since the case table and state() fill this by position: delete, cut,
// copy, rename.
struct Buttons {
  bool del, cut, copy, rename;
  bool operator==(const Buttons& o) const {
    return del == o.del && cut == o.cut && copy == o.copy && rename == o.rename;
  }
};
// Lets a failed EXPECT_EQ print four digits, so 1000 means that only Delete is enabled.
std::ostream& operator<<(std::ostream& os, const Buttons& b) {
  return os << b.del << b.cut << b.copy << b.rename;
}

}  // namespace

TEST_F(FileDialogTest, ItemButtonsFollowMaskSelectionAndListTwo) {
  touch(QStringLiteral("g.gw5"));
  touch(QStringLiteral("t.txt"));
  mkdir(QStringLiteral("ordner"));
  auto state = [this] {
    return Buttons{d->SpeedButton_Delete->isEnabled(), d->SpeedButton_Cut->isEnabled(), d->SpeedButton_Copy->isEnabled(),
                   d->SpeedButton_Rename->isEnabled()};
  };
  // One row per combination of mask, second list and item. The rows pin single effects: 0x100
  // enables Delete for a file but not for a folder, 0x20000 enables only Rename for a folder, and
  // 0x2A00 enables the other three. Under the full mask a file matched by list2 keeps only Delete,
  // and "*" matches t.txt too.
  struct Case {
    quint32 mask;
    const char* list2;
    const char* item;
    Buttons expected;
    bool shown;
  } cases[] = {
      {0x3FF7F, "gw5", "g.gw5", {true, false, false, false}, true},
      {0x3FF7F, "gw5", "t.txt", {true, true, true, true}, true},
      {0x3FF7F, "gw5", "ordner", {true, true, true, true}, true},
      {0x3FF7F, "*", "t.txt", {true, false, false, false}, true},
      {0x7F, "", "t.txt", {false, false, false, false}, false},
      {0x7F, "", "ordner", {false, false, false, false}, false},
      {0x100, "", "t.txt", {true, false, false, false}, true},
      {0x100, "", "ordner", {false, false, false, false}, true},
      {0x2A00, "", "ordner", {true, true, true, false}, true},
      {0x20000, "", "ordner", {false, false, false, true}, true},
  };
  for (const Case& c : cases) {
    FileDialogRequest r = request(0, c.mask);
    if (*c.list2) r.FixedExtensions = {QString::fromUtf8(c.list2)};
    d->Prepare(r);
    select(QString::fromUtf8(c.item));
    EXPECT_EQ(state(), c.expected) << std::hex << c.mask << " " << c.item;
    // isHidden() reports an explicit hide even though the dialog is not on screen; isVisible()
    // would be false for every button here.
    EXPECT_EQ(!d->SpeedButton_Delete->isHidden(), c.shown) << std::hex << c.mask;
    EXPECT_EQ(!d->SpeedButton_MakeDir->isHidden(), c.shown) << std::hex << c.mask;
    EXPECT_FALSE(d->SpeedButton_Insert->isEnabled());
    // With the selection cleared and SelectionStep() run, all four buttons must be off whatever
    // the mask allows.
    d->SelectItem(-1);
    d->SelectionStep();
    EXPECT_EQ(state(), (Buttons{false, false, false, false}));
  }
}

// Mode 0 enables OK only once a file name is in the field, mode 1 also accepts a typed name, and
// mode 2 hides OK and makes the field read-only.
TEST_F(FileDialogTest, OkButtonByMode) {
  touch(QStringLiteral("t.txt"));
  mkdir(QStringLiteral("ordner"));
  setup(0);
  select(QStringLiteral("ordner"));
  EXPECT_EQ(field(), QString());
  EXPECT_FALSE(d->SpeedButton_OK->isEnabled());
  select(QStringLiteral("t.txt"));
  EXPECT_EQ(field(), QStringLiteral("t.txt"));
  EXPECT_TRUE(d->SpeedButton_OK->isEnabled());

  setup(1, 0x3FF7F, QStringLiteral("txt"));
  // The two leading blanks must not reach the result: field() gives "neu".
  d->Edit_FileName->setText(QStringLiteral("  neu"));
  EXPECT_EQ(field(), QStringLiteral("neu"));
  // Selecting a folder must not overwrite the name already typed.
  select(QStringLiteral("ordner"));
  EXPECT_EQ(field(), QStringLiteral("neu"));
  EXPECT_TRUE(d->SpeedButton_OK->isEnabled());
  d->Edit_FileName->clear();
  EXPECT_FALSE(d->SpeedButton_OK->isEnabled());
  EXPECT_FALSE(d->Edit_FileName->isReadOnly());

  setup(2);
  select(QStringLiteral("t.txt"));
  EXPECT_TRUE(d->SpeedButton_OK->isHidden());
  EXPECT_FALSE(d->SpeedButton_OK->isEnabled());
  EXPECT_TRUE(d->Edit_FileName->isReadOnly());
}

TEST_F(FileDialogTest, PreviewShowsPicturesAndHidesEverythingElseSilently) {
  QImage picture(1800, 104, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(folder + QStringLiteral("/Foto.BMP"), "BMP"));
  touch(QStringLiteral("kaputt.bmp"), "not a picture");
  touch(QStringLiteral("t.txt"));
  touch(QStringLiteral("z.emf"), "metafile");
  platform::ScopedMessageRecorder recorder;
  setup();
  // The file was saved as Foto.BMP, so this selection also covers the difference in case of the
  // extension.
  select(QStringLiteral("Foto.bmp"));
  EXPECT_FALSE(d->Image_Vorschau->isHidden());
  EXPECT_FALSE(d->SpeedButton_Vorschau->isHidden());
  EXPECT_EQ(d->CheckBox_Size->text(), QStringLiteral("1800x104"));
  EXPECT_EQ(d->LargePicture.size(), QSize(1800, 104));
  for (const char* other : {"t.txt", "kaputt.bmp", "z.emf"}) {
    // Going back to the picture each time makes the preview visible again, so the hidden state
    // checked next comes from the other file and not from the previous round.
    select(QStringLiteral("Foto.bmp"));
    select(QString::fromUtf8(other));
    EXPECT_TRUE(d->Image_Vorschau->isHidden()) << other;
    EXPECT_TRUE(d->SpeedButton_Vorschau->isHidden()) << other;
  }
  EXPECT_TRUE(recorder.boxes().empty());
}

TEST_F(FileDialogTest, APreviewOfASpecialFileNamedLikeAPictureDoesNotWait) {
  // A FIFO would make an open for reading wait for a writer, on the GUI thread.
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(folder + QStringLiteral("/Foto.bmp"), "BMP"));
  const QString fifo = folder + QStringLiteral("/Rohr.bmp");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  platform::ScopedMessageRecorder recorder;
  setup();
  select(QStringLiteral("Foto.bmp"));
  // The preview has to be showing first, or the hidden checks at the end would prove nothing.
  ASSERT_FALSE(d->Image_Vorschau->isHidden());
  {
    testsupport::FifoRelease release({fifo});
    // The name is put in the field and UpdatePreview() called directly, so the FIFO is reached
    // without a list selection.
    d->Edit_FileName->setText(QStringLiteral("Rohr.bmp"));
    d->UpdatePreview();
    EXPECT_FALSE(release.stop()) << "the preview waited on the FIFO";
  }
  EXPECT_TRUE(d->Image_Vorschau->isHidden());
  EXPECT_TRUE(d->SpeedButton_Vorschau->isHidden());
  EXPECT_TRUE(recorder.boxes().empty());
}

TEST_F(FileDialogTest, LargePreviewBlocksTheTopBarAndRestoresTheView) {
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(folder + QStringLiteral("/a.jpg"), "JPG"));
  setup();
  // Starts in the list view because the large preview switches to the report view; only a
  // different starting view can show that it is restored.
  d->SpeedButton_ListClick();
  d->show();
  select(QStringLiteral("a.jpg"));
  d->SpeedButton_VorschauClick();
  EXPECT_FALSE(d->Panel_Oben->isEnabled());
  EXPECT_TRUE(d->Panel_Vorschau->isVisible());
  EXPECT_TRUE(d->CheckBox_Size->isChecked());
  EXPECT_EQ(d->ViewStyleShown(), TForm_FileDialog::ViewReport);
  // Keys in the list are ignored while the preview is open.
  EXPECT_TRUE(d->lstvwVirtualListKeyDown(Qt::Key_Escape, Qt::NoModifier));
  EXPECT_TRUE(d->isVisible());
  d->SpeedButton_RefreshClick();  // a navigation closes the preview first
  EXPECT_TRUE(d->Panel_Oben->isEnabled());
  EXPECT_FALSE(d->Panel_Vorschau->isVisible());
  EXPECT_EQ(d->ViewStyleShown(), TForm_FileDialog::ViewList);
  EXPECT_FALSE(d->SpeedButton_Vorschau->isHidden());
  d->SpeedButton_AbbrechenClick();
}

TEST_F(FileDialogTest, WheelWalksTheListAndStopsAtTheEnds) {
  for (const char* n : {"a.txt", "b.txt", "c.txt"}) touch(QString::fromUtf8(n));
  setup();
  d->FormMouseWheelUp();
  EXPECT_EQ(selected(), QStringLiteral("a.txt"));
  d->FormMouseWheelDown();
  EXPECT_EQ(field(), QStringLiteral("b.txt"));
  d->FormMouseWheelDown();
  // The second step down has already reached c.txt, so this third one must leave the selection
  // there.
  d->FormMouseWheelDown();
  EXPECT_EQ(selected(), QStringLiteral("c.txt"));
  d->SelectItem(-1);
  // With nothing selected, a step down must not pick an item.
  d->FormMouseWheelDown();
  EXPECT_EQ(d->ItemIndex(), -1);
}

TEST_F(FileDialogTest, DoubleClickOnTheBottomBarTogglesTheWorkArea) {
  setup();
  d->show();
  d->setGeometry(40, 50, 700, 500);
  // Read back rather than assumed, since the second double click must return to exactly this
  // rectangle.
  const QRect before = d->geometry();
  const QRect area = d->screen()->availableGeometry();
  d->Panel_UntenDblClick();
  EXPECT_EQ(d->geometry(), area);
  d->Panel_UntenDblClick();
  EXPECT_EQ(d->geometry(), before);
  d->SpeedButton_AbbrechenClick();
}

TEST_F(FileDialogTest, DetailsColumnsAndSilverNames) {
  touch(QStringLiteral("ro.txt"), "12345");
  mkdir(QStringLiteral("ordner"));
  // Removes write permission, but a process running as root can still write, hence the condition
  // further down.
  QFile::setPermissions(folder + QStringLiteral("/ro.txt"), QFile::ReadOwner);
  setup();
  const QAbstractItemModel* m = d->DetailsView->model();
  // Rows are looked up by name, which relies on names() and the model sharing one order.
  const int ro = int(names().indexOf(QStringLiteral("ro.txt")));
  const int dir = int(names().indexOf(QStringLiteral("ordner")));
  EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Grösse"));
  EXPECT_EQ(m->index(ro, 1).data().toString(), QStringLiteral("5"));
  EXPECT_EQ(m->index(dir, 1).data().toString(), QString());
  EXPECT_FALSE(m->index(ro, 3).data().toString().isEmpty());
  // Read-only shows to the owner only when the owner cannot write.
  if (!QFileInfo(folder + QStringLiteral("/ro.txt")).isWritable()) {
    EXPECT_EQ(m->index(ro, 4).data().toString(), QStringLiteral("R"));
    EXPECT_EQ(m->index(ro, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(0xC0, 0xC0, 0xC0));
  }
  EXPECT_EQ(m->index(dir, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
  // Only the name column carries a colour; the size cell of the same file has none.
  EXPECT_FALSE(m->index(ro, 1).data(Qt::ForegroundRole).isValid());
  QFile::setPermissions(folder + QStringLiteral("/ro.txt"), QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(FileDialogTest, FirstShowingOnlyIsCentredOnTheMainWindow) {
  QWidget main;
  main.setGeometry(100, 80, 1000, 800);
  main.show();
  FileDialogRequest r = request();
  r.CentreOver = &main;
  d->Prepare(r);
  // The flag is static and so shared by all dialogs in the process; setting it makes the result
  // independent of tests that ran earlier.
  TForm_FileDialog::FirstShow = true;
  d->show();
  const QRect m = main.frameGeometry();
  const QRect own = d->frameGeometry();
  // Each half is an integer division of its own. For a main frame at x 100, 1000 wide, and a
  // dialog 700 wide, this gives 100 + 500 - 350 = 250.
  EXPECT_EQ(own.x(), m.x() + m.width() / 2 - own.width() / 2);
  EXPECT_EQ(own.y(), m.y() + m.height() / 2 - own.height() / 2);
  d->SpeedButton_AbbrechenClick();
  // Moved away from the centre while closed, so the second show() would reveal any renewed
  // centring.
  d->move(10, 20);
  d->show();
  EXPECT_EQ(d->pos(), QPoint(10, 20));
  d->SpeedButton_AbbrechenClick();
}

TEST_F(FileDialogTest, DraggingTheBottomBarResizesButNotBelowTheMinimum) {
  setup();
  d->show();
  d->resize(700, 500);
  // A move event has no button of its own, but the held buttons must still include the left one.
  // The local position stays at (5, 5), so only the global position can drive the resize.
  auto send = [this](QEvent::Type type, QPoint global, Qt::MouseButton button) {
    QMouseEvent e(type, QPointF(5, 5), QPointF(global), button, button == Qt::NoButton ? Qt::LeftButton : button,
                  Qt::NoModifier);
    QApplication::sendEvent(d->Panel_Unten, &e);
  };
  send(QEvent::MouseButtonPress, QPoint(300, 300), Qt::LeftButton);
  // 40 right and 20 down from the press point turns 700x500 into 740x520.
  send(QEvent::MouseMove, QPoint(340, 320), Qt::NoButton);
  EXPECT_EQ(d->size(), QSize(740, 520));
  // 300 back in both directions would give 400x200, so the size stops at the minimum, 632x453.
  send(QEvent::MouseMove, QPoint(0, 0), Qt::NoButton);
  EXPECT_EQ(d->size(), QSize(632, 453));
  send(QEvent::MouseButtonRelease, QPoint(0, 0), Qt::LeftButton);
  // This move still claims a held left button, so the unchanged size shows that the release itself
  // ended the drag.
  send(QEvent::MouseMove, QPoint(400, 400), Qt::NoButton);
  EXPECT_EQ(d->size(), QSize(632, 453));
  d->SpeedButton_AbbrechenClick();
}

TEST_F(FileDialogTest, ZeroModificationTimeShowsEmpty) {
  touch(QStringLiteral("alt.txt"));
  QFile f(folder + QStringLiteral("/alt.txt"));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // Sets the time to the epoch itself, which the date column must show as empty rather than as a
  // date in 1970. setFileTime() needs the file to be open.
  ASSERT_TRUE(f.setFileTime(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), QFileDevice::FileModificationTime));
  f.close();
  setup();
  EXPECT_EQ(d->DetailsView->model()->index(0, 3).data().toString(), QString());
}

TEST_F(FileDialogTest, BottomRowFollowsTheFileNameField) {
  d->Label_FileName->setText(QStringLiteral("Ein viel längerer Dateiname:"));
  setup(1);
  d->show();
  // Lets pending layout work run before positions are read.
  QApplication::processEvents();
  // Positions are mapped to the dialog, so they can be compared whatever parent each widget has.
  const int fieldLeft = d->Edit_FileName->mapTo(d.get(), QPoint(0, 0)).x();
  EXPECT_EQ(fieldLeft, d->Label_FileName->mapTo(d.get(), QPoint(0, 0)).x() + d->Label_FileName->width() + 3);
  EXPECT_EQ(d->SpeedButton_OK->mapTo(d.get(), QPoint(0, 0)).x(), fieldLeft);
  EXPECT_EQ(d->SpeedButton_Abbrechen->mapTo(d.get(), QPoint(0, 0)).x(), fieldLeft + 112);
  d->SpeedButton_AbbrechenClick();
}
