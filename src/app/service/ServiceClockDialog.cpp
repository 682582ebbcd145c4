/*
 * Shows three numbers that either follow the PC clock or are stepped by hand. Preset ticks the box
 * at each show and calls CheckBoxClick, which locks the arrows, starts the timer and fills the
 * edits at once. Unticking stops the timer and frees the arrows, leaving the last time shown as
 * the starting point. Hiding the dialog stops the timer until the next show.
 */
#include "app/service/ServiceClockDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

QDateTime ServiceClockDialog::Now() { return PcClock ? PcClock() : QDateTime::currentDateTime(); }

ServiceClockDialog::ServiceClockDialog(const char* globalName, const QString& caption, const Names& n)
    : ServiceDialog(globalName, caption, Kind::Setting, Texts::TransferFailed) {
  GroupBox = NewGroupBox(QLatin1String(n.groupBox));
  auto* grid = new QGridLayout(GroupBox);
  for (int i = 0; i < 3; ++i) {
    Labels[i] = NewLabel(QLatin1String(n.labels[i]), QString::fromUtf8(n.labelTexts[i]), GroupBox);
    grid->addWidget(Labels[i], 0, i * 2);
    Edits[i] = AddNumericEdit(grid, 1, i * 2, QLatin1String(n.edits[i]), QLatin1String(n.upDowns[i]), n.min[i], n.max[i],
                              n.min[i], true, &UpDowns[i]);
    Edits[i]->setReadOnly(true);
    Edits[i]->setFixedWidth(50);
    if (i < 2)
      grid->addWidget(NewLabel(QStringLiteral("Label_Doppelpunkt%1").arg(i + 1), QLatin1String(n.separator), GroupBox), 1,
                      i * 2 + 1);
    // Connected only after the edit is built: NumbersChanged is pure virtual here, so a call from
    // inside this constructor would find no implementation.
    connect(Edits[i], &QLineEdit::textChanged, this, [this] { NumbersChanged(); });
  }
  CheckBox_VonPC = new QCheckBox(QString::fromUtf8(n.checkText), GroupBox);
  CheckBox_VonPC->setObjectName(QLatin1String(n.checkBox));
  CheckBox_VonPC->setChecked(true);
  grid->addWidget(CheckBox_VonPC, 2, 0, 1, 5);
  connect(CheckBox_VonPC, &QCheckBox::clicked, this, [this] { CheckBoxClick(); });
  Timer_VonPC = new QTimer(this);
  Timer_VonPC->setObjectName(QLatin1String(n.timer));
  Timer_VonPC->setInterval(500);
  connect(Timer_VonPC, &QTimer::timeout, this, [this] { TimerTick(); });
}

void ServiceClockDialog::CheckBoxClick() {
  const bool follow = CheckBox_VonPC->isChecked();
  for (int i = 0; i < 3; ++i) {
    UpDowns[i]->setEnabled(!follow);
    SetColour(Edits[i], follow ? kSilver : kValueColour);
  }
  if (follow) {
    Timer_VonPC->start(500);
    TimerTick();
  } else {
    Timer_VonPC->stop();
  }
}

void ServiceClockDialog::TimerTick() {
  const std::array<int, 3> f = Fields(Now());
  for (int i = 0; i < 3; ++i) {
    const QString text = f[i] < 10 ? QStringLiteral("0%1").arg(f[i]) : QString::number(f[i]);
    // The arrows get the number first, because setText runs NumbersChanged at once. That call can
    // see a mixture: from 09 59 59 to 10 00 00, the first one sees 10 59 59.
    UpDowns[i]->TakePosition(f[i]);
    if (Edits[i]->text() != text) Edits[i]->setText(text);
  }
}

void ServiceClockDialog::Preset() {
  // setChecked does not emit `clicked`, so CheckBoxClick has to be called by hand.
  CheckBox_VonPC->setChecked(true);
  CheckBoxClick();
}

void ServiceClockDialog::hideEvent(QHideEvent* event) {
  Timer_VonPC->stop();
  ServiceDialog::hideEvent(event);
}
