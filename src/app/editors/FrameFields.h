#pragma once
// What the element property frames and the font chooser share: number fields
// with their up-downs, the field colours, and the font summary.
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "app/widgets/UpDown.h"

struct TElementFont;
class QCheckBox;
class QGridLayout;
class QLabel;
class QToolButton;

namespace framefields {

// Valid fields are sky blue, invalid ones red.
QColor SkyBlue();
QColor Red();
void Paint(QWidget* field, bool valid);
bool IsRed(const QWidget* field);

// An edit as the frames use it: sky blue, no context menu.
QLineEdit* MakeEdit(QWidget* parent, const char* name);

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption);

// One row of the size block: the frame's own members for its label, edit
// and up-down, which the builder sets.
struct FieldRow {
  QLabel*& Label;
  QLineEdit*& Edit;
  TUpDown*& UpDown;
};

// Where the size blocks of the text, date and bitmap frames differ.
struct SizeBlock {
  // A row's name without its "Edit_" or "UpDown_": "TextHoehe" names
  // Edit_TextHoehe and UpDown_TextHoehe. The angle's label carries the
  // angle's name too (Label_TextWinkel); the others are Label_Hoehe and
  // Label_Breite in every frame.
  const char* Height;
  const char* Width;
  const char* Angle;
  // Height and width run from 1 to this.
  int MaxSize;
  // Date elements are not turned: their angle is shown grey and read-only,
  // its up-down disabled.
  bool AngleFixed = false;
};

// What the rows' changes call, on the frame; an empty one is not connected.
struct SizeHandlers {
  std::function<void()> Height;
  std::function<void()> Width;
  std::function<void()> Angle;
  std::function<void()> Proportional;
};

// Rows 1 to 4 of a frame's grid (row 0 holds the frame's own button):
// height, width and angle, each a label, an edit and an up-down, then the
// "Proportional" box across all three columns. The box is left unchecked.
void MakeSizeRows(QWidget* group, QGridLayout* grid, QObject* frame, const SizeBlock& block, FieldRow height,
                  FieldRow width, FieldRow angle, QCheckBox*& proportional, const SizeHandlers& handlers);

// A decimal integer with an optional sign and nothing else; false for any
// other text, an empty one, or one beyond the int range.
bool ParseDecimal(const QString& text, int& value);

// "Schrift (Arial, Fett Kursiv)" from the six texts "Schrift", "Standard",
// "Fett", "Kursiv", "Unterstrichen", "Durchgestrichen".
QString FontSummary(const TElementFont& font, const QStringList& texts);
QStringList DefaultFontTexts();

// Takes the number typed into a size field of an active frame: an empty field
// turns red and gives false; otherwise the number (or the up-down's last one
// when the text is no number) is clamped to the up-down's range, written back
// into the field when it differs (with the frame held inactive meanwhile),
// and given in value.
bool TakeFieldNumber(QLineEdit* edit, TUpDown* upDown, std::uint8_t& active, int& value);

}  // namespace framefields
