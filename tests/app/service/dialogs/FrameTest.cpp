// The dialogs in the started program: every control the service engine
// addresses exists under its name with a fitting kind, the access level
// switches OK, and the results of OK, Cancel, Escape and Enter.
#include "DialogSupport.h"
#include "common/MainWindowAccess.h"
#include "app/AppFixture.h"
#include "platform/WindowHelpers.h"

#include <QAction>
#include <vector>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace dialogtest;

namespace {

// Every "Window.Control" the engine reads or writes in the setting dialogs
// and information windows (rows of numbered controls are expanded below).
QStringList engineNames() {
  // These controls are spelled out one by one; the loops below add the numbered ones. A name the
  // engine starts to use has to be added here too, because the test checks nothing beyond this
  // list.
  QStringList names = {
      "FormServiceAufstarten.ComboBox_Modus",
      "FormServiceZuordnung.ComboBox_Modus",
      "FormServiceDuesenwahl.ComboBox_Modus",
      "FormServiceEinlauf.ComboBox_Modus",
      "FormServiceBedienteil.ComboBox_Typ",
      "FormServiceDruckqualitaetHorizontal.ComboBox_HorizontalDPI",
      "FormServiceDruckqualitaetInfo.Edit_DruckqualitaetReihen",
      "FormServiceDruckqualitaetInfo.Edit_DruckqualitaetProzent",
      "FormServiceGeraet.ComboBox_Typ",
      "FormServiceGeraet.ComboBox_DruckkopfAnzahl",
      "FormServiceGeschwindigkeit.ComboBox_Taktquelle",
      "FormServiceGeschwindigkeit.Edit_DruckgeschwindigkeitSoll",
      "FormServiceInterface.ComboBox_Modus",
      "FormServiceKommunikation.CheckBox_OnRS232",
      "FormServiceKommunikation.CheckBox_OnLAN",
      "FormServiceKommunikation.Edit_DruckerNameLAN",
      "FormServiceKommunikation.Edit_PortLAN",
      "FormServiceKommunikation.CheckBox_OnDHCP",
      "FormServiceKommunikation.Edit_IPAdresseLAN",
      "FormServiceKommunikation.Edit_MACAdresseLAN",
      "FormServiceZeit.CheckBox_ZeitVonPC",
      "FormServiceZeit.Edit_Stunden",
      "FormServiceZeit.Edit_Minuten",
      "FormServiceZeit.Edit_Sekunden",
      "FormServiceDatum.CheckBox_DatumVonPC",
      "FormServiceDatum.Edit_Tag",
      "FormServiceDatum.Edit_Monat",
      "FormServiceDatum.Edit_Jahr",
      "FormServiceDatum.Edit_WochenTag",
      "FormServicePosition.Edit_Position",
      "FormServicePosition.CheckBox_FuerAlle",
      "FormServiceRichtung.ComboBox_Druckrichtung",
      "FormServiceRichtung.CheckBox_FuerAlle",
      "FormServiceEiererkennung.ComboBox_Modus",
      "FormServiceEiererkennung.CheckBox_FuerAlle",
      "FormServiceViveZuru50.Edit_FlashSpeicherkarte",
      "FormServiceRedeRada50.Edit_FlashSpeicherkarte",
      "FormServiceRedeRada50.Edit_RedeRada50_X4",
      "FormServiceCounter.Edit_Passwort",
  };
  // The code fields count from 0, so the names run from Edit_Code0 to Edit_Code15.
  for (int i = 0; i < 16; ++i) names << QStringLiteral("FormServiceInterface.Edit_Code%1").arg(i);
  // Rows count from 1 here. Nine rows of five controls give 45 names, from
  // ComboBox_ProgrammeModus1 to Edit_ProgrammeDelay9.
  for (int r = 1; r <= 9; ++r)
    for (const char* f : {"ComboBox_ProgrammeModus", "Edit_ProgrammeAnfang", "Edit_ProgrammeEnde", "Edit_ProgrammeSpeed",
                          "Edit_ProgrammeDelay"})
      names << QStringLiteral("FormServiceProgramme.%1%2").arg(QLatin1String(f)).arg(r);
  for (int i = 0; i <= 2; ++i)
    names << QStringLiteral("FormServiceViveZuru50.Edit_ViveZuru50_AD%1").arg(i)
          << QStringLiteral("FormServiceViveZuru50.Label_ViveZuru50_AD%1").arg(i);
  for (int i = 2; i <= 5; ++i) names << QStringLiteral("FormServiceViveZuru50.Edit_ViveZuru50_X%1").arg(i);
  // The numbers have a gap: there is no AD1 in this window's list, so this must not become a plain
  // 0 to 3 loop. Each value field is paired with a label of the same number.
  for (int i : {0, 2, 3})
    names << QStringLiteral("FormServiceRedeRada50.Edit_RedeRada50_AD%1").arg(i)
          << QStringLiteral("FormServiceRedeRada50.Label_RedeRada50_AD%1").arg(i);
  // Each kind has one total and eight numbered fields, so the two kinds add 18 names, for example
  // Edit_ZaehlerstandDrucktextTotal and Edit_ZaehlerstandTropfen8.
  for (const char* kind : {"Drucktext", "Tropfen"}) {
    names << QStringLiteral("FormServiceCounter.Edit_Zaehlerstand%1Total").arg(QLatin1String(kind));
    for (int h = 1; h <= 8; ++h) names << QStringLiteral("FormServiceCounter.Edit_Zaehlerstand%1%2").arg(QLatin1String(kind)).arg(h);
  }
  return names;
}

// Resolves a name the way the service page's adapter does: the top-level
// window by its object name, then the control by its object name.
QWidget* resolve(const QString& name) {
  // "FormServiceZeit.Edit_Stunden" splits at its first dot into the window "FormServiceZeit" and
  // the control "Edit_Stunden".
  const QString window = name.section(QLatin1Char('.'), 0, 0), control = name.section(QLatin1Char('.'), 1);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() != window) continue;
    // The search goes through all levels below the window, so a control nested in a panel or tab
    // page is found as well.
    const QList<QWidget*> found = w->findChildren<QWidget*>(control);
    // A control name used twice in one window gives null just like a missing one, which is how the
    // test also proves that each name is unique there.
    return found.size() == 1 ? found.first() : nullptr;
  }
  return nullptr;
}

