#pragma once
// What the element property frames and the font chooser share: number fields
// with their up-downs, the field colours, and the font summary.
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>

#include "app/main/UpDown.h"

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

// Takes the number typed into a size field of an active frame: an empty field
// turns red and gives false; otherwise the number (or the up-down's last one
// when the text is no number) is clamped to the up-down's range, written back
// into the field when it differs (with the frame held inactive meanwhile),
// and given in value.
bool TakeFieldNumber(QLineEdit* edit, TUpDown* upDown, std::uint8_t& active, int& value);

}  // namespace framefields
