#include "app/main/MainServices.h"

#include "app/main/ClickLabel.h"
#include "app/main/UnitMain.h"
#include "platform/WindowHelpers.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>

// The main window's side of the services; every call goes to the window
// that exists now. Outside the unnamed namespace: the window names it as a
// friend.
class MainWindowLink final : public MainServices {
 public:
  QString Path(int index) const override { return m()->PathTable.value(index); }
  QStringList Paths() const override { return m()->PathTable; }
  QColor FormColour() const override { return m()->FormColour; }
  QColor PageColour() const override { return m()->PageColour; }
  QString UiText(int index, const QString& fallback) const override { return m()->UiTexts.value(index, fallback); }
  QString UiTextOf(const QString& german) const override {
    const int entry = TForm_Main::DefaultUiTexts().indexOf(german);
    return entry < 0 ? german : m()->UiTexts.value(entry, german);
  }
  QDateTime Now() const override { return m()->Now ? m()->Now() : QDateTime::currentDateTime(); }
  QWidget* Window() override { return m(); }

  int ShowFileDialog(QDialog* dialog) override {
    if (m()->ShowFileDialog) return m()->ShowFileDialog();
    return dialog ? dialog->exec() : 0;
  }
  int ShowModal(QWidget* window) override { return m()->ShowWindowModal(window); }
  void PrintWindow(QWidget* window, bool markPrinting) override {
    if (!markPrinting) {
      m()->PrintFormSnapshot(window);
      return;
    }
    SetPrintMark(1);
    try {
      m()->PrintFormSnapshot(window);
    } catch (...) {
      SetPrintMark(0);
      throw;
    }
    SetPrintMark(0);
  }
  int PrintMark() const override { return TForm_Main::Tag(m()->Item(QStringLiteral("PrintScreen"))); }
  void SetPrintMark(int mark) override { TForm_Main::SetTag(m()->Item(QStringLiteral("PrintScreen")), mark); }
  void PrintReport() override { m()->PrintRapportClick(m()); }
  void ShowHelp() override { m()->PopupMenu_Hilfe_HilfeClick(m()); }
  void ShowInfo() override { m()->PopupMenu_Hilfe_InfoClick(m()); }
  void OpenMailPage() override { m()->PopupMenu_Hilfe_EmailClick(m()); }
  void OpenShopPage() override { m()->SpeedButton_KaufenClick(m()); }
  void Close() override { m()->close(); }
  void RunStartupAgain() override { m()->RunStartupAgain(); }

  void ShowPage(MainPage page) override {
    switch (page) {
      case MainPage::Groups:
      case MainPage::Editor: m()->SpeedButton_GruppenClick(m()); break;
      case MainPage::Printers: m()->SpeedButton_DruckerClick(m()); break;
      case MainPage::Counters: m()->SpeedButton_ZaehlerClick(m()); break;
      case MainPage::Service: m()->SpeedButton_ServiceClick(m()); break;
    }
  }
  QToolButton* PageButton(MainPage page) override {
    switch (page) {
      case MainPage::Groups:
      case MainPage::Editor: return m()->SpeedButton_Gruppen;
      case MainPage::Printers: return m()->SpeedButton_Drucker;
      case MainPage::Counters: return m()->SpeedButton_Zaehler;
      case MainPage::Service: return m()->SpeedButton_Service;
    }
    return nullptr;
  }
  QToolButton* HelpButton() override { return m()->SpeedButton_Hilfe; }
  QToolButton* ShopButton() override { return m()->SpeedButton_Kaufen; }
  void ShowPageCaption(const QString& text) override {
    m()->Label_ObenElse->setText(text);
    m()->Panel_ObenElse->raise();
  }
  void ShowGroupCaption() override { m()->Panel_ObenTop->raise(); }
  QWidget* StatusPanel(int n) override {
    switch (n) {
      case 1: return m()->Panel_Unten1;
      case 2: return m()->Panel_Unten2;
      case 3: return m()->Panel_Unten3;
      case 4: return m()->Panel_Unten4;
      case 5: return m()->Panel_Unten5;
    }
    return nullptr;
  }
  void ShowBusy(const QString& text, int steps) override {
    m()->Label_DruckerSuchen->setText(text);
    m()->ProgressBar_DruckerSuchen->setRange(1, std::max(1, steps));
    m()->ProgressBar_DruckerSuchen->setValue(1);
    m()->Panel_DruckerSuchen->show();
    m()->Panel_DruckerSuchen->raise();
  }
  void SetBusyProgress(int position) override { m()->ProgressBar_DruckerSuchen->setValue(position); }
  void HideBusy() override { m()->Panel_DruckerSuchen->hide(); }
  bool GroupUnsaved() const override { return !m()->SpeedButton_DrucktextgruppeSpeichern->isHidden(); }
  void SetGroupUnsaved() override { m()->SpeedButton_DrucktextgruppeSpeichern->setVisible(true); }
  void EnableExport(bool on) override { m()->SpeedButton_Exportieren->setEnabled(on); }
  void ShowEditTools(bool show) override {
    TForm_Main* w = m();
    if (!show) {
      w->Panel_Bearbeiten1->lower();
      w->Panel_Bearbeiten2->lower();
      return;
    }
    w->Panel_Bearbeiten1->raise();
    w->Panel_Bearbeiten2->raise();
    if (w->SpeedButton_Raster1->isChecked()) w->SpeedButton_Raster1Click(w);
    else if (w->SpeedButton_Raster2->isChecked()) w->SpeedButton_Raster2Click(w);
    else if (w->SpeedButton_Raster3->isChecked()) w->SpeedButton_Raster3Click(w);
    w->SpeedButton_FadenkreuzClick(w);
  }

