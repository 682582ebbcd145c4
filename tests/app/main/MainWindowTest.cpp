#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"

#include "app/widgets/ClickLabel.h"
#include "app/main/MainServices.h"
#include "app/main/UnitMessage.h"
#include "app/group/UnitAuswahl.h"
#include "editors/Unitbarcode.h"
#include "printers/Unitservicecomport.h"
#include "platform/SingleInstance.h"
#include "platform/TextList.h"
#include "model/DrucktextUnit.h"
#include "printers/PrinterLink.h"
#include "platform/WindowHelpers.h"

#include <thread>

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QLabel>
#include <QDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>

#include <sys/inotify.h>
#include <unistd.h>

using namespace apptest;

namespace {

// Settings files that appear in a folder, in the order the kernel saw them
// (a save writes a temporary file and then links or renames it into place).
class RenameWatch {
 public:
  explicit RenameWatch(const QString& folder) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) inotify_add_watch(fd_, folder.toLocal8Bit().constData(), IN_MOVED_TO | IN_CREATE);
  }
  ~RenameWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  QStringList names() {
    QStringList out;
    alignas(inotify_event) char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      for (char* p = buf; p < buf + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        const QString name = e->len ? QString::fromLocal8Bit(e->name) : QString();
        if (QRegularExpression(QStringLiteral("^Rivezu50_\\d+\\.ini$")).match(name).hasMatch()) out.append(name);
        p += sizeof(inotify_event) + e->len;
      }
    }
    return out;
  }

 private:
  int fd_ = -1;
};

void sendKey(QWidget* target, int key, Qt::KeyboardModifiers mods) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods);
  QApplication::sendEvent(target, &release);
}

int errorBeeps(const platform::MessageRecorder& r) {
  int n = 0;
  for (auto b : r.beeps()) n += b == platform::BeepKind::Error;
  return n;
}

}  // namespace

using MainWindowTest = AppFixture;

