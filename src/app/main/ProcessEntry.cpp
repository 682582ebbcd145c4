#include "app/main/ProcessEntry.h"

#include "app/service/Unitservicevivezuru50.h"
#include "app/service/Unitservicerederada50.h"
#include "app/service/Unitservicedruckkopf50.h"
#include "app/service/UnitServiceModus.h"
#include "app/main/QtTranslations.h"
#include "app/counters/UnitZaehlerSoll.h"
#include "app/editors/UnitFont.h"
#include "app/editors/UnitPaint.h"
#include "app/firmware/UnitFirmwareInstaller.h"
#include "app/group/UnitGruppeKonvertieren.h"
#include "app/language/UnitSprachen.h"
#include "app/online/UnitBrowser.h"
#include "app/online/UnitInfo.h"
#include "app/online/UnitUpdate.h"
#include "app/printers/UnitAnsichtEinstellen.h"
#include "app/printers/UnitAssistentDruckersuchen.h"
#include "app/printers/UnitFormular.h"
#include "app/printers/UnitUploadDT.h"
#include "app/reports/UnitRapport.h"
#include "app/service/UnitServicePP.h"
#include "app/service/Unit_Editor.h"
#include "app/service/Unitserviceaufstarten.h"
#include "app/service/Unitservicebedienteil.h"
#include "app/service/Unitservicebedienung.h"
#include "app/service/Unitservicecounter.h"
#include "app/service/Unitservicedatum.h"
#include "app/service/Unitservicedruckqualitaethorizontal.h"
#include "app/service/Unitservicedruckqualitaetinfo.h"
#include "app/service/Unitserviceduesenwahl.h"
#include "app/service/Unitserviceeiererkennung.h"
#include "app/service/Unitserviceeinlauf.h"
#include "app/service/Unitservicegeraet.h"
#include "app/service/Unitservicegeschwindigkeit.h"
#include "app/service/Unitserviceinterface.h"
#include "app/service/Unitservicekommunikation.h"
#include "app/service/Unitserviceposition.h"
#include "app/service/Unitserviceprogramme.h"
#include "app/service/Unitservicerichtung.h"
#include "app/service/Unitservicezeit.h"
#include "app/service/Unitservicezuordnung.h"
#include "editors/Unitbarcode.h"
#include "files/TForm_FileDialog.h"
#include "model/UnitZipUnzip.h"
#include "printers/Unitservicecomport.h"
#include "app/counters/UnitZaehler.h"
#include "app/main/MainServices.h"
#include "app/main/UnitMain.h"
#include "app/printers/UnitFrameDrucker.h"
#include "app/main/UnitMessage.h"
#include "platform/AbruptEnd.h"
#include "platform/GuiDispatch.h"
#include "platform/HeapTuning.h"
#include "platform/MessageService.h"
#include "platform/ModalStacking.h"
#include "platform/SessionManager.h"
#include "platform/TerminationSignals.h"
#include "platform/ThreadShutdown.h"
#include "platform/WindowHelpers.h"

#include <QApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <vector>

