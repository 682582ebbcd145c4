/*
 * Turns a click on a named page control into a dialog, and a confirmed dialog into an engine job.
 * A table ties setting controls to their dialog, job code and presetting; Run tries that table
 * first and then the information windows and the backup labels. On the setting path the order is
 * fixed: refusal check, head tag, presetting, modal show, and the job only after OK. Installing
 * adds the launcher object to the page and fills the static hooks through which the windows reach
 * the page. It has to run once the windows exist, because a window that is still null at that
 * moment is left unwired.
 */
#include "app/service/ServiceLaunchers.h"

#include "app/service/Unitservicevivezuru50.h"
#include "app/service/Unitservicerederada50.h"
#include "app/service/AccessLevel.h"
#include "app/widgets/ClickLabel.h"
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
#include "app/main/MainServices.h"
#include "app/main/UnitMessage.h"
#include "app/service/ServiceEngineLink.h"
#include "app/service/ServicePageUi.h"
#include "app/service/ServiceUnitWindow.h"
#include "app/service/UnitFrameService.h"
#include "app/service/Unitservicedruckkopf50.h"
#include "platform/DataRoot.h"
#include "service/ServiceJobs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <vector>

namespace {

namespace job = service::job;

// The value field's tag as the launcher hands it on: a field that still
// reads "?" has its tag set to -1 first.
int presetTag(TFrame_Service& page, const QString& edit, bool testUnknown = true) {
  auto* e = page.findChild<QLineEdit*>(edit);
  if (!e) return -1;
  // The -1 is written into the property itself, so later readers of this tag see it as well. With
  // testUnknown false a "?" is ignored and the stored tag is returned as it stands.
  if (testUnknown && e->text() == QLatin1String("?")) e->setProperty("Tag", -1);
  const QVariant tag = e->property("Tag");
  // A field without a tag gives the same -1 as an unread one; callers can't tell the two apart.
  return tag.isValid() ? tag.toInt() : -1;
}

// Index -1 clears the selection, so an unknown or outdated tag opens the list with nothing chosen
// instead of a wrong entry. With 5 items, 4 is selected, while 5 and -1 both clear.
void selectIndex(QComboBox* list, int index) { list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1); }

// One row of the launcher table. The dialog is held as a function so that the global window
// pointer is read when the row is used, not when the table is built. The preset may be null for a
// dialog that takes nothing from the page.
struct Setting {
  QString control;
  std::function<ServiceDialog*()> dialog;
  int code;
  int head;  // 1..8 for the per-head dialogs, 0 otherwise
  std::function<void(TFrame_Service&)> preset;
};