TEST_F(MainWindowTest, CloseIsRefusedWhileBusyAndWritesNothing) {
  start();
  struct Case {
    const char* what;
    std::function<void(bool)> set;
  };
  const Case cases[] = {
      {"search wizard shown", [](bool on) { Form_AssistentDruckersuchen->setVisible(on); }},
      {"main window disabled", [](bool on) { Form_Main->setEnabled(!on); }},
      {"printer action running", [](bool on) { mainWindow().FrameDrucker()->Panel_Aktion->setEnabled(!on); }},
      {"counter running", [](bool on) { mainWindow().FrameZaehler()->Words.CounterState[1] = on ? 2 : 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder.clear();
    c.set(true);
    EXPECT_FALSE(Form_Main->close());
    c.set(false);
    EXPECT_TRUE(Form_Main->isVisible());
    EXPECT_EQ(errorBeeps(recorder), 1);
    EXPECT_TRUE(recorder.boxes().empty());
  }

  // Unsaved group data: the group page comes forward with the box.
  recorder.clear();
  mainWindow().SpeedButton_DrucktextgruppeSpeichern()->show();
  EXPECT_FALSE(Form_Main->close());
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::Error);
  EXPECT_EQ(recorder.boxes()[0].text,
            "Bitte speichern oder schliessen Sie die geöffneten Daten \num Datenverlust zu vermeiden. \n\n");
  EXPECT_FALSE(mainWindow().FrameAuswahl()->isHidden());
  EXPECT_TRUE(Form_Main->isVisible());

  for (const char* f : {"Rivezu50_0.ini", "Rivezu50_4.ini"}) EXPECT_FALSE(QFileInfo::exists(config(f))) << f;
  // The instance lock is still held.
  platform::SingleInstance second;
  EXPECT_FALSE(second.acquire(root.path()));
}

// A group load or save keeps the window answering while it runs: a close
// that comes then is refused with the beep of a busy window, whether or not
// the group being replaced was unsaved, and nothing is written.
TEST_F(MainWindowTest, CloseIsRefusedWhileAGroupLoads) {
  start();
  const QString group = root.path() + QStringLiteral("/LEER.gw5");
  ASSERT_TRUE(platform::saveTextList(group, QStringLiteral("V06.00|-|0|LEER|0|0|0|0||-|-").split(QLatin1Char('|'))));
  for (const bool unsaved : {true, false}) {
    SCOPED_TRACE(unsaved ? "unsaved group replaced" : "saved group replaced");
    recorder.clear();
    mainWindow().SpeedButton_DrucktextgruppeSpeichern()->setVisible(unsaved);
    int closes = 0;
    bool closed = false;
    const QMetaObject::Connection during =
        QObject::connect(mainWindow().FrameAuswahl(), &TFrame_Auswahl::busyShown, Form_Main, [&closes, &closed] {
          ++closes;
          closed = Form_Main->close();
        });
    EXPECT_EQ(mainWindow().OpenGroupFile(group, 1, 1), 0);
    QObject::disconnect(during);
    ASSERT_EQ(closes, 1);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(Form_Main->isVisible());
    EXPECT_EQ(errorBeeps(recorder), 1);
    EXPECT_TRUE(recorder.boxes().empty());
  }
  // A close that comes while the load lets no event through (its layout)
  // waits in the queue: it is refused all the same, not carried out once
  // the load is over.
  {
    SCOPED_TRACE("close queued during the load");
    recorder.clear();
    mainWindow().SpeedButton_DrucktextgruppeSpeichern()->setVisible(false);
    const QMetaObject::Connection during =
        QObject::connect(mainWindow().FrameAuswahl(), &TFrame_Auswahl::busyShown, Form_Main,
                         [] { QCoreApplication::postEvent(Form_Main, new QCloseEvent); });
    EXPECT_EQ(mainWindow().OpenGroupFile(group, 1, 1), 0);
    QObject::disconnect(during);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Form_Main->isVisible());
    EXPECT_EQ(errorBeeps(recorder), 1);
  }
  for (const char* f : {"Rivezu50_0.ini", "Rivezu50_4.ini"}) EXPECT_FALSE(QFileInfo::exists(config(f))) << f;
  // Once the load has ended, the close goes through.
  EXPECT_TRUE(Form_Main->close());
}

TEST_F(MainWindowTest, NormalCloseSavesInOrderAndKeepsListsItDidNotUnderstand) {
  QStringList printerList;
  for (int i = 0; i < 30; ++i) printerList.append(i == 3 ? "1" : "0");
  QStringList counters{"V03.00"};
  for (int i = 0; i < 40; ++i) counters.append(QString::number(i));
  for (const char* f : {"Rivezu50_1.ini", "Rivezu50_2.ini", "Rivezu50_3.ini"})
    ASSERT_TRUE(platform::saveTextList(config(f), printerList));
  ASSERT_TRUE(platform::saveTextList(config("Rivezu50_5.ini"), counters));
  start();
  mainWindow().SpeedButton_ZaehlerClick(nullptr);

  RenameWatch watch(root.path() + "/CONFIG");
  EXPECT_TRUE(Form_Main->close());
  EXPECT_EQ(watch.names(), QStringList({"Rivezu50_4.ini", "Rivezu50_0.ini", "Rivezu50_1.ini", "Rivezu50_2.ini",
                                        "Rivezu50_3.ini", "Rivezu50_5.ini"}));
  QStringList lines;
  ASSERT_TRUE(platform::loadTextList(config("Rivezu50_0.ini"), lines));
  ASSERT_EQ(lines.size(), 26);
  EXPECT_EQ(lines[0], "V02.00");
  // Always back on the printer page at the next start.
  EXPECT_EQ(lines.mid(6, 3), QStringList({"0", "1", "0"}));
  EXPECT_EQ(lines[21], "1");  // zoom 50 % ticked by default
  ASSERT_TRUE(platform::loadTextList(config("Rivezu50_1.ini"), lines));
  EXPECT_EQ(lines, printerList);
  ASSERT_TRUE(platform::loadTextList(config("Rivezu50_5.ini"), lines));
  EXPECT_EQ(lines, counters);
  ASSERT_TRUE(platform::loadTextList(config("Rivezu50_4.ini"), lines));
  EXPECT_EQ(lines.size(), 10);

  // The data root stays locked: the program's threads may still be ending,
  // and only the end of the process gives it free.
  platform::SingleInstance next;
  EXPECT_FALSE(next.acquire(root.path()));
  Form_Main->FinishClose();
  DestroyWindows();
  EXPECT_FALSE(next.acquire(root.path()));
}

