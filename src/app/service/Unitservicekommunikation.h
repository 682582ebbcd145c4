#pragma once
// How the printer's main unit communicates: its serial and network links,
// its network name and TCP port, and (for information) its address, MAC and
// DHCP state. The engine fills the controls while the window is hidden.
#include "app/service/ServiceDialog.h"

class QCheckBox;
class QTabWidget;

class TFormServiceKommunikation : public ServiceDialog {
  Q_OBJECT
 public:
  TFormServiceKommunikation();

  // A network name goes into a printer command: letters, digits and "-",
  // 1 to 14 characters.
  static bool ValidHostName(const QString& name);
  // A TCP port 1..65535.
  static bool ValidPort(const QString& text);
  void Edit_DruckerNameLANChange();
  void Edit_PortLANChange();
  bool InputComplete() const override;

  QString ShownPrinterName;
  QString ShownPort;

  QTabWidget* PageControl_Kommunikation = nullptr;
  QWidget* TabSheet_RS232 = nullptr;
  QWidget* TabSheet_Ethernet = nullptr;
  QGroupBox* GroupBox_OnRS232 = nullptr;
  QCheckBox* CheckBox_OnRS232 = nullptr;
  QGroupBox* GroupBox_KonfigRS232 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CheckBox3 = nullptr;
  QCheckBox* CheckBox4 = nullptr;
  QGroupBox* GroupBox_OnLAN = nullptr;
  QCheckBox* CheckBox_OnLAN = nullptr;
  QGroupBox* GroupBox_KonfigLAN = nullptr;
  QLabel* Label_DruckerNameLAN = nullptr;
  QLineEdit* Edit_DruckerNameLAN = nullptr;
  QLabel* Label_PortLAN = nullptr;
  QLineEdit* Edit_PortLAN = nullptr;
  QGroupBox* GroupBox_AktivLAN = nullptr;
  QLabel* Label_IPAdresseLAN = nullptr;
  QLineEdit* Edit_IPAdresseLAN = nullptr;
  QLabel* Label_MACAdresseLAN = nullptr;
  QLineEdit* Edit_MACAdresseLAN = nullptr;
  QCheckBox* CheckBox_OnDHCP = nullptr;

 protected:
  void Preset() override;
  bool Confirm() override;
};

extern TFormServiceKommunikation* FormServiceKommunikation;
