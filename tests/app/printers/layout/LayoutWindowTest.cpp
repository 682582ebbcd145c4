// The layout settings window on its own: its pages and the file dialog are
// replaced by recorders.
#include "app/printers/LayoutFile.h"
#include "app/printers/UnitAnsichtEinstellen.h"
#include "app/widgets/UpDown.h"
#include "platform/MessageService.h"
#include "platform/TextList.h"
#include "common/FileSizeLimit.h"
#include "common/TempDir.h"
#include "files/TForm_FileDialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cerrno>
#include <deque>

using layoutfile::LayoutPositions;

namespace {

// Drives one settings window through its public handlers and checks the outcome in its fields, in
// the recorders and in the files on disk. The usual path is to write layout, picture and startup
// files into a temporary folder, call LoadStartupSettings and then LoadLayout, edit through the
// number fields, and save or load with a queued file choice. The order of those two calls matters,
// because the first finds out which layout is remembered and the second brings it into the window.
// Tests share no state except the process-wide hooks that two of them set and put back: the save
// fault and the file dialog pointer.
class LayoutWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = root.path() + "/LAYOUT/";
    QDir().mkpath(folder);
    // The new-layout tests depend on this size: they expect the picture at 10, 10 with 800 by 600,
    // which is 820 by 620 less 10 on each side.
    w.ScrollBoxSize = [] { return QSize(820, 620); };
    w.RefreshView = [this] { ++refreshes; };
    w.PlaceLayoutItem = [this](int item) { placed.push_back(item); };
    w.ShowLayoutMarkers = [this](bool on) { markers.push_back(on); };
    w.EnablePages = [this](bool on) { pagesEnabled.push_back(on); };
    w.SwitchToOverview = [] {};
    w.ShowPicture = [this](const QImage& p) { pagePicture = p; };
    w.PopupAt = [this](QMenu* m, const QPoint&) { popups.push_back(m); };
    // Stands in for the file dialog. The request is recorded before the choice is looked at, so a
    // cancelled dialog leaves a trace too. An empty queue means cancel: false is returned and the
    // path stays untouched. Each queued path answers one dialog and is then gone.
    w.ChooseFile = [this](const LayoutFileRequest& r, QString& path) {
      requests.push_back(r);
      if (choices.empty()) return false;
      path = choices.front();
      choices.pop_front();
      return true;
    };
  }
  void TearDown() override {
    w.Modified = 0;  // no question while the fixture closes
    // The recorders declared after the window are destroyed before it. Hiding here lets a callback
    // fired by hiding reach them while they still exist.
    w.hide();
  }
  // Maps the index used throughout the tests to a field: 0 left, 1 top, 2 width, 3 height. The
  // array is not range checked, so only 0 to 3 may be passed.
  QLineEdit* field(int f) const {
    return std::array<QLineEdit*, 4>{w.Edit_BildLinks, w.Edit_BildOben, w.Edit_BildBreite, w.Edit_BildHoehe}[f];
  }
  // setText replaces the whole text at once, so the window reacts to the finished value and not to
  // each digit. The value lands in the entry that SelectedItem names, which is the background
  // picture, entry 0, unless a test picks another.
  void type(int f, const QString& text) { field(f)->setText(text); }
  // A picture file of a given size.
  QString picture(const QString& name, QSize size = {64, 48}) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    const QString path = folder + name;
    // EXPECT and not ASSERT, because the fatal form returns without a value and does not compile
    // in a function that returns one. JPEG is lossy, which is why tests compare picture sizes and
    // not pixels.
    EXPECT_TRUE(img.save(path, "JPG"));
    return path;
  }
  // The default layout with a few values changed, in the picture (entry 0) and in two printers (12
  // and 30). It differs from the defaults, so a comparison tells a loaded layout from one that
  // fell back to them.
  LayoutPositions sample() const {
    LayoutPositions p = layoutfile::DefaultPositions();
    p.Left[0] = 5;
    p.Top[0] = 6;
    p.Width[0] = 700;
    p.Height[0] = 500;
    p.Left[12] = 333;
    p.Width[30] = 99;
    return p;
  }
  void startupIni(const QString& layout, const QString& pic) {
    // A fatal failure here leaves only this helper; the calling test runs on.
    ASSERT_TRUE(layoutfile::WriteStartupFile(folder + "Startup.ini", {layout, pic}));
  }
  QString title() const { return w.windowTitle(); }

  // Declared before the window and therefore destroyed after it, so the folder outlives the window
  // that uses it. The message recorder below relies on the same order.
  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder messages;
  QString folder;
  TForm_AnsichtEinstellen w;
  int refreshes = 0;
  std::vector<int> placed;
  std::vector<bool> markers;
  std::vector<bool> pagesEnabled;
  QImage pagePicture;
  std::vector<QMenu*> popups;
  std::vector<LayoutFileRequest> requests;
  std::deque<QString> choices;
};

// Nothing is loaded yet, so this pins the state the constructor alone leaves. Both paste entries
// start disabled; the position menu test shows that a copy enables them.
TEST_F(LayoutWindowTest, ConstructionHoldsTheDefaultLayout) {
  EXPECT_EQ(w.Positions(), layoutfile::DefaultPositions());
  EXPECT_EQ(w.EditsLive, 0);
  EXPECT_EQ(w.SelectedItem, 0);
  EXPECT_EQ(w.ClipboardValue, 0);
  EXPECT_EQ(title(), "Layout");
  EXPECT_FALSE(w.AnlagePositionEinfuegen->isEnabled());
  EXPECT_FALSE(w.AnlagePositionEinfuegenAlle->isEnabled());
}

