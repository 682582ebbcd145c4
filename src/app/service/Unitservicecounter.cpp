/*
 * Shows two sets of counters, each with a total and eight heads, on two pages, and starts their
 * reset from a third. counterPage builds both counter pages with the same layout, and Preset puts
 * them back to unread. A key press in the password field enables the start button; its click
 * checks the code, and a right one goes into the snapshot before the reset job is posted. Each
 * change of page is told to listeners through pageChanged.
 */
#include "app/service/Unitservicecounter.h"

#include "platform/MessageService.h"
#include "platform/Settings.h"
#include "service/ServiceJobs.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Fills edits by head number, with the total at index 0. kind becomes part of the object names, so
// index 3 of Drucktext is Edit_ZaehlerstandDrucktext3.
void counterPage(QWidget* page, const QString& kind, std::array<QLineEdit*, 9>& edits) {
  auto* layout = new QVBoxLayout(page);
  auto* box = new QGroupBox(page);
  box->setObjectName(QStringLiteral("GroupBox_") + kind);
  layout->addWidget(box);
  auto* grid = new QGridLayout(box);
  auto* count = new QLabel(QStringLiteral("Anzahl:"), box);
  count->setObjectName(QStringLiteral("Label_Zaehlerstand") + kind);
  grid->addWidget(count, 0, 0, 1, 2);
  for (int h = 1; h <= 8; ++h) {
    auto* label = new QLabel(QString::number(h), box);
    label->setObjectName(QStringLiteral("Label_ID%1Zaehlerstand%2").arg(h).arg(kind));
    grid->addWidget(label, h, 0);
  }
  auto* total = new QLabel(QStringLiteral("Total:"), box);
  total->setObjectName(QStringLiteral("Label_Zahlerstand") + kind + QStringLiteral("Total"));
  grid->addWidget(total, 9, 0);
  for (int i = 0; i <= 8; ++i) {
    auto* e = new QLineEdit(box);
    e->setObjectName(QStringLiteral("Edit_Zaehlerstand") + kind + (i == 0 ? QStringLiteral("Total") : QString::number(i)));
    e->setReadOnly(true);
    ServiceDialog::SetColour(e, ServiceDialog::kSilver);
    // Index 0 goes below the eight heads on row 9; the others sit on the row of their own number.
    grid->addWidget(e, i == 0 ? 9 : i, 1);
    edits[i] = e;
  }
}
}  // namespace

