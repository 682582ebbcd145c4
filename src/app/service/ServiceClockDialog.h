#pragma once
// The shared part of the printer clock dialogs: three numbers with wrapping
// arrows that follow the PC clock every 500 ms while "von PC" is ticked.
// With the box ticked, the value sent is the PC clock of the moment the
// command goes out, not of the moment the dialog closed: the confirmed
// values carry the tick, and the engine reads the clock (Now) when sending.
#include "app/service/ServiceDialog.h"

#include <QDateTime>

#include <array>

class QCheckBox;
class QTimer;

class ServiceClockDialog : public ServiceDialog {
  Q_OBJECT
 public:
  // The PC clock (tests replace it).
  static inline std::function<QDateTime()> PcClock;
  static QDateTime Now();

  // Switches between following the PC and stepping by hand.
  void CheckBoxClick();
  // Copies the PC clock into the three edits.
  void TimerTick();
  // Checks the three numbers; OK needs them valid and level 10.
  virtual void NumbersChanged() = 0;

  QGroupBox* GroupBox = nullptr;
  std::array<QLabel*, 3> Labels{};
  std::array<QLineEdit*, 3> Edits{};
  std::array<TUpDown*, 3> UpDowns{};
  QCheckBox* CheckBox_VonPC = nullptr;
  QTimer* Timer_VonPC = nullptr;

 protected:
  struct Names {
    const char* groupBox;
    const char* edits[3];
    const char* upDowns[3];
    const char* labels[3];
    const char* labelTexts[3];
    int min[3], max[3];
    const char* separator;
    const char* checkBox;
    const char* checkText;
    const char* timer;
  };
  ServiceClockDialog(const char* globalName, const QString& caption, const Names& names);
  // The three numbers of a moment.
  virtual std::array<int, 3> Fields(const QDateTime& now) const = 0;
  void Preset() override;
  void hideEvent(QHideEvent* event) override;
  bool valid_ = false;
};