TForm_Paint* Form_Paint = nullptr;
TForm_Formular* Form_Formular = nullptr;
TFormServiceComPort* FormServiceComPort = nullptr;
TForm_Barcode* Form_Barcode = nullptr;
TFormGruppeKonvertieren* FormGruppeKonvertieren = nullptr;
TFormZaehlerSoll* FormZaehlerSoll = nullptr;
TFormServiceDatum* FormServiceDatum = nullptr;
TFormServiceEiererkennung* FormServiceEiererkennung = nullptr;
TFormServiceDruckkopf50* FormServiceDruckkopf50 = nullptr;
TFormServiceViveZuru50* FormServiceViveZuru50 = nullptr;
TFormServiceKommunikation* FormServiceKommunikation = nullptr;
TFormServiceRichtung* FormServiceRichtung = nullptr;
TForm_Browser* Form_Browser = nullptr;
TForm_Update* Form_Update = nullptr;
TFormServiceGeraet* FormServiceGeraet = nullptr;
TFormServiceAufstarten* FormServiceAufstarten = nullptr;
TFormServiceZuordnung* FormServiceZuordnung = nullptr;
TFormServiceRedeRada50* FormServiceRedeRada50 = nullptr;
TFormServiceGeschwindigkeit* FormServiceGeschwindigkeit = nullptr;
TFormServiceEinlauf* FormServiceEinlauf = nullptr;
TFormServiceInterface* FormServiceInterface = nullptr;
TFormServiceDruckqualitaetHorizontal* FormServiceDruckqualitaetHorizontal = nullptr;
TFormServiceDruckqualitaetInfo* FormServiceDruckqualitaetInfo = nullptr;
TFormServicePosition* FormServicePosition = nullptr;
TFormServiceBedienteil* FormServiceBedienteil = nullptr;
TFormServiceBedienung* FormServiceBedienung = nullptr;
TFormServiceDuesenwahl* FormServiceDuesenwahl = nullptr;
TFormServiceProgramme* FormServiceProgramme = nullptr;
TFormServiceZeit* FormServiceZeit = nullptr;
TFormServiceCounter* FormServiceCounter = nullptr;
TForm_Editor* Form_Editor = nullptr;
TFormFirmwareInstaller* FormFirmwareInstaller = nullptr;
TFormServicePP* FormServicePP = nullptr;
TForm_AnsichtEinstellen* Form_AnsichtEinstellen = nullptr;
TForm_AssistentDruckersuchen* Form_AssistentDruckersuchen = nullptr;
TForm_UploadDT* Form_UploadDT = nullptr;
TAbortDialog* AbortDialog = nullptr;
TFormRapport* FormRapport = nullptr;
TForm_Sprachen* Form_Sprachen = nullptr;
TFormServiceModusRivezu50* FormServiceModusRivezu50 = nullptr;
TFormInfo* FormInfo = nullptr;
TForm_Font* Form_Font = nullptr;

namespace {

// The network link of the printers is printers/UnitServiceEthernet; its window
// is empty and only holds its place in the order of the windows.
class TFormServiceEthernetWindow : public QWidget {
 public:
  TFormServiceEthernetWindow() : QWidget(nullptr, Qt::Window) {
    setObjectName(QStringLiteral("FormServiceEthernet"));
    setWindowTitle(platform::kAppCaption);
  }
};
TFormServiceEthernetWindow* FormServiceEthernet = nullptr;

struct Created {
  QString name;
  std::function<void()> destroy;
};
std::vector<Created> gCreated;

template <typename T>
void create(T*& global, const char* name) {
  global = new T();
  gCreated.push_back({QString::fromLatin1(name), [&global] {
                        delete global;
                        global = nullptr;
                      }});
}

// The windows below the application floor say when Ctrl+P asks for their
// picture; it prints the way every window prints.
template <typename T>
void printOnRequest(T* window) {
  QObject::connect(window, &T::printRequested, window, [window] { mainwindow::printWindow(window, true); });
}

// The main window once its constructor has returned. The global is set
// at the constructor's first line, for the frames it makes; an end that
// comes while a box of the start is open must not touch that half-made
// window (nor has anything been read yet that it would write back).
TForm_Main* gMainWindowMade = nullptr;

void createMainWindow() {
  platform::KeepHeapForPictures();
  DestroyWindows();
  // The main window sets the global itself before its constructor body
  // runs, so the frames and every later window may use it.
  gMainWindowMade = new TForm_Main();
  gCreated.push_back({QStringLiteral("Form_Main"), [] {
                        gMainWindowMade = nullptr;
                        delete Form_Main;
                      }});
}

void createOtherWindows() {
  create(Form_Paint, "Form_Paint");
  create(Form_Formular, "Form_Formular");
  create(Form_ZipUnzip, "Form_ZipUnzip");
  create(Form_FileDialog, "Form_FileDialog");
  printOnRequest(Form_FileDialog);
  create(FormServiceEthernet, "FormServiceEthernet");
  create(FormServiceComPort, "FormServiceComPort");
  printOnRequest(FormServiceComPort);
  create(Form_Barcode, "Form_Barcode");
  printOnRequest(Form_Barcode);
  TForm_Barcode::ShowHelp = [] {
    if (MainServices* services = mainServices()) services->ShowHelp();
  };
  TForm_Barcode::MainWindow = []() -> QWidget* { return Form_Main; };
  TForm_Barcode::FormColour = [] {
    MainServices* services = mainServices();
    return services ? services->FormColour() : QColor();
  };
  create(FormGruppeKonvertieren, "FormGruppeKonvertieren");
  Form_Main->WireGroupTypeDialog(*FormGruppeKonvertieren);
  create(FormZaehlerSoll, "FormZaehlerSoll");
  create(FormServiceDatum, "FormServiceDatum");
  create(FormServiceEiererkennung, "FormServiceEiererkennung");
  create(FormServiceDruckkopf50, "FormServiceDruckkopf50");
  create(FormServiceViveZuru50, "FormServiceViveZuru50");
  create(FormServiceKommunikation, "FormServiceKommunikation");
  create(FormServiceRichtung, "FormServiceRichtung");
  create(Form_Browser, "Form_Browser");
  create(Form_Update, "Form_Update");
  Form_Main->WireUpdateWindow(*Form_Update);
  create(FormServiceGeraet, "FormServiceGeraet");
  create(FormServiceAufstarten, "FormServiceAufstarten");
  create(FormServiceZuordnung, "FormServiceZuordnung");
  create(FormServiceRedeRada50, "FormServiceRedeRada50");
  create(FormServiceGeschwindigkeit, "FormServiceGeschwindigkeit");
  create(FormServiceEinlauf, "FormServiceEinlauf");
  create(FormServiceInterface, "FormServiceInterface");
  create(FormServiceDruckqualitaetHorizontal, "FormServiceDruckqualitaetHorizontal");
  create(FormServiceDruckqualitaetInfo, "FormServiceDruckqualitaetInfo");
  create(FormServicePosition, "FormServicePosition");
  create(FormServiceBedienteil, "FormServiceBedienteil");
  create(FormServiceBedienung, "FormServiceBedienung");
  create(FormServiceDuesenwahl, "FormServiceDuesenwahl");
  create(FormServiceProgramme, "FormServiceProgramme");
  create(FormServiceZeit, "FormServiceZeit");
  create(FormServiceCounter, "FormServiceCounter");
  create(Form_Editor, "Form_Editor");
  Form_Main->WireEditor(*Form_Editor);
  create(FormFirmwareInstaller, "FormFirmwareInstaller");
  create(FormServicePP, "FormServicePP");
  create(Form_AnsichtEinstellen, "Form_AnsichtEinstellen");
  create(Form_AssistentDruckersuchen, "Form_AssistentDruckersuchen");
  Form_Main->WirePrinterWindows(*Form_AnsichtEinstellen, *Form_AssistentDruckersuchen);
  create(Form_UploadDT, "Form_UploadDT");
  create(AbortDialog, "AbortDialog");
  create(FormRapport, "FormRapport");
  create(FormMessage, "FormMessage");
  create(Form_Sprachen, "Form_Sprachen");
  Form_Main->WireLanguageLoader(*Form_Sprachen);
  create(FormServiceModusRivezu50, "FormServiceModusRivezu50");
  create(FormInfo, "FormInfo");
  Form_Main->WireInfoWindow(*FormInfo);
  create(Form_Font, "Form_Font");
  Form_Main->WireServiceLaunchers();
}

}  // namespace

