#include "app/language/TargetsService.h"

#include "app/main/MainServices.h"
#include "app/service/UnitFrameService.h"
#include "app/service/UnitServiceModus.h"
#include "language/LanguageTargets.h"
#include "printers/Unitservicecomport.h"

#include <QToolButton>

namespace {

using language::caption;
using language::Finder;
using language::LineSetter;

TFrame_Service* servicePage() {
  return mainServices() ? static_cast<TFrame_Service*>(mainServices()->PageWidget(MainPage::Service)) : nullptr;
}

Finder pageControl(const char* name) {
  return [name]() -> QObject* {
    return servicePage()
               ? servicePage()->findChild<QObject*>(QString::fromLatin1(name))
               : nullptr;
  };
}

Finder modeDialog(const char* name) {
  return [name]() -> QObject* {
    if (!FormServiceModusRivezu50) return nullptr;
    if (!name) return FormServiceModusRivezu50;
    return FormServiceModusRivezu50->findChild<QObject*>(QString::fromLatin1(name));
  };
}

Finder comPort(const char* name) {
  return [name]() -> QObject* {
    if (!FormServiceComPort) return nullptr;
    if (!name) return FormServiceComPort;
    return FormServiceComPort->findChild<QObject*>(QString::fromLatin1(name));
  };
}

// An entry of the service page's text table.
LineSetter pageText(int entry) {
  return [entry](const QString& text) {
    if (servicePage() && entry < servicePage()->MessageTexts.size())
      servicePage()->MessageTexts[entry] = text;
  };
}

}  // namespace

