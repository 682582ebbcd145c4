/*
 * Holds the three registered pages in guarded pointers, which turn null when a page is destroyed.
 */
#include "app/language/TargetsPages.h"

#include "app/editors/Unitbearbeiten.h"
#include "app/printers/UnitFrameDrucker.h"
#include "app/service/UnitFrameService.h"

#include <QPointer>

namespace languagepages {

namespace {
QPointer<TFrame_Bearbeiten> gEditor;
QPointer<TFrame_Drucker> gPrinters;
QPointer<TFrame_Service> gService;
}  // namespace

// Overwrites all three, so a field left at its null default forgets the page registered before.
void Register(const Pages& pages) {
  gEditor = pages.editor;
  gPrinters = pages.printers;
  gService = pages.service;
}

TFrame_Bearbeiten* Editor() { return gEditor; }
TFrame_Drucker* Printers() { return gPrinters; }
TFrame_Service* Service() { return gService; }

}  // namespace languagepages
