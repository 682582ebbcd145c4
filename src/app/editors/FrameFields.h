#pragma once
// What the element property frames and the font chooser share: number fields
// with their up-downs, the field colours, and the font summary.
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QWidget>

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

}  // namespace framefields
