/*
 * Builds a settings window with a COM page and a LAN page, and checks the network name and the
 * port typed on the second. The constructor creates the controls and then connects the two
 * editable texts to their change handlers. While the window is visible, a handler recolours its
 * edit and asks for the OK button to be updated; InputComplete applies the same two checks to the
 * current texts. Preset does the colouring for texts filled in while the window was hidden, and
 * both Preset and Confirm store the name and port in ShownPrinterName and ShownPort.
 */
#include "app/service/Unitservicekommunikation.h"

#include "app/main/MainServices.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The object name is set from the same identifier as the member, so the control can be found by
// that name through Qt. The parent owns the box; the layout only places it.
QCheckBox* box(const char* name, const QString& text, QWidget* parent, QLayout* layout) {
  auto* b = new QCheckBox(text, parent);
  b->setObjectName(QLatin1String(name));
  layout->addWidget(b);
  return b;
}
QGroupBox* group(const char* name, QWidget* parent, QLayout* into) {
  auto* g = new QGroupBox(parent);
  g->setObjectName(QLatin1String(name));
  into->addWidget(g);
  return g;
}
}  // namespace

TFormServiceKommunikation::TFormServiceKommunikation()
    : ServiceDialog("FormServiceKommunikation", QStringLiteral("Kommunikation"), Kind::Setting, Texts::TransferFailed) {
  PageControl_Kommunikation = new QTabWidget(this);
  PageControl_Kommunikation->setObjectName(QStringLiteral("PageControl_Kommunikation"));
  Body()->addWidget(PageControl_Kommunikation);
  TabSheet_RS232 = new QWidget;
  TabSheet_RS232->setObjectName(QStringLiteral("TabSheet_RS232"));
  TabSheet_Ethernet = new QWidget;
  TabSheet_Ethernet->setObjectName(QStringLiteral("TabSheet_Ethernet"));
  PageControl_Kommunikation->addTab(TabSheet_RS232, QStringLiteral("COM"));
  PageControl_Kommunikation->addTab(TabSheet_Ethernet, QStringLiteral("LAN"));

  auto* com = new QVBoxLayout(TabSheet_RS232);
  GroupBox_OnRS232 = group("GroupBox_OnRS232", TabSheet_RS232, com);
  // A QVBoxLayout built with the group box as its parent installs itself there, so no pointer to
  // it needs keeping.
  CheckBox_OnRS232 = box("CheckBox_OnRS232", QStringLiteral("COM Kommunikation aktiv."), GroupBox_OnRS232,
                         new QVBoxLayout(GroupBox_OnRS232));
  // The serial link always stays on (a printer must stay reachable).
  CheckBox_OnRS232->setEnabled(false);
  GroupBox_KonfigRS232 = group("GroupBox_KonfigRS232", TabSheet_RS232, com);
  auto* konfig = new QVBoxLayout(GroupBox_KonfigRS232);
  CheckBox1 = box("CheckBox1", QStringLiteral("RS232 + USB"), GroupBox_KonfigRS232, konfig);
  CheckBox3 = box("CheckBox3", QStringLiteral("Bluetooth"), GroupBox_KonfigRS232, konfig);
  CheckBox4 = box("CheckBox4", QStringLiteral("LAN + WLAN"), GroupBox_KonfigRS232, konfig);
  CheckBox1->setChecked(true);
  // Disabling stops the operator's clicks, while setChecked from code still works on these boxes.
  for (QCheckBox* b : {CheckBox1, CheckBox3, CheckBox4}) b->setEnabled(false);

  auto* lan = new QVBoxLayout(TabSheet_Ethernet);
  GroupBox_OnLAN = group("GroupBox_OnLAN", TabSheet_Ethernet, lan);
  CheckBox_OnLAN = box("CheckBox_OnLAN", QStringLiteral("LAN Kommunikation aktiv."), GroupBox_OnLAN,
                       new QVBoxLayout(GroupBox_OnLAN));
  GroupBox_KonfigLAN = group("GroupBox_KonfigLAN", TabSheet_Ethernet, lan);
  auto* kl = new QGridLayout(GroupBox_KonfigLAN);
  Label_DruckerNameLAN = NewLabel(QStringLiteral("Label_DruckerNameLAN"), QStringLiteral("Name:"), GroupBox_KonfigLAN);
  Edit_DruckerNameLAN = new QLineEdit(QStringLiteral("Rivezu50"), GroupBox_KonfigLAN);
  Edit_DruckerNameLAN->setObjectName(QStringLiteral("Edit_DruckerNameLAN"));
  // The same limit as in ValidHostName; the two must change together. Qt also cuts a text set from
  // code to this length.
  Edit_DruckerNameLAN->setMaxLength(14);
  Label_PortLAN = NewLabel(QStringLiteral("Label_PortLAN"), QStringLiteral("TCP Port:"), GroupBox_KonfigLAN);
  Edit_PortLAN = new QLineEdit(QStringLiteral("54321"), GroupBox_KonfigLAN);
  Edit_PortLAN->setObjectName(QStringLiteral("Edit_PortLAN"));
  for (QLineEdit* e : {Edit_DruckerNameLAN, Edit_PortLAN}) {
    SetColour(e, kValueColour);
    e->setContextMenuPolicy(Qt::NoContextMenu);
  }
  kl->addWidget(Label_DruckerNameLAN, 0, 0);
  kl->addWidget(Edit_DruckerNameLAN, 0, 1);
  kl->addWidget(Label_PortLAN, 1, 0);
  kl->addWidget(Edit_PortLAN, 1, 1);
  GroupBox_AktivLAN = group("GroupBox_AktivLAN", TabSheet_Ethernet, lan);
  auto* al = new QGridLayout(GroupBox_AktivLAN);
  Label_IPAdresseLAN = NewLabel(QStringLiteral("Label_IPAdresseLAN"), QStringLiteral("IP Adresse:"), GroupBox_AktivLAN);
  Edit_IPAdresseLAN = new QLineEdit(GroupBox_AktivLAN);
  Edit_IPAdresseLAN->setObjectName(QStringLiteral("Edit_IPAdresseLAN"));
  Label_MACAdresseLAN = NewLabel(QStringLiteral("Label_MACAdresseLAN"), QStringLiteral("MAC Adresse:"), GroupBox_AktivLAN);
  Edit_MACAdresseLAN = new QLineEdit(GroupBox_AktivLAN);
  Edit_MACAdresseLAN->setObjectName(QStringLiteral("Edit_MACAdresseLAN"));
  // Read-only instead of disabled: the operator can't edit the values but can still select and
  // copy them.
  for (QLineEdit* e : {Edit_IPAdresseLAN, Edit_MACAdresseLAN}) {
    e->setReadOnly(true);
    SetColour(e, kSilver);
  }
  CheckBox_OnDHCP = new QCheckBox(QStringLiteral("DHCP aktiv."), GroupBox_AktivLAN);
  CheckBox_OnDHCP->setObjectName(QStringLiteral("CheckBox_OnDHCP"));
  // DHCP always stays on, whatever the box shows.
  CheckBox_OnDHCP->setEnabled(false);
  al->addWidget(Label_IPAdresseLAN, 0, 0);
  al->addWidget(Edit_IPAdresseLAN, 0, 1);
  al->addWidget(Label_MACAdresseLAN, 1, 0);
  al->addWidget(Edit_MACAdresseLAN, 1, 1);
  al->addWidget(CheckBox_OnDHCP, 2, 0, 1, 2);

  // Connected after the initial texts are in place, so building the window runs neither handler.
  connect(Edit_DruckerNameLAN, &QLineEdit::textChanged, this, [this] { Edit_DruckerNameLANChange(); });
  connect(Edit_PortLAN, &QLineEdit::textChanged, this, [this] { Edit_PortLANChange(); });
}

