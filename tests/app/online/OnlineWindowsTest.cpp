// The online windows in the started program: the update check against a
// loopback FTP server (indicator, question at close, start of the verified
// installer), a server that never answers, the info window and the language
// sections of the online windows.
#include <gtest/gtest.h>
#include "common/MainWindowAccess.h"
#include "common/RecordingDesktop.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/AppFixture.h"
#include "app/language/LanguageFileWriter.h"
#include "app/language/UnitSprachen.h"
#include "app/service/UnitFrameService.h"
#include "online/FtpTestServer.h"
#include "online/Signing.h"
#include "platform/DataRoot.h"
#include "platform/NameLookup.h"
#include "platform/Settings.h"

namespace {

using online::UpdateIndicator;

// Runs the update check and the address service of a started program against servers on this
// machine. A test calls useServer, then publish, then checkOnce: the check needs the address and
// the public key in the settings and the files on the server before it starts. Only an installer
// signed with the fixture's key can verify.
class OnlineWindows : public apptest::AppFixture {
 protected:
  void SetUp() override { start(); }
  // Both background services are stopped before the settings are reset and the program is taken
  // down. The windows are tested for null in case they were not created or are already gone.
  void TearDown() override {
    if (Form_Update) Form_Update->StopService();
    if (Form_Browser) Form_Browser->SuspendThread();
    platform::Settings::instance().reset();
    AppFixture::TearDown();
  }
  void useServer(quint16 port) {
    platform::Settings& s = platform::Settings::instance();
    s.setValue(platform::SettingKey::FtpHost, QStringLiteral("127.0.0.1"));
    s.setValue(platform::SettingKey::FtpPort, QString::number(port));
    // The loopback server has no TLS.
    s.setValue(platform::SettingKey::FtpAllowPlain, QStringLiteral("1"));
    s.setValue(platform::SettingKey::UpdatePublicKey, key.publicKey());
  }
  // A null signature uploads no .sig file, whereas an empty one that is not null would upload an
  // empty file. The fourth line of INFO.UPD names the installer, so it has to match the name used
  // for the upload.
  void publish(const QByteArray& installer, const QByteArray& signature) {
    ASSERT_TRUE(server.put("Rivezu50/INFO.UPD", "1\r\n20250301\r\n0900\r\nsetup.bin\r\n"));
    ASSERT_TRUE(server.put("Rivezu50/setup.bin", installer));
    if (!signature.isNull()) ASSERT_TRUE(server.put("Rivezu50/setup.bin.sig", signature));
  }
  // Runs one pass of the check and lets its indicator arrive.
  void checkOnce() {
    // Set to 0 before the start; a count left from an earlier pass would end the wait at once.
    Form_Update->Passes = 0;
    Form_Update->StartService();
    ASSERT_TRUE(apptest::pumpUntil([] { return Form_Update->Passes.load() >= 1; }, 20000));
    // The condition never holds, so this just runs the event loop for 50 ms, in which notices
    // queued for the window are delivered.
    apptest::pumpUntil([] { return false; }, 50);
  }
  // Asks for the label's own background role, so the colour is right whichever role the label
  // paints with.
  QColor versionColour() const {
    QLabel* l = mainWindow().FrameService()->Label_VersionRivezu50;
    return l->palette().color(l->backgroundRole());
  }
  QString updateFolder() const { return mainWindow().PathTable().value(platform::PathIndex::PathUpdate); }

