/*
 * Connects the designer's barcode reset to the shared renderer through one link, built on first
 * use and returned by reference, so callers see each other's changes.
 */
#include "editors/BarcodeDefaults.h"

#include "editors/BarcodeRenderer.h"

namespace editors {

void InitBarcodeDefaults(TFrame_Drucktext& frame) { TBarcodeRenderer::Shared().InitDefaults(frame); }

TDesignerEditorLink& DefaultEditorLink() {
  static TDesignerEditorLink link = [] {
    TDesignerEditorLink l;
    l.InitBarcodeDefaults = InitBarcodeDefaults;
    return l;
  }();
  return link;
}

}  // namespace editors
