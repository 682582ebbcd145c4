// The configuration editor against the simulated printer: a configuration
// file is fetched inside the printer's configuration state, edited, sent back
// with a restart and fetched again unchanged; a failed fetch shows nothing;
// local archives round-trip and a failed save says so.
#include "app/service/Unit_Editor.h"
#include "app/service/ServiceDialog.h"
#include "common/FileMode.h"
#include "common/SyncTrace.h"
#include "common/TempDir.h"
#include "model/UnitZipUnzip.h"
#include "platform/Settings.h"
#include "common/ServiceFixture.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include <cstdlib>
#include <unistd.h>

namespace {

class Editor : public ServiceFixture {
 protected:
  void SetUp() override {
    EditorTransferThread::StepPauseMs = 1;
    TForm_Editor::LocalPauseMs = 0;
    TForm_Editor::TmpFolderOverride = tmp.path() + QLatin1Char('/');
    w = std::make_unique<TForm_Editor>();
    w->Printers = &t;
  }
  void TearDown() override {
    w.reset();
    TForm_Editor::TmpFolderOverride.clear();
    ServiceFixture::TearDown();
  }
  // Shows the window for `file` and waits for the end of the fetch.
  int fetch(const QString& file = QStringLiteral("KONFIG")) {
    w->CurrentFile = file;
    w->FormShow();
    return waitForThread(w->LoadThread);
  }
  int download() {
    w->SpeedButton_DownloadClick();
    return waitForThread(w->SaveThread);
  }
  template <class T>
  int waitForThread(QPointer<T>&) {
    EXPECT_TRUE(pumpUntil([&] { return w->LastResult != 1 && !w->Busy(); }, 15000));
    return w->LastResult;
  }
  QString memo() const { return w->Memo_Editor->toPlainText(); }
  // The window without a printer link, its memo holding `text` as typed.
  void editWithoutLink(const QString& text) {
    LinkKind = -1;
    w->CurrentFile = QStringLiteral("KONFIG");
    w->FormShow();
    w->Memo_Editor->setEnabled(true);
    w->Memo_Editor->setPlainText(text);
  }

