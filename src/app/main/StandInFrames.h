#pragma once
// The five page frames of the main window, as small stand-ins until their
// subsystems are built. Each keeps the names and the few fields and
// operations that the main window and its start-up sequence call on it.
#include "app/editors/UnitBearbeitenDatum.h"
#include "app/group/UnitAuswahl.h"
#include "editors/DateFormatTable.h"
#include "printers/Unitdrucker.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QToolButton;

// The designer print text of the editor page; the stand-in counts the
// redraws asked for through it.
class DrucktextStandIn : public TFrame_Drucktext {
 public:
  void Update() {
    ++UpdateCount;
    TFrame_Drucktext::Update();
  }
  int UpdateCount = 0;
};

// Element editor page.
class TFrame_Bearbeiten : public QWidget {
  Q_OBJECT
 public:
  explicit TFrame_Bearbeiten(QWidget* owner);
  QWidget* Panel1 = nullptr;
  QWidget* BottomPanel = nullptr;
  DrucktextStandIn* Frame_DrucktextBearbeiten = nullptr;
  TFrame_BearbeitenDatum* Frame_BearbeitenDatum = nullptr;
  ~TFrame_Bearbeiten() override;

  // ---- what an editor run is given
  // Four partner print texts of a pair or set and a fifth as swap space.
  std::array<TFrame_Drucktext*, 5> PartnerFrames{};
  std::uint8_t PartnersEqual = 1;
  // The parameter tab: GroupBox_Parameter, GroupBox_Parameter2 and
  // GroupBox_ParameterZ with the rows' Label_, Edit_, UpDown_ and
  // Label_<row>Einheit controls, found by name.
  QWidget* TabSheet_Parameter = nullptr;

  // Opens the editor on what the caller loaded into the designer.
  void BeginEdit();
  // Re-applies the active tab: closes the property frames and sets the
  // designer's mode for the tab.
  void PageControl_BearbeitenChange(QObject* sender);
  void SpeedButton_AbbrechenClick(QObject* sender);
  int BeginEditCount = 0;
  int TabChangeCount = 0;
  // The designer mode of the active tab (the stand-in has the insert tab only).
  int ActiveTabMode = 20;
};

// Printer page.
#include "app/printers/UnitFrameDrucker.h"

// PC and service page.
#include "app/service/UnitFrameService.h"

// Counter page.
#include "app/counters/UnitZaehler.h"
