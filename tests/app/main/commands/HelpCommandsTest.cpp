/*
 * Drives the help menu and shop commands of a started program and checks what they hand to the
 * desktop. A page address travels from URL.BRW on a loopback FTP server through the address
 * service of Form_Browser to the command, which appends the query built by the main window.
 * RecordingDesktop keeps the result in its opened and started lists, so a test sees the exact
 * address or program. Server ports and hosts reach the program through the shared settings, which
 * have to be filled before the service or an Internet test runs.
 */
#include "MainCmdsFixture.h"

#include "common/RecordingDesktop.h"
#include "online/FtpTestServer.h"

#include "platform/DataRoot.h"
#include "platform/DesktopOpen.h"
#include "platform/Settings.h"
#include "platform/TextList.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTcpServer>

using namespace maincmds;

namespace {

// The FTP server and the Internet listener come into being with the first serveUrlFile call, so
// tests of the manual, the support or the windows run without them.
class HelpCommandsTest : public MainCmdsTest {
 protected:
  // Settings are one shared object, so the ports written by a test are taken back before the base
  // class ends its part.
  void TearDown() override {
    platform::Settings::instance().reset();
    MainCmdsTest::TearDown();
  }
  // Puts the address file on a loopback FTP server (none: no file there),
  // with the Internet test answered on this machine, and starts the address
  // service afresh.
  void serveUrlFile(const QStringList* lines) {
    // Set up once per test: later calls only exchange the file, and the ports in the settings stay
    // valid. A failed ASSERT here leaves only this helper, not the calling test.
    if (!ftp) {
      ftp = std::make_unique<ftptest::FtpTestServer>();
      ASSERT_TRUE(ftp->ok());
      // Without a port argument the system picks a free one, which serverPort() reports for
      // InternetHosts below.
      ASSERT_TRUE(internet.listen(QHostAddress::LocalHost));
      platform::Settings& s = platform::Settings::instance();
      s.setValue(platform::SettingKey::FtpHost, QStringLiteral("127.0.0.1"));
      s.setValue(platform::SettingKey::FtpPort, QString::number(ftp->port()));
      // The loopback server has no TLS.
      s.setValue(platform::SettingKey::FtpAllowPlain, QStringLiteral("1"));
      s.setValue(platform::SettingKey::InternetHosts, QStringLiteral("127.0.0.1:%1").arg(internet.serverPort()));
    }
    if (lines)
      ASSERT_TRUE(ftp->put("Rivezu50/URL.BRW", (lines->join("\r\n") + "\r\n").toUtf8()));
    else
      ftp->remove("Rivezu50/URL.BRW");
    // Comes last, so the service finds ports and file in place when it starts.
    Form_Browser->StartService();
  }
  void writeUrlFile(const QStringList& lines) { serveUrlFile(&lines); }
  // Taken from the program itself, so the page tests check how address and query are joined; the
  // content of the query has its own test.
  QString query() const { return mainWindow(m).MakerPageQuery(); }

