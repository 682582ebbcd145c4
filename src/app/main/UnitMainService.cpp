// The service page in the main window: what it reads of the other pages,
// and what it asks of the frame and of the printer and group pages.
#include "app/counters/UnitZaehler.h"
#include "app/group/UnitAuswahl.h"
#include "app/widgets/ClickLabel.h"
#include "app/main/UnitMain.h"
#include "app/main/UnitMessage.h"
#include "app/printers/UnitFrameDrucker.h"
#include "app/service/ServicePageLinks.h"
#include "app/service/UnitFrameService.h"
#include "app/service/Unit_Editor.h"
#include "printers/PrinterWayBack.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>

// Connects the service page with the main window in both directions. PageLinks answers the page's
// questions by reading the window's frames and save button at the moment of each call, and holds
// only a reference to the window. wireServicePage hands that object to the page first, then turns
// the page's signals into calls on the window and its frames. WireEditor gives an editor the same
// printer frame.
class TForm_Main::PageLinks final : public ServicePageLinks {
 public:
  explicit PageLinks(TForm_Main& main) : main_(main) {}
  TFrame_DruckerCore* Printers() override { return main_.FrameDrucker; }
  // The save button doubles as the record of unsaved changes. isHidden reports an explicit hide,
  // so the answer holds even while a parent of the button is off screen, where isVisible would be
  // false.
  bool GroupUnsaved() const override { return !main_.SpeedButton_DrucktextgruppeSpeichern->isHidden(); }
  int RunningCounters() const override { return main_.FrameZaehler ? main_.FrameZaehler->CountRunningCounters() : 0; }
  QString StopCountersFirstText() const override {
    return main_.FrameZaehler ? main_.FrameZaehler->TextStopCountersFirst : QString();
  }

 private:
  TForm_Main& main_;
};

// Needs FrameService to exist, and is meant for one call per page: a second would connect each
// signal again and run its action twice.
void TForm_Main::wireServicePage() {
  TFrame_Service* s = FrameService;
  // The window owns the links and the page gets a bare pointer, so the object must live as long as
  // the page may ask.
  serviceLinks_ = std::make_unique<PageLinks>(*this);
  s->SetLinks(serviceLinks_.get());
  connect(s, &TFrame_Service::pageCaptionShown, this, [this](const QString& text) { showPageCaption(text); });
  connect(s, &TFrame_Service::groupCaptionShown, this, [this] { showGroupCaption(); });
  connect(s, &TFrame_Service::statusBarFolded, this, [this] {
    for (QWidget* p : std::initializer_list<QWidget*>{Panel_Unten1, Panel_Unten2, Panel_Unten3, Panel_Unten4,
                                                      Panel_Unten5}) {
      p->setFixedHeight(0);
      QPalette pal = p->palette();
      pal.setColor(QPalette::WindowText, Qt::gray);
      p->setPalette(pal);
    }
  });
  connect(s, &TFrame_Service::printerPageHideWanted, this, [this] { FrameDrucker->HideFrame(); });
  connect(s, &TFrame_Service::printerPageShowWanted, this, [this] { FrameDrucker->ShowFrame(); });
  connect(s, &TFrame_Service::groupsPageWanted, this, [this] { SpeedButton_GruppenClick(this); });
  connect(s, &TFrame_Service::groupViewReset, this, [this] { FrameAuswahl->SetView(-1, -1, -1, -1); });
  connect(s, &TFrame_Service::reportWanted, this, [this] { PrintRapportClick(this); });
  connect(s, &TFrame_Service::infoWanted, this, [this] { PopupMenu_Hilfe_InfoClick(this); });
  connect(s, &TFrame_Service::closeWanted, this, [this] { close(); });
  connect(s, &TFrame_Service::startupAgainWanted, this, [this] { RunStartupAgain(); });
  // The common message boxes speak the language of the page's label.
  QPointer<TFrame_Service> page = s;
  // The source is kept globally and can outlive the page. The QPointer then turns null and the
  // text empty, which LanguageOfLabel reads as German.
  SetMessageLanguageSource([page] { return page ? page->LanguageLabel() : QString(); });
  printers::PrinterWayBack::SetSessionLanguage(&SessionBoxLanguage);
}

void TForm_Main::WireEditor(TForm_Editor& editor) { editor.Printers = FrameDrucker; }
