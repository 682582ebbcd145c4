// The printer page in the main window: the other pages it reads and drives
// (its host), what its signals change in the main window, and the layout
// window and search wizard that serve it.
#include "app/main/UnitMain.h"

#include "app/widgets/ClickLabel.h"
#include "app/printers/UnitAnsichtEinstellen.h"
#include "app/printers/UnitAssistentDruckersuchen.h"
#include "platform/WindowHelpers.h"
#include "printers/Unitservicecomport.h"

#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

class TForm_Main::PrinterHost final : public PrinterPageHost {
 public:
  explicit PrinterHost(TForm_Main& main) : m_(main) {}

  QString PageText(Text which) const override {
    switch (which) {
      case Text::StopCountersFirst: return m_.FrameZaehler->TextStopCountersFirst;
      case Text::UsedByOtherPc: return m_.FrameZaehler->TextUsedByOtherPc;
      case Text::ForAllOfCounter: return m_.FrameZaehler->TextForAllOfCounter;
      case Text::SaveGroupFirst: {
        const QStringList& t = m_.FrameService->MessageTexts;
        return t.value(TFrame_Service::kUnsavedText1) + QStringLiteral(" \n") + t.value(TFrame_Service::kUnsavedText2) +
               QStringLiteral(" \n\n");
      }
    }
    return QString();
  }

  void RequestRemote(int slot, int request, int range) override {
    m_.FrameZaehler->RequestRemote(slot, request, range);
  }
  void ShowPrinterService() override { m_.FrameService->ShowPrinterPart(); }

  QString GroupPath() const override { return m_.FrameAuswahl->GetGroupPath(); }
  int GroupType() const override { return m_.FrameAuswahl->GetGroupType(); }
  bool GroupUnsaved() const override { return !m_.SpeedButton_DrucktextgruppeSpeichern->isHidden(); }
  int OpenGroup(const QString& path) override {
    const int result = m_.OpenGroupFile(path, 1, 1);
    if (result == 0) m_.FrameAuswahl->SetGroupOpen();
    return result;
  }
  int OpenRestoredGroup(const QString& path) override {
    const int result = m_.OpenGroupFile(path, 0, 0);
    if (result != 0) return result;
    m_.FrameAuswahl->SetGroupPath(QString());
    m_.SpeedButton_DrucktextgruppeSpeichern->setVisible(true);
    m_.FrameAuswahl->hide();
    // The page keeps the scroll of the group the read-back closed, which
    // means nothing for this one: the current print text comes into view
    // as when it is chosen down the page.
    m_.FrameAuswahl->ScrollBox_Auswahl->verticalScrollBar()->setValue(0);
    m_.reselectCurrent();
    return 0;
  }
  void CloseGroup() override { m_.CloseGroup(); }

  void CompactRecentGroups() override { m_.CompactRecentGroups(); }
  void PushRecentGroup(const QString& path) override { m_.PushRecentGroup(path); }
  void ClearRecentGroups() override {
    m_.ClearRecentGroups();
    m_.SaveRecentGroups();
  }

 private:
  TForm_Main& m_;
};

void TForm_Main::wirePrinterPage() {
  TFrame_Drucker* page = FrameDrucker;
  printerHost_ = std::make_unique<PrinterHost>(*this);
  page->SetHost(printerHost_.get());

  // The status bar belongs to the group page: it shrinks away and greys
  // while the printer page is in front.
  connect(page, &TFrame_Drucker::pageShown, this, [this](const QString& caption) {
    for (QLabel* p : {static_cast<QLabel*>(Panel_Unten1), Panel_Unten2, static_cast<QLabel*>(Panel_Unten3),
                      Panel_Unten4, static_cast<QLabel*>(Panel_Unten5)}) {
      if (!p) continue;
      p->setFixedHeight(0);
      QPalette pal = p->palette();
      pal.setColor(QPalette::WindowText, platform::colourFromBgr(0x808080));
      p->setPalette(pal);
    }
    Label_ObenElse->setText(caption);
    Panel_ObenElse->raise();
  });
  connect(page, &TFrame_Drucker::pageHidden, this, [this] { Panel_ObenTop->raise(); });
  connect(page, &TFrame_Drucker::pageButtonsEnabled, this, [this](bool enabled, bool withHelpButtons) {
    for (QWidget* w : std::initializer_list<QWidget*>{SpeedButton_Gruppen, SpeedButton_Drucker, SpeedButton_Zaehler,
                                                      SpeedButton_Service})
      if (w) w->setEnabled(enabled);
    if (!withHelpButtons) return;
    for (QWidget* w : std::initializer_list<QWidget*>{SpeedButton_Hilfe, SpeedButton_Kaufen, Label_LinksOben})
      if (w) w->setEnabled(enabled);
  });
  // The counters page shows the view the printer page chose.
  connect(page, &TFrame_Drucker::viewChosen, this, [this](int view) {
    TFrame_Zaehler* z = FrameZaehler;
    if (!z) return;
    platform::setTag(z->PopupMenu_DruckerAnsicht, view);
    z->MenuItem_DruckerAnsichtTabelle->setIcon(view == 0 ? z->Image_Markiert->pixmap() : z->Image_Unmarkiert->pixmap());
    z->MenuItem_DruckerAnsichtLayout->setIcon(view == 1 ? z->Image_Markiert->pixmap() : z->Image_Unmarkiert->pixmap());
    z->ShowCurrentCounter();
  });
  connect(page, &TFrame_Drucker::groupPageWanted, this, [this] { SpeedButton_GruppenClick(this); });
}

void TForm_Main::WirePrinterWindows(TForm_AnsichtEinstellen& layout, TForm_AssistentDruckersuchen& wizard) {
  // The windows may outlive the main window by a moment when the program
  // ends; their hooks then do nothing.
  QPointer<TForm_Main> self = this;
  layout.RefreshView = [self] {
    if (self) self->FrameDrucker->RefreshView();
  };
  layout.SwitchToOverview = [self] {
    if (self) self->FrameDrucker->SwitchToOverview();
  };
  layout.ScrollBoxSize = [self] {
    if (!self) return QSize();
    const TFrame_Drucker* p = self->FrameDrucker;
    return p->ScrollBox_Drucker ? p->ScrollBox_Drucker->size() : p->size();
  };
  layout.ShowPicture = [self](const QImage& picture) {
    if (!self) return;
    const QPixmap pixmap = picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
    for (QLabel* l : {self->FrameDrucker->Image_Ansicht, self->FrameZaehler->Image_Ansicht})
      if (l) l->setPixmap(pixmap);
  };
  layout.EnablePages = [self](bool on) {
    if (!self) return;
    self->FrameDrucker->SetControlsEnabled(on);
    for (QWidget* w : std::initializer_list<QWidget*>{self->SpeedButton_Gruppen, self->SpeedButton_Drucker,
                                                      self->SpeedButton_Zaehler, self->SpeedButton_Service})
      if (w) w->setEnabled(on);
  };

  // The service page keeps the connection settings in its settings file and
  // shows their summary.
  connect(&wizard, &TForm_AssistentDruckersuchen::connectionSettingsChanged, this, [this] {
    if (!FrameService || !FormServiceComPort) return;
    const bool kept = FrameService->SaveSettingsFile() == 0;
    if (FrameService->Label_Kommunikation)
      FrameService->Label_Kommunikation->setText(ConnectionSummaryText(*FormServiceComPort));
    if (!kept) FrameService->TellSettingsFailure();
  });
}
