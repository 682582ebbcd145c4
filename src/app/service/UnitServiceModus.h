#pragma once
// The operating-mode dialog: picks one of five modes, checks its password and
// switches the administration and service controls of every window for it.
// The level lives in memory only; every start begins in the user mode.
#include <QDialog>
#include <QPointer>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class TFormServiceModusRivezu50 : public QDialog {
  Q_OBJECT
 public:
  TFormServiceModusRivezu50();

  // Levels and their positions in the mode list.
  static constexpr int kLevels[5] = {0, 5, 10, 20, 40};
  // The list position of a level; -1 for a value that is no level.
  static int PositionOfLevel(int level);

  // 5, 10, 20 and 40 apply that level, any other value the user mode; the
  // level applied is accesslevel::Current.
  void ApplyAccessLevel(int level);

  // The main window and its pages, whose controls the modes switch by
  // name; the main window hands them over as it makes them.
  struct SwitchedWindows {
    QPointer<QWidget> main;
    QPointer<QWidget> printers;
    QPointer<QWidget> counters;
    QPointer<QWidget> service;
  };
  static inline SwitchedWindows Switched;

  // ---- handlers
  void FormShow();
  void ComboBox_ModusChange();
  void BitBtn_OKClick();
  void BitBtn_CancelClick();

  QStringList ModeNames;
  QString PasswordUnknownText;

  QWidget* Panel_Mitte = nullptr;
  QGroupBox* GroupBox_ModusRivezu50 = nullptr;
  QLabel* Label_Modus = nullptr;
  QComboBox* ComboBox_Modus = nullptr;
  QLabel* Label_Passwort = nullptr;
  QLineEdit* Edit_Passwort = nullptr;
  QWidget* BottomPanel = nullptr;
  QPushButton* BitBtn_OK = nullptr;
  QPushButton* BitBtn_Cancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool passwordMatches(int position, const QString& entry) const;
  void fillList();
};

extern TFormServiceModusRivezu50* FormServiceModusRivezu50;