void CreateWindows() {
  try {
    createMainWindow();
    createOtherWindows();
  } catch (...) {
    DestroyWindows();
    throw;
  }
}

void DestroyWindows() {
  while (!gCreated.empty()) {
    Created c = std::move(gCreated.back());
    gCreated.pop_back();
    c.destroy();
  }
}

QStringList CreatedWindowNames() {
  QStringList names;
  for (const Created& c : gCreated) names.append(c.name);
  return names;
}

// The session ends (logout, service stop, kill): nobody is there to answer
// a question, so the close steps that ask are left out and an unsaved group
// stays unsaved; the lists and settings that are saved without asking are
// saved, and every loop (a modal window's too) ends. The data root stays
// locked until the process has ended. A box of the start that this closes
// returns into the start, which sees the boxes ended and goes no further.
void CloseForEndOfSession() {
  static bool closing = false;
  if (closing) return;
  closing = true;
  platform::EndMessageBoxes();
  // The jobs stop first: the lists are written durably, which a busy disk
  // may take a while over, and a printer job must not go on with its work
  // meanwhile. A restore under way is still seen running by the lists' save
  // (its end is told on this thread).
  platform::AskRegisteredThreadsToStop();
  if (TForm_Main* m = gMainWindowMade) {
    m->SaveKeptLists();
    m->hide();
  }
  QCoreApplication::exit(0);
}

