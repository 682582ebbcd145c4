#include "app/main/StandInFrames.h"

#include "app/main/StandIns.h"
#include "app/main/UnitMain.h"
#include "app/main/ClickLabel.h"
#include "app/main/UnitMessage.h"
#include "platform/DataRoot.h"
#include "printers/PrinterLink.h"
#include "platform/MessageService.h"
#include "platform/ShellFiles.h"
#include "platform/TextList.h"

#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QWidget* addPanel(QWidget* parent, const char* name, const QString& caption = QString()) {
  auto* panel = new QLabel(caption, parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setAlignment(Qt::AlignCenter);
  panel->setMinimumHeight(32);
  return panel;
}

QVBoxLayout* pageLayout(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

}  // namespace

// --------------------------------------------------------------- editor page

TFrame_Bearbeiten::TFrame_Bearbeiten(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("Frame_Bearbeiten"));
  auto* layout = pageLayout(this);
  Panel1 = addPanel(this, "Panel1");
  BottomPanel = addPanel(this, "BottomPanel");
  layout->addWidget(Panel1);
  layout->addStretch();
  layout->addWidget(BottomPanel);
  Frame_DrucktextBearbeiten = new DrucktextStandIn;
  Frame_BearbeitenDatum = new TFrame_BearbeitenDatum(this);
  Frame_BearbeitenDatum->hide();
  for (auto& f : PartnerFrames) f = new TFrame_Drucktext;

  // The parameter tab with its three boxes and their rows.
  TabSheet_Parameter = new QWidget(this);
  TabSheet_Parameter->setObjectName(QStringLiteral("TabSheet_Parameter"));
  TabSheet_Parameter->hide();
  struct Box {
    const char* name;
    std::initializer_list<const char*> rows;
  };
  const Box boxes[] = {{"GroupBox_Parameter",
                        {"Vorlauf", "DrucktextLaenge", "Abstand", "Anzahl", "Nachlauf", "Lage",
                         "WartepositionLinks", "WartepositionRechts"}},
                       {"GroupBox_Parameter2", {"Vorlauf2", "DrucktextLaenge2", "Abstand2", "Anzahl2", "Nachlauf2"}},
                       {"GroupBox_ParameterZ", {"VorlaufZ", "AbstandZ", "AnzahlZ", "NachlaufZ"}}};
  for (const Box& b : boxes) {
    auto* box = new QWidget(TabSheet_Parameter);
    box->setObjectName(QString::fromLatin1(b.name));
    for (const char* row : b.rows) {
      for (const char* prefix : {"Label_", "Edit_", "UpDown_"}) {
        auto* w = new QWidget(box);
        w->setObjectName(QString::fromLatin1(prefix) + QString::fromLatin1(row));
      }
      auto* unit = new QWidget(box);
      unit->setObjectName(QStringLiteral("Label_") + QString::fromLatin1(row) + QStringLiteral("Einheit"));
    }
  }
}

TFrame_Bearbeiten::~TFrame_Bearbeiten() {
  delete Frame_DrucktextBearbeiten;
  for (auto& f : PartnerFrames) delete f;
}

void TFrame_Bearbeiten::BeginEdit() {
  ++BeginEditCount;
  TForm_Main* m = Form_Main;
  if (!m) return;
  for (QWidget* w : std::initializer_list<QWidget*>{m->SpeedButton_Gruppen, m->SpeedButton_Drucker,
                                                    m->SpeedButton_Zaehler, m->SpeedButton_Service, m->Panel_Unten1,
                                                    m->Panel_Unten2, m->Panel_Unten3, m->Panel_Unten4,
                                                    m->Panel_Unten5})
    w->setEnabled(false);
  m->Panel_ObenElse->raise();
  m->Panel_Bearbeiten1->raise();
  m->Panel_Bearbeiten2->raise();
  m->SpeedButton_Exportieren->setEnabled(false);
  if (m->SpeedButton_Raster1->isChecked()) m->SpeedButton_Raster1Click(this);
  else if (m->SpeedButton_Raster2->isChecked()) m->SpeedButton_Raster2Click(this);
  else if (m->SpeedButton_Raster3->isChecked()) m->SpeedButton_Raster3Click(this);
  m->SpeedButton_FadenkreuzClick(this);
  ActiveTabMode = 20;
  m->FrameAuswahl->HideFrame();
  show();
}

void TFrame_Bearbeiten::PageControl_BearbeitenChange(QObject*) {
  ++TabChangeCount;
  if (Form_Main) Form_Main->SpeedButton_Exportieren->setEnabled(false);
  Frame_DrucktextBearbeiten->SetMode(ActiveTabMode);
}

void TFrame_Bearbeiten::SpeedButton_AbbrechenClick(QObject*) {
  Frame_DrucktextBearbeiten->ClearPrintText();
  TForm_Main* m = Form_Main;
  hide();
  if (!m) return;
  for (QWidget* w : std::initializer_list<QWidget*>{m->SpeedButton_Gruppen, m->SpeedButton_Drucker,
                                                    m->SpeedButton_Zaehler, m->SpeedButton_Service,
                                                    m->SpeedButton_Hilfe, m->SpeedButton_Kaufen, m->Panel_Unten1,
                                                    m->Panel_Unten2, m->Panel_Unten3, m->Panel_Unten4,
                                                    m->Panel_Unten5})
    w->setEnabled(true);
  m->Panel_Bearbeiten1->lower();
  m->Panel_Bearbeiten2->lower();
  m->Panel_ObenTop->raise();
  m->FrameAuswahl->ShowFrame();
}

