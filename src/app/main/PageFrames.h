#pragma once
// The five page frames of the main window, gathered for the main window and
// its start-up sequence.
#include "app/editors/Unitbearbeiten.h"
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

// Printer page.
#include "app/printers/UnitFrameDrucker.h"

// PC and service page.
#include "app/service/UnitFrameService.h"

// Counter page.
#include "app/counters/UnitZaehler.h"