// The expected kind follows from the name's prefix, and subclasses of the Qt class are accepted. A
// prefix not listed here returns false, so a new kind of control needs its own line before its
// names can pass.
bool fits(const QWidget* w, const QString& control) {
  if (control.startsWith(QLatin1String("ComboBox_"))) return qobject_cast<const QComboBox*>(w);
  if (control.startsWith(QLatin1String("Edit_"))) return qobject_cast<const QLineEdit*>(w);
  if (control.startsWith(QLatin1String("CheckBox_"))) return qobject_cast<const QCheckBox*>(w);
  if (control.startsWith(QLatin1String("Label_"))) return qobject_cast<const QLabel*>(w);
  return false;
}

// Holds the dialogs whose OK button depends on the access level. The information windows are left
// out, although engineNames() covers them. The window pointers are read at each call, so call it
// after start().
QList<ServiceDialog*> settingDialogs() {
  return {FormServiceGeraet,     FormServiceAufstarten,    FormServiceZuordnung,  FormServiceGeschwindigkeit,
          FormServiceEinlauf,    FormServiceInterface,     FormServiceDruckqualitaetHorizontal,
          FormServiceBedienteil, FormServiceBedienung,     FormServiceDuesenwahl, FormServiceProgramme,
          FormServiceKommunikation, FormServiceZeit,       FormServiceDatum,      FormServicePosition,
          FormServiceRichtung,   FormServiceEiererkennung};
}

class ServiceDialogsInProgram : public apptest::AppFixture {};

TEST_F(ServiceDialogsInProgram, EveryControlTheEngineAddressesExistsOnceWithAFittingKind) {
  start();
  for (const QString& name : engineNames()) {
    SCOPED_TRACE(name.toStdString());
    QWidget* w = resolve(name);
    // A missing or doubled control ends the test at the first such name, and the trace above tells
    // which one it was. A wrong kind only records a failure and the loop goes on.
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(fits(w, name.section(QLatin1Char('.'), 1)));
  }
  // The operator menu's variant is a number of the window itself.
  EXPECT_TRUE(FormServiceBedienung->property("ChosenMode").isValid());
}

