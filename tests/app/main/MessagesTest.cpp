/*
 * Checks the message boxes, the message window and the two network helpers, name resolution and
 * the reachability check. The fixture tests read boxes and beeps from a recorder, while one test
 * opens a real QMessageBox and accepts it from a timer. Boxes take their language from the text of
 * Label_Sprache at the moment they are shown, so a test sets the label first. Settings is one
 * instance for the whole process, so a test that changes it in the suite's own process resets it
 * before it ends.
 */
#include "app/AppFixture.h"
#include "common/FullListener.h"
#include "common/MainWindowAccess.h"

#include "app/main/UnitMessage.h"
#include "platform/Settings.h"
#include "printers/PrinterWayBack.h"
#include "platform/WorkerThread.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

#include <thread>

using namespace apptest;

// Outer blanks are ignored and whatever follows the language name does not count, so "  Deutsch
// (Schweiz) " is German. Case and cedilla do count: "deutsch" and "Francais" fall through to
// English, as does an unknown language. An empty or blank label means German.
TEST(MessageLanguageTest, PrefixOfTheLanguageLabelDecides) {
  struct Case {
    QString caption;
    MessageLanguage expected;
  };
  const Case cases[] = {
      {"Deutsch", MessageLanguage::German},
      {"  Deutsch (Schweiz) ", MessageLanguage::German},
      {"", MessageLanguage::German},
      {"   ", MessageLanguage::German},
      {"Français", MessageLanguage::French},
      {" Français (Suisse)", MessageLanguage::French},
      {"Francais", MessageLanguage::English},
      {"deutsch", MessageLanguage::English},
      {"English", MessageLanguage::English},
      {"Español", MessageLanguage::English},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageOfLabel(c.caption), c.expected) << c.caption.toStdString();
}

using MessagesTest = AppFixture;

TEST_F(MessagesTest, CommonBoxesFollowTheLanguageLabel) {
  start();
  struct Case {
    QString label;
    std::function<void()> show;
    platform::MessageKind kind;
    QString text;
  };
  const Case cases[] = {
      {"", ShowNoInternetMessage, platform::MessageKind::Information, "Es besteht keine Verbindung zum Internet."},
      {"Français", ShowNotAvailableMessage, platform::MessageKind::Information,
       "Cette fonction n'est actuellement pas disponible."},
      {"English", ShowAdministratorOnlyMessage, platform::MessageKind::Information,
       "This function is only allowed in administrator mode."},
      {"Deutsch", ShowOutOfMemoryMessage, platform::MessageKind::Error,
       "Zuwenig Arbeitsspeicher (RAM), bitte den PC neu starten."},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that a size of exactly 1 proves that this case's call showed one
    // box, neither none nor two.
    recorder.clear();
    mainWindow().FrameService()->Label_Sprache->setText(c.label);
    c.show();
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].kind, c.kind);
    // The common boxes add a blank and two line feeds to their text; the table holds the text
    // without them.
    EXPECT_EQ(recorder.boxes()[0].text, c.text + " \n\n");
    EXPECT_EQ(recorder.boxes()[0].caption, "Rivezu50 - Redad AG");
  }
}

// The box that tells that a printer may wait in its PC state speaks the
// session's language alone, as the common boxes do, whichever thread asks
// for it; the printer's row keeps its fixed word.
TEST_F(MessagesTest, TheLeftOutBoxFollowsTheLanguageLabel) {
  start();
  struct Case {
    QString label;
    QString text;
  };
  const Case cases[] = {
      {"", "EIER1:\n\nDer Drucker wartet im PC-Zustand."},
      {"Français", "EIER1:\n\nL'imprimante attend dans son état PC."},
      {"English", "EIER1:\n\nThe printer waits in its PC state."},
      {"Deutsch", "EIER1:\n\nDer Drucker wartet im PC-Zustand."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label.toStdString());
    recorder.clear();
    mainWindow().FrameService()->Label_Sprache->setText(c.label);
    std::thread job([] { printers::PrinterWayBack::TellLeftOut("EIER1"); });
    // The join blocks the GUI thread, so TellLeftOut must return without waiting for that thread,
    // or both would wait for ever. The box may therefore still be pending here, and the loop below
    // serves events until it is recorded or 5 seconds are over.
    job.join();
    QElapsedTimer waited;
    waited.start();
    while (recorder.boxes().empty() && waited.elapsed() < 5000) QCoreApplication::processEvents();
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].text, c.text);
  }
  EXPECT_EQ(printers::PrinterWayBack::LeftOutWord(), "FEHLER PC-ZUSTAND");
}