TEST_F(LayoutWindowTest, StartupLoadsTheRememberedLayoutAndItsPicture) {
  ASSERT_TRUE(layoutfile::WriteLayoutFile(folder + "Halle 3.ly5", sample()));
  const QString pic = picture("Halle 3.jpg");
  startupIni(folder + "Halle 3.ly5", pic);
  // Set beforehand so that the check below proves LoadStartupSettings clears the flag itself.
  w.Modified = 1;
  w.LoadStartupSettings();
  EXPECT_EQ(w.Modified, 0);
  w.LoadLayout();
  EXPECT_EQ(w.Positions(), sample());
  EXPECT_EQ(w.LayoutPath, folder + "Halle 3.ly5");
  EXPECT_EQ(pagePicture.size(), QSize(64, 48));
  EXPECT_EQ(title(), "Layout - 'Halle 3'");
  EXPECT_EQ(w.Edit_BildBreite->text(), "700");
  EXPECT_EQ(w.Edit_BildHoehe->text(), "500");
  EXPECT_TRUE(placed.empty()) << "a hidden window places nothing";
}

// Each case breaks one link of the chain from startup file to layout file to picture. The result
// must be the same complete new layout each time, never a mix of old, loaded and default values.
TEST_F(LayoutWindowTest, BadStartupOrLayoutFilesGiveTheNewDefaultLayout) {
  ASSERT_TRUE(layoutfile::WriteLayoutFile(folder + "ok.ly5", sample()));
  // Keeps the first 128 lines, which is too few for the reader. The lines that are there are
  // valid, so the case also shows that a short file is not applied in part.
  QStringList shortLines = layoutfile::LayoutFileLines(sample()).mid(0, 128);
  ASSERT_TRUE(platform::saveTextList(folder + "short.ly5", shortLines));
  QStringList word = layoutfile::LayoutFileLines(sample());
  // The lines before index 40 still hold good numbers. The expected defaults show that one bad
  // line rejects the whole file.
  word[40] = "zehn";
  ASSERT_TRUE(platform::saveTextList(folder + "word.ly5", word));
  ASSERT_TRUE(testsupport::writeFile(folder + "empty.ly5", {}));
  // An exact copy of a good layout, so the unreadable picture beside it is the only cause of the
  // fallback.
  ASSERT_TRUE(testsupport::writeFile(folder + "badpic.ly5", testsupport::readFile(folder + "ok.ly5")));
  ASSERT_TRUE(testsupport::writeFile(folder + "badpic.jpg", "not a picture"));
  struct Case {
    const char* what;
    QByteArray startup;
  };
  // The cases spell out the startup file as raw bytes: version line, layout path, picture path and
  // a dash, each ended by CR LF. Paths go in as UTF-8.
  const QByteArray f = folder.toUtf8();
  const Case cases[] = {
      {"no Startup.ini", {}},
      {"another version", "V02.00\r\n" + f + "ok.ly5\r\n\r\n-\r\n"},
      {"two lines", "V01.00\r\n" + f + "ok.ly5\r\n"},
      {"layout file missing", "V01.00\r\n" + f + "gone.ly5\r\n\r\n-\r\n"},
      {"layout one line short", "V01.00\r\n" + f + "short.ly5\r\n\r\n-\r\n"},
      {"a word for a number", "V01.00\r\n" + f + "word.ly5\r\n\r\n-\r\n"},
      {"empty layout file", "V01.00\r\n" + f + "empty.ly5\r\n\r\n-\r\n"},
      {"picture not loadable", "V01.00\r\n" + f + "badpic.ly5\r\n" + f + "badpic.jpg\r\n-\r\n"},
  };
  for (const Case& c : cases) {
    QFile::remove(folder + "Startup.ini");
    // Empty content stands for no file at all. The file of the previous case was removed just
    // above, so it cannot leak into this one.
    if (!c.startup.isEmpty()) ASSERT_TRUE(testsupport::writeFile(folder + "Startup.ini", c.startup));
    // Fills the window with values that differ from the expected result. Anything the fallback
    // fails to reset would show up in the checks.
    w.SetPositions(sample());
    w.Picture = QImage(4, 4, QImage::Format_RGB32);
    w.setWindowTitle("x");
    w.Modified = 0;
    w.LoadStartupSettings();
    w.LoadLayout();
    // Only the picture's size departs from the built-in defaults: it is fitted to the 820 by 620
    // page area, giving 800 by 600.
    LayoutPositions expected = layoutfile::DefaultPositions();
    expected.Width[0] = 800;
    expected.Height[0] = 600;
    EXPECT_EQ(w.Positions(), expected) << c.what;
    EXPECT_TRUE(w.LayoutPath.isEmpty()) << c.what;
    EXPECT_TRUE(w.PicturePath.isEmpty()) << c.what;
    EXPECT_TRUE(w.Picture.isNull()) << c.what;
    EXPECT_EQ(title(), "Layout") << c.what;
    // The fallback counts as a new layout that is not saved yet, although LoadStartupSettings had
    // cleared the flag.
    EXPECT_EQ(w.Modified, 1) << c.what;
  }
  // Falling back is silent: none of the eight cases may raise a message box.
  EXPECT_TRUE(messages.boxes().empty());
}

TEST_F(LayoutWindowTest, OpeningALayoutOfAnotherVersionChangesNothingButIsRemembered) {
  QStringList lines = layoutfile::LayoutFileLines(sample());
  // The first line carries the version. The rest of the file stays valid, so the version alone
  // decides.
  lines[0] = "V01.02";
  ASSERT_TRUE(platform::saveTextList(folder + "neu.ly5", lines));
  picture("neu.jpg");
  w.setWindowTitle("Layout - 'alt'");
  choices = {folder + "neu.ly5"};
  w.AnlageOeffnenClick();
  // The window still held the defaults from construction, so equal to the defaults means unchanged
  // here.
  EXPECT_EQ(w.Positions(), layoutfile::DefaultPositions());
  EXPECT_TRUE(w.Picture.isNull());
  EXPECT_EQ(title(), "Layout - 'alt'");
  layoutfile::StartupPaths p;
  ASSERT_TRUE(layoutfile::ReadStartupFile(folder + "Startup.ini", p));
  EXPECT_EQ(p.Layout, folder + "neu.ly5");
  // Only the layout was chosen in the dialog. The picture path is derived from it by replacing the
  // extension, neu.ly5 giving neu.jpg.
  EXPECT_EQ(p.Picture, folder + "neu.jpg");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Caption, "Öffnen Layout");
  EXPECT_EQ(requests[0].Mode, 0);
  EXPECT_EQ(requests[0].StartEntry, 0u);
  EXPECT_TRUE(requests[0].LayoutFolderSet);
  EXPECT_EQ(requests[0].Extensions2, QStringList{"ly5"});
}