// Compares against plain ASCII ranges, because a general letter test would also let through
// characters such as "ü". "Rivezu50" passes with 8 characters, "Drucker_1" fails at the
// underscore, and a blank anywhere fails too.
bool TFormServiceKommunikation::ValidHostName(const QString& name) {
  if (name.isEmpty() || name.size() > 14) return false;
  for (QChar c : name) {
    const bool ok = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                    (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
    if (!ok) return false;
  }
  return true;
}

bool TFormServiceKommunikation::ValidPort(const QString& text) { return ParseNumber(text, 1, 65535); }

void TFormServiceKommunikation::Edit_DruckerNameLANChange() {
  // Texts filled in while the window is hidden are not judged here; Preset colours them.
  if (!isVisible()) return;
  SetColour(Edit_DruckerNameLAN, ValidHostName(Edit_DruckerNameLAN->text()) ? kValueColour : kRed);
  UpdateOkButton();
}

void TFormServiceKommunikation::Edit_PortLANChange() {
  if (!isVisible()) return;
  // Blanks around the number don't count while typing; Confirm removes them from the edit itself.
  const QString t = Edit_PortLAN->text().trimmed();
  bool ok = false;
  const int v = t.toInt(&ok);
  // A port above the range is brought down to its top; anything else that
  // is no port stays as typed, red, and OK waits for a valid one.
  if (ok && v > 65535) {
    Edit_PortLAN->setText(QStringLiteral("65535"));
    // The setText above has already run this handler again through textChanged, with 65535 in the
    // edit. That inner call set the colour and updated the OK button; going on here would judge
    // the old text in t and turn the edit red.
    return;
  }
  SetColour(Edit_PortLAN, ValidPort(t) ? kValueColour : kRed);
  UpdateOkButton();
}

// Judges the texts and not the colours, so the answer doesn't depend on a change handler having
// run.
bool TFormServiceKommunikation::InputComplete() const {
  return ValidHostName(Edit_DruckerNameLAN->text()) && ValidPort(Edit_PortLAN->text());
}

void TFormServiceKommunikation::Preset() {
  // A report print chooses its page itself.
  if (!mainServices() || mainServices()->PrintMark() == 0) PageControl_Kommunikation->setCurrentIndex(0);
  ShownPrinterName = Edit_DruckerNameLAN->text();
  ShownPort = Edit_PortLAN->text();
  // The change handlers do nothing while the window is hidden, so a value filled in then would
  // keep the colour of an earlier one without these two lines.
  SetColour(Edit_DruckerNameLAN, ValidHostName(ShownPrinterName) ? kValueColour : kRed);
  SetColour(Edit_PortLAN, ValidPort(ShownPort) ? kValueColour : kRed);
}

// Trims the port first, so that the edit and ShownPort hold the same text: " 9100 " becomes "9100"
// in both. The name needs no trimming, as ValidHostName accepts no blanks.
bool TFormServiceKommunikation::Confirm() {
  Edit_PortLAN->setText(Edit_PortLAN->text().trimmed());
  ShownPrinterName = Edit_DruckerNameLAN->text();
  ShownPort = Edit_PortLAN->text();
  return true;
}
