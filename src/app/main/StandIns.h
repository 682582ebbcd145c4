#pragma once
// Windows of subsystems that are not built yet: small stand-ins with their
// class and global names, so the process entry creates every window in its
// order and later subsystems can replace them one by one.
#include <QWidget>

#include <array>

class StandInWindow : public QWidget {
  Q_OBJECT
 public:
  explicit StandInWindow(const char* globalName);
};

#define RIVEZU50_STAND_IN(Class, Global)                     \
  class Class : public StandInWindow {                       \
   public:                                                   \
    Class() : StandInWindow(#Global) {}                      \
  };                                                         \
  extern Class* Global;

// The zip service is a plain class (worker threads use it).
#include "model/UnitZipUnzip.h"
#include "printers/Unitservicecomport.h"

extern TFormServiceComPort* FormServiceComPort;
// The file dialog is built (its global is defined with it).
#include "files/TForm_FileDialog.h"
// The group type dialog is built (its global stays with the process entry).
#include "app/group/UnitGruppeKonvertieren.h"
// The barcode window is built (its global is defined with the others).
#include "editors/Unitbarcode.h"
// The counter target dialog is built.
#include "app/counters/UnitZaehlerSoll.h"
// The firmware installer is built (its global is defined with the others).
#include "app/firmware/UnitFirmwareInstaller.h"
// The printer-search wizard is built.
#include "app/printers/UnitAssistentDruckersuchen.h"

// The paint editor is built.
#include "app/editors/UnitPaint.h"
// The language-file loader is built.
#include "app/language/UnitSprachen.h"

// The network transport class of the printer link is TFormServiceEthernet;
// its window keeps the global name under another class name.
RIVEZU50_STAND_IN(TFormServiceEthernetWindow, FormServiceEthernet)
#include "app/service/Unitservicedatum.h"
#include "app/service/Unitserviceeiererkennung.h"
// The print-head window is built.
#include "app/service/Unitservicedruckkopf50.h"
#include "app/service/Unitservicevivezuru50.h"
#include "app/service/Unitservicekommunikation.h"
#include "app/service/Unitservicerichtung.h"
#include "app/service/Unitservicegeraet.h"
#include "app/service/Unitserviceaufstarten.h"
#include "app/service/Unitservicezuordnung.h"
#include "app/service/Unitservicerederada50.h"
#include "app/service/Unitservicegeschwindigkeit.h"
#include "app/service/Unitserviceeinlauf.h"
#include "app/service/Unitserviceinterface.h"
#include "app/service/Unitservicedruckqualitaethorizontal.h"
#include "app/service/Unitservicedruckqualitaetinfo.h"
#include "app/service/Unitserviceposition.h"
#include "app/service/Unitservicebedienteil.h"
#include "app/service/Unitservicebedienung.h"
#include "app/service/Unitserviceduesenwahl.h"
#include "app/service/Unitserviceprogramme.h"
#include "app/service/Unitservicezeit.h"
#include "app/service/Unitservicecounter.h"
// The configuration editor is built.
#include "app/service/Unit_Editor.h"
// The console options dialog is built.
#include "app/service/UnitServicePP.h"
// The raw raster viewer is built.
#include "app/printers/UnitUploadDT.h"
// The report options and cancel windows are built.
#include "app/reports/UnitRapport.h"
// The info window is built.
#include "app/online/UnitInfo.h"
// The font chooser is built.
#include "app/editors/UnitFont.h"

// The quick-edit form is built.
#include "app/printers/UnitFormular.h"

// The layout settings window is built.
#include "app/printers/UnitAnsichtEinstellen.h"

// The browser address service and the update check are built.
#include "app/online/UnitBrowser.h"
#include "app/online/UnitUpdate.h"

// The operating-mode dialog is built.
#include "app/service/UnitServiceModus.h"

#undef RIVEZU50_STAND_IN
