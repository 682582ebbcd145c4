#pragma once
// The connection settings: whether the serial ports are searched and, for
// each of the two network channels, whether it is used, its TCP port and up
// to ten printers with location and host name; and the dialog that edits
// them ("Kommunikation"). The settings are plain fields; the dialog's
// controls only show them and change them on OK.
#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

struct struct_LAN {
  std::uint8_t Active = 0;
  std::array<QString, 10> Locations;
  std::array<QString, 10> Names;
  QString Port = QStringLiteral("54321");
};

struct ConnectionSettings {
  std::uint8_t ComEnabled = 0;
  struct_LAN Lan1;
  struct_LAN Lan2;
};

// A channel's port text as a number; 54321 when the text is not a number.
int LanPortNumber(const QString& text);

class TFormServiceComPort : public QDialog, public ConnectionSettings {
  Q_OBJECT
 public:
  explicit TFormServiceComPort(QWidget* parent = nullptr);

  // What the dialog needs of the main window; the program puts its own
  // functions here, a missing one does nothing.
  struct Environment {
    std::function<QWidget*()> mainWindow;
    std::function<QColor()> formColour;
    std::function<int()> printScreenTag;
    std::function<void()> openManual;
    std::function<int()> accessLevel;
  };
  static Environment& Env();

  void FormShow();
  void Edit_PortLAN1Change();
  void Edit_PortLAN2Change();
  void BitBtn_OKClick();
  void BitBtn_CancelClick();
  void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

  QTabWidget* PageControl_Kommunikation = nullptr;
  QWidget* TabSheet_RS232 = nullptr;
  QWidget* TabSheet_LAN1 = nullptr;
  QWidget* TabSheet_LAN2 = nullptr;
  QCheckBox* CheckBox_OnRS232 = nullptr;
  QCheckBox* CheckBox_OnLAN1 = nullptr;
  QCheckBox* CheckBox_OnLAN2 = nullptr;
  std::array<QLineEdit*, 10> Edit_DruckerStandortLAN1{};
  std::array<QLineEdit*, 10> Edit_DruckerNameLAN1{};
  std::array<QLineEdit*, 10> Edit_DruckerStandortLAN2{};
  std::array<QLineEdit*, 10> Edit_DruckerNameLAN2{};
  QLineEdit* Edit_PortLAN1 = nullptr;
  QLineEdit* Edit_PortLAN2 = nullptr;
  QWidget* BottomPanel = nullptr;
  QPushButton* BitBtn_OK = nullptr;
  QPushButton* BitBtn_Cancel = nullptr;

  // True while the port edit shows red (empty or negative).
  bool PortIsRed(const QLineEdit* edit) const;

 signals:
  // Ctrl+P: a picture of the window is to be printed.
  void printRequested();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* makeLanTab(int channel);
  void portChanged(QLineEdit* edit);
};

extern TFormServiceComPort* FormServiceComPort;
