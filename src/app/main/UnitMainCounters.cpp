// The counters page in the main window: its caption and status, the view it
// shares with the printer page, and its button in the frame.
#include "app/counters/UnitZaehler.h"
#include "app/main/UnitMain.h"
#include "app/printers/UnitFrameDrucker.h"
#include "platform/WindowHelpers.h"

#include <QMenu>
#include <QToolButton>

void TForm_Main::wireCountersPage() {
  TFrame_Zaehler* z = FrameZaehler;
  z->SetFrameButton(SpeedButton_Zaehler);
  connect(z, &TFrame_Zaehler::pageCaptionShown, this, [this](const QString& text) { showPageCaption(text); });
  connect(z, &TFrame_Zaehler::groupCaptionShown, this, [this] { showGroupCaption(); });
  connect(z, &TFrame_Zaehler::statusTextGreyed, this, [this] { setStatusColour(QColor(128, 128, 128)); });
  connect(z, &TFrame_Zaehler::printerViewChosen, this, [this](int view) {
    QMenu* menu = FrameDrucker->PopupMenu_DruckerAnsicht;
    TFrame_Zaehler::ShowViewTicks(menu, view);
    platform::setTag(menu, view);
  });
  connect(z, &TFrame_Zaehler::printerPageWanted, this, [this] { SpeedButton_DruckerClick(this); });
}