TEST_F(LayoutWindowTest, SaveAsWritesLayoutPictureAndStartupAndReopens) {
  w.LoadStartupSettings();
  w.LoadLayout();  // new layout
  w.EditsLive = 1;
  w.SelectedItem = 12;
  w.ShowSelectedItem();
  // Entry 12 starts at 230 in a new layout. The typed 444 must reach the stored positions at once
  // and mark the layout as unsaved.
  type(0, "444");
  EXPECT_EQ(w.LayoutLeft[12], 444);
  EXPECT_EQ(w.Modified, 1);
  choices = {picture("plan.jpg", {120, 90})};
  w.SpeedButton_BildLadenClick();
  EXPECT_EQ(pagePicture.size(), QSize(120, 90));
  EXPECT_EQ(requests.back().Extensions1, QStringList({"jpg", "jpeg", "jpe", "jfif"}));
  EXPECT_EQ(requests.back().StartEntry, 2u);
  EXPECT_FALSE(requests.back().LayoutFolderSet);

  // "Speichern" without files asks for a name.
  choices = {folder + "Stall.ly5"};
  w.AnlageSpeichernClick();
  EXPECT_EQ(requests.back().Caption, "Speichern Layout");
  EXPECT_EQ(requests.back().Mode, 1);
  // The picture was loaded from plan.jpg but is saved beside the layout under the layout's own
  // base name. That naming is how opening a layout finds its picture again.
  EXPECT_TRUE(QFileInfo::exists(folder + "Stall.jpg"));
  EXPECT_EQ(w.Modified, 0);
  EXPECT_EQ(title(), "Layout - 'Stall'");
  const LayoutPositions saved = w.Positions();

  // Unsaved edits are dropped by loading again.
  type(0, "5");
  // Stall is found again because the save wrote its path to Startup.ini. The unsaved 5 gives way
  // to the 444 on disk.
  w.LoadStartupSettings();
  w.LoadLayout();
  EXPECT_EQ(w.Positions(), saved);
  EXPECT_EQ(w.LayoutLeft[12], 444);
  EXPECT_EQ(w.Picture.size(), QSize(120, 90));
  EXPECT_TRUE(messages.beeps().empty());
}

TEST_F(LayoutWindowTest, SavingWithoutAPictureLeavesNoPictureAndNextSaveAsksForAName) {
  // A leftover under the name the picture would get. If the save left it there, opening Leer.ly5
  // later would pair the layout with a picture it never had.
  ASSERT_TRUE(testsupport::writeFile(folder + "Leer.jpg", "an earlier picture"));
  w.AnlageNeuClick();
  choices = {folder + "Leer.ly5"};
  w.AnlageSpeichernUnterClick();
  EXPECT_TRUE(QFileInfo::exists(folder + "Leer.ly5"));
  EXPECT_FALSE(QFileInfo::exists(folder + "Leer.jpg")) << "an old picture of that name must not come back";
  layoutfile::StartupPaths p;
  ASSERT_TRUE(layoutfile::ReadStartupFile(folder + "Startup.ini", p));
  EXPECT_EQ(p.Layout, folder + "Leer.ly5");
  EXPECT_EQ(p.Picture, "");
  // The queue is empty by now, so this dialog is recorded and then cancelled. Only the request
  // matters.
  w.AnlageSpeichernClick();  // no picture file: "Speichern unter..."
  EXPECT_EQ(requests.back().Caption, "Speichern Layout");
}

// A failed "Speichern unter..." says why in the group save's words; the
// window keeps the name, caption and layout it had, still unsaved, and
// nothing is remembered for the next start.
TEST_F(LayoutWindowTest, AFailedSaveAsSaysWhyAndKeepsTheOldName) {
  ASSERT_TRUE(layoutfile::WriteLayoutFile(folder + "A.ly5", sample()));
  picture("A.jpg");
  startupIni(folder + "A.ly5", folder + "A.jpg");
  w.LoadStartupSettings();
  w.LoadLayout();
  // Kept as raw bytes, so the later comparison also notices a rewrite that would still parse to
  // the same paths.
  const QByteArray startup = testsupport::readFile(folder + "Startup.ini");
  // Changes the picture's left edge from the sample's 5 to 17 in the window only. The two values
  // later tell the file on disk from the edited layout.
  type(0, "17");
  ASSERT_EQ(w.Modified, 1);
  choices = {folder + "no such folder/B.ly5"};
  w.AnlageSpeichernUnterClick();
  ASSERT_EQ(messages.boxes().size(), 1u);
  const QString box = messages.boxes().front().text;
  const QString chosen = folder + "no such folder/B.ly5";
  // Error 2 is ENOENT: the folder of the chosen path does not exist. The box must name the path
  // that was chosen, not the layout in use.
  EXPECT_TRUE(box.startsWith("Die Daten können nicht gespeichert werden (Fehler 2):\n" + chosen)) << box.toStdString();
  EXPECT_TRUE(box.contains("\"" + chosen + "\" kann nicht geschrieben werden: ")) << box.toStdString();
  EXPECT_TRUE(messages.beeps().empty());
  EXPECT_EQ(w.LayoutPath, folder + "A.ly5");
  EXPECT_EQ(w.PicturePath, folder + "A.jpg");
  EXPECT_EQ(title(), "Layout - 'A'");
  EXPECT_EQ(w.Modified, 1);
  EXPECT_EQ(testsupport::readFile(folder + "Startup.ini"), startup);
  LayoutPositions back;
  // A.ly5 must still hold the sample with its 5. The failed save under another name may not touch
  // the file in use.
  EXPECT_EQ(layoutfile::ReadLayoutFile(folder + "A.ly5", back), layoutfile::ReadResult::Ok);
  EXPECT_EQ(back, sample());

  // Where it can be written, the same layout saves under the new name.
  messages.clear();
  choices = {folder + "B.ly5"};
  w.AnlageSpeichernUnterClick();
  EXPECT_TRUE(messages.boxes().empty());
  EXPECT_EQ(title(), "Layout - 'B'");
  EXPECT_EQ(w.Modified, 0);
  ASSERT_EQ(layoutfile::ReadLayoutFile(folder + "B.ly5", back), layoutfile::ReadResult::Ok);
  // The edit survived the failed attempt and goes out with the next save that works.
  EXPECT_EQ(back.Left[0], 17);
  EXPECT_TRUE(QFileInfo::exists(folder + "B.jpg"));
}