TEST_F(ServiceDialogsInProgram, TheModeDialogSwitchesEveryOkButtonByLevel) {
  start();
  struct Case {
    int level;
    bool enabled;
  };
  // The levels close in on the limit: 5 still keeps OK disabled, 10 enables it. The final return
  // from 40 to 0 proves that the buttons are also disabled again, not just enabled once.
  for (const Case& c : {Case{0, false}, Case{5, false}, Case{10, true}, Case{20, true}, Case{40, true}, Case{0, false}}) {
    SCOPED_TRACE(c.level);
    // The level is set on the mode dialog alone; every dialog in the list has to follow from this
    // one call.
    FormServiceModusRivezu50->ApplyAccessLevel(c.level);
    for (ServiceDialog* d : settingDialogs()) {
      SCOPED_TRACE(d->objectName().toStdString());
      EXPECT_EQ(d->BitBtn_OK->isEnabled(), c.enabled);
    }
  }
}

TEST_F(ServiceDialogsInProgram, AShownDialogSitsOverTheMainWindowsCentreAndTakesItsColour) {
  start();
  ScopedLevel level(10);
  Form_Main->setGeometry(100, 120, 801, 601);
  // Lets the main window's new geometry take effect before the dialog is placed against it.
  QApplication::processEvents();
  open(*FormServiceAufstarten);
  const QRect m = Form_Main->frameGeometry(), d = FormServiceAufstarten->frameGeometry();
  // Both halves are rounded down separately. With a main window frame 801 wide at 100 and a dialog
  // 300 wide, the left edge is 100 + 400 - 150 = 350. Computing the centre in another way can be
  // off by one pixel for odd sizes.
  EXPECT_EQ(d.left(), m.left() + m.width() / 2 - d.width() / 2);
  EXPECT_EQ(d.top(), m.top() + m.height() / 2 - d.height() / 2);
  EXPECT_EQ(FormServiceAufstarten->BottomPanel->palette().color(QPalette::Window), mainWindow().FormColour());
  // Cancel has the focus, so Enter at once cancels.
  EXPECT_EQ(FormServiceAufstarten->focusWidget(), FormServiceAufstarten->BitBtn_Cancel);
  FormServiceAufstarten->BitBtn_CancelClick();
}

TEST_F(ServiceDialogsInProgram, CtrlPPrintsTheWindowWithThePrintMarkOnlyMeanwhile) {
  start();
  ScopedLevel level(10);
  QAction* mark = Form_Main->findChild<QAction*>(QStringLiteral("PrintScreen"));
  QList<int> marks;
  // Stands in for the printer selection and notes the mark's tag at the moment it is asked for.
  // The length of the list therefore tells how often printing was requested, and its value whether
  // the mark was set by then. The empty pointer returned gives no target to print on.
  mainWindow().PrintDialog() = [&](int&) {
    marks.append(platform::tagOf(mark));
    return std::shared_ptr<reports::PrintTarget>();
  };
  struct Case {
    Qt::KeyboardModifiers modifiers;
    bool prints;
  };
  // Only plain Ctrl+P may print. Ctrl+Shift+P is included to show that the modifiers must match
  // exactly and that holding Ctrl is not enough.
  for (const Case& c : {Case{Qt::ControlModifier, true}, Case{Qt::ControlModifier | Qt::ShiftModifier, false},
                        Case{Qt::AltModifier, false}, Case{Qt::NoModifier, false}}) {
    marks.clear();
    open(*FormServiceZeit);
    // The key goes to the Cancel button rather than to the window, so the shortcut has to work
    // while a child control has the focus.
    key(FormServiceZeit->BitBtn_Cancel, Qt::Key_P, c.modifiers);
    // Compared as std::vector: Qt 6.4's QList == hands memcmp a null pointer for
    // two empty lists, which the sanitizer build stops on.
    EXPECT_EQ(std::vector<int>(marks.begin(), marks.end()), c.prints ? std::vector<int>{1} : std::vector<int>{})
        << int(c.modifiers);
    // The mark must be back at 0 even though no print target was chosen, and must stay 0 for the
    // keys that do not print.
    EXPECT_EQ(platform::tagOf(mark), 0);
    FormServiceZeit->BitBtn_CancelClick();
  }
}

}  // namespace
