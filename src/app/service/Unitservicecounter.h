#pragma once
// The printer's life counters (prints and drops, per head and in total) and
// their reset under the master code. The engine reads only the counter set
// whose page is shown.
#include "app/service/ServiceDialog.h"

#include <array>

class QTabWidget;
class QToolButton;

class TFormServiceCounter : public ServiceDialog {
  Q_OBJECT
 public:
  TFormServiceCounter();


  void PageControl_ZaehlerChange(int page);
  void Edit_PasswortKeyDown();
  // Checks the typed code against the master code: a wrong one shows the
  // transfer-failed text and posts nothing; a right one posts the reset,
  // keeps the code in the snapshot for the engine and clears the entry.
  void SpeedButton_ResetStartClick();

  QTabWidget* PageControl_Zaehler = nullptr;
  QWidget* TabSheet_Drucktext = nullptr;
  QWidget* TabSheet_Tropfen = nullptr;
  QWidget* TabSheet_Reset = nullptr;
  std::array<QLineEdit*, 9> Edit_ZaehlerstandDrucktext{};  // [0] total, [n] head n
  std::array<QLineEdit*, 9> Edit_ZaehlerstandTropfen{};
  QLineEdit* Edit_Passwort = nullptr;
  QToolButton* SpeedButton_ResetStart = nullptr;

 signals:
  void pageChanged(int page);

 protected:
  void Preset() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TFormServiceCounter* FormServiceCounter;