// A picture that does not fit any more (here a file-size limit that the
// small layout file still passes) fails the whole save: the layout file and
// the picture saved before stay, however small the picture is, and a box
// says why.
TEST_F(LayoutWindowTest, APictureThatDoesNotFitKeepsTheOldLayoutAndPicture) {
  w.LoadStartupSettings();
  w.LoadLayout();
  choices = {picture("plan.jpg", {120, 90})};
  w.SpeedButton_BildLadenClick();
  choices = {folder + "Stall.ly5"};
  w.AnlageSpeichernClick();
  const QByteArray old = testsupport::readFile(folder + "Stall.jpg");
  const QByteArray oldLayout = testsupport::readFile(folder + "Stall.ly5");
  // Makes sure the limit below falls between the two files. With a layout of N bytes the limit is
  // N + 1, so the layout passes, while a picture of at least N + 3 bytes cannot.
  ASSERT_GT(old.size(), oldLayout.size() + 2);
  type(0, "99");  // as many digits as before: the layout file fits, the picture does not
  messages.clear();
  {
    // The limit holds for the whole process, so it is confined to this block. The file checks and
    // later tests run without it.
    testsupport::ScopedFileSizeLimit limit(rlim_t(oldLayout.size() + 1));
    ASSERT_TRUE(limit.active());
    w.AnlageSpeichernClick();
  }
  EXPECT_EQ(testsupport::readFile(folder + "Stall.jpg"), old);
  // The new layout file would have fitted, yet the old one must remain. Layout and picture are
  // replaced together or not at all.
  EXPECT_EQ(testsupport::readFile(folder + "Stall.ly5"), oldLayout);
  ASSERT_EQ(messages.boxes().size(), 1u);
  EXPECT_TRUE(messages.boxes().front().text.contains("\"" + folder + "Stall.jpg\" kann nicht geschrieben werden: "))
      << messages.boxes().front().text.toStdString();
  EXPECT_EQ(w.Modified, 1);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).filter(".~").size(), 0);
}

// The picture cannot take its name and the former layout cannot be put
// back (a disk that turns read-only): the box says both, and names the
// record from which the next start puts the former layout back.
TEST_F(LayoutWindowTest, AWayBackThatFailsIsToldWithTheRecordLeft) {
  ASSERT_TRUE(layoutfile::WriteLayoutFile(folder + "A.ly5", sample()));
  picture("A.jpg");
  startupIni(folder + "A.ly5", folder + "A.jpg");
  w.LoadStartupSettings();
  w.LoadLayout();
  type(0, "17");
  // The hook is asked at the steps of the save and returns an errno value to make a step fail, or
  // 0 to let it run. Failing PlacePicture forces the way back, and failing PutBackLayout then
  // breaks that too.
  layoutfile::SetLayoutSaveFault([](layoutfile::LayoutSaveStep step) {
    return step == layoutfile::LayoutSaveStep::PlacePicture || step == layoutfile::LayoutSaveStep::PutBackLayout
               ? EROFS
               : 0;
  });
  w.AnlageSpeichernClick();
  // The hook is global. It is cleared before the first assertion, because a fatal failure would
  // leave the test early and the fault would hit later tests. The recovery below needs it off as
  // well.
  layoutfile::SetLayoutSaveFault(nullptr);
  ASSERT_EQ(messages.boxes().size(), 1u);
  const QString box = messages.boxes().front().text;
  EXPECT_TRUE(box.contains("\"" + folder + "A.jpg\" kann nicht geschrieben werden: ")) << box.toStdString();
  EXPECT_TRUE(box.contains("Auch das bisherige Layout \"" + folder + "A.ly5\" mit seinem Bild konnte nicht "
                           "zurückgelegt werden"))
      << box.toStdString();
  // The record lies beside the layout and is named after it: .~journal~ followed by the file name.
  EXPECT_TRUE(box.contains("\"" + folder + ".~journal~A.ly5\"")) << box.toStdString();
  EXPECT_EQ(w.Modified, 1);
  EXPECT_EQ(title(), "Layout - 'A'");
  // Does by hand what the box promises for the next start. Afterwards the file must read as the
  // sample with left edge 5, not the 17 that was being saved.
  EXPECT_EQ(layoutfile::RecoverLayoutSave(folder + "A.ly5"), layoutfile::LayoutRecovery::RolledBack);
  LayoutPositions back;
  ASSERT_EQ(layoutfile::ReadLayoutFile(folder + "A.ly5", back), layoutfile::ReadResult::Ok);
  EXPECT_EQ(back, sample());
}