// The table is built anew on every call, so callers iterate over their own copy. It has 14 fixed
// rows and 3 for each of the 8 heads, 38 in total.
std::vector<Setting> settings() {
  std::vector<Setting> s = {
      {QStringLiteral("SpeedButton_GeraetTyp"), [] { return FormServiceGeraet; }, job::WriteMachine, 0,
       [](TFrame_Service& p) {
         selectIndex(FormServiceGeraet->ComboBox_Typ, presetTag(p, QStringLiteral("Edit_GeraetTyp")));
         // The tag counts from 1 and the list from 0: a tag of 4 selects index 3. An unknown -1
         // becomes -2, which selectIndex turns into no selection.
         selectIndex(FormServiceGeraet->ComboBox_DruckkopfAnzahl, presetTag(p, QStringLiteral("Edit_DruckkopfAnzahl")) - 1);
       }},
      {QStringLiteral("Label_Zuordnung"), [] { return FormServiceZuordnung; }, job::WriteAssignment, 0, nullptr},
      {QStringLiteral("Label_Aufstarten"), [] { return FormServiceAufstarten; }, job::WriteStartup, 0, nullptr},
      {QStringLiteral("SpeedButton_EinlauferkennungModus"), [] { return FormServiceEinlauf; }, job::WriteInfeed, 0,
       [](TFrame_Service& p) {
         selectIndex(FormServiceEinlauf->ComboBox_Modus, presetTag(p, QStringLiteral("Edit_EinlauferkennungModus")));
       }},
      {QStringLiteral("Label_Interface"), [] { return FormServiceInterface; }, job::WriteInterface, 0, nullptr},
      {QStringLiteral("SpeedButton_DruckgeschwindigkeitTaktquelle"), [] { return FormServiceGeschwindigkeit; },
       job::WriteSpeed, 0,
       [](TFrame_Service& p) {
         // Only the first field is tested for "?"; the second hands on its stored tag even while
         // it reads "?".
         FormServiceGeschwindigkeit->PresetFromPage(presetTag(p, QStringLiteral("Edit_DruckgeschwindigkeitTaktquelle")),
                                                    presetTag(p, QStringLiteral("Edit_DruckgeschwindigkeitIst"), false));
       }},
      {QStringLiteral("SpeedButton_DruckqualitaetHorizontal"), [] { return FormServiceDruckqualitaetHorizontal; },
       job::WriteHorizontalDpi, 0,
       [](TFrame_Service& p) {
         selectIndex(FormServiceDruckqualitaetHorizontal->ComboBox_HorizontalDPI,
                     presetTag(p, QStringLiteral("Edit_DruckqualitaetHorizontal")));
       }},
      {QStringLiteral("SpeedButton_Bedienteil"), [] { return FormServiceBedienteil; }, job::WriteControlPanel, 0,
       [](TFrame_Service& p) {
         selectIndex(FormServiceBedienteil->ComboBox_Typ, presetTag(p, QStringLiteral("Edit_BedienteilIst")));
       }},
      {QStringLiteral("Label_Bedienung"), [] { return FormServiceBedienung; }, job::WriteOperatorMenu, 0, nullptr},
      {QStringLiteral("Label_Duesenwahl"), [] { return FormServiceDuesenwahl; }, job::WriteNozzleSelection, 0, nullptr},
      {QStringLiteral("Label_Programme"), [] { return FormServiceProgramme; }, job::WritePrograms, 0, nullptr},
      {QStringLiteral("SpeedButton_Zeit"), [] { return FormServiceZeit; }, job::WriteTime, 0, nullptr},
      {QStringLiteral("SpeedButton_Datum"), [] { return FormServiceDatum; }, job::WriteDate, 0, nullptr},
      {QStringLiteral("SpeedButton_KommunikationViveZuru50"), [] { return FormServiceKommunikation; },
       job::WriteCommunication, 0, nullptr},
  };
  // The eight heads share one dialog per setting; what differs is the job code from ForHead, the
  // head number and the page field read. The lambdas capture k and n by value because the rows
  // outlive the loop pass that made them.
  for (int n = 1; n <= 8; ++n) {
    const QString k = QString::number(n);
    s.push_back({QStringLiteral("SpeedButton_Eiererkennung%1Druckkopf50").arg(k), [] { return FormServiceEiererkennung; },
                 job::ForHead(job::WriteEggSensor, n), n, [k](TFrame_Service& p) {
                   selectIndex(FormServiceEiererkennung->ComboBox_Modus,
                               presetTag(p, QStringLiteral("Edit_Eiererkennung%1Druckkopf50").arg(k)));
                 }});
    s.push_back({QStringLiteral("SpeedButton_Ausrichtung%1Druckkopf50").arg(k), [] { return FormServiceRichtung; },
                 job::ForHead(job::WriteDirection, n), n, [k](TFrame_Service& p) {
                   selectIndex(FormServiceRichtung->ComboBox_Druckrichtung,
                               presetTag(p, QStringLiteral("Edit_Ausrichtung%1Druckkopf50").arg(k)));
                 }});
    s.push_back({QStringLiteral("SpeedButton_Position%1Druckkopf50").arg(k), [] { return FormServicePosition; },
                 job::ForHead(job::WriteHeadPosition, n), n, [k, n](TFrame_Service& p) {
                   // A position never read opens empty, not at the "unknown" -1 mm.
                   auto* e = p.findChild<QLineEdit*>(QStringLiteral("Edit_Position%1Druckkopf50").arg(k));
                   // Known needs both a text other than "?" and a tag, since the number alone
                   // can't tell an unread position from a real one.
                   const bool known = e && e->text() != QLatin1String("?") && e->property("Tag").isValid();
                   FormServicePosition->PresetFromPage(n, known, presetTag(p, e ? e->objectName() : QString()));
                 }});
  }
  return s;
}