void AddServicePcTargets(language::SectionTable& table) {
  auto at = [&table](const char* section, int line, LineSetter set) {
    table.target(QString::fromLatin1(section), line, std::move(set));
  };
  auto joinedText = [&](const char* section, int line, int entry) {
    auto [a, b] = language::joined(pageText(entry));
    at(section, line, std::move(a));
    at(section, line + 1, std::move(b));
  };

  at("[PC]", 1, pageText(0));
  at("[PC]", 2, caption(pageControl("SpeedButton_Software")));
  at("[PC]", 3, caption(pageControl("SpeedButton_Tools")));
  at("[PC]", 4, caption(pageControl("SpeedButton_Backup")));
  at("[PC]", 5, caption(pageControl("SpeedButton_Restore")));
  at("[PC]", 6, pageText(31));
  // A button of a run in progress keeps showing that it is active.
  at("[PC]", 6, [](const QString& text) {
    TFrame_Service* s = servicePage();
    if (!s) return;
    if (!s->BackupRunning()) s->SpeedButton_Sichern->setText(text);
    if (!s->RestoreRunning()) s->SpeedButton_Herstellen->setText(text);
  });
  at("[PC]", 7, pageText(32));

  at("[PC_Rivezu50]", 1, caption(pageControl("Label_VersionRivezu50Titel")));
  at("[PC_Rivezu50]", 2, caption(pageControl("Label_BedienungsmodusTitel")));
  at("[PC_Rivezu50]", 3, caption(pageControl("Label_SpracheTitel")));
  at("[PC_Rivezu50]", 4, caption(pageControl("Label_KommunikationTitel")));

  at("[PC_Rivezu50_Bedienungsmodus]", 1, caption(modeDialog(nullptr)));
  at("[PC_Rivezu50_Bedienungsmodus]", 2, caption(modeDialog("Label_Modus")));
  for (int i = 0; i < 5; ++i)
    at("[PC_Rivezu50_Bedienungsmodus]", 3 + i, [i](const QString& text) {
      if (FormServiceModusRivezu50 && i < FormServiceModusRivezu50->ModeNames.size())
        FormServiceModusRivezu50->ModeNames[i] = text;
    });
  at("[PC_Rivezu50_Bedienungsmodus]", 8, caption(modeDialog("Label_Passwort")));
  at("[PC_Rivezu50_Bedienungsmodus]", 9, caption(modeDialog("BitBtn_OK")));
  at("[PC_Rivezu50_Bedienungsmodus]", 10, caption(modeDialog("BitBtn_Cancel")));
  at("[PC_Rivezu50_Bedienungsmodus]", 11, [](const QString& text) {
    if (FormServiceModusRivezu50) FormServiceModusRivezu50->PasswordUnknownText = text;
  });

  at("[PC_Rivezu50_Sprache]", 2, pageText(6));
  joinedText("[PC_Rivezu50_Sprache]", 3, 7);
  joinedText("[PC_Rivezu50_Sprache]", 5, 8);
  joinedText("[PC_Rivezu50_Sprache]", 7, 9);
  joinedText("[PC_Rivezu50_Sprache]", 9, 10);

  at("[PC_Rivezu50_Kommunikation]", 1, caption(comPort(nullptr)));
  at("[PC_Rivezu50_Kommunikation]", 2, caption(comPort("CheckBox_OnRS232")));
  at("[PC_Rivezu50_Kommunikation]", 3, caption(comPort("CheckBox_OnLAN1")));
  at("[PC_Rivezu50_Kommunikation]", 4, caption(comPort("Label_DruckerStandortLAN1")));
  at("[PC_Rivezu50_Kommunikation]", 5, caption(comPort("Label_DruckerNameLAN1")));
  at("[PC_Rivezu50_Kommunikation]", 6, caption(comPort("Label_PortLAN1")));
  at("[PC_Rivezu50_Kommunikation]", 7, caption(comPort("CheckBox_OnLAN2")));
  at("[PC_Rivezu50_Kommunikation]", 8, caption(comPort("Label_DruckerStandortLAN2")));
  at("[PC_Rivezu50_Kommunikation]", 9, caption(comPort("Label_DruckerNameLAN2")));
  at("[PC_Rivezu50_Kommunikation]", 10, caption(comPort("Label_PortLAN2")));
  at("[PC_Rivezu50_Kommunikation]", 11, caption(comPort("BitBtn_OK")));
  at("[PC_Rivezu50_Kommunikation]", 12, caption(comPort("BitBtn_Cancel")));

  at("[PC_Verwaltung]", 1, caption(pageControl("Label_UpdateTitel")));
  at("[PC_Verwaltung]", 2, caption(pageControl("SpeedButton_Update")));
  at("[PC_Verwaltung]", 3, caption(pageControl("Label_VerwaltenTitel")));
  at("[PC_Verwaltung]", 4, caption(pageControl("SpeedButton_VerwaltenDaten")));
  at("[PC_Verwaltung]", 5, caption(pageControl("SpeedButton_VerwaltenGrafiken")));

  at("[PC_Sichern]", 1, caption(pageControl("Label_SichernZielTitel")));
  at("[PC_Sichern]", 2, caption(pageControl("SichernAuswaehlen")));
  at("[PC_Sichern]", 3, caption(pageControl("SichernLoeschen")));
  at("[PC_Sichern]", 4, pageText(17));
  at("[PC_Sichern]", 5, pageText(18));
  at("[PC_Sichern]", 6, caption(pageControl("Label_SichernQuelleTitel")));
  at("[PC_Sichern]", 7, caption(pageControl("Label_SichernDatenText")));
  at("[PC_Sichern]", 8, caption(pageControl("Label_SichernGrafikenText")));
  at("[PC_Sichern]", 9, caption(pageControl("Label_SichernLayoutText")));
  at("[PC_Sichern]", 10, caption(pageControl("Label_SichernEinstellungenText")));
  at("[PC_Sichern]", 11, pageText(30));
  for (int i = 0; i < 5; ++i) at("[PC_Sichern]", 12 + i, pageText(19 + i));

  at("[PC_Herstellen]", 1, caption(pageControl("Label_HerstellenQuelleTitel")));
  at("[PC_Herstellen]", 2, caption(pageControl("HerstellenAuswaehlen")));
  at("[PC_Herstellen]", 3, caption(pageControl("HerstellenLoeschen")));
  at("[PC_Herstellen]", 4, caption(pageControl("Label_HerstellenZielTitel")));
  at("[PC_Herstellen]", 5, caption(pageControl("Label_HerstellenDatenText")));
  at("[PC_Herstellen]", 6, caption(pageControl("Label_HerstellenGrafikenText")));
  at("[PC_Herstellen]", 7, caption(pageControl("Label_HerstellenLayoutText")));
  at("[PC_Herstellen]", 8, caption(pageControl("Label_HerstellenEinstellungenText")));
  for (int i = 0; i < 6; ++i) at("[PC_Herstellen]", 9 + i, pageText(24 + i));
}