// The pair is saved, but "Startup.ini" cannot be written: the caption shows
// the saved layout, and the box says it was saved and that the next start
// opens the layout remembered before, not that the save failed.
TEST_F(LayoutWindowTest, ASavedLayoutThatTheStartCannotRememberIsToldAsSaved) {
  ASSERT_TRUE(layoutfile::WriteLayoutFile(folder + "A.ly5", sample()));
  picture("A.jpg");
  startupIni(folder + "A.ly5", folder + "A.jpg");
  w.LoadStartupSettings();
  w.LoadLayout();
  // A folder in the file's place takes no file.
  ASSERT_TRUE(QFile::remove(folder + "Startup.ini"));
  ASSERT_TRUE(testsupport::writeFile(folder + "Startup.ini/inside", "x"));
  choices = {folder + "B.ly5"};
  w.AnlageSpeichernUnterClick();
  ASSERT_EQ(messages.boxes().size(), 1u);
  const QString box = messages.boxes().front().text;
  EXPECT_TRUE(box.startsWith("Das Layout wurde gespeichert:\n" + folder + "B.ly5\n")) << box.toStdString();
  EXPECT_TRUE(box.contains("Der nächste Start öffnet es aber nicht, sondern das bisher gemerkte Layout: \"" +
                           folder + "Startup.ini\" kann nicht geschrieben werden"))
      << box.toStdString();
  EXPECT_FALSE(box.contains("Die Daten können nicht gespeichert werden")) << box.toStdString();
  EXPECT_EQ(title(), "Layout - 'B'");
  // The unsaved mark goes by the layout and picture on disk. Failing to remember them for the next
  // start does not bring it back.
  EXPECT_EQ(w.Modified, 0);
  EXPECT_TRUE(QFileInfo::exists(folder + "B.ly5"));
  EXPECT_TRUE(QFileInfo::exists(folder + "B.jpg"));
}

// "Speichern" over the layout in use while "Startup.ini" cannot be written:
// the file already names that layout, and the box says that the next start
// opens it. A layout deep below LAYOUT makes the file larger than the
// layout file, so a size limit stops only its write.
TEST_F(LayoutWindowTest, SavingTheLayoutInUseWhileTheStartCannotRememberSaysTheNextStartOpensIt) {
  QString deep = folder;
  // Four folder names of 240 characters and a slash each add 964 characters to the path. Each name
  // stays below the usual limit of 255 for one name, and the startup file grows by the whole path.
  for (const char c : {'a', 'b', 'c', 'd'}) deep += QString(240, QLatin1Char(c)) + "/";
  ASSERT_TRUE(QDir().mkpath(deep));
  ASSERT_TRUE(layoutfile::WriteLayoutFile(deep + "A.ly5", sample()));
  startupIni(deep + "A.ly5", "");
  const QByteArray startup = testsupport::readFile(folder + "Startup.ini");
  w.LoadStartupSettings();
  w.LoadLayout();
  type(0, "12");
  messages.clear();
  // The layout has no picture file, so saving asks for a name even though the layout has one.
  // Answering with the same path makes it a save over the layout in use.
  choices = {deep + "A.ly5"};
  // Measured after the edit, because going from 5 to 12 adds a digit. The limit of this size plus
  // 64 lets the layout through, and the assertion below makes sure the startup file is larger than
  // that.
  const qint64 layoutBytes = platform::textListBytes(layoutfile::LayoutFileLines(w.Positions())).size();
  ASSERT_GT(startup.size(), layoutBytes + 64);
  {
    testsupport::ScopedFileSizeLimit limit(rlim_t(layoutBytes + 64));
    ASSERT_TRUE(limit.active());
    w.AnlageSpeichernClick();
  }
  layoutfile::LayoutPositions back;
  ASSERT_EQ(layoutfile::ReadLayoutFile(deep + "A.ly5", back), layoutfile::ReadResult::Ok);
  EXPECT_EQ(back, w.Positions());
  EXPECT_EQ(testsupport::readFile(folder + "Startup.ini"), startup);
  ASSERT_EQ(messages.boxes().size(), 1u);
  const QString box = messages.boxes().front().text;
  EXPECT_TRUE(box.startsWith("Das Layout wurde gespeichert:\n" + deep + "A.ly5\n")) << box.toStdString();
  EXPECT_TRUE(box.contains("nennt aber schon dieses Layout: der nächste Start öffnet es.")) << box.toStdString();
  EXPECT_FALSE(box.contains("öffnet es aber nicht")) << box.toStdString();
}