// These names have no row in the settings table and are handled by runInformation; a name added
// here needs a branch there, or its click does nothing.
QStringList informationControls() {
  QStringList c = {QStringLiteral("SpeedButton_DeviceViveZuru50"), QStringLiteral("SpeedButton_DruckqualitaetInfo"),
                   QStringLiteral("SpeedButton_ZaehlerStand"), QStringLiteral("Label_Backup"),
                   QStringLiteral("Label_Restore")};
  for (int n = 1; n <= 8; ++n)
    c << QStringLiteral("SpeedButton_Device%1RedeRada50").arg(n) << QStringLiteral("SpeedButton_Typ%1Druckkopf50").arg(n)
      << QStringLiteral("SpeedButton_Druckkopf%1RedeRada50").arg(n);
  return c;
}

// Without main services the result is 0, which differs from kResultOk, so runSetting posts no job.
int showModal(QWidget* window) { return mainServices() ? mainServices()->ShowModal(window) : 0; }

}  // namespace

// Being a child of the page, the launcher is destroyed with it and its connections end then. A
// control the page lacks is skipped silently.
ServiceLaunchers::ServiceLaunchers(TFrame_Service* page) : QObject(page), page_(page) {
  setObjectName(QStringLiteral("ServiceLaunchers"));
  for (const QString& name : Controls()) {
    if (auto* b = page->findChild<QToolButton*>(name)) {
      // The name is captured by value and looked up again at the click, so no pointer to a dialog
      // is kept here.
      connect(b, &QToolButton::clicked, this, [this, name] { Run(name); });
    } else if (auto* l = page->findChild<ClickLabel*>(name)) {
      // The signal passes on which mouse button was pressed, so the left button and the enabled
      // state are checked here; the tool buttons above need no such test.
      connect(l, &ClickLabel::pressed, this, [this, name, l](Qt::MouseButton button) {
        if (button == Qt::LeftButton && l->isEnabled()) Run(name);
      });
    }
  }
}

// The constructor connects exactly this list, so a new row in settings() is wired without further
// work.
QStringList ServiceLaunchers::Controls() const {
  QStringList c;
  for (const Setting& s : settings()) c << s.control;
  return c + informationControls();
}

bool ServiceLaunchers::Run(const QString& control) {
  // The information windows are tried only when no settings row bears the name.
  return runSetting(control) || runInformation(control);
}

bool ServiceLaunchers::runSetting(const QString& control) {
  for (const Setting& s : settings()) {
    if (s.control != control) continue;
    ServiceDialog* d = s.dialog();
    // True means the name was handled here, not that a job went out: a missing dialog, a refusal
    // and a cancel all end the search this way.
    if (!d || page_->RefusedWhileDateUpdate()) return true;
    // The tag comes before presetting and showing because the per-head caption is made from it.
    // Head 0 leaves the window's tag alone.
    if (s.head > 0) d->SetTag(s.head);
    if (s.preset) s.preset(*page_);
    // The call returns only when the window has closed, so presetting has to be finished before
    // it. Any result but OK leaves the printer's values untouched.
    if (showModal(d) != ServiceDialog::kResultOk) return true;
    // The job carries what was confirmed, whatever the window shows later.
    page_->PostConfirmedJob(s.code, d->objectName());
    return true;
  }
  return false;
}