TEST_F(MainWindowTest, KeyMapActsOncePerKeyAndOnlyWithExactModifiers) {
  start();
  TFrame_Auswahl* g = mainWindow().FrameAuswahl();
  // A control that ignores keys passes them up to its parents; the map must
  // still act once.
  QWidget* focus = mainWindow().Label_Gruppenname();

  mainWindow().SpeedButton_GruppenClick(nullptr);
  ASSERT_EQ(g->AppendEmptyPrintTexts(5), 0);
  struct Nav {
    int key;
    Qt::KeyboardModifiers mods;
    int from;
    int expected;
  };
  const Nav nav[] = {
      {Qt::Key_End, Qt::NoModifier, 0, 4},    {Qt::Key_Home, Qt::NoModifier, 3, 0},
      {Qt::Key_Down, Qt::NoModifier, 1, 2},   {Qt::Key_PageUp, Qt::NoModifier, 3, 2},
      {Qt::Key_End, Qt::ShiftModifier, 0, 0}, {Qt::Key_Down, Qt::ControlModifier, 1, 1},
  };
  for (const Nav& n : nav) {
    g->SelectPrintText(n.from);
    sendKey(focus, n.key, n.mods);
    EXPECT_EQ(g->GetCurrentIndex(), n.expected) << n.key << " " << int(n.mods);
  }

  // Ctrl+S reaches the save command only when exactly Ctrl is held and the
  // save button is enabled; a group without a file goes on to the dialog.
  int dialogs = 0;
  mainWindow().ShowFileDialog() = [&dialogs](const FileDialogRequest&) {
    ++dialogs;
    return FileDialogResult::cancelled();
  };
  struct Save {
    Qt::KeyboardModifiers mods;
    bool enabled;
    int dialogs;
  };
  const Save saves[] = {{Qt::ControlModifier, true, 1},
                        {Qt::ControlModifier | Qt::ShiftModifier, true, 0},
                        {Qt::ControlModifier | Qt::AltModifier, true, 0},
                        {Qt::ControlModifier, false, 0}};
  for (const Save& s : saves) {
    dialogs = 0;
    g->SpeedButton_Speichern->setEnabled(s.enabled);
    sendKey(focus, Qt::Key_S, s.mods);
    EXPECT_EQ(dialogs, s.dialogs) << int(s.mods) << s.enabled;
  }

  // Printer page: Space toggles in modes 1, 2 and 4 unless a printer action
  // runs; Ctrl+A only in mode 1.
  mainWindow().SpeedButton_DruckerClick(nullptr);
  TFrame_Drucker* d = mainWindow().FrameDrucker();
  struct Mark {
    int mode;
    bool busy;
    int space;
    int ctrlA;
  };
  const Mark marks[] = {{0, false, 0, 0}, {1, false, 1, 1}, {2, false, 1, 0},
                        {3, false, 0, 0}, {4, false, 1, 0}, {1, true, 0, 0}};
  for (const Mark& m : marks) {
    d->ToggleCurrentCount = d->ToggleAllCount = 0;
    d->SetModeForStandIn(m.mode);
    if (m.busy) d->Timer_Herzschlag->start(100000);
    sendKey(focus, Qt::Key_Space, Qt::NoModifier);
    sendKey(focus, Qt::Key_A, Qt::ControlModifier);
    d->Timer_Herzschlag->stop();
    EXPECT_EQ(d->ToggleCurrentCount, m.space) << m.mode << m.busy;
    EXPECT_EQ(d->ToggleAllCount, m.ctrlA) << m.mode << m.busy;
  }

  // Group keys do nothing on the printer page.
  g->SelectPrintText(2);
  sendKey(focus, Qt::Key_Home, Qt::NoModifier);
  EXPECT_EQ(g->GetCurrentIndex(), 2);
}