TEST_F(LayoutWindowTest, ExportWritesACopyAndKeepsTheLayoutInUse) {
  ASSERT_TRUE(layoutfile::WriteLayoutFile(folder + "Main.ly5", sample()));
  picture("Main.jpg");
  startupIni(folder + "Main.ly5", folder + "Main.jpg");
  w.LoadStartupSettings();
  w.LoadLayout();
  // Opening the save menu is what updates the export entry, so the menu is opened again after each
  // change of state below.
  w.SpeedButton_AnlageSpeichernClick();
  EXPECT_TRUE(w.AnlageExportierenNach->isEnabled());
  EXPECT_EQ(popups.back(), w.PopupMenu_AnlageSpeichern);
  w.Modified = 1;
  w.SpeedButton_AnlageSpeichernClick();
  EXPECT_FALSE(w.AnlageExportierenNach->isEnabled()) << "unsaved changes";
  w.Modified = 0;

  // The target folder has to exist beforehand; the failing export further down shows what happens
  // when it does not.
  QDir().mkpath(root.path() + "/export");
  choices = {root.path() + "/export/Kopie.ly5"};
  w.AnlageExportierenNachClick();
  EXPECT_EQ(requests.back().Caption, "Exportieren Layout");
  EXPECT_EQ(requests.back().StartEntry, 2u);
  LayoutPositions copy;
  ASSERT_EQ(layoutfile::ReadLayoutFile(root.path() + "/export/Kopie.ly5", copy), layoutfile::ReadResult::Ok);
  EXPECT_EQ(copy, sample());
  EXPECT_TRUE(QFileInfo::exists(root.path() + "/export/Kopie.jpg"));
  // Export must not switch the window to the copy: path, caption and startup file all stay with
  // Main.
  EXPECT_EQ(w.LayoutPath, folder + "Main.ly5");
  EXPECT_EQ(title(), "Layout - 'Main'");
  layoutfile::StartupPaths p;
  ASSERT_TRUE(layoutfile::ReadStartupFile(folder + "Startup.ini", p));
  EXPECT_EQ(p.Layout, folder + "Main.ly5");

  // An export that cannot be written says why and changes nothing.
  messages.clear();
  choices = {root.path() + "/nirgends/Kopie.ly5"};
  w.AnlageExportierenNachClick();
  ASSERT_EQ(messages.boxes().size(), 1u);
  EXPECT_TRUE(messages.boxes().front().text.startsWith("Die Daten können nicht gespeichert werden (Fehler 2):\n" +
                                                        root.path() + "/nirgends/Kopie.ly5"));
  EXPECT_EQ(w.LayoutPath, folder + "Main.ly5");
  EXPECT_EQ(title(), "Layout - 'Main'");

  // The window still knows the picture's path. The export entry goes by whether the file is there
  // when the menu opens.
  QFile::remove(folder + "Main.jpg");
  w.SpeedButton_AnlageSpeichernClick();
  EXPECT_FALSE(w.AnlageExportierenNach->isEnabled()) << "picture file missing";
}

// "Speichern unter..." and "Exportieren..." offer the layout's own name in
// the program's file dialog, as the group's save offers the group's; a new
// layout has no file name to offer. Return there saves under the name offered.
TEST_F(LayoutWindowTest, SaveAsAndExportOfferTheLayoutsOwnName) {
  ASSERT_TRUE(layoutfile::WriteLayoutFile(folder + "Stall.ly5", sample()));
  picture("Stall.jpg");
  startupIni(folder + "Stall.ly5", folder + "Stall.jpg");
  TForm_FileDialog dialog;
  TForm_FileDialog* const kept = Form_FileDialog;
  // The window under test is a second one whose ChooseFile is left alone, so it goes to the
  // program's dialog through this global pointer. The former pointer is put back at the end.
  Form_FileDialog = &dialog;
  TForm_AnsichtEinstellen own;  // its own file dialog: the program's
  own.LoadStartupSettings();
  own.LoadLayout();
  ASSERT_EQ(own.LayoutPath, folder + "Stall.ly5");
  // A marker that no real file name matches, so a dialog that never opened is not mistaken for an
  // empty offer.
  QString offered = "(no dialog)";
  // Must be called before the handler that opens the dialog, because that handler blocks until the
  // dialog closes. The zero timer fires inside the dialog's own event loop, reads the offered name
  // and presses the key. The key is captured by value, since this call has returned by the time
  // the timer fires.
  auto answer = [&](Qt::Key key) {
    QTimer::singleShot(0, &dialog, [&, key] {
      offered = dialog.Edit_FileName->text();
      QTest::keyClick(dialog.Edit_FileName, key);
      if (dialog.isVisible()) dialog.SpeedButton_AbbrechenClick();  // the key did not close it
    });
  };
  answer(Qt::Key_Escape);
  own.AnlageSpeichernUnterClick();
  EXPECT_EQ(offered, "Stall.ly5");
  answer(Qt::Key_Escape);
  own.AnlageExportierenNachClick();
  EXPECT_EQ(offered, "Stall.ly5");

  // Makes the window differ from the sample in the file, so the check after Return proves that the
  // file was really written.
  own.SetPositions(layoutfile::DefaultPositions());
  own.Modified = 1;
  answer(Qt::Key_Return);
  own.AnlageSpeichernUnterClick();
  EXPECT_EQ(offered, "Stall.ly5");
  EXPECT_EQ(own.Modified, 0);
  LayoutPositions saved;
  ASSERT_EQ(layoutfile::ReadLayoutFile(folder + "Stall.ly5", saved), layoutfile::ReadResult::Ok);
  EXPECT_EQ(saved, layoutfile::DefaultPositions());

  own.AnlageNeuClick();
  answer(Qt::Key_Escape);
  own.AnlageSpeichernUnterClick();
  EXPECT_EQ(offered, "");
  own.Modified = 0;
  Form_FileDialog = kept;
}

// An import is treated as a new layout with borrowed content: positions and picture are taken, the
// picture being found by the layout's base name. No path is kept, the layout counts as unsaved and
// the next start does not learn of it.
TEST_F(LayoutWindowTest, ImportTakesTheLayoutWithoutItsFiles) {
  ASSERT_TRUE(layoutfile::WriteLayoutFile(folder + "Fremd.ly5", sample()));
  picture("Fremd.jpg");
  choices = {folder + "Fremd.ly5"};
  w.AnlageImportierenClick();
  EXPECT_EQ(requests.back().Caption, "Importieren Layout");
  EXPECT_EQ(w.Positions(), sample());
  EXPECT_FALSE(w.Picture.isNull());
  EXPECT_TRUE(w.LayoutPath.isEmpty());
  EXPECT_TRUE(w.PicturePath.isEmpty());
  EXPECT_EQ(title(), "Layout");
  EXPECT_EQ(w.Modified, 1);
  EXPECT_FALSE(QFileInfo::exists(folder + "Startup.ini"));
}