bool ServiceLaunchers::runInformation(const QString& control) {
  if (control == QLatin1String("SpeedButton_DeviceViveZuru50")) {
    showModal(FormServiceViveZuru50);
    return true;
  }
  if (control.startsWith(QLatin1String("SpeedButton_Device")) && control.endsWith(QLatin1String("RedeRada50"))) {
    // "SpeedButton_Device" is 18 characters long, so position 18 holds the head digit:
    // "SpeedButton_Device3RedeRada50" gives 3. A character that is no digit gives 0 and is turned
    // away by the range check.
    const int n = control.mid(18, 1).toInt();
    if (n < 1 || n > 8 || !FormServiceRedeRada50) return false;
    // This head's poll is queued before the modal window blocks the function. The page's own poll
    // follows after closing, whatever the result was.
    page_->PostJob(job::ForHead(job::PollHeadUnit, n));
    FormServiceRedeRada50->SetTag(n);
    showModal(FormServiceRedeRada50);
    page_->PostJob(job::PollHeadUnitPage);
    return true;
  }
  // The print-head window, from the print-head page's type buttons and the
  // head-unit page's head buttons: it posts its own jobs.
  for (const char* pattern : {"SpeedButton_Typ%1Druckkopf50", "SpeedButton_Druckkopf%1RedeRada50"}) {
    for (int n = 1; n <= 8; ++n) {
      // The whole name is compared, so only heads 1 to 8 match. Both button families lead to the
      // same window, told apart by nothing but the head tag.
      if (control != QString::fromLatin1(pattern).arg(n)) continue;
      if (!FormServiceDruckkopf50) return true;
      FormServiceDruckkopf50->SetTag(n);
      showModal(FormServiceDruckkopf50);
      return true;
    }
  }
  if (control == QLatin1String("SpeedButton_DruckqualitaetInfo")) {
    auto* horizontal = page_->findChild<QToolButton*>(QStringLiteral("SpeedButton_DruckqualitaetHorizontal"));
    // The info button follows the state of the horizontal-quality button: while that one is
    // disabled or absent the click is swallowed.
    if (!horizontal || !horizontal->isEnabled() || !FormServiceDruckqualitaetInfo) return true;
    // The grid shows the pattern of the engine's last print-quality read.
    const QStringList patterns = page_->Ui().dropPatterns();
    // With no pattern read yet the window opens with whatever its grid held before.
    if (!patterns.isEmpty()) {
      const QString last = patterns.last();
      // The entry is cut at the first bar only: "A|B|C" gives the resolution "A" and the rows
      // "B|C".
      FormServiceDruckqualitaetInfo->ShowDropPattern(last.section(QLatin1Char('|'), 0, 0), last.section(QLatin1Char('|'), 1));
    }
    showModal(FormServiceDruckqualitaetInfo);
    return true;
  }
  if (control == QLatin1String("SpeedButton_ZaehlerStand")) {
    if (!page_->RefusedWhileDateUpdate()) showModal(FormServiceCounter);
    return true;
  }
  if (control == QLatin1String("Label_Backup") || control == QLatin1String("Label_Restore")) {
    pickBackupFile(control == QLatin1String("Label_Restore"));
    return true;
  }
  return false;
}

void ServiceLaunchers::pickBackupFile(bool restore) {
  // Checked before the file dialog opens, at the same level 10 that enables OK in the setting
  // dialogs.
  if (accesslevel::Current < 10) {
    ShowAdministratorOnlyMessage();
    return;
  }
  if (!mainServices()) return;
  using namespace platform::PathIndex;
  const QString service = mainServices()->Path(PathService);
  // The folder name is appended without a separator, so the data root path has to end with one.
  const QString groups = mainServices()->Path(PathDataRoot) + QStringLiteral("GROUPS/");
  FileDialogRequest request;
  // The page's text table, which a language file may have replaced.
  request.Title = page_->MessageTexts.value(restore ? 14 : 11);
  request.Places = WithStandardPlaces({{QStringLiteral("Rivezu50 (SERVICE)"), service},
                                       {QStringLiteral("-"), QString()},
                                       {QStringLiteral("Rivezu50 (GROUPS)"), groups},
                                       {QStringLiteral("-"), QString()}});
  request.Mode = restore ? FileDialogMode::Open : FileDialogMode::Save;
  request.DefaultExtension = QStringLiteral("zsys5");
  // Only a backup proposes a name; a restore has to pick an existing file.
  if (!restore) request.DefaultFileName = QStringLiteral("KONFIG_xxx");
  // Backup and restore use different folder names here, so the two don't share one.
  request.ClipboardFolder = mainServices()->Path(PathTmp) +
                            (restore ? QStringLiteral("PRINTERHERSTELLEN") : QStringLiteral("PRINTERSICHERN"));
  const FileDialogResult chosen = mainwindow::showFileDialog(request);
  // A dismissed file dialog leaves the earlier hint as it was and queues nothing.
  if (!chosen.chosen()) return;
  const QString label = restore ? QStringLiteral("Label_Restore") : QStringLiteral("Label_Backup");
  // The path is stored under the label's Hint before the job naming that label is posted. The same
  // call shows it as the label's tooltip.
  page_->Ui().SetText(label + QStringLiteral(".Hint"), chosen.Path);
  page_->PostConfirmedJob(restore ? job::RestorePrinter : job::BackupPrinter, label);
}