  QTemporaryDir tmp;
  std::unique_ptr<TForm_Editor> w;
};

TEST_F(Editor, FetchedFileIsChangedSentBackAndFetchedAgainIdentical) {
  startPrinter();
  connect();
  sim.setFile("SYSTEM\\KONFIG.SYS", "A=1\r\nB=2\r\n");
  ASSERT_EQ(fetch(), 0);
  EXPECT_EQ(memo(), QStringLiteral("A=1\nB=2"));
  // The local copy holds the printer's settings: its owner's only.
  const QString local = tmp.filePath(QStringLiteral("~KONFIG.SYS"));
  EXPECT_EQ(testsupport::fileMode(local), 0600);
  EXPECT_TRUE(w->Memo_Editor->isEnabled());
  EXPECT_TRUE(w->SpeedButton_Download->isEnabled());
  EXPECT_EQ(state.get().state, 60);  // the fetch left the configuration state
  ASSERT_FALSE(boxTexts().isEmpty());
  EXPECT_TRUE(boxTexts().last().startsWith(QStringLiteral("Upload successfully completed")));

  w->Memo_Editor->setPlainText(QStringLiteral("A=1\nB=3\nNAME=Grüningen"));
  sim.clearLog();
  ASSERT_EQ(download(), 0);
  EXPECT_EQ(sim.file("SYSTEM\\KONFIG.SYS").value_or("<none>"), QByteArray("A=1\r\nB=3\r\nNAME=Gr\xfcningen\r\n"));
  EXPECT_EQ(testsupport::fileMode(local), 0600);
  const QList<QByteArray> l = log();
  ASSERT_GE(l.size(), 3);
  EXPECT_EQ(l.first(), QByteArray("ENABLE 0"));
  EXPECT_EQ(l.value(1), "STATUS 0 50 " + word);
  EXPECT_EQ(l.last(), QByteArray("RESET 0"));
  EXPECT_TRUE(boxTexts().last().startsWith(QStringLiteral("Download of Printerconfiguration and Restart")));

  // The restart drops the line; the next showing finds the printer again.
  connect();
  w->Memo_Editor->clear();
  ASSERT_EQ(fetch(), 0);
  EXPECT_EQ(memo(), QStringLiteral("A=1\nB=3\nNAME=Grüningen"));
}

TEST_F(Editor, BrokenSendKeepsTheTextAndSaysThePrinterFileMayBeIncomplete) {
  startPrinter();
  connect();
  sim.setFile("SYSTEM\\KONFIG.SYS", "A=1\r\n");
  ASSERT_EQ(fetch(), 0);
  w->Memo_Editor->setPlainText(QStringLiteral("A=2"));
  for (const char* point : {"DOWNLOADS.DATA", "DOWNLOAD.END", "DOWNLOADB.END"})
    sim.addFault({point, printersim::FaultAction::Silence, 1, -1});
  sim.clearLog();
  const LinkTimings old = LinkTiming();
  LinkTiming().transferTimeoutMs = 500;
  LinkTiming().failurePauseMs = 10;
  EXPECT_EQ(download(), -61);
  LinkTiming() = old;
  EXPECT_EQ(memo(), QStringLiteral("A=2"));
  EXPECT_TRUE(w->Memo_Editor->isEnabled());
  EXPECT_TRUE(w->SpeedButton_Download->isEnabled());
  EXPECT_FALSE(log().contains("RESET 0"));
  // Nor is it given back: part of the file may be in it.
  EXPECT_FALSE(log().contains("STATUS 0 60 " + word));
  EXPECT_TRUE(boxTexts().last().contains(QStringLiteral("may be incomplete")));
  EXPECT_TRUE(boxTexts().last().contains(QStringLiteral("Der Drucker wartet im PC-Zustand.")));
}

// The display goes while the save sends the file (every step through the
// window thread fails from then on): the file is in, and the save still
// ends with the printer's restart, not with its stop state.
TEST_F(Editor, ASaveWhoseDisplayGoesOnceTheFileIsOnItsWayStillRestartsThePrinter) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(40);
        startPrinter();
        connect();
        sim.setFile("SYSTEM\\KONFIG.SYS", "A=1\r\n");
        if (fetch() != 0) std::_Exit(3);
        w->Memo_Editor->setPlainText(QStringLiteral("A=2"));
        pages.edit([](auto& v) { v.resetCutsLine = false; });
        sim.clearLog();
        w->SpeedButton_DownloadClick();
        const auto sending = [&] {
          for (const QByteArray& l : log())
            if (l.startsWith("DOWNLOAD")) return true;
          return false;
        };
        if (!pumpUntil(sending, 15000)) std::_Exit(4);
        platform::AbandonGuiJobs();
        const QByteArray stopState = "STATUS 0 60 " + word;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 15000 && !log().contains("RESET 0") && !log().contains(stopState)) QThread::msleep(5);
        QThread::msleep(200);
        std::_Exit(log().contains("RESET 0") && !log().contains(stopState) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The restart is the save's way back: refused, the printer gets its state
// back with "STATUS 0 60" and the save has failed.
TEST_F(Editor, ASaveWhoseRestartIsRefusedFailsAndGivesThePrinterBack) {
  startPrinter();
  connect();
  sim.setFile("SYSTEM\\KONFIG.SYS", "A=1\r\n");
  ASSERT_EQ(fetch(), 0);
  w->Memo_Editor->setPlainText(QStringLiteral("A=2"));
  pages.edit([](auto& v) { v.resetCutsLine = false; });
  sim.addFault({"RESET", printersim::FaultAction::Reply, 1, 1, "Fehler 9"});
  sim.clearLog();
  EXPECT_NE(download(), 0);
  EXPECT_EQ(log().mid(log().size() - 2), (QList<QByteArray>{"RESET 0", "STATUS 0 60 " + word}));
  EXPECT_EQ(state.get().state, 60);
  EXPECT_TRUE(boxTexts().last().startsWith(QStringLiteral("Error during Download")));
}

// A stop while the load waits for the configuration state: no further
// query, the printer gets its state back, and nobody is asked to read a box.
// A fetch that the printer cuts takes the connection with it: one new
// connection carries the way back.
TEST_F(Editor, AFetchCutByThePrinterGivesItBackOverANewConnection) {
  startPrinter();
  connect();
  sim.setFile("SYSTEM\\KONFIG.SYS", QByteArray(4000, 'A'));
  sim.addFault({"UPLOADB.DATA", printersim::FaultAction::Cut, 1, 1, {}, 100});
  sim.clearLog();
  EXPECT_EQ(fetch(), -51);
  EXPECT_EQ(log().last(), "STATUS 0 60 " + word);
  EXPECT_EQ(state.get().state, 60);
  EXPECT_EQ(sim.connectionCount(), 2);
}

class EditorStop : public Editor, public ::testing::WithParamInterface<Line> {};

TEST_P(EditorStop, ALoadStoppedInItsWaitForTheStateGivesThePrinterBack) {
  startPrinter(GetParam());
  connect();
  pages.edit([](auto& v) { v.targetState = 40; });
  EditorTransferThread::StepPauseMs = 20;
  sim.clearLog();
  w->CurrentFile = QStringLiteral("KONFIG");
  w->FormShow();
  ASSERT_TRUE(pumpUntil([&] { return count("STATUS 0") >= 2; }));
  QPointer<Thread_EditorLoad> load = w->LoadThread;
  ASSERT_TRUE(load);
  load->Terminate();
  EXPECT_NE(waitForThread(w->LoadThread), 0);
  EXPECT_EQ(log().last(), "STATUS 0 60 " + word);
  EXPECT_EQ(state.get().state, 60);
  EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lines, EditorStop, ::testing::Values(Line::Tcp, Line::Serial),
                         [](const auto& info) { return info.param == Line::Tcp ? "Tcp" : "Serial"; });

TEST_F(Editor, ZevuIsReadFromTheRootWhenThePrinterRefusesMaxdf) {
  startPrinter();
  connect();
  state.edit([](printersim::SimPrinterState::Values& v) { v.maxdf.clear(); });
  sim.setFile("ZEVU.SYS", "IP=1\r\n");
  ASSERT_EQ(fetch(QStringLiteral("ZEVU")), 0);
  EXPECT_EQ(memo(), QStringLiteral("IP=1"));
  EXPECT_EQ(w->FileKind, 2);
}

// Every failed fetch leaves an empty, disabled memo that cannot be sent.
TEST_F(Editor, FailedFetchShowsNothingAndCannotBeSent) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    int result;
  };
  const Case cases[] = {
      {"no file", [] {}, -51},
      {"never state 50", [this] { pages.edit([](auto& v) { v.targetState = 40; }); }, -34},
      {"enable refused", [this] { sim.setReply("ENABLE 0", "Fehler 5"); }, -12},
      {"another word", [this] { sim.setReply("ENABLE 0", ""); sim.setReply("STATUS 0", "50 FREMD"); }, -33},
  };
  startPrinter();
  connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state.edit([](printersim::SimPrinterState::Values& v) { v.state = 60; });
    c.arrange();
    sim.clearLog();
    w->Memo_Editor->setPlainText(QStringLiteral("old"));
    EXPECT_EQ(fetch(), c.result);
    // The fetch changed nothing on the printer, which gets its state back.
    EXPECT_EQ(log().last(), "STATUS 0 60 " + word);
    EXPECT_EQ(state.get().state, 60);
    EXPECT_TRUE(memo().isEmpty());
    EXPECT_FALSE(w->Memo_Editor->isEnabled());
    EXPECT_FALSE(w->SpeedButton_Download->isEnabled());
    EXPECT_TRUE(w->SpeedButton_Oeffnen->isEnabled());
    EXPECT_TRUE(boxTexts().last().startsWith(QStringLiteral("Error during Upload")));
    pages.edit([](auto& v) { v.targetState = 50; });
  }
}