// A page button's mnemonic switches the page on the key press itself, so
// the key right behind it meets the new page.
TEST_F(MainWindowTest, PageMnemonicSwitchesThePageBeforeTheNextKey) {
  start();
  QWindow* window = Form_Main->windowHandle();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  int opened = 0;
  mainWindow().ShowFileDialog() = [&opened](const FileDialogRequest&) {
    ++opened;
    return FileDialogResult::cancelled();
  };
  // Keys wait only for the start-up and its own printer search: a later
  // lock of the page buttons (the editor page, a printer action) holds none
  // of them back.
  mainWindow().SpeedButton_GruppenClick(nullptr);
  mainWindow().SpeedButton_Gruppen()->setEnabled(false);
  QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(opened, 1);
  mainWindow().SpeedButton_Gruppen()->setEnabled(true);
  mainWindow().SpeedButton_DruckerClick(nullptr);

  struct Case {
    Qt::Key key;
    QWidget* page;
  };
  const Case cases[] = {{Qt::Key_D, mainWindow().FrameAuswahl()},
                        {Qt::Key_Z, mainWindow().FrameZaehler()},
                        {Qt::Key_C, mainWindow().FrameService()},
                        {Qt::Key_P, mainWindow().FrameDrucker()}};
  for (const Case& c : cases) {
    QTest::keyClick(window, c.key, Qt::AltModifier);  // no event loop runs after it
    EXPECT_FALSE(c.page->isHidden()) << c.key;
  }

  // From the printer page, Alt+D and Ctrl+O: the group page's open command.
  QTest::keyClick(window, Qt::Key_D, Qt::AltModifier);
  QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(opened, 2);
  // Alt+P and Ctrl+O: Ctrl+O meets the printer page, where it does nothing,
  // and no late click changes the page afterwards.
  QTest::keyClick(window, Qt::Key_P, Qt::AltModifier);
  QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
  pumpUntil([] { return false; }, 300);
  EXPECT_EQ(opened, 2);
  EXPECT_FALSE(mainWindow().FrameDrucker()->isHidden());
  EXPECT_TRUE(mainWindow().FrameAuswahl()->isHidden());
}

TEST_F(MainWindowTest, WheelStepsThroughPrintTextsOnlyOnTheGroupPage) {
  start();
  TFrame_Auswahl* g = mainWindow().FrameAuswahl();
  ASSERT_EQ(g->AppendEmptyPrintTexts(5), 0);
  g->SelectPrintText(2);
  auto wheel = [&](int dy) {
    QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(mainWindow().Panel_Mitte(), &e);
  };
  mainWindow().SpeedButton_GruppenClick(nullptr);
  wheel(-120);
  EXPECT_EQ(g->GetCurrentIndex(), 3);
  wheel(120);
  wheel(120);
  EXPECT_EQ(g->GetCurrentIndex(), 1);
  mainWindow().SpeedButton_DruckerClick(nullptr);
  wheel(-120);
  EXPECT_EQ(g->GetCurrentIndex(), 1);
}