  ftptest::FtpTestServer server;
  ftptest::SigningKey key;
  // Nothing leaves the test: the desktop only records what it is handed.
  testsupport::RecordingDesktop desktop;
};

TEST_F(OnlineWindows, ASignedNewerUpdateBecomesReadyAndTheCloseAsksAndStartsIt) {
  ASSERT_TRUE(server.ok());
  useServer(server.port());
  // Checked before the pass, so the enabled button afterwards is known to be its result.
  EXPECT_FALSE(mainWindow().FrameService()->SpeedButton_Update->isEnabled());
  const QByteArray installer = "#!/bin/sh\nexit 0\n";
  publish(installer, key.sign(installer));
  checkOnce();
  EXPECT_TRUE(Form_Update->UpdateReady);
  EXPECT_TRUE(mainWindow().FrameService()->SpeedButton_Update->isEnabled());
  EXPECT_EQ(versionColour(), QColor(255, 0, 0));

  // No at the close: asked, nothing started.
  recorder.setAnswer(platform::MessageAnswer::No);
  // FormClose returns true although the answer was No: the answer decides about the update, not
  // about the close.
  ASSERT_TRUE(mainWindow().FormClose());
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(recorder.boxes().front().kind, platform::MessageKind::Question);
  EXPECT_TRUE(recorder.boxes().front().text.startsWith(Form_Update->ReadyText));
  EXPECT_FALSE(Form_Update->InstallAgreed);
  EXPECT_TRUE(desktop.started.isEmpty());

  // An update agreed on the service page whose close was refused: the end of
  // the session that follows installs nothing.
  Form_Update->InstallAgreed = true;
  // The update is ready and InstallAgreed is set, yet nothing starts: the flag alone is not enough
  // without a close that agreed to it.
  Form_Main->FinishClose();
  EXPECT_TRUE(desktop.started.isEmpty());
  // Taken back by hand, so the true expected after the Yes can only come from FormClose.
  Form_Update->InstallAgreed = false;

  // Yes: the verified installer is started as the close's last step, once
  // the program's threads have ended and the data root is free.
  recorder.clear();
  recorder.setAnswer(platform::MessageAnswer::Yes);
  Form_Main->show();
  ASSERT_TRUE(mainWindow().FormClose());
  EXPECT_TRUE(Form_Update->InstallAgreed);
  // FormClose only notes the consent; the start belongs to FinishClose, which is called next.
  EXPECT_TRUE(desktop.started.isEmpty());
  Form_Main->FinishClose();
  EXPECT_EQ(desktop.started, QStringList{updateFolder() + "setup.bin"});
}

TEST_F(OnlineWindows, AnUnverifiedUpdateIsNeverReadyNorStarted) {
  ASSERT_TRUE(server.ok());
  useServer(server.port());
  // A second key whose public part is not in the settings: the signature is well formed but does
  // not match.
  ftptest::SigningKey other;
  const QByteArray installer = "#!/bin/sh\nexit 0\n";
  publish(installer, other.sign(installer));
  checkOnce();
  EXPECT_FALSE(Form_Update->UpdateReady);
  EXPECT_FALSE(mainWindow().FrameService()->SpeedButton_Update->isEnabled());
  EXPECT_EQ(versionColour(), QColor(Qt::white));
  // The installer did arrive, so the refusal comes from the signature and not from a missing file.
  ASSERT_TRUE(QFileInfo::exists(updateFolder() + "setup.bin"));

  // Even agreed by some other way, nothing unverified runs: the user is told.
  Form_Update->InstallAgreed = true;
  // Called directly, past the question at the close, to show that the signature is checked again
  // right before the start.
  Form_Update->RunInstaller();
  EXPECT_TRUE(desktop.started.isEmpty());
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(recorder.boxes().front().text, Form_Update->UnverifiedText);
}

TEST_F(OnlineWindows, RunInstallerBeepsOnlyWhenTheDescribedInstallerIsMissing) {
  Form_Update->RunInstaller();
  EXPECT_TRUE(recorder.beeps().empty());
  ASSERT_TRUE(testsupport::writeFile(updateFolder() + "INFO.UPD", "1\r\n20250301\r\n0900\r\nsetup.bin\r\n"));
  Form_Update->RunInstaller();
  EXPECT_EQ(recorder.beeps(), std::vector<platform::BeepKind>{platform::BeepKind::Error});
  EXPECT_TRUE(desktop.started.isEmpty());
}

// Starting must return without waiting for the server, and closing must not wait until a pending
// request runs out. The two time limits are well above normal use but below a network timeout that
// would block.
TEST_F(OnlineWindows, ASilentServerDelaysNeitherStartNorClose) {
  ftptest::SilentServer silent;
  ASSERT_NE(silent.port(), 0);
  useServer(silent.port());
  QElapsedTimer t;
  t.start();
  Form_Update->StartService();
  Form_Browser->StartService();
  EXPECT_LT(t.elapsed(), 500);
  // Both are inside their first request now.
  apptest::pumpUntil([] { return false; }, 300);
  // Measures the close and the stop together, with both requests still unanswered.
  t.restart();
  ASSERT_TRUE(mainWindow().FormClose());
  Form_Update->StopService();
  EXPECT_LT(t.elapsed(), 1500);
  EXPECT_FALSE(Form_Update->UpdateReady);
}

// A name server that takes every question and answers none: the address
// service stays in its host test. The mail and shop commands say within
// their bound that there is no Internet, as the other online checks do, and
// a command that comes during that wait starts no wait of its own.
TEST_F(OnlineWindows, MailAndShopSayNoInternetWithinTheirBoundWhenNoNameIsAnswered) {
  // Holds every lookup until the test opens it. The counter is atomic because the lookups run on
  // other threads while the test polls it.
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> asked{0};
  };
  // Shared with the resolver, so a lookup that is still blocked keeps the gate alive.
  auto gate = std::make_shared<Gate>();
  platform::ScopedHostResolver silent([gate](const platform::HostQuery&) {
    // Counted before blocking, so the test can tell that a lookup has begun although it does not
    // return.
    ++gate->asked;
    std::unique_lock<std::mutex> lock(gate->mutex);
    // The condition is tested again after each wake-up and also lets a lookup through that arrives
    // after the opening.
    gate->opened.wait(lock, [&] { return gate->open; });
    return platform::HostLookup();
  });
  platform::Settings& s = platform::Settings::instance();
  s.setValue(platform::SettingKey::FtpHost, QStringLiteral("ftp.silent.invalid"));
  s.setValue(platform::SettingKey::InternetHosts, QStringLiteral("www.silent.invalid:443"));
  Form_Browser->StartService();
  // The commands must meet the service while it is stuck in its lookup, so the test waits for the
  // first question.
  ASSERT_TRUE(apptest::pumpUntil([&] { return gate->asked.load() > 0; }, 5000));
  // 20 steps for two seconds make 100 ms a step, and the limits for the measured time below follow
  // from this.
  Form_Browser->WaitSteps = 20;  // two seconds

