#pragma once
// The counter target dialog: one total target count (0..1000000) and the
// counter's mode. It knows nothing of counters; the counters page fills it,
// shows it modally and takes the values back on OK.
#include <QDialog>

#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TFormZaehlerSoll : public QDialog {
  Q_OBJECT
 public:
  explicit TFormZaehlerSoll(QWidget* parent = nullptr);

  std::int32_t Value = 0;
  std::int32_t MinValue = 0;
  std::int32_t MaxValue = 1000000;
  // Position of the up-down; reset at each showing and not used otherwise.
  int UpDownPosition = 0;

  void FormShow();
  void Edit_AnzahlSollChange();
  // up: +1, else -1.
  void UpDown_AnzahlSollClick(bool up);
  void BitBtn_OKClick();
  void BitBtn_CancelClick();
  void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

  // True while the target field shows red (empty or a lone "-").
  bool FieldIsRed() const;

  QGroupBox* GroupBox_AnzahlSoll = nullptr;
  QLabel* Label_AnzahlSoll = nullptr;
  QLineEdit* Edit_AnzahlSoll = nullptr;
  QWidget* UpDown_AnzahlSoll = nullptr;
  QToolButton* UpDown_AnzahlSollUp = nullptr;
  QToolButton* UpDown_AnzahlSollDown = nullptr;
  QLabel* Label_AnzahlSollModus = nullptr;
  QComboBox* ComboBox_AnzahlSollModus = nullptr;
  QWidget* BottomPanel = nullptr;
  QPushButton* BitBtn_OK = nullptr;
  QPushButton* BitBtn_Cancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

extern TFormZaehlerSoll* FormZaehlerSoll;
