/*
 * Sets up a live-value window for a single head and shows the head's number from the tag in the
 * title.
 */
#include "app/service/Unitservicerederada50.h"

TFormServiceRedeRada50::TFormServiceRedeRada50()
    : ServiceUnitWindow("FormServiceRedeRada50", QStringLiteral("RedeRada50"), "RedeRada50", {4},
                        {{"AD0", "Druckkopf Power"}, {"AD2", "Druckkopf GND"}, {"AD3", "Druckkopf Temperatur"}}) {
  BaseCaption = QStringLiteral("RedeRada50");
}

void TFormServiceRedeRada50::Preset() {
  // Built from BaseCaption each time, so tag 3 gives "RedeRada50 [3]" and numbers never pile up.
  setWindowTitle(BaseCaption + QStringLiteral(" [") + QString::number(Tag()) + QLatin1Char(']'));
  ServiceUnitWindow::Preset();
}