  qint64 innerMs = -1;
  size_t boxesBeforeInner = 0;
  // The first command blocks this function, so the second can only come from a timer, fired by the
  // event loop that the first one runs while it waits. 300 ms lies well inside its two seconds.
  QTimer::singleShot(300, [&] {
    boxesBeforeInner = recorder.boxes().size();
    QElapsedTimer inner;
    inner.start();
    mainWindow().SpeedButton_KaufenClick(Form_Main);
    innerMs = inner.elapsed();
  });
  QElapsedTimer t;
  t.start();
  mainWindow().PopupMenu_Hilfe_EmailClick(Form_Main);
  const qint64 took = t.elapsed();
  // 100 ms less than the two seconds allows for coarse timers, while the upper limit catches a
  // second wait added to the first.
  EXPECT_GE(took, 1900);
  EXPECT_LT(took, 4000);
  ASSERT_GE(innerMs, 0) << "the second command did not come during the wait";
  EXPECT_LT(innerMs, 500) << "the second command waited on its own";
  // No box was up when the second command came, and there is one in all, so the two commands
  // together give a single message.
  EXPECT_EQ(boxesBeforeInner, 0u);
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_TRUE(recorder.boxes().front().text.startsWith(QStringLiteral("Es besteht keine Verbindung zum Internet.")));
  EXPECT_FALSE(Form_Browser->isVisible());
  EXPECT_TRUE(desktop.opened.isEmpty());

  // The shop says the same on its own.
  recorder.clear();
  // With no other command waiting, the shop waits and reports by itself.
  mainWindow().SpeedButton_KaufenClick(Form_Main);
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_FALSE(Form_Browser->isVisible());

  // Told to stop before the gate opens, so the service does not carry on with the late answer.
  Form_Browser->SuspendThread();
  {
    // The flag changes under the lock; otherwise a lookup could test it, miss the notice and then
    // sleep for good.
    std::lock_guard<std::mutex> lock(gate->mutex);
    gate->open = true;
  }
  gate->opened.notify_all();
  // The lookups left behind end before the resolver they use goes.
  EXPECT_TRUE(apptest::pumpUntil([] { return platform::LookupsInFlight() == 0; }, 5000));
}

TEST_F(OnlineWindows, InfoWindowShowsReleaseIdentifierAndTheLanguageOfTheLabel) {
  mainWindow().FrameDrucker()->PcIdentity = 0x00AB12CDu;
  struct Case {
    const char* label;
    const char* cancel;
    const char* mail;
  };
  // The label is matched trimmed and by its beginning. An unknown language falls back to German
  // here, whereas the query for the web pages falls back to EN.
  const std::vector<Case> cases = {{"", "Abbrechen", "E-Mail"},
                                   {"English (UK)", "Cancel", "E-mail"},
                                   {" Français", "Annuler", "E-mail"},
                                   {"Italiano", "Abbrechen", "E-Mail"}};
  for (const Case& c : cases) {
    mainWindow().FrameService()->Label_Sprache->setText(QString::fromUtf8(c.label));
    // Called for each label, because the texts are chosen when the window is shown.
    FormInfo->FormShow();
    EXPECT_EQ(FormInfo->SpeedButtonAbbrechen->text(), QString::fromUtf8(c.cancel)) << c.label;
    EXPECT_EQ(FormInfo->SpeedButtonEmail->text(), QString::fromUtf8(c.mail)) << c.label;
    const QStringList lines = FormInfo->Memo->toPlainText().split('\n');
    // A fatal check, since the indexed reads below need the lines to exist.
    ASSERT_EQ(lines.size(), 21) << c.label;
    EXPECT_EQ(lines.at(0), "Version: Rivezu50 V02.00-96");
    EXPECT_EQ(lines.at(1), "Release: 13.12.2024 @ 14:00");
    EXPECT_EQ(lines.at(2), "ID:      00AB12CD");
    EXPECT_EQ(lines.at(3), "");
    EXPECT_EQ(lines.at(12), "");
  }
  // The text can be neither focused nor edited, and still reads black.
  FormInfo->show();
  EXPECT_FALSE(FormInfo->Memo->isEnabled());
  // Disabled text is usually drawn grey, so the window is rendered and searched for a pixel with a
  // grey value under 40 of 255. One such pixel is enough and ends both loops.
  const QImage shown = FormInfo->Memo->viewport()->grab().toImage();
  bool black = false;
  for (int y = 0; y < shown.height() && !black; ++y)
    for (int x = 0; x < shown.width() && !black; ++x) black = qGray(shown.pixel(x, y)) < 40;
  EXPECT_TRUE(black);
  FormInfo->hide();
}