  TFrame_Auswahl* GroupPanel() override { return m()->FrameAuswahl; }
  TFrame_DruckerCore* Printers() override { return m()->FrameDrucker; }
  void ShowPrinterPage() override {
    if (m()->FrameDrucker) m()->FrameDrucker->ShowFrame();
  }
  void HidePrinterPage() override {
    if (m()->FrameDrucker) m()->FrameDrucker->HideFrame();
  }
  QMenu* PrinterViewMenu() override { return m()->FrameDrucker ? m()->FrameDrucker->PopupMenu_DruckerAnsicht : nullptr; }
  int RunningCounters() override { return m()->FrameZaehler ? m()->FrameZaehler->CountRunningCounters() : 0; }
  QString StopCountersFirstText() const override {
    return m()->FrameZaehler ? m()->FrameZaehler->TextStopCountersFirst : QString();
  }
  void ResetGroupView() override {
    if (m()->FrameAuswahl) m()->FrameAuswahl->SetView(-1, -1, -1, -1);
  }
  QString LanguageLabel() const override {
    TFrame_Service* s = m()->FrameService;
    return s && s->Label_Sprache ? s->Label_Sprache->text() : QString();
  }
  int SaveServiceSettings() override { return m()->FrameService ? m()->FrameService->SaveSettingsFile() : -1; }
  void SetVersionColour(const QColor& colour) override {
    TFrame_Service* s = m()->FrameService;
    if (s && s->Label_VersionRivezu50) platform::setBackgroundColour(s->Label_VersionRivezu50, colour);
  }
  void EnableUpdateButton(bool on) override {
    TFrame_Service* s = m()->FrameService;
    if (s && s->SpeedButton_Update) s->SpeedButton_Update->setEnabled(on);
  }
  bool ServiceEngineRunning() override {
    TFrame_Service* s = m()->FrameService;
    return s && s->XcomThread && s->XcomThread->isRunning();
  }
  bool PostServiceJob(int code) override {
    if (!ServiceEngineRunning()) return false;
    m()->FrameService->PostJob(code);
    return true;
  }
  QWidget* PageWidget(MainPage page) override {
    switch (page) {
      case MainPage::Groups: return m()->FrameAuswahl;
      case MainPage::Editor: return m()->FrameBearbeiten;
      case MainPage::Printers: return m()->FrameDrucker;
      case MainPage::Counters: return m()->FrameZaehler;
      case MainPage::Service: return m()->FrameService;
    }
    return nullptr;
  }

 private:
  static TForm_Main* m() { return Form_Main; }
};

namespace {

MainWindowLink gLink;
MainServices* gServices = nullptr;

}  // namespace

MainServices* mainServices() {
  if (gServices) return gServices;
  return Form_Main ? &gLink : nullptr;
}

void setMainServices(MainServices* services) { gServices = services; }

namespace mainwindow {

void installDialogKeys(QWidget* dialog) { TForm_Main::InstallDialogKeys(dialog); }

int showFileDialog(QDialog* dialog) {
  if (MainServices* m = mainServices()) return m->ShowFileDialog(dialog);
  return dialog ? dialog->exec() : 0;
}

int showModal(QWidget* window) {
  if (MainServices* m = mainServices()) return m->ShowModal(window);
  if (auto* dialog = qobject_cast<QDialog*>(window)) return dialog->exec();
  return 0;
}

bool centre(QWidget* window) {
  MainServices* m = mainServices();
  if (!m || !m->Window()) return false;
  platform::centreOver(window, m->Window());
  return true;
}

}  // namespace mainwindow
