/*
 * Builds the modal window that asks what a report prints, and a small cancel window. Each show
 * runs FormShow, which places the window over the main window and resets part of its state. The
 * window closes through done() with 1 for OK and 2 for Abbrechen or Escape, and the check boxes
 * stay readable on the object afterwards. The cancel window runs no logic of its own: a click only
 * raises a flag that other code has to poll.
 */
#include "app/reports/UnitRapport.h"

#include "app/main/MainServices.h"
#include "platform/KeyPreview.h"
#include "platform/WindowHelpers.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFormRapport::TFormRapport(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormRapport"));
  setWindowTitle(QStringLiteral("Rapport drucken"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  QFont f(QStringLiteral("Verdana"));
  f.setPixelSize(11);
  setFont(f);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  Panel_Mitte = new QWidget(this);
  Panel_Mitte->setObjectName(QStringLiteral("Panel_Mitte"));
  outer->addWidget(Panel_Mitte);
  auto* mid = new QVBoxLayout(Panel_Mitte);
  GroupBox_Inhalt = new QGroupBox(QStringLiteral("Inhalt"), Panel_Mitte);
  GroupBox_Inhalt->setObjectName(QStringLiteral("GroupBox_Inhalt"));
  mid->addWidget(GroupBox_Inhalt);
  auto* boxes = new QVBoxLayout(GroupBox_Inhalt);
  // Boxes stack in the order of these calls, and each starts ticked.
  auto check = [&](const char* name, const QString& caption) {
    auto* c = new QCheckBox(caption, GroupBox_Inhalt);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(true);
    boxes->addWidget(c);
    return c;
  };
  // Ticked and disabled, so the user cannot take the print text out.
  CheckBox_Drucktext = check("CheckBox_Drucktext", QStringLiteral("Drucktext"));
  CheckBox_Drucktext->setEnabled(false);
  CheckBox_Parameter = check("CheckBox_Parameter", QStringLiteral("Parameter"));
  CheckBox_Datum = check("CheckBox_Datum", QStringLiteral("Datum Objekt"));
  CheckBox_Info = check("CheckBox_Info", QStringLiteral("Info"));

  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  BottomPanel->setFixedHeight(56);
  BottomPanel->setAutoFillBackground(true);
  outer->addWidget(BottomPanel);
  auto* buttons = new QHBoxLayout(BottomPanel);
  buttons->addStretch();
  BitBtn_OK = new QPushButton(QStringLiteral("OK"), BottomPanel);
  BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
  BitBtn_OK->setProperty("Tag", 10);
  BitBtn_OK->setDefault(true);
  BitBtn_Cancel = new QPushButton(QStringLiteral("Abbrechen"), BottomPanel);
  BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
  BitBtn_Cancel->setProperty("Tag", 11);
  buttons->addWidget(BitBtn_OK);
  buttons->addWidget(BitBtn_Cancel);
  connect(BitBtn_OK, &QPushButton::clicked, this, [this] { BitBtn_OKClick(); });
  connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { BitBtn_CancelClick(); });
  setMinimumSize(339, 236);
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  // Ctrl+P prints this window without the printing mark; F1 opens the manual.
  platform::InstallDialogKeys(
      this,
      [this] { mainwindow::printWindow(this, false); },
      [] {
        // Looked up at the key press, not at construction, so the window can exist before the
        // services do; F1 then does nothing.
        if (mainServices()) mainServices()->ShowHelp();
      });
}

void TFormRapport::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Parameter, Datum and Info keep their last ticks from one show to the next; only Drucktext is set
// again.
void TFormRapport::FormShow() {
  if (mainServices()) {
    const QRect m = mainServices()->Window()->geometry();
    // Centres on the main window: left 100, width 1000 and an own width of 400 give x = 100 + 500
    // - 200 = 400.
    move(m.left() + m.width() / 2 - width() / 2, m.top() + m.height() / 2 - height() / 2);
    platform::setBackgroundColour(BottomPanel, mainServices()->FormColour());
  }
  CheckBox_Drucktext->setChecked(true);
  // With the focus here, Enter right after opening answers Abbrechen, although OK is the default
  // button.
  BitBtn_Cancel->setFocus();
}

void TFormRapport::BitBtn_OKClick() { done(1); }
// 2 is not QDialog::Rejected (0), so callers must compare with 1 or 2.
void TFormRapport::BitBtn_CancelClick() { done(2); }

TAbortDialog::TAbortDialog() : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("AbortDialog"));
  setWindowTitle(QStringLiteral("Rivezu50"));
  auto* layout = new QVBoxLayout(this);
  CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  layout->addWidget(CancelButton);
  // The window stays open and the flag is not cleared here; the click arrives only while events
  // are processed.
  connect(CancelButton, &QPushButton::clicked, this, [this] { Cancelled = true; });
}