TEST_F(MainWindowTest, ClockShowsDateAndTimeAndRedrawsTheEditorOnlyWhenTheDateChanges) {
  start();
  mainWindow().Timer_Datum()->stop();
  TDrucktextBearbeiten* designer = mainWindow().FrameBearbeiten()->Frame_DrucktextBearbeiten;
  int redraws = 0;
  const auto repaint = designer->AfterUpdate;
  designer->AfterUpdate = [&] {
    ++redraws;
    if (repaint) repaint();
  };
  QDateTime now(QDate(2026, 3, 9), QTime(23, 59, 59));
  mainWindow().Now() = [&] { return now; };
  // The start-up already ticked once with the real clock; a fresh window
  // state is what matters here, so count from now on.
  const int before = redraws;
  mainWindow().Timer_DatumTimer(nullptr);
  EXPECT_EQ(mainWindow().Panel_LinksUnten()->text(), "09.03.2026");
  EXPECT_EQ(mainWindow().Panel_LinksUnten()->toolTip(), "23:59:59");
  const int afterFirst = redraws;
  mainWindow().Timer_DatumTimer(nullptr);
  EXPECT_EQ(redraws, afterFirst);
  now = QDateTime(QDate(2026, 3, 10), QTime(0, 0, 1));
  mainWindow().Timer_DatumTimer(nullptr);
  mainWindow().Timer_DatumTimer(nullptr);
  EXPECT_EQ(redraws, afterFirst + 1);
  EXPECT_LE(afterFirst - before, 1);

  // A click with any button swaps date and time at once.
  mainWindow().Panel_LinksUntenMouseDown(Qt::RightButton);
  EXPECT_EQ(mainWindow().Panel_LinksUnten()->text(), "00:00:01");
  EXPECT_EQ(mainWindow().Panel_LinksUnten()->toolTip(), "10.03.2026");
  EXPECT_TRUE(mainWindow().Timer_Datum()->isActive());
}

TEST(ClockTest, FirstTickNeverRedrawsTheEditor) {
  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder recorder;
  CreateWindows();
  mainWindow().Timer_Datum()->stop();
  // The clock's timer may have ticked already while the windows were made
  // (on a busy machine they take longer than its interval): what follows is
  // the first tick again.
  mainWindow().lastDateText().clear();
  mainWindow().Now() = [] { return QDateTime(QDate(2026, 1, 1), QTime(0, 0)); };
  int redraws = 0;
  mainWindow().FrameBearbeiten()->Frame_DrucktextBearbeiten->AfterUpdate = [&] { ++redraws; };
  mainWindow().Timer_DatumTimer(nullptr);
  EXPECT_EQ(redraws, 0);
  EXPECT_EQ(mainWindow().Panel_LinksUnten()->text(), "01.01.2026");
  DestroyWindows();
}

TEST_F(MainWindowTest, ZoomLabelsStepAndStopAtTheEnds) {
  start();
  const QList<QAction*> zoom = mainWindow().ZoomItems();
  ASSERT_EQ(zoom.size(), 8);
  struct Case {
    int from;  // index into 10, 25, 50, 75, 100, 150, 200, 400
    bool up;
    QString expected;
  };
  const Case cases[] = {{2, true, "75%"}, {2, false, "25%"}, {7, true, "400%"}, {0, false, "10%"}, {6, true, "400%"}};
  for (const Case& c : cases) {
    mainWindow().ZoomClick(zoom[c.from]);
    if (c.up) mainWindow().Label_Unten4lMouseDown(Qt::LeftButton);
    else mainWindow().Label_Unten4rMouseDown(Qt::LeftButton);
    EXPECT_EQ(mainWindow().Panel_Unten4()->text(), c.expected) << c.from << c.up;
    int ticked = 0;
    for (QAction* a : zoom) ticked += platform::tagOf(a);
    EXPECT_EQ(ticked, 1);
  }
  // The labels show "+" and "-" only while the mouse is over them.
  for (auto [label, sign] : {std::pair{mainWindow().Label_Unten4l(), QString("+")}, {mainWindow().Label_Unten4r(), QString("-")},
                             {mainWindow().Label_Unten2l(), QString("+")}, {mainWindow().Label_Unten2r(), QString("-")}}) {
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(label, &enter);
    EXPECT_EQ(label->text(), sign);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(label, &leave);
    EXPECT_EQ(label->text(), "");
  }
  // Only the left button counts.
  mainWindow().ZoomClick(zoom[2]);
  mainWindow().Label_Unten4lMouseDown(Qt::RightButton);
  EXPECT_EQ(mainWindow().Panel_Unten4()->text(), "50%");

  // The view panel toggles between the two views.
  mainWindow().Panel_Unten3MouseDown(Qt::LeftButton);
  EXPECT_EQ(mainWindow().Panel_Unten3()->text(), "Vorschau");
  mainWindow().Panel_Unten3MouseDown(Qt::LeftButton);
  EXPECT_EQ(mainWindow().Panel_Unten3()->text(), "Normal");
}

