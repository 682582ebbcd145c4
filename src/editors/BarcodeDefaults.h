#pragma once
// The editor link the designer uses while no element editor lends its own:
// the editor's default texts and the barcode window's reset, which stores
// the default EAN-13 barcode into a newly inserted barcode element.
#include "model/DrucktextUnit.h"

namespace editors {

// Resets the barcode window's EAN-13 symbol to its defaults (automatic check
// digit, twelve zeros, height 80, module 2, ratio 2, angle 0, "Arial" 8) and
// stores it into the frame's selected element.
void InitBarcodeDefaults(TFrame_Drucktext& frame);

TDesignerEditorLink& DefaultEditorLink();

}  // namespace editors
