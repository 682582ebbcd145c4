/*
 * Passes the main unit's names, input numbers and voltage labels to ServiceUnitWindow, which does
 * the rest.
 */
#include "app/service/Unitservicevivezuru50.h"

TFormServiceViveZuru50::TFormServiceViveZuru50()
    : ServiceUnitWindow("FormServiceViveZuru50", QStringLiteral("ViveZuru50 [0]"), "ViveZuru50", {2, 3, 4, 5},
                        {{"AD0", "RedeRada50 Power 1"}, {"AD1", "Logik Power"}, {"AD2", "RedeRada50 Power 2"}}) {}
