#pragma once
// The rendering half of the barcode window: one EAN component per type, the
// two drawing surfaces and the digits' font. It draws the symbol of a type,
// turns it by the element's angle and stores picture and parameters into the
// selected element of a print text. Each operation takes the type name
// ("EAN-2", "EAN-5", "EAN-8", "EAN-13") and does nothing for another name.
#include <QString>

#include "editors/ImageTurn.h"  // TurnPicture, shared with the bitmap element frame
#include "editors/pUPC.h"
#include "model/DrucktextUnit.h"

namespace editors {

// What the barcode element frame hands over for the settings of a type.
struct BarcodeInputs {
  QString Input;    // digits as typed
  int Height = 80;  // bar height in pixels
  int Module = 2;   // pixels per module
  int Angle = 0;    // whole degrees
};

class TBarcodeRenderer {
 public:
  TBarcodeRenderer();
  TBarcodeRenderer(const TBarcodeRenderer&) = delete;
  TBarcodeRenderer& operator=(const TBarcodeRenderer&) = delete;

  // The renderer every caller shares: the barcode window's when it exists.
  static TBarcodeRenderer& Shared();
  static void SetShared(TBarcodeRenderer* renderer);

  // The component of a type, or none.
  barcode::TBarcode_UPC* Component(const QString& type);
  // 0..3 for the four names, -1 for another.
  static int TypeIndex(const QString& type);

  // Resets the EAN-13 component and stores its symbol (thirteen zeros,
  // height 80, module 2, angle 0) into the print text's selected element.
  void InitDefaults(TFrame_Drucktext& target);
  // Sets the type's component from the frame's values; digits the
  // component refuses leave its previous ones.
  void ApplySettings(const QString& type, const BarcodeInputs& in);
  // The type's default input, also given to its component as digits; empty
  // for another name.
  QString SetDefaultInput(const QString& type);
  // Input length and field width (pixels) for the type by its auto check
  // digit; 2 and 20 for another name.
  void InputLimits(const QString& type, int& maxLength, int& width);
  // Draws the symbol into Image_Bearbeiten; for any colour mode but 3 every
  // pixel that is not pure white becomes black.
  void RenderBarcode(const QString& type, int colourMode);
  // Turns Image_Bearbeiten by the component's angle into Image_Bearbeiten1.
  void RotateImage(const QString& type);
  // Writes the turned picture, the angle and the twelve parameter strings
  // into the selected element, and the digits' font carrying the angle.
  void StoreToElement(const QString& type, TFrame_Drucktext& target);

  TImage Image_Bearbeiten;
  TImage Image_Bearbeiten1;
  // The digits' font (Arial, 8 points).
  TElementFont DigitsFont;
  barcode::TBarcode_EAN2 Barcode_EAN2;
  barcode::TBarcode_EAN5 Barcode_EAN5;
  barcode::TBarcode_EAN8 Barcode_EAN8;
  barcode::TBarcode_EAN13 Barcode_EAN13;
};

}  // namespace editors
