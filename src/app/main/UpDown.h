#pragma once
// The up-down tied to a number field, as the editor frames and the service
// dialogs use it.
#include <QLineEdit>
#include <QWidget>

class QToolButton;

// The up-down tied to a number field: moving it writes its position into the
// field, whose change handler then does the work. Arrow keys in the field
// move it too.
class TUpDown : public QWidget {
  Q_OBJECT
 public:
  TUpDown(QWidget* parent, QLineEdit* associate, const char* name, int min, int max, int position, bool wrap);
  int Min = 0;
  int Max = 100;
  bool Wrap = false;
  int Position() const { return position_; }
  // Moves to the value (kept within Min..Max) and writes it into the field.
  void SetPosition(int value);
  // The same, and the field's change handler runs even when its text stays.
  void SetPositionRefresh(int value);
  // Takes a value the field already shows, without writing it.
  void TakePosition(int value);
  void SetLimits(int min, int max);
  // One step from what the field shows (or the last position when the field
  // holds no number in range), wrapping at the ends when Wrap is set.
  void Click(bool up);
  QLineEdit* Associate() const { return associate_; }
  QToolButton* UpButton = nullptr;
  QToolButton* DownButton = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* associate_;
  int position_ = 0;
};
