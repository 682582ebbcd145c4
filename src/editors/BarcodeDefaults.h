#pragma once
// The barcode window's reset, standing in until the barcode editor is built:
// the default EAN-13 barcode that a newly inserted barcode element receives.
#include <QFont>
#include <QImage>
#include <QString>

#include "model/DrucktextUnit.h"

namespace editors {

// Bars of an EAN-13 code, one entry per module (true: dark), 95 modules.
// digits holds 12 digits (the check digit is appended) or 13 (taken as they
// are); anything else gives an empty list.
QList<bool> Ean13Modules(const QString& digits);
// The check digit of twelve digits, or -1 when they are not twelve digits.
int Ean13CheckDigit(const QString& digits12);

// The barcode picture: bars of barHeight pixels, moduleWidth pixels per
// module, the thirteen digits below them in textFont; white background.
QImage RenderEan13(const QString& digits, int barHeight, int moduleWidth, const QFont& textFont);

// Resets to the defaults (automatic check digit, "000000000000", bar height
// 80, module 2, ratio 2.0, display-text mode 2, alignment 4, position 2,
// spacings 0, angle 0, "Arial" 8 black), renders and stores the barcode into
// the frame's selected element.
void InitBarcodeDefaults(TFrame_Drucktext& frame);

// The editor texts with their defaults and the barcode reset above.
TDesignerEditorLink& DefaultEditorLink();

}  // namespace editors
