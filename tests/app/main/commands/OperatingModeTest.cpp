/*
 * Checks how a picked mode and its password become an access level and which controls in other
 * windows follow it. The list position selects the password to compare; on a match the level is
 * applied, which sets accesslevel::Current, the label on the service page and the controls.
 * Positions and levels are different numbers: positions 0 to 4 stand for levels 0, 5, 10, 20 and
 * 40. The fixture puts its passwords into the shared settings and adds the named controls before
 * it applies level 0, and each test goes on from there.
 */
#include "MainCmdsFixture.h"
#include "app/service/AccessLevel.h"

#include "platform/Settings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using namespace maincmds;

namespace {

class OperatingModeTest : public MainCmdsTest {
 protected:
  void SetUp() override {
    MainCmdsTest::SetUp();
    d = FormServiceModusRivezu50;
    // The passwords are site settings; these replace the shipped ones.
    auto& s = platform::Settings::instance();
    s.setSecret(platform::SettingKey::ModeMasterPassword, QStringLiteral("kuecke"));
    s.setSecret(platform::SettingKey::ModeAdminPassword, QStringLiteral("hahne"));
    s.setSecret(platform::SettingKey::ModeServicePassword, QStringLiteral("service huhn50ab12"));
    // This key opens the development mode at position 4. The Master mode at position 1 uses
    // ModeMasterPassword, set above.
    s.setSecret(platform::SettingKey::MasterPassword, QStringLiteral("eierei"));
    serviceLabel = mainWindow(m).FrameService()->findChild<QLabel*>("Label_Bedienungsmodus");
    cli = mainWindow(m).FrameService()->findChild<QToolButton*>("SpeedButton_CLI");
    crc = mainWindow(m).FrameService()->findChild<QLineEdit*>("Edit_SpracheCRC");
    backupClear = mainWindow(m).FrameService()->findChild<QAction*>("SichernLoeschen");
    // findChild gives null for an unknown name; the fatal failure in SetUp then keeps the test
    // body from running on null pointers.
    ASSERT_TRUE(serviceLabel && cli && crc && backupClear);
    // Controls of windows that are still stand-ins, under their names.
    layoutItem = namedAction(mainWindow(m).FrameDrucker(), "MenuItem_DruckerAnsichtLayoutEinstellen");
    timeOk = named<QPushButton>(FormServiceZeit, "BitBtn_OK");
    content = named<QPushButton>(FormFirmwareInstaller, "SpeedButton_Content");
    tabs = new QTabWidget(FormFirmwareInstaller);
    tabs->addTab(new QWidget, QStringLiteral("Firmware"));
    infoTab = new QWidget;
    infoTab->setObjectName(QStringLiteral("TabSheet_InfoEditor"));
    // Controls and tabs have their parents and names before level 0 is applied below, so that
    // first application already reaches them.
    tabs->addTab(infoTab, QStringLiteral("Project Summary Editor"));
    d->ApplyAccessLevel(0);
  }
  void TearDown() override {
    platform::Settings::instance().reset();
    MainCmdsTest::TearDown();
  }

  // The parent owns the new widget and deletes it with itself, so no test may delete it.
  template <typename T>
  static T* named(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
  }
  static QAction* namedAction(QWidget* parent, const char* name) {
    auto* a = new QAction(parent);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  }

  // The user picks a list position, types the password and presses OK.
  void choose(int position, const QString& password) {
    d->ComboBox_Modus->setCurrentIndex(position);
    // Must come before the password is typed, because a change of mode empties the password field.
    // It is called directly, so the helper does not depend on a signal of the list.
    d->ComboBox_ModusChange();
    d->Edit_Passwort->setText(password);
    d->BitBtn_OKClick();
  }

  // A snapshot of the switched controls. The defaulted comparison goes member by member, and the
  // brace lists in the tests rely on this order of the fields.
  struct Controls {
    bool settingOk, comPortOk, clearList, layout, cli, crc, xcom, firmware;
    bool operator==(const Controls&) const = default;
  };
  // Widgets are asked with isHidden, which reads their own flag; isVisible would also be false
  // just because their window is not shown. A field that covers two controls is true only if both
  // are on, so a half-switched pair shows up where true is expected.
  Controls controls() const {
    return {timeOk->isEnabled(),
            FormServiceComPort->BitBtn_OK->isEnabled(),
            m->findChild<QAction*>("OeffnenLoeschen")->isVisible() && backupClear->isVisible(),
            layoutItem->isVisible(),
            cli->isEnabled(),
            !crc->isHidden(),
            !mainWindow(m).Label_SizeXCOM()->isHidden() && !mainWindow(m).Label_MengeXCOM()->isHidden(),
            !content->isHidden() && tabs->isTabVisible(tabs->indexOf(infoTab))};
  }
  // Counts since the last recorder.clear(), by the text of the box, so other messages do not
  // count.
  int refusals() const {
    int n = 0;
    for (const auto& b : recorder.boxes()) n += b.text == QStringLiteral("Passwort ist nicht bekannt.");
    return n;
  }

