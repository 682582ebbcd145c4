/*
 * Edits four command-line options directly in the variables that options_ points to; there is no
 * separate save step here. Preset copies the current values into the controls, and from then on
 * each change by the user is written straight back, numbers through numberRule and check boxes as
 * 0 or 1. Handlers write only while the dialog is visible and the pointer concerned is set.
 */
#include "app/service/UnitServicePP.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr quint32 kSkyBlue = 0xF0CAA6;
}

TFormServicePP::TFormServicePP()
    : ServiceDialog("FormServicePP", QStringLiteral("Service++"), Kind::Information, Texts::None) {
  // Adds to the flags the base class has chosen instead of replacing them.
  setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  BitBtn_OK->setText(QStringLiteral("OK"));
  GroupBox_CLI = NewGroupBox(QStringLiteral("GroupBox_CLI"), QStringLiteral("CLI"));
  auto* grid = new QGridLayout(GroupBox_CLI);
  Label_CLIPERIOD = NewLabel(QStringLiteral("Label_CLIPERIOD"), QStringLiteral("Periode:"), GroupBox_CLI);
  Edit_CLIPERIOD = new QLineEdit(QStringLiteral("1"), GroupBox_CLI);
  Edit_CLIPERIOD->setObjectName(QStringLiteral("Edit_CLIPERIOD"));
  Label_CLIPERIODEinheit = NewLabel(QStringLiteral("Label_CLIPERIODEinheit"), QStringLiteral("ms"), GroupBox_CLI);
  Label_CLIREPEATS =
      NewLabel(QStringLiteral("Label_CLIREPEATS"), QStringLiteral("Anzahl Wiederholungen:"), GroupBox_CLI);
  Edit_CLIREPEATS = new QLineEdit(QStringLiteral("1"), GroupBox_CLI);
  Edit_CLIREPEATS->setObjectName(QStringLiteral("Edit_CLIREPEATS"));
  CheckBox_CLICLS = new QCheckBox(QStringLiteral("Clear Screen"), GroupBox_CLI);
  CheckBox_CLICLS->setObjectName(QStringLiteral("CheckBox_CLICLS"));
  CheckBox_CLISPACE = new QCheckBox(QStringLiteral("Space"), GroupBox_CLI);
  CheckBox_CLISPACE->setObjectName(QStringLiteral("CheckBox_CLISPACE"));
  grid->addWidget(Label_CLIPERIOD, 0, 0);
  grid->addWidget(Edit_CLIPERIOD, 0, 1);
  grid->addWidget(Label_CLIPERIODEinheit, 0, 2);
  grid->addWidget(Label_CLIREPEATS, 1, 0);
  grid->addWidget(Edit_CLIREPEATS, 1, 1);
  grid->addWidget(CheckBox_CLICLS, 2, 0);
  grid->addWidget(CheckBox_CLISPACE, 3, 0);
  SetColour(Edit_CLIPERIOD, kSkyBlue);
  SetColour(Edit_CLIREPEATS, kSkyBlue);
  // textChanged also fires when code sets the text, whereas clicked does not fire for setChecked.
  // The number handlers must therefore cope with calls from Preset and from numberRule itself.
  connect(Edit_CLIPERIOD, &QLineEdit::textChanged, this, [this] { Edit_CLIPERIODChange(); });
  connect(Edit_CLIREPEATS, &QLineEdit::textChanged, this, [this] { Edit_CLIREPEATSChange(); });
  connect(CheckBox_CLICLS, &QCheckBox::clicked, this, [this] { CheckBox_CLICLSClick(); });
  connect(CheckBox_CLISPACE, &QCheckBox::clicked, this, [this] { CheckBox_CLISPACEClick(); });
}

void TFormServicePP::Preset() {
  // The rule runs for these values too and finds them valid.
  if (options_.Period) Edit_CLIPERIOD->setText(QString::number(*options_.Period));
  if (options_.Repeats) Edit_CLIREPEATS->setText(QString::number(*options_.Repeats));
  if (options_.ClearMode) CheckBox_CLICLS->setChecked(*options_.ClearMode != 0);
  if (options_.Space) CheckBox_CLISPACE->setChecked(*options_.Space != 0);
}

// Keeps the stored number within 1 to 1000000 at every keystroke and corrects the text to match.
void TFormServicePP::numberRule(QLineEdit* edit, int* field) {
  if (!isVisible() || !field) {
    SetColour(edit, kSkyBlue);
    return;
  }
  const QString t = edit->text().trimmed();
  // An empty field is allowed while typing: it turns red and the variable keeps its last valid
  // value.
  if (t.isEmpty()) {
    SetColour(edit, kRed);
    return;
  }
  SetColour(edit, kSkyBlue);
  bool ok = false;
  qint64 v = t.toLongLong(&ok);
  // Text that is no number, or too large for 64 bits, falls back to the stored value: "12a" with
  // 12 stored becomes "12" again.
  if (!ok) v = *field;
  // Entering 0 stores 1, and 2000000 stores 1000000.
  v = std::clamp<qint64>(v, 1, 1000000);
  *field = static_cast<int>(v);
  // setText triggers this rule again through textChanged. The second pass finds text and number
  // equal and ends there, so the comparison is what stops the recursion.
  if (QString::number(v) != t) edit->setText(QString::number(v));
}

void TFormServicePP::Edit_CLIPERIODChange() { numberRule(Edit_CLIPERIOD, options_.Period); }
void TFormServicePP::Edit_CLIREPEATSChange() { numberRule(Edit_CLIREPEATS, options_.Repeats); }

// Without a target variable the box can still be ticked, but nothing is stored.
void TFormServicePP::CheckBox_CLICLSClick() {
  if (isVisible() && options_.ClearMode) *options_.ClearMode = CheckBox_CLICLS->isChecked() ? 1 : 0;
}
void TFormServicePP::CheckBox_CLISPACEClick() {
  if (isVisible() && options_.Space) *options_.Space = CheckBox_CLISPACE->isChecked() ? 1 : 0;
}