  // Nothing leaves the test: the desktop only records what it is handed.
  testsupport::RecordingDesktop desktop;
  std::unique_ptr<ftptest::FtpTestServer> ftp;
  QTcpServer internet;
};

TEST(LanguageQueryPart, FollowsThePrefixOfTheLanguageLabel) {
  struct Case {
    const char* label;
    const char* part;
  };
  // The label is trimmed and then compared by its beginning, with case. Blank counts as German,
  // "Franç" is too short for French, and what matches neither German nor French, such as "deutsch"
  // in small letters, ends at EN.
  const Case cases[] = {{"", "&Sprache=DE"},
                        {"   ", "&Sprache=DE"},
                        {"Deutsch", "&Sprache=DE"},
                        {"  Deutsch (Schweiz) ", "&Sprache=DE"},
                        {"English (UK)", "&Sprache=EN"},
                        {"Français (Suisse)", "&Sprache=FR"},
                        {"Franç", "&Sprache=EN"},
                        {"Italiano", "&Sprache=EN"},
                        {"deutsch", "&Sprache=EN"}};
  for (const Case& c : cases)
    EXPECT_EQ(TForm_Main::LanguageQueryPart(QString::fromUtf8(c.label)), QString::fromLatin1(c.part)) << c.label;
}

TEST_F(HelpCommandsTest, TheQueryCarriesIdentifierSystemLanguageAndColour) {
  mainWindow(m).FormColour() = QColor(0xD4, 0xD0, 0xC8);
  // The identifier is written as eight upper-case hex digits, so 0xAB12 gets four leading zeros.
  mainWindow(m).FrameDrucker()->PcIdentity = 0xAB12u;
  mainWindow(m).FrameService()->Label_Sprache->setText(QStringLiteral(" Français"));
  EXPECT_EQ(query(), QStringLiteral("?ID=0000AB12&System=Rivezu50&Sprache=FR&FarbeHintergrund=D4D0C8"));
  // With the top bit set the number must still print as unsigned, without a minus sign.
  mainWindow(m).FrameDrucker()->PcIdentity = 0xFFFFFFFFu;
  EXPECT_TRUE(query().startsWith(QStringLiteral("?ID=FFFFFFFF&")));
}

TEST_F(HelpCommandsTest, MailAndShopOpenOnePageUntilTheBrowserIsClosed) {
  // The lines are a switch, the mail address and the shop address, in this order.
  writeUrlFile({"1", "https://mail.example.com/form.php", "https://shop.example.com/index.php"});
  mainWindow(m).PopupMenu_Hilfe_EmailClick(m);
  // The test pumps no events itself, so the address must have arrived by the time the click
  // returns.
  ASSERT_EQ(desktop.opened, QStringList{"https://mail.example.com/form.php" + query()});
  EXPECT_TRUE(Form_Browser->isVisible());
  EXPECT_EQ(Form_Browser->windowTitle(), QStringLiteral("Rediviz - Redad AG"));

  // Open: the shop only brings the window to the front.
  mainWindow(m).SpeedButton_KaufenClick(m);
  EXPECT_EQ(desktop.opened.size(), 1);
  EXPECT_EQ(Form_Browser->windowTitle(), QStringLiteral("Rediviz - Redad AG"));

  // Hiding the window counts as closing it: the next command opens its page again and sets its own
  // title.
  Form_Browser->hide();
  mainWindow(m).SpeedButton_KaufenClick(m);
  ASSERT_EQ(desktop.opened.size(), 2);
  EXPECT_EQ(desktop.opened.at(1), "https://shop.example.com/index.php" + query());
  EXPECT_EQ(Form_Browser->windowTitle(), QStringLiteral("Rudizaz - Redad AG"));
  Form_Browser->hide();
}

TEST_F(HelpCommandsTest, WithoutUsableAddressesNothingIsOpened) {
  // In turn: switched off, shop line missing, schemes other than https, plain http with a host
  // that only begins like the shop's, and blank entries. In the second case the mail address is
  // well formed, yet the mail command opens nothing either.
  const QStringList files[] = {{"0", "https://mail.example.com/", "https://shop.example.com/"},
                               {"1", "https://mail.example.com/"},
                               {"1", "file:///etc/passwd", "javascript:alert(1)"},
                               {"1", "http://mail.example.com/", "https://shop.example.com.evil.net/"},
                               {"1", "   ", ""}};
  for (const QStringList& lines : files) {
    writeUrlFile(lines);
    mainWindow(m).PopupMenu_Hilfe_EmailClick(m);
    mainWindow(m).SpeedButton_KaufenClick(m);
    // A window left open would keep the commands of the next round from trying to open a page, and
    // the check would prove nothing.
    Form_Browser->hide();
    EXPECT_TRUE(desktop.opened.isEmpty()) << lines.join('|').toStdString();
  }
  // A file that was fetched but holds no usable address is passed over without a message; only the
  // missing file below brings one.
  EXPECT_TRUE(recorder.boxes().empty());
  // No file on the server: the user hears that the service is unreachable.
  serveUrlFile(nullptr);
  mainWindow(m).PopupMenu_Hilfe_EmailClick(m);
  EXPECT_FALSE(Form_Browser->isVisible());
  EXPECT_TRUE(desktop.opened.isEmpty());
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_TRUE(recorder.boxes().front().text.startsWith(QStringLiteral("Es besteht keine Verbindung zum Internet.")));
}

TEST_F(HelpCommandsTest, TheManualIsChosenInTheHelpFolderAndHandedToTheViewer) {
  const QString help = mainWindow(m).PathTable().value(platform::PathIndex::PathHelp);
  QDir().mkpath(help);
  // The file is never created: the scripted dialog returns the path and the desktop only records
  // it.
  const QString manual = help + QStringLiteral("Handbuch.pdf");
  chooseInDialog(manual);

  // While the main window is disabled the command must return before it asks for a file, hence no
  // dialog is counted.
  m->setEnabled(false);  // a report prints
  mainWindow(m).PopupMenu_Hilfe_HilfeClick(m);
  EXPECT_EQ(dialogShown, 0);
  m->setEnabled(true);

  mainWindow(m).PopupMenu_Hilfe_HilfeClick(m);
  ASSERT_EQ(dialogShown, 1);
  EXPECT_TRUE(dialogCaption.startsWith(QStringLiteral("Öffnen Benutzerhandbuch")));
  EXPECT_EQ(QDir::cleanPath(Form_FileDialog->GetRootFolder()), QDir::cleanPath(help));
  // The viewer gets the path as a file URL, not as a plain path.
  EXPECT_EQ(desktop.opened, QStringList{QUrl::fromLocalFile(manual).toString()});

  chooseInDialog(QString());
  mainWindow(m).PopupMenu_Hilfe_HilfeClick(m);
  EXPECT_EQ(desktop.opened.size(), 1) << "Cancel opens nothing";
  EXPECT_EQ(errorBeeps(), 0);
}

TEST_F(HelpCommandsTest, SupportNeedsTheInternetAndPrefersTheLocalProgram) {
  // A closed port on this machine: no Internet.
  QTcpServer probe;
  // Listening and closing again yields a port on which nobody answers, so the connection is
  // refused at once and the test need not sit out a timeout.
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const quint16 closedPort = probe.serverPort();
  probe.close();
  platform::Settings::instance().setValue(platform::SettingKey::InternetHosts,
                                          QStringLiteral("127.0.0.1:%1").arg(closedPort));
  mainWindow(m).PopupMenu_Hilfe_SupportClick(m);
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_TRUE(recorder.boxes().front().text.startsWith(QStringLiteral("Es besteht keine Verbindung zum Internet.")));
  EXPECT_TRUE(desktop.opened.isEmpty());
  EXPECT_TRUE(desktop.started.isEmpty());

  QTcpServer internet;
  ASSERT_TRUE(internet.listen(QHostAddress::LocalHost));
  platform::Settings::instance().setValue(platform::SettingKey::InternetHosts,
                                          QStringLiteral("127.0.0.1:%1").arg(internet.serverPort()));
  mainWindow(m).PopupMenu_Hilfe_SupportClick(m);
  // With the Internet there and no local program, the address from the settings is opened instead.
  EXPECT_EQ(desktop.opened, QStringList{platform::Settings::instance().value(platform::SettingKey::SupportUrl)});
  EXPECT_TRUE(desktop.started.isEmpty());

  const QString folder = mainWindow(m).PathTable().value(platform::PathIndex::PathTeamViewer);
  QDir().mkpath(folder);
  QFile program(folder + QStringLiteral("TeamViewerQS.exe"));
  // An empty file is enough, because only its presence decides and the recording desktop does not
  // run it.
  ASSERT_TRUE(program.open(QIODevice::WriteOnly));
  program.close();
  mainWindow(m).PopupMenu_Hilfe_SupportClick(m);
  EXPECT_EQ(desktop.started, QStringList{program.fileName()});
  // Still the one page from before: the local program replaces the web page and is not started in
  // addition to it.
  EXPECT_EQ(desktop.opened.size(), 1);

  // The desktop refuses: the error beep, and the program goes on.
  platform::desktopLauncher().startProgram = [](const QString&, const QString&) { return false; };
  mainWindow(m).PopupMenu_Hilfe_SupportClick(m);
  EXPECT_EQ(errorBeeps(), 1);
}

TEST_F(HelpCommandsTest, ModeAndInfoOpenTheirWindowsModally) {
  QList<QWidget*> shown;
  // Stands in for the modal loop, which would block the test until somebody closed the window.
  mainWindow(m).ShowModal() = [&shown](QWidget* w) {
    shown << w;
    return 0;
  };
  m->findChild<QAction*>("Bedienungsmodus")->trigger();
  m->findChild<QAction*>("PopupMenu_Hilfe_Info")->trigger();
  // Compares the order too: the mode window was triggered first, the info window second.
  EXPECT_EQ(shown, (QList<QWidget*>{FormServiceModusRivezu50, FormInfo}));
}

}  // namespace
