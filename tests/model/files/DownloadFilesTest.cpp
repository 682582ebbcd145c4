// The printer download files: golden files of a text with two dates written
// on a worker thread, the layouts of the small text files, the numbering of
// date elements, and the raster writers' failure codes.
// RIVEZU50_WRITE_GOLDEN=1 rewrites the golden files (look at them first).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include "FileFixtures.h"
#include "common/TempDir.h"
#include "model/DrucktextUnit.h"
#include "model/RasterFile.h"
#include "platform/Fonts.h"
#include "platform/WholeFile.h"
#include "platform/WorkerThread.h"

using namespace filefixtures;
using testsupport::readFile;

namespace {

// Writes the printer download files of a print text and checks their bytes, their names and the
// codes the writers return. A text is built or loaded, one DownloadSet names its files, and
// writeAll runs the writers one after another, on the test's thread or on a worker with a print
// text of its own. The fixture pins today's date, because the files contain rendered dates and
// would otherwise change daily. Target folders must exist before writing. The later tests leave
// stale files or missing folders in the way to see what a failed write leaves behind.
QList<QByteArray> lines(const QByteArray& bytes) {
  QList<QByteArray> out = bytes.split('\n');
  // Splitting after a final line feed yields one empty piece at the end, which is no line. Left
  // in, it would fail the CR check below.
  if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
  for (QByteArray& l : out) {
    EXPECT_TRUE(l.endsWith('\r')) << "line without CR LF: " << l.toStdString();
    l.chop(1);
  }
  return out;
}

// Every download file of one text, named as the printer download names them.
struct DownloadSet {
  // Has to be created by the caller. Two sets with different folders can use the same file names
  // without colliding.
  QString folder;
  int number = 1;
  // A pattern with one placeholder is used without k, one with two needs k from 0 up, since
  // asprintf does not check the count. With number 1, "DT%03dD%d.DAM" and k = 2 give DT001D2.DAM.
  QString name(const char* pattern, int k = -1) const {
    return folder + "/" + (k < 0 ? QString::asprintf(pattern, number) : QString::asprintf(pattern, number, k));
  }
  std::array<QString, 4> four(const char* pattern) const {
    // The writers take four paths whatever the text holds and use as many, from 0 up, as it has
    // usable dates.
    return {name(pattern, 0), name(pattern, 1), name(pattern, 2), name(pattern, 3)};
  }
  // dates and strips hold the number of elements written, or a negative code. The other four are 0
  // on success.
  struct Results {
    int ident, parameters, dates, strips, full, staticImage;
  };
  Results writeAll(TFrame_Drucktext& f) const {
    // The results are collected without checks, so this can run on a worker thread while the
    // assertions stay in the test body.
    Results r{};
    r.ident = f.WriteIdentFile(name("DT%03d.CRC"));
    r.parameters = f.WriteParameterFileX(name("DT%03d.PAM"));
    r.dates = f.WriteDateElementFiles(four("DT%03dD%d.DAM"));
    r.strips = f.WriteElementBitmapFiles(four("DT%03dD%d.D56"), four("DT%03dD%d.ZP1"));
    r.full = f.WritePrintImageFiles(name("DT%03d.R56"), name("DT%03d.ZP1"));
    // The BDT prefix keeps the static picture and its packed form from overwriting those of the
    // full picture.
    r.staticImage = f.WritePrintImageFilesStatic(name("BDT%03d.B56"), name("BDT%03d.ZP1"));
    return r;
  }
};

class DownloadFiles : public ::testing::Test {
 protected:
  void SetUp() override { dates::SetTodayOverride(QDate(2026, 3, 10)); }
  // An invalid date brings the real clock back. Googletest runs TearDown after a failed ASSERT in
  // the test body too, so the override does not leak into later tests.
  void TearDown() override { dates::SetTodayOverride(QDate()); }
  // Googletest builds a new fixture for each test, so each one starts with an empty folder, which
  // is deleted with the fixture.
  QTemporaryDir dir;
};

// Runs a given function as the thread's body. Whatever the function captures by reference must
// stay alive until WaitFor has returned.
class WriterThread : public platform::WorkerThread {
 public:
  explicit WriterThread(std::function<void()> work) : WorkerThread("Download"), work_(std::move(work)) {}
  void Execute() override { work_(); }

