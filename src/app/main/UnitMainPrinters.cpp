// The printer page in the main window: the other pages it reads and drives
// (its host) and what its signals change in the main window.
#include "app/main/UnitMain.h"

#include "app/main/ClickLabel.h"
#include "platform/WindowHelpers.h"

#include <QLabel>
#include <QMenu>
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
    SetTag(z->PopupMenu_DruckerAnsicht, view);
    z->MenuItem_DruckerAnsichtTabelle->setIcon(view == 0 ? z->Image_Markiert->pixmap() : z->Image_Unmarkiert->pixmap());
    z->MenuItem_DruckerAnsichtLayout->setIcon(view == 1 ? z->Image_Markiert->pixmap() : z->Image_Unmarkiert->pixmap());
    z->ShowCurrentCounter();
  });
  connect(page, &TFrame_Drucker::groupPageWanted, this, [this] { SpeedButton_GruppenClick(this); });
}