TEST_F(MainWindowTest, WindowKeepsItsSmallestSizeWhileShown) {
  start();
  Form_Main->showNormal();
  Form_Main->resize(500, 300);
  EXPECT_EQ(Form_Main->width(), 775);
  EXPECT_EQ(Form_Main->height(), 543);
  Form_Main->resize(900, 700);
  EXPECT_EQ(Form_Main->size(), QSize(900, 700));
}

TEST_F(MainWindowTest, WindowSettingsFileIsAppliedAtStart) {
  QStringList lines{"V02.00", "1", "-3000", "0", "5000", "600", "1", "0", "0", "1", "800", "600"};
  // view: parameter, date, Normal, Vorschau; zoom 400..10; printer and counter view
  lines << "0" << "0" << "0" << "1" << "0" << "0" << "0" << "1" << "0" << "0" << "0" << "0" << "1" << "0";
  ASSERT_EQ(lines.size(), 26);
  ASSERT_TRUE(platform::saveTextList(config("Rivezu50_0.ini"), lines));
  start();
  EXPECT_FALSE(mainWindow().FrameAuswahl()->isHidden());  // start page from line 6
  EXPECT_EQ(mainWindow().Panel_Unten3()->text(), "Vorschau");
  EXPECT_EQ(mainWindow().Panel_Unten4()->text(), "100%");
  EXPECT_EQ(mainWindow().FrameAuswahl()->Zoom, 100);
  EXPECT_EQ(platform::tagOf(mainWindow().FrameDrucker()->PopupMenu_DruckerAnsicht), 1);
}

TEST_F(MainWindowTest, GeneralMenuOffersTheReportOnlyWherePagesHaveOne) {
  start();
  QAction* report = Form_Main->findChild<QAction*>("PrintRapport");
  ASSERT_NE(report, nullptr);
  struct Case {
    const char* page;
    std::function<void()> show;
    bool enabled;
  };
  const Case cases[] = {
      {"group", [] { mainWindow().SpeedButton_GruppenClick(nullptr); }, true},
      {"printer", [] { mainWindow().SpeedButton_DruckerClick(nullptr); }, false},
      {"counter", [] { mainWindow().SpeedButton_ZaehlerClick(nullptr); }, false},
      {"PC", [] { mainWindow().SpeedButton_ServiceClick(nullptr); }, true},
  };
  for (const Case& c : cases) {
    c.show();
    mainWindow().Label_LinksObenClick(nullptr);
    EXPECT_EQ(report->isEnabled(), c.enabled) << c.page;
    mainWindow().PopupMenu_Algemein()->hide();
  }
  // Every menu with items ends with a separator and a blank item.
  for (QMenu* m : {mainWindow().PopupMenu_Algemein(), mainWindow().PopupMenu_Hilfe(), mainWindow().PopupMenu_Vorschau(),
                   mainWindow().PopupMenu_Lock(), mainWindow().PopupMenu_AuswahlBearbeiten()}) {
    const QList<QAction*> items = m->actions();
    ASSERT_GE(items.size(), 2) << m->objectName().toStdString();
    EXPECT_TRUE(items[items.size() - 2]->isSeparator()) << m->objectName().toStdString();
    EXPECT_EQ(items.last()->text(), " ") << m->objectName().toStdString();
  }
  EXPECT_TRUE(mainWindow().PopupMenu_Leer()->actions().isEmpty());
}