TEST_F(LayoutWindowTest, CancelledDialogsDoNothing) {
  w.SetPositions(sample());
  w.Modified = 0;
  // With no queued choice each of these handlers gets a cancelled dialog. The braced list compiles
  // because the handlers share one signature.
  for (auto fn : {&TForm_AnsichtEinstellen::AnlageOeffnenClick, &TForm_AnsichtEinstellen::AnlageImportierenClick,
                  &TForm_AnsichtEinstellen::AnlageSpeichernUnterClick,
                  &TForm_AnsichtEinstellen::AnlageExportierenNachClick,
                  &TForm_AnsichtEinstellen::SpeedButton_BildLadenClick})
    (w.*fn)();
  EXPECT_EQ(w.Positions(), sample());
  EXPECT_EQ(w.Modified, 0);
  EXPECT_TRUE(messages.beeps().empty());
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST_F(LayoutWindowTest, NumberFieldsCleanTheirInput) {
  // Without LoadStartupSettings before it there is no remembered path, so this produces a new
  // layout. The tests below start the same way.
  w.LoadLayout();
  w.SelectedItem = 5;
  w.ShowSelectedItem();
  struct Case {
    const char* typed;
    const char* shown;
    int stored;
  };
  // The order matters, because each case starts from the value the one before it left. So abc
  // falls back to the 250 typed just before. Values outside 0 to 10000 are pulled to the nearest
  // limit, and blanks around a number are dropped.
  const Case cases[] = {
      {"250", "250", 250}, {"abc", "250", 250}, {"12000", "10000", 10000}, {"-5", "0", 0}, {" 77 ", "77", 77},
  };
  for (const Case& c : cases) {
    type(1, c.typed);
    EXPECT_EQ(field(1)->text(), c.shown) << c.typed;
    EXPECT_EQ(w.LayoutTop[5], c.stored) << c.typed;
    EXPECT_FALSE(w.FieldIsRed(1)) << c.typed;
  }
  // Pages count printers from 0 while entry 0 is the background picture, so entry 5 is reported as
  // item 4.
  EXPECT_EQ(placed.back(), 4) << "the slot moves on the page at once";
  // Unlike abc, an empty field is not refilled, so that a new number can be typed. It only turns
  // red until a valid value arrives.
  type(1, "");
  EXPECT_TRUE(w.FieldIsRed(1));
  EXPECT_EQ(w.LayoutTop[5], 77) << "an empty field keeps the stored value";
  type(1, "abc");
  EXPECT_EQ(field(1)->text(), "77") << "the up-down still holds the last valid value";
}

TEST_F(LayoutWindowTest, UpDownsStopOrWrapAtTheirLimits) {
  w.LoadLayout();
  struct Case {
    int field;
    const char* start;
    bool up;
    const char* after;
  };
  // Positions stop at 0 and 10000, while sizes wrap round. A width of 10000 goes up to 0, and one
  // of 0 goes down to 10000.
  const Case cases[] = {
      {0, "10000", true, "10000"}, {0, "0", false, "0"},     {1, "0", false, "0"},
      {2, "10000", true, "0"},     {2, "0", false, "10000"}, {3, "10000", true, "0"},
      {3, "0", false, "10000"},    {1, "41", true, "42"},
  };
  // Same order as the indexes of field(), so one index picks both the field and its buttons.
  TUpDown* ud[] = {w.UpDown_BildLinks, w.UpDown_BildOben, w.UpDown_BildBreite, w.UpDown_BildHoehe};
  for (const Case& c : cases) {
    type(c.field, c.start);
    c.up ? ud[c.field]->UpButton->click() : ud[c.field]->DownButton->click();
    EXPECT_EQ(field(c.field)->text(), c.after) << c.field << " from " << c.start;
  }
  // The last case stepped the top edge from 41 to 42. The button's value must reach the stored
  // layout, not just the text.
  EXPECT_EQ(w.LayoutTop[0], 42);
}

TEST_F(LayoutWindowTest, StepsThroughTheEntriesWithinTheirRange) {
  w.LoadLayout();
  EXPECT_FALSE(w.SpeedButton_Down->isEnabled());
  EXPECT_TRUE(w.SpeedButton_Up->isEnabled());
  EXPECT_EQ(w.GroupBox_Bild->title(), "Hintergrundbild");
  EXPECT_FALSE(w.Edit_BildHoehe->isHidden());
  struct Step {
    int to;
    const char* caption;
  };
  // The first and last entry of each group of ten pin the borders of the numbering: 10 is still
  // LAN1 Printer 10, and 11 is already LAN2 Printer 1.
  for (const Step& s : {Step{1, "LAN1 Printer 1"}, Step{10, "LAN1 Printer 10"}, Step{11, "LAN2 Printer 1"},
                        Step{20, "LAN2 Printer 10"}, Step{21, "COM Printer 1"}, Step{30, "COM Printer 10"}}) {
    while (w.SelectedItem < s.to) w.SpeedButton_UpClick();
    EXPECT_EQ(w.GroupBox_Bild->title(), s.caption);
    // Height and picture loading belong to entry 0 alone, so they disappear for the printers.
    EXPECT_TRUE(w.Edit_BildHoehe->isHidden());
    EXPECT_TRUE(w.SpeedButton_BildLaden->isHidden());
    EXPECT_EQ(w.Edit_BildLinks->text(), QString::number(w.LayoutLeft[s.to]));
  }
  EXPECT_FALSE(w.SpeedButton_Up->isEnabled());
  // Calling the handler directly gets past the disabled button, so the handler has to hold the
  // limit itself. The same goes for the step below 0 further down.
  w.SpeedButton_UpClick();
  EXPECT_EQ(w.SelectedItem, 30);
  w.SelectedItem = 0;
  w.SpeedButton_DownClick();
  EXPECT_EQ(w.SelectedItem, 0);
}

TEST_F(LayoutWindowTest, PositionMenuCopiesAndPastesIntoTheFocusedField) {
  w.LoadLayout();
  w.show();
  // Copy and paste act on the focused field, so the window has to be really on screen before focus
  // is tested.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.Modified = 0;

  // No focused field: beep and nothing else.
  w.setFocus();
  w.AnlagePositionKopierenClick();
  EXPECT_EQ(messages.beeps().size(), 1u);
  EXPECT_FALSE(w.AnlagePositionEinfuegen->isEnabled());

  w.SelectedItem = 3;
  w.ShowSelectedItem();
  // No setFocus here: the copy below relies on the right click having made the width field its
  // source.
  w.Edit_BildBreiteMouseDown(Qt::RightButton);
  ASSERT_EQ(popups.back(), w.PopupMenu_Bearbeiten);
  type(2, "150");
  w.AnlagePositionKopierenClick();
  EXPECT_EQ(w.ClipboardValue, 150);
  EXPECT_TRUE(w.AnlagePositionEinfuegen->isEnabled());
  EXPECT_TRUE(w.AnlagePositionEinfuegenAlle->isEnabled());

  w.SpeedButton_UpClick();  // entry 4
  // Cleared after the step to entry 4, so that the flag checked below can only come from the
  // paste.
  w.Modified = 0;
  w.Edit_BildBreite->setFocus();
  w.AnlagePositionEinfuegenClick();
  EXPECT_EQ(w.LayoutWidth[4], 150);
  EXPECT_EQ(w.Modified, 1);

  w.SelectedItem = 0;
  w.ShowSelectedItem();
  w.Edit_BildBreite->setFocus();
  const int pictureWidth = w.LayoutWidth[0];
  refreshes = 0;
  w.AnlagePositionEinfuegenAlleClick();
  // Starts at 1, because pasting to all leaves out entry 0 even while that entry is selected.
  for (int k = 1; k <= 30; ++k) EXPECT_EQ(w.LayoutWidth[k], 150) << k;
  EXPECT_EQ(w.LayoutWidth[0], pictureWidth) << "the picture keeps its rectangle";
  EXPECT_EQ(w.Edit_BildBreite->text(), QString::number(pictureWidth));
  // One redraw for all thirty entries, not one for each.
  EXPECT_EQ(refreshes, 1);

  // Height: no printer has one of its own.
  const LayoutPositions before = w.Positions();
  w.Edit_BildHoehe->setFocus();
  w.AnlagePositionEinfuegenAlleClick();
  EXPECT_EQ(w.Positions(), before);
  EXPECT_EQ(w.Modified, 1);

  const auto pops = popups.size();
  w.Edit_BildLinksMouseDown(Qt::LeftButton);
  EXPECT_EQ(popups.size(), pops) << "the left button opens no menu";
}

TEST_F(LayoutWindowTest, ShowAndCloseWithUnsavedChangesAsks) {
  ASSERT_TRUE(layoutfile::WriteLayoutFile(folder + "Hof.ly5", sample()));
  startupIni(folder + "Hof.ly5", "");
  w.LoadStartupSettings();
  w.LoadLayout();
  w.show();
  EXPECT_EQ(title(), "Layout - 'Hof'");
  EXPECT_EQ(markers, std::vector<bool>{true});
  // The single false also shows that nothing unlocked the pages in between. They open again once a
  // close goes through.
  EXPECT_EQ(pagesEnabled, std::vector<bool>{false}) << "the pages are locked while the layout is edited";
  EXPECT_EQ(w.Modified, 0);

  w.SelectedItem = 1;
  w.ShowSelectedItem();
  type(0, "999");
  EXPECT_EQ(w.Modified, 1);

  messages.setAnswer(platform::MessageAnswer::No);
  w.close();
  // Answering No refuses the close, and the edit must survive, because the user goes on working
  // with it.
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.LayoutLeft[1], 999) << "the edits stay";
  ASSERT_EQ(messages.boxes().size(), 1u);
  EXPECT_EQ(messages.boxes()[0].kind, platform::MessageKind::Question);
  EXPECT_EQ(messages.boxes()[0].text,
            "Das Layout wurde noch nicht gespeichert! \n\nLayout einstellen verlassen? \n\n");
  EXPECT_EQ(messages.boxes()[0].caption, "Rivezu50 - Redad AG");

  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_TRUE(w.isVisible()) << "Esc asks the same question";
  EXPECT_EQ(messages.boxes().size(), 2u);
  EXPECT_EQ(pagesEnabled, std::vector<bool>{false}) << "a refused close keeps them locked";

  messages.setAnswer(platform::MessageAnswer::Yes);
  w.BitBtn_OK->click();
  EXPECT_FALSE(w.isVisible());
  // Leaving without saving reloads the layout from its file, so the 999 does not linger in the
  // window.
  EXPECT_EQ(w.Positions(), sample()) << "the saved layout comes back";
  EXPECT_EQ(markers, std::vector<bool>({true, false}));
  EXPECT_EQ(pagesEnabled, std::vector<bool>({false, true}));
}

TEST_F(LayoutWindowTest, NewLayoutFitsThePictureToThePage) {
  w.SetPositions(sample());
  // A path and picture left from an earlier layout. Both must go, or the next save could land on
  // the old file.
  w.LayoutPath = folder + "x.ly5";
  w.Picture = QImage(4, 4, QImage::Format_RGB32);
  refreshes = 0;
  w.AnlageNeuClick();
  EXPECT_EQ(w.LayoutLeft[0], 10);
  EXPECT_EQ(w.LayoutTop[0], 10);
  EXPECT_EQ(w.LayoutWidth[0], 800);
  EXPECT_EQ(w.LayoutHeight[0], 600);
  // Entry 12 returns from the sample's 333 to its default of 230. A new layout resets the printers
  // too, not just the picture.
  EXPECT_EQ(w.LayoutLeft[12], 20 + 210);
  EXPECT_TRUE(w.LayoutPath.isEmpty());
  EXPECT_TRUE(pagePicture.isNull());
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(w.Modified, 1);
  // Starting a new layout leaves the startup file alone; what the next start opens changes only
  // with a save or an open.
  EXPECT_FALSE(QFileInfo::exists(folder + "Startup.ini"));
}

}  // namespace