namespace {

// The page's engine, for as long as the page lives.
class PageEngine final : public ServiceEngineLink {
 public:
  explicit PageEngine(TFrame_Service* page) : page_(page) {}
  // The guarded pointer turns null when the page is destroyed, so a window that outlives the page
  // is told that no engine runs.
  bool Running() const override { return page_ && page_->EngineRunning(); }
  bool Post(int code) override {
    // Tested again at every post, because the engine may have stopped since the window last asked.
    if (!Running()) return false;
    page_->PostJob(code);
    return true;
  }

 private:
  QPointer<TFrame_Service> page_;
};

}  // namespace

void InstallServiceLaunchers(TFrame_Service* page) {
  // The launcher child doubles as the mark that installation is done; a second call would
  // otherwise connect the controls twice and open each dialog twice.
  if (!page || page->findChild<ServiceLaunchers*>()) return;
  new ServiceLaunchers(page);
  ServicePageUi* ui = &page->Ui();
  // A window that posts its own job (the counter reset) sends it with its
  // values of that moment.
  ServiceDialog::PostJobCode = [page](ServiceDialog* from, int code) {
    return page->PostConfirmedJob(code, from ? from->objectName() : QString());
  };
  QPointer<TFrame_Service> guard = page;
  ServiceDialog::MachineTypeIndex = [guard] {
    QWidget* edit = guard ? guard->findChild<QWidget*>(QStringLiteral("Edit_GeraetTyp")) : nullptr;
    // No page, no field and no tag all give -1, the value for an unknown machine type. Tag 0 is a
    // valid index and must not be confused with it.
    if (!edit || !edit->property("Tag").isValid()) return -1;
    return edit->property("Tag").toInt();
  };
  // The unit windows' comments are kept in the page's settings file.
  ServiceUnitWindow::SaveSettings = [guard] {
    if (!guard) return QStringLiteral("Die Kommentare konnten nicht gespeichert werden.");
    // An empty string reports success and any other text is the failure message, so the caller can
    // show the result directly.
    return guard->SaveSettingsFile() == 0 ? QString() : guard->SettingsFailureText();
  };
  if (TFormServiceDruckkopf50* head = FormServiceDruckkopf50) {
    // The link is shared with the head window, which may hold it beyond the page's life; the guard
    // inside PageEngine covers that case.
    head->SetEngine(std::make_shared<PageEngine>(page));
    // The page is the receiver, so the connection ends with it and the captured pointer isn't used
    // afterwards.
    QObject::connect(head, &TFormServiceDruckkopf50::headCheckStarted, page, [page](int n) {
      if (auto* e = page->findChild<QLineEdit*>(QStringLiteral("Edit_Typ%1Druckkopf50").arg(n))) {
        // "?" is the mark presetTag reads as unknown, so a dialog opened during the check doesn't
        // offer the old type as current.
        e->setText(QStringLiteral("?"));
        ServiceDialog::SetColour(e, ServiceDialog::kYellow);
      }
    });
  }
  // The engine polls a unit window or the counters only while shown, and
  // fills the communication dialog only while hidden.
  auto follow = [](ServiceDialog* d, std::atomic<bool>& flag) {
    // The flag is captured by reference, so the lambda writes the page's own atomic and not a
    // copy. A reader on another thread gets a whole value.
    if (d) QObject::connect(d, &ServiceDialog::visibilityChanged, d, [&flag](bool visible) { flag.store(visible); });
  };
  follow(FormServiceViveZuru50, ui->MainUnitWindowVisible);
  follow(FormServiceRedeRada50, ui->HeadUnitWindowVisible);
  follow(FormServiceKommunikation, ui->CommunicationDialogVisible);
  follow(FormServiceCounter, ui->CounterWindowVisible);
  // The page number is published separately from the visible flag, so a reader combines two values
  // that may change one after the other.
  if (FormServiceCounter)
    QObject::connect(FormServiceCounter, &TFormServiceCounter::pageChanged, FormServiceCounter,
                     [ui](int p) { ui->CounterWindowPage.store(p); });
}