// A printer file larger than the editor takes is not fetched whole: the
// block fetch stops at the limit, a network fetch at the announced size; the
// good local copy of the last fetch stays as it was.
class EditorLimit : public Editor {
 protected:
  void fetchTooLarge(Line line) {
    startPrinter(line);
    connect();
    const QString local = tmp.filePath(QStringLiteral("~KONFIG.SYS"));
    {
      QFile f(local);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write("OLD=1\r\n");
    }
    QByteArray big;
    while (big.size() < 3 * EditorTransferThread::kMaxFileBytes) big += "PARAMETER=1234567890\r\n";
    sim.setFile("SYSTEM\\KONFIG.SYS", big);
    sim.clearLog();
    EXPECT_EQ(fetch(), -51);
    EXPECT_TRUE(memo().isEmpty());
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("OLD=1\r\n"));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("~KONFIG.SYS")});
  }
};

TEST_F(EditorLimit, OverTheNetworkTheAnnouncedSizeIsRefused) {
  fetchTooLarge(Line::Tcp);
  // The rest of the file would still be on its way: that connection is
  // closed, and a new one gives the printer back.
  EXPECT_EQ(sim.connectionCount(), 2);
  EXPECT_EQ(log().last(), "STATUS 0 60 " + word);
}

TEST_F(EditorLimit, OverTheSerialLineNoBlockBeyondTheLimitIsAskedFor) {
  fetchTooLarge(Line::Serial);
  int blocks = 0;
  for (const QByteArray& l : log()) blocks += l.startsWith("UPLOADS ");
  // A block holds at most 2048 bytes: the whole file would take three times as many.
  EXPECT_GT(blocks, 0);
  EXPECT_LT(blocks, EditorTransferThread::kMaxFileBytes / 1024 + 20);
}