TEST(MessageBoxThreadTest, BoxFromAWorkerThreadIsShownByTheGuiThread) {
  // The real box service (no recorder): the box must be built and run on the
  // GUI thread while the worker waits for it.
  testsupport::ScopedDataRoot root;
  // An unset variable gives a null QByteArray, which differs from one set to an empty value. The
  // last line of the test relies on this to put back only what was there.
  const QByteArray oldNonInteractive = qgetenv("RIVEZU50_NONINTERACTIVE");
  qunsetenv("RIVEZU50_NONINTERACTIVE");
  CreateWindows();
  mainWindow().FrameService()->Label_Sprache->setText("Français");

  QString shownText;
  bool shownOnGuiThread = false;
  QTimer closer;
  closer.setInterval(10);
  // The modal box runs its own event loop on the GUI thread, and this timer keeps firing inside
  // it. Each tick looks for an active modal message box, finds none until it has opened, then
  // notes its text and accepts it, which lets the waiting worker go on.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shownText = box->text();
      // A QObject belongs to the thread that created it, so this shows where the box was built.
      shownOnGuiThread = box->thread() == QApplication::instance()->thread();
      box->accept();
    }
  });
  closer.start();

  class Worker : public platform::WorkerThread {
   public:
    Worker() : WorkerThread("BoxWorker") {}

   protected:
    void Execute() override { ShowNoInternetMessage(); }
  } worker;
  worker.Resume();
  // The GUI thread has to keep serving events here; blocking on the worker instead would leave the
  // box unshown and the worker waiting.
  EXPECT_TRUE(pumpUntil([&] { return worker.isFinished(); }, 10000));
  EXPECT_EQ(shownText, "Il n'y a pas de connexion à Internet. \n\n");
  EXPECT_TRUE(shownOnGuiThread);
  closer.stop();
  DestroyWindows();
  if (!oldNonInteractive.isNull()) qputenv("RIVEZU50_NONINTERACTIVE", oldNonInteractive);
}