namespace {

// Set once the process's own end has run: the exit that follows it is the
// program's.
std::atomic<bool> gEndDone{false};

constexpr int kStopThreadsMs = 3000;
constexpr int kStopThreadsGraceMs = 30000;

// The display's connection broke (a logout without a session manager, the X
// server ending at a shutdown, a remote session dropped): Qt's display plugin
// calls exit() from inside the event loop, on the GUI thread. That thread
// never comes back to what it was doing, a box a worker waits for among it.
// What needs no display ends as at a session's end: no box, the lists
// written over what was read, an unsaved group left unsaved, the workers
// stopped within the end's bound; then the process ends at once with a
// failure status, before any static object is destroyed under a thread.
void EndWithoutDisplay() {
  if (gEndDone.exchange(true)) return;
  platform::RemoveFilesAtAbruptEnd();
  const platform::ExitBound bound(kStopThreadsMs + kStopThreadsGraceMs + 5000, EXIT_FAILURE);
  platform::EndMessageBoxes();
  platform::AbandonGuiJobs();
  platform::AskRegisteredThreadsToStop();
  if (TForm_Main* m = gMainWindowMade) m->SaveKeptLists();
  platform::StopRegisteredThreadsBeforeExit(kStopThreadsMs, kStopThreadsGraceMs, EXIT_FAILURE);
  if (TForm_Main* m = gMainWindowMade) m->SaveKeptListsLeftToRestore();
  platform::RemoveFilesBeforeExit();
  std::fflush(nullptr);
  std::_Exit(EXIT_FAILURE);
}

// A thread-local object of the GUI thread: exit() on that thread destroys
// it before any object of static storage, so the end above runs while
// everything it uses is still whole.
struct EndOnExit {
  ~EndOnExit() { EndWithoutDisplay(); }
};

}  // namespace

int RunProcess(int argc, char** argv) {
  platform::CatchTerminationSignals();
  platform::KeepHeapForPictures();
  platform::GoOnWithoutSessionManagerWhenItBreaks();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Rivezu50"));
  QApplication::setApplicationDisplayName(platform::kAppCaption);
  // A session may end from the start's first box on (a refusal, a restore
  // settled at the start): the end is served from that box's loop, and the
  // display's loss ends the process there as anywhere.
  platform::OnTerminationSignals([](int) { CloseForEndOfSession(); });
  platform::OnSessionManagerEnd([] { CloseForEndOfSession(); });
  static thread_local EndOnExit endOnExit;
  (void)endOnExit;
  int code = 0;
  try {
    // A main window that refuses to start leaves nothing made; whatever the
    // rest has made is destroyed at the end below. One that a session's end
    // met ends with 0 before it is made.
    createMainWindow();
    // The other windows are made in the first pass of the message loop,
    // after the main window is on screen and before the start-up sequence
    // (which waits for the window to be shown) runs its first step; the
    // main window stays see-through until that sequence ends, so nothing
    // half made is ever seen.
    std::exception_ptr failed;
    QMetaObject::invokeMethod(
        &app,
        [&failed] {
          try {
            createOtherWindows();
            // The online services reach out to the maker's server: only the
            // program itself starts them, never a window created by a test.
            Form_Browser->StartService();
            Form_Update->StartService();
          } catch (...) {
            failed = std::current_exception();
            if (Form_Main) Form_Main->hide();
            QCoreApplication::exit();
          }
        },
        Qt::QueuedConnection);
    platform::KeepModalWindowsOnTop(Form_Main);
    FollowLanguageForQtTexts();
    // An end served while the start kept itself responsive has asked no
    // loop to end yet, and exec() would start afresh: nothing more begins.
    if (!platform::MessageBoxesEnded()) {
      Form_Main->show();
      app.exec();
    }
    if (failed) std::rethrow_exception(failed);
  } catch (const ProcessExit& e) {
    code = e.code;
  } catch (const std::exception& e) {
    platform::ShowMessage(platform::MessageKind::Error, QString::fromLocal8Bit(e.what()));
  } catch (...) {
    platform::ShowMessage(platform::MessageKind::Error, QString());
  }
  // From here on the end has begun: a thread's last words, or a close step,
  // open no box that nobody answers.
  platform::EndMessageBoxes();
  // Threads still running must end before the application object does.
  platform::StopRegisteredThreadsBeforeExit(kStopThreadsMs, kStopThreadsGraceMs, code);
  if (Form_Main) {
    Form_Main->SaveKeptListsLeftToRestore();
    Form_Main->FinishClose();
  }
  // The windows go next: whatever ends the process from here on finds
  // nothing left to keep.
  gEndDone = true;
  DestroyWindows();
  return code;
}
