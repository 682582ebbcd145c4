#pragma once
// The five page frames of the main window (groups, editor, printers, service,
// counters), gathered for the main window and its start-up sequence.
#include "app/editors/Unitbearbeiten.h"
#include "app/group/UnitAuswahl.h"
#include "editors/DateFormatTable.h"
#include "printers/Unitdrucker.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>

#include "app/printers/UnitFrameDrucker.h"
#include "app/service/UnitFrameService.h"
#include "app/counters/UnitZaehler.h"