 private:
  std::function<void()> work_;
};

TEST_F(DownloadFiles, TwoDateTextMatchesTheGoldenFilesOnAWorkerThread) {
  // The download thread loads the text from its file into a print text of its own.
  TFrame_Drucktext editor;
  fillTwoDates(editor);
  const QString textPath = dir.filePath("text.w56");
  ASSERT_EQ(editor.SaveToFile(textPath), 0);

  DownloadSet set{dir.filePath("out")};
  QDir().mkpath(set.folder);
  DownloadSet::Results results{};
  // Starts as a failure value, so work that never ran is caught by the check after the wait.
  int loaded = -1;
  // The lambda stores its codes and asserts nothing, because a fatal assertion would leave just
  // the lambda. The codes are read after WaitFor has succeeded, when the worker no longer writes
  // them.
  WriterThread thread([&] {
    TFrame_Drucktext own;
    loaded = own.LoadFromFile(textPath);
    results = set.writeAll(own);
  });
  thread.Resume();
  ASSERT_TRUE(thread.WaitFor(20000));
  ASSERT_EQ(loaded, 0);
  EXPECT_EQ(results.ident, 0);
  EXPECT_EQ(results.parameters, 0);
  EXPECT_EQ(results.dates, 2);
  EXPECT_EQ(results.strips, 2);
  EXPECT_EQ(results.full, 0);
  EXPECT_EQ(results.staticImage, 0);

  const QStringList names = QDir(set.folder).entryList(QDir::Files, QDir::Name);
  // The complete list also shows that two dates create nothing under the numbers 2 and 3.
  EXPECT_EQ(names, QStringList({"BDT001.B56", "BDT001.ZP1", "DT001.CRC", "DT001.PAM", "DT001.R56", "DT001.ZP1",
                                "DT001D0.D56", "DT001D0.DAM", "DT001D0.ZP1", "DT001D1.D56", "DT001D1.DAM",
                                "DT001D1.ZP1"}));
  const QString golden = QStringLiteral(RIVEZU50_TEST_DATA "/files/download/");
  const bool rewrite = qEnvironmentVariableIntValue("RIVEZU50_WRITE_GOLDEN") == 1;
  if (rewrite) QDir().mkpath(golden);
  for (const QString& n : names) {
    SCOPED_TRACE(n.toStdString());
    const QByteArray bytes = readFile(set.folder + "/" + n);
    if (rewrite) {
      // QFile::copy does not overwrite an existing file, so the old golden file has to go first.
      QFile::remove(golden + n);
      ASSERT_TRUE(QFile::copy(set.folder + "/" + n, golden + n));
    }
    EXPECT_EQ(bytes, readFile(golden + n));
  }

  // Every packed file unpacks to the file it was packed from.
  const QStringList pairs[] = {{"DT001.R56", "DT001.ZP1"}, {"BDT001.B56", "BDT001.ZP1"},
                               {"DT001D0.D56", "DT001D0.ZP1"}, {"DT001D1.D56", "DT001D1.ZP1"}};
  // The four pairs share one output path, so each unpacking has to replace the previous result
  // completely.
  for (const QStringList& p : pairs) {
    SCOPED_TRACE(p[1].toStdString());
    const QString unpacked = dir.filePath("unpacked");
    ASSERT_GE(RasterFileUnpack(set.folder + "/" + p[1], unpacked), 0);
    EXPECT_EQ(readFile(unpacked), readFile(set.folder + "/" + p[0]));
  }

  // The same text written on this thread gives the same bytes.
  DownloadSet here{dir.filePath("here")};
  // The writers do not create the folder, and a missing one would make them fail.
  QDir().mkpath(here.folder);
  TFrame_Drucktext mine;
  ASSERT_EQ(mine.LoadFromFile(textPath), 0);
  here.writeAll(mine);
  for (const QString& n : names) EXPECT_EQ(readFile(here.folder + "/" + n), readFile(set.folder + "/" + n)) << n.toStdString();
}

TEST_F(DownloadFiles, FilesInTmpAreNotSyncedButSavedPrintTextsAre) {
  // The download's files and the open group's working copies live in TMP and
  // are thrown away; syncing each of them cost a download seconds on a disk.
  testsupport::ScopedDataRoot root;
  QStringList synced;
  // The observer is global and holds a reference to the local list, so it is removed at the end of
  // the test before the list goes away.
  platform::setFileWriteObserver([&](const QString& p, bool sync) {
    if (sync) synced << p;
  });
  TFrame_Drucktext text;
  fillTwoDates(text);
  DownloadSet set{root.path() + "/TMP"};
  QDir().mkpath(root.path() + "/TMP/WORK");
  QDir().mkpath(root.path() + "/GROUPS");
  const DownloadSet::Results r = set.writeAll(text);
  EXPECT_EQ(r.ident, 0);
  EXPECT_EQ(r.full, 0);
  EXPECT_EQ(r.dates, 2);
  EXPECT_EQ(text.SaveToFile(root.path() + "/TMP/WORK/LINE1_1.w56"), 0);
  EXPECT_EQ(synced, QStringList());
  // Two static files, four for the whole text and three for each of the two dates make 12. This
  // shows that files really were written, so the empty sync list means something. The WORK folder
  // is not counted.
  EXPECT_EQ(QDir(set.folder).entryList(QDir::Files).size(), 12);

  // The same text saved outside TMP must be synced exactly once, which also proves that the
  // observer was working.
  EXPECT_EQ(text.SaveToFile(root.path() + "/GROUPS/LINE1_1.w56"), 0);
  EXPECT_EQ(synced, QStringList({root.path() + "/GROUPS/LINE1_1.w56"}));
  platform::setFileWriteObserver({});
}

TEST_F(DownloadFiles, TwoDownloadThreadsAtOnceWriteTheSameFiles) {
  // Two printers downloading the same group at the same time, each thread
  // with its print text of its own: nothing is shared between them.
  TFrame_Drucktext editor;
  fillTwoDates(editor);
  const QString textPath = dir.filePath("text.w56");
  ASSERT_EQ(editor.SaveToFile(textPath), 0);
  DownloadSet sets[2] = {{dir.filePath("a")}, {dir.filePath("b")}};
  std::unique_ptr<WriterThread> threads[2];
  for (int t = 0; t < 2; ++t) {
    QDir().mkpath(sets[t].folder);
    // The set is captured as a reference to this array element, not through t, which keeps
    // changing. The path is copied, so each thread has its own.
    threads[t] = std::make_unique<WriterThread>([&set = sets[t], textPath] {
      // Repeating the round overwrites the same files and gives the two threads more chance to
      // overlap. The files of the last round are the ones compared.
      for (int round = 0; round < 5; ++round) {
        TFrame_Drucktext own;
        own.LoadFromFile(textPath);
        set.writeAll(own);
      }
    });
  }
  for (auto& t : threads) t->Resume();
  for (auto& t : threads) ASSERT_TRUE(t->WaitFor(30000));
  const QString golden = QStringLiteral(RIVEZU50_TEST_DATA "/files/download/");
  const QStringList names = QDir(golden).entryList(QDir::Files);
  // With an empty golden folder the loops below would compare nothing and pass.
  ASSERT_FALSE(names.isEmpty());
  for (const DownloadSet& set : sets)
    for (const QString& n : names) EXPECT_EQ(readFile(set.folder + "/" + n), readFile(golden + n)) << n.toStdString();
}

TEST_F(DownloadFiles, TextFilesHoldTheirLines) {
  TFrame_Drucktext f;
  // A text without elements still gets its eleven lines.
  ASSERT_EQ(f.WriteIdentFile(dir.filePath("a.CRC")), 0);
  EXPECT_EQ(lines(readFile(dir.filePath("a.CRC"))),
            QList<QByteArray>({"7C0F8F60", "A08EEBA2", "00000000", "00000000", "00000000", "00000000", "00000000",
                               "00000000", "00000000", "00000000", "0000000A"}));

  // The values are mostly distinct, so a line in the wrong place shows up. The first four lines of
  // the X file are tenths with the remainder cut off: 125 gives 12, 456 gives 45, 78 gives 7 and
  // 91 gives 9. The seventh, 123, is the 1234 from SetParametersY divided the same way.
  f.SetPrintParameters(125, 456, 78, 91, 3, 10, 234, 567, 11, 22, 33, 44, 5);
  f.SetParametersY(1234, 56, 78, 9);
  ASSERT_EQ(f.WriteParameterFileX(dir.filePath("x.PAM")), 0);
  ASSERT_EQ(f.WriteParameterFileY(dir.filePath("y.PAM")), 0);
  const QList<QByteArray> x = lines(readFile(dir.filePath("x.PAM")));
  const QList<QByteArray> y = lines(readFile(dir.filePath("y.PAM")));
  EXPECT_EQ(x, QList<QByteArray>({"12", "45", "7", "9", "3", "10", "123", "125", "456", "78", "91", "3", "10", "1234",
                                  "56", "78", "9", "234", "567", "11", "22", "33", "44", "5"}));
  // Must hold before the loop indexes the list.
  ASSERT_EQ(y.size(), 24);
  for (int i = 0; i < 24; ++i) {
    if (i == 0) EXPECT_EQ(y[i], "23");
    else if (i == 3) EXPECT_EQ(y[i], "56");
    else if (i == 7) EXPECT_EQ(y[i], "234");
    else if (i == 10) EXPECT_EQ(y[i], "567");
    else EXPECT_EQ(y[i], x[i]) << "line " << i + 1;
  }

  // A file that cannot be created.
  EXPECT_EQ(f.WriteIdentFile(dir.filePath("none/a.CRC")), -1);
  EXPECT_EQ(f.WriteParameterFileX(dir.filePath("none/a.PAM")), -1);
  EXPECT_EQ(f.WriteParameterFileY(dir.filePath("none/a.PAM")), -1);
}

TEST_F(DownloadFiles, DateParameterFileLines) {
  TFrame_Drucktext f;
  putDate(f, 1, weekdayDate(), 150, 55, 18);
  // The text's own offset, which the file adds to the element's, so the printer gets a single
  // number.
  f.SetDateOffset(5);
  ASSERT_EQ(f.WriteDateParameterFile(f.GetElementImage(1), f.GetElementParameter(1), dir.filePath("d.DAM")), 0);
  const QList<QByteArray> l = lines(readFile(dir.filePath("d.DAM")));
  // Each character the date can print appears once, in order of first use, followed by a blank.
  // "Mi", "Do" and "So" add nothing to the letters of the other weekdays. That makes 8 letters, 10
  // digits and the dot, so 19 characters and 38 bytes.
  const QByteArray set = "M o D i F r S a 0 1 2 3 4 5 6 7 8 9 . ";
  // Seven leading lines, 38 widths, seven weekday names, twelve month names and the format make 65
  // lines.
  ASSERT_EQ(l.size(), 7 + set.size() + 7 + 12 + 1);
  EXPECT_EQ(l[0], QByteArray("\xB1 \xA2.\xC2.\xD1"));
  EXPECT_EQ(l[1], "10");
  EXPECT_EQ(l[2], "7");  // OffsetDays 2 + the text's 5
  EXPECT_EQ(l[3], "150");
  EXPECT_EQ(l[4], QByteArray::number(f.GetElementImage(1)->Width));
  EXPECT_EQ(l[5], QByteArray::number(set.size()));
  EXPECT_EQ(l[6], set);
  const QFont font = f.GetElementImage(1)->Font.ToQFont();
  // There is one width per byte of the set, so the blanks have lines of their own as well.
  for (int i = 0; i < set.size(); ++i) {
    EXPECT_EQ(l[7 + i], QByteArray::number(platform::fonts::TextWidth(font, QString(QChar(set[i])))));
    EXPECT_GT(l[7 + i].toInt(), 0);
  }
  EXPECT_EQ(l[7 + set.size()], "Mo");
  EXPECT_EQ(l[7 + set.size() + 6], "So");
  EXPECT_EQ(l[7 + set.size() + 7], "01");
  EXPECT_EQ(l.last(), "ww dd.mm.yy");
}

TEST_F(DownloadFiles, DateElementsAreNumberedByTheFilesWritten) {
  TFrame_Drucktext f;
  putText(f, 1, "kein Datum", 0, 0);
  putDate(f, 2, dates::NewDateElementParameter(), 100, 0);
  putDate(f, 5, dates::NewDateElementParameter(), 200, 0);
  putDate(f, 9, weekdayDate(), 300, 0);
  *f.GetElementParameter(5) = QStringLiteral("nicht lesbar");
  const std::array<QString, 4> dam = {dir.filePath("D0.DAM"), dir.filePath("D1.DAM"), dir.filePath("D2.DAM"),
                                      dir.filePath("D3.DAM")};
  // Slots 2, 5 and 9 hold dates, but slot 5 is unreadable and takes no number. Slot 2 becomes D0
  // and slot 9 becomes D1, without a gap.
  EXPECT_EQ(f.WriteDateElementFiles(dam), 2);
  EXPECT_TRUE(readFile(dam[0]).startsWith("\xA2.\xC2.\xD3\r\n"));
  EXPECT_TRUE(readFile(dam[1]).startsWith("\xB1 \xA2.\xC2.\xD1\r\n"));
  EXPECT_FALSE(QFile::exists(dam[2]));

  const std::array<QString, 4> d56 = {dir.filePath("D0.D56"), dir.filePath("D1.D56"), dir.filePath("D2.D56"),
                                      dir.filePath("D3.D56")};
  const std::array<QString, 4> zp1 = {dir.filePath("D0.ZP1"), dir.filePath("D1.ZP1"), dir.filePath("D2.ZP1"),
                                      dir.filePath("D3.ZP1")};
  // The strips have to skip the same element, or D1.D56 would belong to a different date than
  // D1.DAM.
  EXPECT_EQ(f.WriteElementBitmapFiles(d56, zp1), 2);
  EXPECT_FALSE(QFile::exists(d56[2]));
  EXPECT_FALSE(QFile::exists(zp1[2]));

  // Single writers on elements that are no dates create nothing.
  EXPECT_EQ(f.WriteDateParameterFile(f.GetElementImage(1), f.GetElementParameter(1), dir.filePath("t.DAM")), 2);
  // Positive codes mean there was nothing to write: 2 for an element of another kind, 1 for an
  // empty slot. Negative codes are failures.
  EXPECT_EQ(f.WriteDateRasterFile(f.GetElementImage(1), f.GetElementParameter(1), dir.filePath("t.D56")), 2);
  EXPECT_EQ(f.WriteDateParameterFile(f.GetElementImage(3), f.GetElementParameter(3), dir.filePath("t.DAM")), 1);
  EXPECT_EQ(f.WriteDateRasterFile(f.GetElementImage(3), f.GetElementParameter(3), dir.filePath("t.D56")), 1);
  // Here the raster writer stops before creating its file, whereas the parameter writer below has
  // already opened its own.
  EXPECT_EQ(f.WriteDateRasterFile(f.GetElementImage(5), f.GetElementParameter(5), dir.filePath("t.D56")), -1);
  EXPECT_FALSE(QFile::exists(dir.filePath("t.DAM")));
  EXPECT_FALSE(QFile::exists(dir.filePath("t.D56")));
  // An unreadable date leaves its file empty.
  EXPECT_EQ(f.WriteDateParameterFile(f.GetElementImage(5), f.GetElementParameter(5), dir.filePath("e.DAM")), -2);
  EXPECT_TRUE(QFile::exists(dir.filePath("e.DAM")));
  EXPECT_EQ(readFile(dir.filePath("e.DAM")), QByteArray());
}

// The download takes a date file that is there for a date element of the
// text: what an earlier text left under a number must be gone, and a file
// that cannot be written fails the text, never shifts its elements.
TEST_F(DownloadFiles, DateFilesHoldOnlyThisTextsElements) {
  // spoil may be empty and runs after the stale files exist. A negative dates value means the call
  // failed and no parameter file may remain.
  struct Case {
    const char* what;
    std::function<void(TFrame_Drucktext&)> fill;
    std::function<void(const QString& folder)> spoil;  // after the stale files are laid
    int dates;
    int strips;
  };
  const Case cases[] = {
      {"one date", [](TFrame_Drucktext& f) { putDate(f, 3, dates::NewDateElementParameter(), 10, 0); }, {}, 1, 1},
      {"no date", [](TFrame_Drucktext& f) { putText(f, 1, "ohne", 0, 0); }, {}, 0, 0},
      {"an unreadable last date",
       [](TFrame_Drucktext& f) {
         putDate(f, 1, dates::NewDateElementParameter(), 10, 0);
         // The unreadable date comes last, so no later element reuses its number. D1 must end up
         // missing, neither stale nor empty.
         putDate(f, 2, dates::NewDateElementParameter(), 90, 0);
         *f.GetElementParameter(2) = QStringLiteral("nicht lesbar");
       },
       {}, 1, 1},
      {"a stale file that cannot be removed",
       [](TFrame_Drucktext& f) { putDate(f, 3, dates::NewDateElementParameter(), 10, 0); },
       [](const QString& folder) {
         // A folder with something in it cannot be removed as a file. D2 is beyond the single date
         // of this text, yet the call has to fail, because the leftover would pass for a third
         // date. The strips have other names and are still written.
         QFile::remove(folder + "/D2.DAM");
         QDir().mkpath(folder + "/D2.DAM/voll");
       },
       -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir tmp;
    auto four = [&](const char* ext) {
      std::array<QString, 4> a;
      for (int k = 0; k < 4; ++k) a[k] = tmp.filePath(QString::asprintf("D%d.%s", k, ext));
      return a;
    };
    const auto dam = four("DAM"), d56 = four("D56"), zp1 = four("ZP1");
    // All twelve names hold old content, including numbers the text will not use.
    for (const auto& set : {dam, d56, zp1})
      for (const QString& p : set) ASSERT_TRUE(platform::writeWholeFile(p, "vom vorigen Text"));
    if (c.spoil) c.spoil(tmp.path());
    TFrame_Drucktext f;
    c.fill(f);
    EXPECT_EQ(f.WriteDateElementFiles(dam), c.dates);
    EXPECT_EQ(f.WriteElementBitmapFiles(d56, zp1), c.strips);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      // isFile and not exists, because in the last case D2.DAM is a folder.
      if (QFileInfo(dam[k]).isFile()) {
        EXPECT_LT(k, c.dates);
        EXPECT_TRUE(readFile(dam[k]).startsWith("\xA2.\xC2.\xD3\r\n"));
      } else {
        // A failed call gives -1, which max turns into 0, so a missing file is accepted under each
        // number.
        EXPECT_GE(k, std::max(c.dates, 0));
      }
      for (const QString& p : {d56[k], zp1[k]}) {
        // Strips exist for exactly the numbers below the count. The next check makes sure that
        // those are newly written and not the old content.
        EXPECT_EQ(QFile::exists(p), k < c.strips);
        EXPECT_NE(readFile(p), "vom vorigen Text");
      }
    }
  }
}

TEST_F(DownloadFiles, ADateFileThatCannotBeWrittenFailsAndLeavesNone) {
  TFrame_Drucktext f;
  putDate(f, 1, dates::NewDateElementParameter(), 10, 0);
  putDate(f, 2, weekdayDate(), 90, 0);
  const std::array<QString, 4> dam = {dir.filePath("D0.DAM"), dir.filePath("fehlt/D1.DAM"), dir.filePath("D2.DAM"),
                                      dir.filePath("D3.DAM")};
  // D0 is written before D1 fails, so it has to be removed again. A partial set would look like a
  // text with one date.
  EXPECT_LT(f.WriteDateElementFiles(dam), 0);
  for (const QString& p : dam) EXPECT_FALSE(QFile::exists(p)) << p.toStdString();
}

TEST_F(DownloadFiles, CharacterStripIsTheSetDrawnAtTheElementsTop) {
  TFrame_Drucktext f;
  putDate(f, 1, dates::NewDateElementParameter(), 300, 40, 14);
  const QString path = dir.filePath("s.D56");
  ASSERT_EQ(f.WriteDateRasterFile(f.GetElementImage(1), f.GetElementParameter(1), path), 0);
  const QFont font = f.GetElementImage(1)->Font.ToQFont();
  // The default date prints digits and dots alone, so its set is these 11 characters, each
  // followed by a blank.
  const int w = platform::fonts::TextWidth(font, QStringLiteral("0 1 2 3 4 5 6 7 8 9 . "));
  const QByteArray bytes = readFile(path);
  // One column is 104 dots, packed into 13 bytes. There is one column more than the text is wide,
  // and the element's left of 300 adds none.
  ASSERT_EQ(bytes.size(), (w + 1) * 13);
  QImage strip(w + 1, 104, QImage::Format_RGB32);
  ASSERT_EQ(RasterFileRead(path, strip, 0), 0);
  // Both start beyond the picture and shrink to the first black dot found. With no ink they would
  // keep these values, so the count is checked first.
  int top = 104, left = w + 1, ink = 0;
  for (int y = 0; y < 104; ++y)
    for (int x = 0; x <= w; ++x)
      if ((strip.pixel(x, y) & 0xFFFFFF) == 0) top = std::min(top, y), left = std::min(left, x), ++ink;
  EXPECT_GT(ink, 50);
  EXPECT_GE(top, 40);       // nothing above the element's top edge
  EXPECT_LT(top, 40 + 10);  // and the digits start just below it
  EXPECT_GE(left, 1);       // column 0 stays empty
}

TEST_F(DownloadFiles, RastersOfEmptyAndHundredDotTexts) {
  TFrame_Drucktext empty;
  ASSERT_EQ(empty.WritePrintImageFiles(dir.filePath("e.R56"), dir.filePath("e.ZP1")), 0);
  ASSERT_EQ(empty.WritePrintImageFilesStatic(dir.filePath("e.B56"), dir.filePath("eb.ZP1")), 0);
  // An empty text is written as one blank column, 104 dots in 13 zero bytes, and not as an empty
  // file.
  EXPECT_EQ(readFile(dir.filePath("e.R56")), QByteArray(13, '\0'));
  EXPECT_EQ(readFile(dir.filePath("e.B56")), QByteArray(13, '\0'));
  // Setting the second parameter to 0 and the sixth to 255 must not change that single column.
  empty.SetPrintParameters(-1, 0, -1, -1, -1, 255, -1, -1, -1, -1, -1, -1, -1);
  ASSERT_EQ(empty.WritePrintImageFiles(dir.filePath("z.R56"), dir.filePath("z.ZP1")), 0);
  EXPECT_EQ(readFile(dir.filePath("z.R56")), QByteArray(13, '\0'));

  // A 100-dot text fully black: 13 bytes a column, the four dots below the picture 0.
  TFrame_Drucktext f;
  f.SetPrintHeight(1800, 100, 1);
  QImage black(480, 100, QImage::Format_RGB32);
  black.fill(Qt::black);
  putBitmap(f, 1, black, 0, 0);
  ASSERT_EQ(f.WritePrintImageFiles(dir.filePath("h.R56"), dir.filePath("h.ZP1")), 0);
  const QByteArray r = readFile(dir.filePath("h.R56"));
  ASSERT_EQ(r.size(), 480 * 13);
  // Samples the columns 0, 97, 194, 291 and 388 instead of comparing all 480.
  for (int c = 0; c < 480; c += 97) {
    const QByteArray column = r.mid(c * 13, 13);
    // The first byte covers the lowest eight dots with the bottom one in the highest bit. Its
    // upper four bits are the dots below the picture, which gives 0x0F, and the 4 + 12 * 8
    // remaining bits are the 100 black dots.
    EXPECT_EQ(column, QByteArray("\x0F") + QByteArray(12, '\xFF')) << c;
  }
}

TEST_F(DownloadFiles, FailedRasterWritesLeaveNoTargets) {
  TFrame_Drucktext f;
  putText(f, 1, "Ei", 0, 0);
  // Raster target in a folder that does not exist; packed target fine (and stale).
  const QString stale = dir.filePath("p.ZP1");
  ASSERT_TRUE(testsupport::writeFile(stale, "alt"));
  // The old packed file must go although its own path is fine, because it would no longer match
  // any raster.
  EXPECT_EQ(f.WritePrintImageFiles(dir.filePath("none/r.R56"), stale), -3);
  EXPECT_FALSE(QFile::exists(stale));
  // Laid down again, since the failed call before has just deleted it.
  ASSERT_TRUE(testsupport::writeFile(stale, "alt"));
  // The two writers number their failures differently: -3 is the raster here above but the packing
  // for the static picture, whose raster failure is -2.
  EXPECT_EQ(f.WritePrintImageFilesStatic(dir.filePath("none/r.B56"), stale), -2);
  EXPECT_FALSE(QFile::exists(stale));
  // Packing fails: the raster goes too.
  EXPECT_EQ(f.WritePrintImageFiles(dir.filePath("r.R56"), dir.filePath("none/p.ZP1")), -4);
  EXPECT_FALSE(QFile::exists(dir.filePath("r.R56")));
  EXPECT_EQ(f.WritePrintImageFilesStatic(dir.filePath("r.B56"), dir.filePath("none/p.ZP1")), -3);
  EXPECT_FALSE(QFile::exists(dir.filePath("r.B56")));
  // Without a visible element the one-column write has its own code.
  TFrame_Drucktext empty;
  EXPECT_EQ(empty.WritePrintImageFiles(dir.filePath("none/r.R56"), stale), -2);
}

TEST_F(DownloadFiles, StripPackingFailureCodesTellWhichStripFailed) {
  struct Case {
    // The code combines the number of dates with the failing strip k, counted from 0: 1 + k for
    // one date, 2 + k for two, 11 + k for three and 21 + k for four, all negated. Strip 2 of three
    // dates gives -13. A failing value of -1 matches no strip, so that row returns the count, 4.
    int dates, failing, code;
  } cases[] = {{1, 0, -1}, {2, 0, -2}, {2, 1, -3}, {3, 0, -11}, {3, 2, -13}, {4, 1, -22}, {4, 3, -24}, {4, -1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dates << " dates, failing " << c.failing);
    TFrame_Drucktext f;
    for (int k = 0; k < c.dates; ++k) putDate(f, k + 1, dates::NewDateElementParameter(), 100 * k, 0, 10);
    std::array<QString, 4> strips, packed;
    for (int k = 0; k < 4; ++k) {
      strips[k] = dir.filePath(QStringLiteral("S%1.D56").arg(k));
      // The failing strip is sent to a folder that does not exist. Its raster path stays valid, so
      // the packing is what fails.
      packed[k] = dir.filePath(k == c.failing ? QStringLiteral("none/P%1.ZP1").arg(k) : QStringLiteral("P%1.ZP1").arg(k));
    }
    // One failure must not end the loop over the strips, so the code is returned after the others
    // have been packed.
    EXPECT_EQ(f.WriteElementBitmapFiles(strips, packed), c.code);
    // The other strips are still packed.
    for (int k = 0; k < c.dates; ++k)
      if (k != c.failing) EXPECT_TRUE(QFile::exists(packed[k])) << k;
  }
}

}  // namespace