// Failure of whatever kind comes back as an empty string. The 252 letters form a single label, far
// above the 63 that DNS allows, and the top-level name "invalid" is reserved never to resolve.
TEST(InternetTest, NameResolutionGivesTheFirstIpv4AddressOnly) {
  EXPECT_EQ(ResolveHostName("localhost"), "127.0.0.1");
  EXPECT_EQ(ResolveHostName("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(ResolveHostName("::1"), "");  // IPv6 only
  EXPECT_EQ(ResolveHostName(""), "");
  EXPECT_EQ(ResolveHostName(QString(252, 'a')), "");
  EXPECT_EQ(ResolveHostName("name.invalid"), "");
}

TEST(InternetTest, ReachableOnlyWhenAConfiguredHostAcceptsAConnection) {
  QTcpServer listening;
  ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
  quint16 closedPort = 0;
  {
    // Port 0 lets the system pick a free port. The server closes at the end of this block, so its
    // port number is known but nobody listens there, whereas the outer server stays open for the
    // whole test.
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    closedPort = gone.serverPort();
  }
  const QString open = QStringLiteral("127.0.0.1:%1").arg(listening.serverPort());
  const QString closed = QStringLiteral("127.0.0.1:%1").arg(closedPort);
  struct Case {
    QString hosts;
    int expected;
  };
  // Entries are separated by commas and one that accepts is enough. An entry without a port, or
  // with port 0, counts as not reachable and does not upset the rest of the list.
  const Case cases[] = {
      {open, 1},
      {closed + "," + open, 1},  // the second host counts too
      {closed, 0},               // the name resolves, but nothing answers
      {"keinport," + closed, 0},
      {"localhost:0", 0},
      {"", 0},
  };
  platform::Settings& s = platform::Settings::instance();
  for (const Case& c : cases) {
    s.setValue(platform::SettingKey::InternetHosts, c.hosts);
    EXPECT_EQ(IsInternetReachable(), c.expected) << c.hosts.toStdString();
  }
  s.reset();
}

// A loopback port whose calls are neither accepted nor refused, as with a
// route that drops everything, as "host:port".
QString silentHostPort(const testsupport::FullListener& silent) {
  return QStringLiteral("127.0.0.1:%1").arg(silent.port);
}

// The check on the window thread waits with its bound while the window is
// painted and timers run, and gives up as soon as the program's end begins.
TEST(InternetTest, AHostThatNeverAnswersHoldsNeitherTheWindowNorTheEnd) {
  testsupport::FullListener silent;
  platform::Settings& s = platform::Settings::instance();
  s.setValue(platform::SettingKey::InternetHosts, silentHostPort(silent));
  bool served = false;
  // Nothing else in this test runs an event loop, so the flag can only turn true if
  // IsInternetReachable serves events while it waits.
  QTimer::singleShot(200, [&] { served = true; });
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(IsInternetReachable(), 0);
  EXPECT_TRUE(served) << "the window thread served nothing while it waited";
  EXPECT_LT(t.elapsed(), 8000);
  s.reset();
}

// The result becomes the exit code of the death test's child: 0 for a check cut short, 1 if the
// silent host was taken as reachable, 2 if the check went on too long. The end begins at 300 ms,
// which leaves about 1200 ms to give up.
int endDuringTheCheck() {
  testsupport::FullListener silent;
  platform::Settings::instance().setValue(platform::SettingKey::InternetHosts, silentHostPort(silent));
  QTimer::singleShot(300, [] { platform::EndMessageBoxes(); });
  QElapsedTimer t;
  t.start();
  if (IsInternetReachable() != 0) return 1;
  return t.elapsed() < 1500 ? 0 : 2;
}

// The end is for good: in a process of its own.
TEST(InternetTestDeathTest, TheEndCutsTheCheckShort) {
  // The threadsafe style runs the test binary anew for the child, so EndMessageBoxes does not end
  // the boxes of the tests that follow.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(endDuringTheCheck()), ::testing::ExitedWithCode(0), "");
}

// A second call while the window is open replaces the text but neither beeps nor raises Shown
// above 1. Closing sets Shown back to 0, after which the next call beeps again. The title gets one
// leading blank, though the captions passed have two or none.
TEST_F(MessagesTest, MessageWindowBeepsOnceAndReplacesSilver) {
  start();
  TFormMessage* m = FormMessage;
  ASSERT_NE(m, nullptr);
  m->ShowMessagePanel("  Rapport  ", "Seite 1", false, QColor(255, 255, 0));
  m->ShowMessagePanel("Rapport", "Seite 2", false, QColor(255, 255, 0));
  EXPECT_EQ(recorder.beeps(), std::vector<platform::BeepKind>{platform::BeepKind::Exclamation});
  EXPECT_EQ(m->windowTitle(), " Rapport");
  EXPECT_EQ(m->PanelMain->text(), "Seite 2");
  EXPECT_EQ(m->Shown, 1);
  EXPECT_TRUE(m->PanelUnten1->isHidden());
  EXPECT_TRUE(m->PanelUnten2->isHidden());
  m->close();
  EXPECT_EQ(m->Shown, 0);

  recorder.clear();
  m->ShowMessagePanel("Fehler", "Text", false, QColor(255, 0, 0));
  EXPECT_EQ(recorder.beeps(), std::vector<platform::BeepKind>{platform::BeepKind::Error});
  m->close();

  // Silver, 192 in all three channels, is not painted as given; the panel takes the platform's
  // button face colour.
  m->ShowMessagePanel("Info", "Text", false, QColor(192, 192, 192));
  EXPECT_EQ(m->PanelMain->palette().color(QPalette::Window), platform::buttonFaceColour());
  m->close();
}

TEST_F(MessagesTest, MessageWindowShownModalWhileModelessClosesAndReopens) {
  start();
  TFormMessage* m = FormMessage;
  m->ShowMessagePanel("Rapport", "Seite 1", false, QColor(255, 255, 0));
  // Drops the beep of the modeless showing, so the single beep counted at the end belongs to the
  // modal one.
  recorder.clear();
  int result = -1;
  bool wasShownModal = false;
  // The modal call below returns only when the window closes, so whatever has to happen meanwhile
  // is queued beforehand and runs in its event loop.
  QTimer::singleShot(20, [&] {
    wasShownModal = m->isModal() && m->isVisible();
    // A caller that shows the Ja/Nein panel gets the keys.
    m->PanelUnten2->show();
    // Sent straight to the window, so the test does not depend on which widget has the keyboard
    // focus.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(m, &enter);
  });
  QTimer::singleShot(3000, m, [m] { m->close(); });  // never hang the suite; gone with the window
  m->ShowMessagePanel("Rapport", "Seite 2", true, QColor(255, 255, 0));
  result = m->result();
  EXPECT_TRUE(wasShownModal);
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(m->Shown, 0);
  // Closed in between, so the modal showing beeps again.
  EXPECT_EQ(recorder.beeps().size(), 1u);
}