  TFormServiceModusRivezu50* d = nullptr;
  QLabel* serviceLabel = nullptr;
  QToolButton* cli = nullptr;
  QLineEdit* crc = nullptr;
  QAction* backupClear = nullptr;
  QAction* layoutItem = nullptr;
  QPushButton* timeOk = nullptr;
  QPushButton* content = nullptr;
  QTabWidget* tabs = nullptr;
  QWidget* infoTab = nullptr;
};

TEST_F(OperatingModeTest, AStartIsInUserModeWithEverythingSwitchedOff) {
  EXPECT_EQ(accesslevel::Current, 0);
  EXPECT_EQ(serviceLabel->text(), QStringLiteral("Benutzer Modus"));
  EXPECT_EQ(controls(), (Controls{false, false, false, false, false, false, false, false}));
  EXPECT_TRUE(d->Edit_Passwort->isHidden());
  EXPECT_EQ(d->ComboBox_Modus->count(), 5);
}

TEST_F(OperatingModeTest, EachModeWithItsPasswordSwitchesItsControls) {
  struct Case {
    int position;
    const char* password;
    int level;
    const char* name;
    Controls on;
  };
  // Levels build on each other: 5 switches nothing on, 10 the first four fields, 20 adds cli, and
  // 40 adds the last three. The rows jump up and down, so switching off is tested as well as
  // switching on.
  const Case cases[] = {
      {2, "hahne", 10, "Administrator Modus", {true, true, true, true, false, false, false, false}},
      {1, "kuecke", 5, "Master Modus", {false, false, false, false, false, false, false, false}},
      {3, "service huhn50ab12", 20, "Service Modus", {true, true, true, true, true, false, false, false}},
      {4, "eierei", 40, "Entwicklungs Modus", {true, true, true, true, true, true, true, true}},
      {0, "", 0, "Benutzer Modus", {false, false, false, false, false, false, false, false}},
  };
  // Nothing is reset between the rows: each starts with the controls the row before has left.
  for (const Case& c : cases) {
    choose(c.position, QString::fromLatin1(c.password));
    EXPECT_EQ(accesslevel::Current, c.level) << c.name;
    EXPECT_EQ(d->result(), int(QDialog::Accepted)) << c.name;
    EXPECT_EQ(serviceLabel->text(), QString::fromLatin1(c.name));
    EXPECT_EQ(controls(), c.on) << c.name;
    EXPECT_EQ(d->ComboBox_Modus->currentIndex(), c.position);
  }
  EXPECT_EQ(refusals(), 0);
}

TEST_F(OperatingModeTest, APasswordMustMatchExactly) {
  choose(2, QStringLiteral("hahne"));
  ASSERT_EQ(accesslevel::Current, 10);
  const QString wrong[] = {QStringLiteral("Hahne"), QStringLiteral("hahne "), QStringLiteral(" hahne"), QString(),
                           QStringLiteral("kuecke")};
  for (const QString& w : wrong) {
    recorder.clear();
    // -1 is neither Accepted nor Rejected, so a dialog that closed with either result would be
    // noticed.
    d->setResult(-1);
    choose(3, w);
    EXPECT_EQ(refusals(), 1) << w.toStdString();
    EXPECT_EQ(accesslevel::Current, 10) << w.toStdString();
    EXPECT_EQ(d->result(), -1) << "the dialog stays open";
    EXPECT_EQ(d->ComboBox_Modus->currentIndex(), 3) << "the picked mode stays picked";
    EXPECT_EQ(d->Edit_Passwort->text(), w) << "and the entry stays";
    // A refusal leaves the level in force, 10, and its name on the service page, although the list
    // now shows another mode.
    EXPECT_EQ(serviceLabel->text(), QStringLiteral("Administrator Modus"));
  }
  EXPECT_EQ(recorder.boxes().front().caption, QStringLiteral("Rivezu50 - Redad AG"));
}

TEST_F(OperatingModeTest, CancelAfterARefusalKeepsTheLevelForTheNextShowing) {
  choose(2, QStringLiteral("hahne"));
  choose(3, QStringLiteral("falsch"));
  d->BitBtn_CancelClick();
  EXPECT_EQ(d->result(), int(QDialog::Rejected));
  EXPECT_EQ(accesslevel::Current, 10);
  // The next showing sets the list by the level in force, not by the last pick: level 10 is
  // position 2, while the refused pick was position 3.
  d->FormShow();
  EXPECT_EQ(d->ComboBox_Modus->currentIndex(), 2);
  EXPECT_TRUE(d->Edit_Passwort->text().isEmpty());
  EXPECT_FALSE(d->Edit_Passwort->isHidden());
}

TEST_F(OperatingModeTest, ChangingTheModeEmptiesThePassword) {
  // Position 0 needs no password and hides field and label. It stands before 3, so the test also
  // sees them come back.
  for (int position : {1, 4, 0, 3}) {
    d->Edit_Passwort->setText(QStringLiteral("typed"));
    d->ComboBox_Modus->setCurrentIndex(position);
    d->ComboBox_ModusChange();
    EXPECT_TRUE(d->Edit_Passwort->text().isEmpty()) << position;
    EXPECT_EQ(d->Edit_Passwort->isHidden(), position == 0) << position;
    EXPECT_EQ(d->Label_Passwort->isHidden(), position == 0) << position;
  }
}

TEST_F(OperatingModeTest, AValueThatIsNoLevelAppliesTheUserMode) {
  d->ApplyAccessLevel(20);
  ASSERT_EQ(accesslevel::Current, 20);
  // 7 and 30 lie between levels and are not rounded down: 30 gives 0, not 20. -1 and 100 lie
  // outside the range.
  for (int v : {7, -1, 30, 100}) {
    // Back to 20 in each round, so the fall to 0 is a real change for every value.
    d->ApplyAccessLevel(20);
    d->ApplyAccessLevel(v);
    EXPECT_EQ(accesslevel::Current, 0) << v;
    EXPECT_EQ(d->ComboBox_Modus->currentIndex(), 0) << v;
    EXPECT_FALSE(cli->isEnabled()) << v;
  }
}

TEST_F(OperatingModeTest, TheShippedPasswordsAreReplacedByTheSettings) {
  auto& s = platform::Settings::instance();
  // Drops the passwords of SetUp, so the shipped ones count again.
  s.reset();
  choose(2, QStringLiteral("dotra"));  // the shipped administrator password
  EXPECT_EQ(accesslevel::Current, 10);
  // Back to level 0 without a password; the refusal checked further down would otherwise still
  // find level 10.
  choose(0, QString());
  s.setSecret(platform::SettingKey::ModeAdminPassword, QStringLiteral("other"));
  // The stored value must not contain the typed text.
  EXPECT_FALSE(s.value(platform::SettingKey::ModeAdminPassword).contains(QStringLiteral("other")))
      << "kept as a hash";
  choose(2, QStringLiteral("dotra"));
  EXPECT_EQ(accesslevel::Current, 0);
  choose(2, QStringLiteral("other"));
  EXPECT_EQ(accesslevel::Current, 10);
  // The development mode shares the master password of the groups.
  platform::Settings::instance().setSecret(platform::SettingKey::MasterPassword, QStringLiteral("gruppe"));
  choose(4, QStringLiteral("gruppe"));
  EXPECT_EQ(accesslevel::Current, 40);
}

TEST_F(OperatingModeTest, TranslatedNamesReachTheListAndTheServicePage) {
  choose(3, QStringLiteral("service huhn50ab12"));
  // The names go by list position, so five are needed in the order of the modes.
  d->ModeNames = QStringList{"User mode", "Master mode", "Administrator mode", "Service mode", "Development mode"};
  d->ApplyAccessLevel(accesslevel::Current);  // as the language loader does
  EXPECT_EQ(serviceLabel->text(), QStringLiteral("Service mode"));
  // The list takes over the new names when the window is shown. The selection must survive this:
  // level 20 stays at position 3.
  d->FormShow();
  EXPECT_EQ(d->ComboBox_Modus->itemText(4), QStringLiteral("Development mode"));
  EXPECT_EQ(d->ComboBox_Modus->currentIndex(), 3);
}

}  // namespace