TEST_F(MainWindowTest, SoundsThatCannotPlayGiveTheErrorBeepAndNeverStopStartOrClose) {
  // No player anywhere on the path.
  QTemporaryDir emptyBin;
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", emptyBin.path().toLocal8Bit());
  ASSERT_TRUE(testsupport::writeFile(root.path() + "/SOUND/00.wav", "RIFF"));
  ASSERT_TRUE(testsupport::writeFile(root.path() + "/SOUND/01.wav", "RIFF"));
  start();
  EXPECT_EQ(Form_Main->windowOpacity(), 1.0);
  EXPECT_EQ(errorBeeps(recorder), 1);
  EXPECT_TRUE(Form_Main->close());
  EXPECT_EQ(errorBeeps(recorder), 2);
  EXPECT_TRUE(QFileInfo::exists(config("Rivezu50_0.ini")));
  qputenv("PATH", oldPath);
}

TEST_F(MainWindowTest, SilentStartWithoutSoundFiles) {
  start();
  EXPECT_TRUE(recorder.beeps().empty());
  EXPECT_TRUE(recorder.boxes().empty());
}

TEST_F(MainWindowTest, DialogKeysPrintTheDialogWithTheTagSetAndOpenTheManual) {
  start();
  // The print dialog notes the tag of the PrintScreen item and cancels.
  QList<int> tags;
  mainWindow().PrintDialog() = [&tags](int&) {
    tags.append(platform::tagOf(Form_Main->findChild<QAction*>("PrintScreen")));
    return std::shared_ptr<reports::PrintTarget>();
  };
  QDialog dialog;
  auto* edit = new QLineEdit(&dialog);
  mainwindow::installDialogKeys(&dialog);
  // The manual chooser is the program's file dialog; it answers Cancel here.
  int manual = 0;
  mainWindow().ShowFileDialog() = [&manual](const FileDialogRequest&) {
    ++manual;
    return FileDialogResult::cancelled();
  };
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    int prints;
    int manuals;
  };
  const Case cases[] = {{Qt::Key_P, Qt::ControlModifier, 1, 0},
                        {Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, 0, 0},
                        {Qt::Key_P, Qt::NoModifier, 0, 0},
                        {Qt::Key_F1, Qt::NoModifier, 0, 1},
                        {Qt::Key_F1, Qt::ShiftModifier, 0, 0}};
  for (const Case& c : cases) {
    recorder.clear();
    tags.clear();
    manual = 0;
    sendKey(edit, c.key, c.mods);
    EXPECT_EQ(int(tags.size()), c.prints) << c.key << " " << int(c.mods);
    // A cancelled print dialog shows no box.
    EXPECT_TRUE(recorder.boxes().empty());
    EXPECT_EQ(manual, c.manuals) << c.key << " " << int(c.mods);
    if (c.key == Qt::Key_P && c.prints == 1) EXPECT_EQ(tags, QList<int>{1});
    EXPECT_EQ(platform::tagOf(Form_Main->findChild<QAction*>("PrintScreen")), 0);
  }
}