TEST_F(Editor, WithoutLinkOnlyOpenAndALocalArchiveRoundTrips) {
  LinkKind = -1;
  w->CurrentFile = QStringLiteral("KONFIG");
  w->FormShow();
  EXPECT_TRUE(w->SpeedButton_Oeffnen->isEnabled());
  EXPECT_FALSE(w->SpeedButton_Speichern->isEnabled());
  EXPECT_FALSE(w->Memo_Editor->isEnabled());

  const QString sys = tmp.path() + QStringLiteral("/plain.SYS");
  QFile f(sys);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("X=1\rY=2\n");
  f.close();
  QString answer = sys;
  w->AskFile = [&](bool) { return answer; };
  w->SpeedButton_OeffnenClick();
  EXPECT_EQ(memo(), QStringLiteral("X=1\nY=2"));
  EXPECT_TRUE(w->SpeedButton_Download->isEnabled());

  // A name without extension gets the archive's.
  answer = tmp.path() + QStringLiteral("/backup");
  w->SpeedButton_SpeichernClick();
  ASSERT_TRUE(QFile::exists(answer + QStringLiteral(".zsys5")));
  w->Memo_Editor->clear();
  answer = tmp.path() + QStringLiteral("/backup.ZSYS5");
  QFile::rename(tmp.path() + QStringLiteral("/backup.zsys5"), answer);
  w->SpeedButton_OeffnenClick();
  EXPECT_EQ(memo(), QStringLiteral("X=1\nY=2"));
  EXPECT_EQ(w->CurrentFile, answer);

  // A file of another kind leaves the window as it is.
  answer = tmp.path() + QStringLiteral("/notes.txt");
  w->SpeedButton_OeffnenClick();
  EXPECT_EQ(memo(), QStringLiteral("X=1\nY=2"));

  // A failed open no longer names the file opened before.
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Editor - Printerconfiguration 'backup.ZSYS5'"));
  answer = tmp.path() + QStringLiteral("/missing.sys");
  w->SpeedButton_OeffnenClick();
  EXPECT_EQ(memo(), QString());
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Editor"));
  EXPECT_TRUE(w->CurrentFile.isEmpty());
}

// The archive replaces an older one only once it is on the disk, and the
// rename is on the disk after: a power loss keeps one of the two.
TEST_F(Editor, ASavedArchiveIsOnTheDiskBeforeItReplacesTheOlderOne) {
  editWithoutLink(QStringLiteral("A=1"));
  const QString target = tmp.path() + QStringLiteral("/backup.zsys5");
  ASSERT_TRUE(testsupport::writeFile(target, "older archive"));
  w->AskFile = [&](bool) { return target; };
  if (testsupport::inTracedRun()) return w->SpeedButton_SpeichernClick();
  EXPECT_EQ(testsupport::missingSyncs(testsupport::traceFileSteps(), QStringLiteral("backup.zsys5")), "");
}

TEST_F(Editor, FailedSaveSaysWhyAndKeepsTheTextAndName) {
  editWithoutLink(QStringLiteral("A=1"));
  const QString before = w->CurrentFile;
  const QString target = tmp.path() + QStringLiteral("/no/such/folder/x.zsys5");
  w->AskFile = [&](bool) { return target; };
  w->SpeedButton_SpeichernClick();
  EXPECT_EQ(memo(), QStringLiteral("A=1"));
  EXPECT_EQ(ServiceDialog::ColourOf(w->Memo_Editor), 0x0000FFu);
  EXPECT_EQ(w->CurrentFile, before);
  ASSERT_FALSE(boxTexts().isEmpty());
  EXPECT_TRUE(boxTexts().last().startsWith("Die Daten können nicht gespeichert werden (Fehler 2):\n" + target))
      << boxTexts().last().toStdString();
  EXPECT_TRUE(boxTexts().last().contains("\"" + target + "\" kann nicht geschrieben werden: "));
}

TEST_F(Editor, ClosingIsRefusedWhileATransferRuns) {
  startPrinter();
  connect();
  sim.setFile("SYSTEM\\KONFIG.SYS", "A=1\r\n");
  EditorTransferThread::StepPauseMs = 50;
  w->CurrentFile = QStringLiteral("KONFIG");
  w->FormShow();
  EXPECT_FALSE(w->FormClose());
  EXPECT_EQ(waitForThread(w->LoadThread), 0);
  EXPECT_TRUE(w->FormClose());
}

}  // namespace