TFormServiceCounter::TFormServiceCounter()
    : ServiceDialog("FormServiceCounter", QStringLiteral("Zähler"), Kind::Information, Texts::TransferFailed) {
  PageControl_Zaehler = new QTabWidget(this);
  PageControl_Zaehler->setObjectName(QStringLiteral("PageControl_Zaehler"));
  Body()->addWidget(PageControl_Zaehler);
  TabSheet_Drucktext = new QWidget;
  TabSheet_Drucktext->setObjectName(QStringLiteral("TabSheet_Drucktext"));
  TabSheet_Tropfen = new QWidget;
  TabSheet_Tropfen->setObjectName(QStringLiteral("TabSheet_Tropfen"));
  TabSheet_Reset = new QWidget;
  TabSheet_Reset->setObjectName(QStringLiteral("TabSheet_Reset"));
  PageControl_Zaehler->addTab(TabSheet_Drucktext, QStringLiteral("Ausdrucke"));
  PageControl_Zaehler->addTab(TabSheet_Tropfen, QStringLiteral("Tropfen"));
  PageControl_Zaehler->addTab(TabSheet_Reset, QStringLiteral("Reset"));
  counterPage(TabSheet_Drucktext, QStringLiteral("Drucktext"), Edit_ZaehlerstandDrucktext);
  counterPage(TabSheet_Tropfen, QStringLiteral("Tropfen"), Edit_ZaehlerstandTropfen);

  auto* resetLayout = new QVBoxLayout(TabSheet_Reset);
  auto* box = new QGroupBox(TabSheet_Reset);
  box->setObjectName(QStringLiteral("GroupBox_Reset"));
  resetLayout->addWidget(box);
  auto* grid = new QGridLayout(box);
  grid->addWidget(NewLabel(QStringLiteral("Label_Passwort"), QStringLiteral("Passwort:"), box), 0, 0);
  Edit_Passwort = new QLineEdit(box);
  Edit_Passwort->setObjectName(QStringLiteral("Edit_Passwort"));
  Edit_Passwort->setEchoMode(QLineEdit::Password);
  Edit_Passwort->setContextMenuPolicy(Qt::NoContextMenu);
  SetColour(Edit_Passwort, kValueColour);
  // Lets eventFilter see the keys typed here.
  Edit_Passwort->installEventFilter(this);
  grid->addWidget(Edit_Passwort, 0, 1);
  SpeedButton_ResetStart = new QToolButton(box);
  SpeedButton_ResetStart->setObjectName(QStringLiteral("SpeedButton_ResetStart"));
  SpeedButton_ResetStart->setText(QStringLiteral("Starten"));
  SpeedButton_ResetStart->setEnabled(false);
  grid->addWidget(SpeedButton_ResetStart, 1, 1);

  // tabBarClicked comes from the mouse alone, so PageControl_ZaehlerChange and its focus moves do
  // not run when code switches the page. page is -1 for a click beside the tabs.
  connect(PageControl_Zaehler, &QTabWidget::tabBarClicked, this, [this](int page) {
    if (page >= 0 && page != PageControl_Zaehler->currentIndex()) {
      PageControl_Zaehler->setCurrentIndex(page);
      PageControl_ZaehlerChange(page);
    }
  });
  // currentChanged also fires for switches made by code, such as the return to page 0 after a
  // click on the reset button.
  connect(PageControl_Zaehler, &QTabWidget::currentChanged, this, [this](int page) { emit pageChanged(page); });
  connect(SpeedButton_ResetStart, &QToolButton::clicked, this, [this] { SpeedButton_ResetStartClick(); });
}

void TFormServiceCounter::Preset() {
  for (auto* set : {&Edit_ZaehlerstandDrucktext, &Edit_ZaehlerstandTropfen}) {
    for (QLineEdit* e : *set) {
      // The question mark on yellow replaces old figures, so that none of them passes for a new
      // reading.
      e->setText(QStringLiteral("?"));
      SetColour(e, kYellow);
    }
  }
  Edit_Passwort->clear();
  PageControl_Zaehler->setCurrentIndex(0);
}

void TFormServiceCounter::PageControl_ZaehlerChange(int page) {
  if (page == 2) {
    // A visit to the reset page by click starts with an empty field and a disabled button.
    Edit_Passwort->clear();
    Edit_Passwort->setFocus();
    SpeedButton_ResetStart->setEnabled(false);
  } else {
    BitBtn_OK->setFocus();
  }
}

void TFormServiceCounter::Edit_PasswortKeyDown() { SpeedButton_ResetStart->setEnabled(true); }

bool TFormServiceCounter::eventFilter(QObject* watched, QEvent* event) {
  // Enabling the button does not use up the key; the base decides what happens to it.
  if (watched == Edit_Passwort && event->type() == QEvent::KeyPress) Edit_PasswortKeyDown();
  return ServiceDialog::eventFilter(watched, event);
}

void TFormServiceCounter::SpeedButton_ResetStartClick() {
  // The text has to be copied first, because the field is emptied before the code is checked.
  const QString code = Edit_Passwort->text();
  // The code is never kept longer than needed on screen.
  Edit_Passwort->clear();
  SpeedButton_ResetStart->setEnabled(false);
  PageControl_Zaehler->setCurrentIndex(0);
  if (!platform::Settings::instance().checkSecret(platform::SettingKey::MasterCode, code)) {
    // A mistyped code must not stop a printing printer: nothing is posted.
    platform::ShowMessage(platform::MessageKind::Error, TransferFailedText);
    return;
  }
  QHash<QString, QString> values;
  values.insert(QStringLiteral("Edit_Passwort"), code);
  // The snapshot has to be in place before the job is posted, since the engine takes the code from
  // there.
  setSnapshot(values);
  if (PostJobCode) PostJobCode(this, service::job::ResetCounters);
}
