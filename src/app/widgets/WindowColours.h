#pragma once
// The colours the windows paint with, as 0x00BBGGRR values (the order the
// language file and the settings store colours in), and the helpers that
// apply them.
#include <QColor>
#include <QtGlobal>

#include "platform/WindowHelpers.h"

class QLineEdit;

namespace wincolour {

inline constexpr quint32 kWhite = 0xFFFFFF;
inline constexpr quint32 kSilver = 0xC0C0C0;
inline constexpr quint32 kGrey = 0x808080;
inline constexpr quint32 kYellow = 0x00FFFF;
inline constexpr quint32 kRed = 0x0000FF;
inline constexpr quint32 kGreen = 0x008000;  // the dark green of a state that is fine
inline constexpr quint32 kLime = 0x00FF00;   // the bright green of a found or passed item

// The background of the counter page and of the printer page.
inline constexpr quint32 kCounterPage = 8030837;
inline constexpr quint32 kPrinterPage = 0x8A758A;

inline QColor bgr(quint32 v) { return platform::colourFromBgr(v); }

// Colours an edit's field; the colour stays readable as its "Colour" property.
void setFieldColour(QLineEdit* edit, quint32 bgr);

}  // namespace wincolour
