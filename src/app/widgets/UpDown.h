#pragma once
// The arrow pair beside a number field, one widget for every window that has
// one (the element editor and its frames, the setting dialogs of the service
// page, the layout settings). The places differ in a few ways, and these are
// its options: where an arrow steps from, whether the field's Up and Down keys
// step too, and the size of the buttons.
#include <QWidget>

class QLineEdit;
class QToolButton;

struct UpDownOptions {
  int Min = 0;
  int Max = 100;
  // What one arrow adds or takes.
  int Increment = 1;
  // Past one end an arrow goes round to the other end; else it stops there.
  bool Wrap = false;
  enum class From {
    // The number the field shows, when it is one within the limits, as the
    // user sees it; else the position held.
    Field,
    // The position held, whatever the field shows: for owners that read the
    // field themselves and hold the position in step with it.
    Position,
  };
  From StepFrom = From::Field;
  // Up and Down in the field move the position as the arrows do.
  bool ArrowKeys = true;
  enum class Buttons {
    // Two buttons of 17 x 11 pixels, stacked.
    Small,
    // Two buttons that share whatever size the owner gives the up-down.
    Fill,
  };
  Buttons Look = Buttons::Small;
};

// Holds a position within its limits. An arrow (a button, a key when the
// options say so, or Click) moves it, writes it into the field when there is
// one, whose change handler then does the work, and emits stepped. The field
// stays a plain line edit, so its owner decides what typed text means.
class TUpDown : public QWidget {
  Q_OBJECT
 public:
  TUpDown(QWidget* parent, const UpDownOptions& options, QLineEdit* field = nullptr);
  // Named, with the field showing the start position; steps from the field,
  // by 1, with the field's arrow keys and small buttons (the setting dialogs
  // and the element frames).
  TUpDown(QWidget* parent, QLineEdit* associate, const char* name, int min, int max, int position, bool wrap);

  int Min = 0;
  int Max = 100;
  int Increment = 1;
  bool Wrap = false;
  int Position() const { return position_; }
  // Moves to the value (kept within Min..Max) and writes it into the field.
  void SetPosition(int value);
  // The same, and the field's change handler runs even when its text stays.
  void SetPositionRefresh(int value);
  // Takes a value (kept within Min..Max) without writing it into the field.
  void TakePosition(int value);
  void SetLimits(int min, int max);
  // One arrow; nothing while the up-down is disabled.
  void Click(bool up);
  QLineEdit* Associate() const { return associate_; }
  QToolButton* UpButton = nullptr;
  QToolButton* DownButton = nullptr;

 signals:
  // After an arrow moved the position (or found it at a limit) and the field
  // shows it.
  void stepped(int position);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* associate_;
  UpDownOptions::From stepFrom_;
  int position_ = 0;
};
