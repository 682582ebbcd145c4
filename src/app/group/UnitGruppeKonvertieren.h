#pragma once
// The group type dialog: picks one of the six machine configurations, either
// for a new, empty group or to convert the open group to it.
#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>

class QComboBox;
class QGroupBox;
class TFrame_Auswahl;
class QLabel;
class QPushButton;

class TFormGruppeKonvertieren : public QDialog {
  Q_OBJECT
 public:
  TFormGruppeKonvertieren();

  // The list entries in list order and their group types; the chosen type
  // is recognised by the entry's text, which no language file translates.
  static constexpr int TypeCount = 6;
  static const char* const TypeNames[TypeCount];
  static const int GroupTypes[TypeCount];
  // List position of a group type, -1 for a type outside the six.
  static int PositionOfType(int groupType);
  // Group type of a list text, -1 when it is none of the six.
  static int TypeOfText(const QString& text);

  // 1 while the dialog makes a new group; OK and Cancel set it back to 0.
  std::uint8_t NewGroupMode = 0;
  // OK has work to do.
  std::uint8_t TypeChanged = 0;

  // The open group it converts or replaces, and the main window's command
  // that starts a new group; the main window hands both in. Without a group
  // OK only beeps.
  QPointer<TFrame_Auswahl> Group;
  std::function<void()> StartNewGroup;

  // Prepares and shows the dialog modally; callers do not look at the result.
  int Execute();
  // Runs the modal loop; tests put a scripted user here.
  std::function<int()> RunModal;

  void FormShow();
  void ComboBox_TypChange();
  void BitBtn_OKClick();
  void BitBtn_CancelClick();

  QGroupBox* GroupBox_Geraet = nullptr;
  QLabel* Label_GeraetTyp = nullptr;
  QComboBox* ComboBox_Typ = nullptr;
  QWidget* BottomPanel = nullptr;
  QPushButton* BitBtn_OK = nullptr;
  QPushButton* BitBtn_Cancel = nullptr;

 protected:
  // However the dialog is shown, it is set up for the mode first.
  void showEvent(QShowEvent* event) override;

 public slots:
  // Escape and the window's close button cancel like the Cancel button.
  void reject() override;

 private:
  int convertOpenGroup(int groupType);
};

extern TFormGruppeKonvertieren* FormGruppeKonvertieren;