// The windows below the application floor only say that Ctrl+P was pressed;
// each prints the one way every window prints: the print mark set meanwhile
// and cleared on every way out, a failed print said in its box.
TEST_F(MainWindowTest, CtrlPInTheLowerWindowsPrintsWithTheMarkAndSaysAFailure) {
  start();
  mainWindow().ReportClosePauseMs() = 0;
  QList<int> marks;
  bool failing = false;
  mainWindow().PrintDialog() = [&](int&) -> std::shared_ptr<reports::PrintTarget> {
    marks.append(platform::tagOf(Form_Main->findChild<QAction*>("PrintScreen")));
    if (failing) throw std::runtime_error("no printer");
    return nullptr;
  };
  struct Case {
    const char* what;
    std::function<void()> press;
  } const cases[] = {
      {"file dialog", [] { Form_FileDialog->lstvwVirtualListKeyDown(Qt::Key_P, Qt::ControlModifier); }},
      {"connection settings", [] { FormServiceComPort->FormKeyDown(Qt::Key_P, Qt::ControlModifier); }},
      {"barcode", [] { sendKey(Form_Barcode->ComboBox_BarcodeTyp, Qt::Key_P, Qt::ControlModifier); }},
  };
  for (const Case& c : cases) {
    for (bool fails : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (fails ? ", failing" : ""));
      failing = fails;
      marks.clear();
      recorder.clear();
      c.press();
      EXPECT_EQ(marks, QList<int>{1});
      EXPECT_EQ(platform::tagOf(Form_Main->findChild<QAction*>("PrintScreen")), 0);
      ASSERT_EQ(recorder.boxes().size(), fails ? 1u : 0u);
      if (fails) EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::Error);
    }
  }
}

TEST_F(MainWindowTest, TransferCountersFollowTheLinkFromWorkerThreads) {
  start();
  std::thread worker([] {
    LinkReportAmount(4096);
    LinkReportBlockSize(2048);
  });
  worker.join();
  EXPECT_TRUE(pumpUntil([] { return mainWindow().Label_MengeXCOM()->text() == "4096"; }, 2000));
  EXPECT_TRUE(pumpUntil([] { return mainWindow().Label_SizeXCOM()->text() == "2048"; }, 2000));
}

TEST_F(MainWindowTest, PageButtonsShowOnePageAndColourTheirShape) {
  start();
  struct Case {
    QToolButton* button;
    QWidget* shape;
    QWidget* page;
    QColor colour;
  };
  const Case cases[] = {
      {mainWindow().SpeedButton_Gruppen(), mainWindow().ShapeDaten(), mainWindow().FrameAuswahl(), QColor(114, 114, 141)},
      {mainWindow().SpeedButton_Drucker(), mainWindow().ShapePrinter(), mainWindow().FrameDrucker(), QColor(138, 117, 138)},
      {mainWindow().SpeedButton_Zaehler(), mainWindow().ShapeZaehler(), mainWindow().FrameZaehler(), QColor(117, 138, 122)},
      {mainWindow().SpeedButton_Service(), mainWindow().ShapePC(), mainWindow().FrameService(), QColor(128, 128, 128)},
  };
  for (const Case& c : cases) {
    c.button->click();
    for (const Case& other : cases) {
      const QColor expected = &other == &c ? c.colour : platform::buttonFaceColour();
      EXPECT_EQ(other.shape->palette().color(QPalette::Window), expected) << other.shape->objectName().toStdString();
      EXPECT_EQ(other.page->isHidden(), &other != &c) << other.page->objectName().toStdString();
    }
    EXPECT_TRUE(mainWindow().FrameBearbeiten()->isHidden());
  }
  EXPECT_EQ(mainWindow().FrameService()->GetViewMode(), 0);
  mainWindow().SpeedButton_Drucker()->click();
  EXPECT_EQ(mainWindow().FrameService()->GetViewMode(), -1);
}

TEST_F(MainWindowTest, PrintTextVersionRefusalsUseTheWindowTextsAlsoFromWorkerThreads) {
  start();
  mainWindow().UiTexts()[19] = QStringLiteral("Print text version not supported.");
  const QString file = root.path() + QStringLiteral("/new.w56");
  ASSERT_TRUE(testsupport::writeFile(file, "00000012\r\n"));
  std::thread worker([&] {
    TFrame_Drucktext text;
    text.LoadFromFile(file);
  });
  // The worker reads the text on the GUI thread; keep serving it.
  ASSERT_TRUE(pumpUntil([&] { return !recorder.boxes().empty(); }));
  worker.join();
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(recorder.boxes()[0].text, QStringLiteral("Print text version not supported."));
}