TEST_F(OnlineWindows, InfoInternetNeedsTheInternetAndPicksTheSiteByLanguage) {
  QTcpServer probe;
  // Opened and closed again to get a port that refuses connections at once.
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const quint16 closedPort = probe.serverPort();
  probe.close();
  platform::Settings& s = platform::Settings::instance();
  s.setValue(platform::SettingKey::InternetHosts, QStringLiteral("127.0.0.1:%1").arg(closedPort));
  FormInfo->show();
  FormInfo->SpeedButtonInternetClick();
  // After a failed Internet test the window stays open and one message is shown; a successful one
  // hides it, as the loop below checks.
  EXPECT_TRUE(FormInfo->isVisible());
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_TRUE(desktop.opened.isEmpty());

  QTcpServer internet;
  ASSERT_TRUE(internet.listen(QHostAddress::LocalHost));
  s.setValue(platform::SettingKey::InternetHosts, QStringLiteral("127.0.0.1:%1").arg(internet.serverPort()));
  struct Case {
    const char* label;
    const QString* site;
  };
  // An empty label counts as German and leads to the main site, every other language here to the
  // second. The cases keep pointers to the keys, so the expected address is read from the
  // settings.
  const std::vector<Case> cases = {{"", &platform::SettingKey::InfoSiteMain},
                                   {"Deutsch", &platform::SettingKey::InfoSiteMain},
                                   {"English", &platform::SettingKey::InfoSiteSecond},
                                   {"Italiano", &platform::SettingKey::InfoSiteSecond}};
  for (const Case& c : cases) {
    desktop.opened.clear();
    mainWindow().FrameService()->Label_Sprache->setText(QString::fromUtf8(c.label));
    // Shown anew in each round, because the click before has hidden it.
    FormInfo->show();
    FormInfo->SpeedButtonInternetClick();
    EXPECT_EQ(desktop.opened, QStringList{s.value(*c.site)}) << c.label;
    EXPECT_FALSE(FormInfo->isVisible()) << c.label;
  }
}

TEST_F(OnlineWindows, InfoEscapeClosesAndEnterDoesNothing) {
  FormInfo->show();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // sendEvent delivers at once and does not take ownership, so the event may live on the stack and
  // the result can be checked on the next line. Enter goes first, since Escape hides the window.
  QCoreApplication::sendEvent(FormInfo, &enter);
  EXPECT_TRUE(FormInfo->isVisible());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(FormInfo, &escape);
  EXPECT_FALSE(FormInfo->isVisible());
}

TEST_F(OnlineWindows, LanguageSectionsOfTheOnlineWindows) {
  // The entries carry no keys: their place below the section name decides which text they fill, so
  // the first line of [Update] becomes ReadyText and the second QuestionText.
  QStringList body{"[Update]", "U#1", "U#2", "[Browser]", "B#1", "B#2", "B#3"};
  const QString path = root.path() + "/LANGUAGE/t.lng";
  ASSERT_TRUE(testsupport::writeFile(path, langtest::build(langtest::fileLines(body))));
  // A return value of 1 means the file was loaded; without it the texts below would still be the
  // built-in ones.
  ASSERT_EQ(Form_Sprachen->LoadLanguageFile(path), 1);
  EXPECT_EQ(Form_Update->ReadyText, "U#1");
  EXPECT_EQ(Form_Update->QuestionText, "U#2");
  EXPECT_EQ(Form_Browser->NoInternetText, "B#1");
  EXPECT_EQ(Form_Browser->NoDataText, "B#2");
  EXPECT_EQ(Form_Browser->LoadingText, "B#3");
}

}  // namespace
