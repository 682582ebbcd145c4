#pragma once
// What the element property frames and the font chooser share: number fields
// with their up-downs, the field colours, and the font summary.
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QWidget>

struct TElementFont;
class QToolButton;

namespace framefields {

// Valid fields are sky blue, invalid ones red.
QColor SkyBlue();
QColor Red();
void Paint(QWidget* field, bool valid);
bool IsRed(const QWidget* field);

// An edit as the frames use it: sky blue, no context menu.
QLineEdit* MakeEdit(QWidget* parent, const char* name);

// A decimal integer with an optional sign and nothing else; false for any
// other text, an empty one, or one beyond the int range.
bool ParseDecimal(const QString& text, int& value);

// "Schrift (Arial, Fett Kursiv)" from the six texts "Schrift", "Standard",
// "Fett", "Kursiv", "Unterstrichen", "Durchgestrichen".
QString FontSummary(const TElementFont& font, const QStringList& texts);
QStringList DefaultFontTexts();

}  // namespace framefields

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
  // One step, wrapping at the ends when Wrap is set.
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
