/*
 * Edits nine programs in a grid of one mode list and four numbers per row. Preset copies the tags
 * into the controls with filling_ set, so that these writes don't count as the operator's, and
 * then works out which numbers each row may use. From then on a new mode goes through
 * ComboBox_Change and a new number through Edit_Change, which marks it in changed_. InputComplete
 * checks the marked numbers, and Confirm tidies the texts of the rows that have a mode.
 */
#include "app/service/Unitserviceprogramme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

// The order must match the Column enum, as the same index picks the edit, its limits and its
// default. The default is not the minimum: an emptied Speed becomes 200, though its range starts
// at 1.
const std::array<TFormServiceProgramme::ColumnSpec, 4> TFormServiceProgramme::kColumns = {{
    {"Anfang", 1, 999, "1"},
    {"Ende", 1, 999, "1"},
    {"Speed", 1, 2000, "200"},
    {"Delay", 0, 10000, "1000"},
}};

TFormServiceProgramme::TFormServiceProgramme()
    : ServiceDialog("FormServiceProgramme", QStringLiteral("Programme"), Kind::Setting, Texts::Both) {
  GroupBox_Programme = NewGroupBox(QStringLiteral("GroupBox_Programme"));
  auto* grid = new QGridLayout(GroupBox_Programme);
  static const char* const kHeads[5][2] = {{"Label_Modus", "Modus:"},
                                           {"Label_Anfang", "Anfang:"},
                                           {"Label_Ende", "Ende:"},
                                           {"Label_Speed", "Geschwindigkeit:"},
                                           {"Label_Delay", "Pause:"}};
  for (int c = 0; c < 5; ++c)
    grid->addWidget(NewLabel(QLatin1String(kHeads[c][0]), QString::fromUtf8(kHeads[c][1]), GroupBox_Programme), 0, c + 1);
  const QStringList modes = {QStringLiteral("Aus"), QStringLiteral("Aufsteigend"), QStringLiteral("Absteigend"),
                             QStringLiteral("Zufällig"), QStringLiteral("Dauertest")};
  for (int r = 0; r < 9; ++r) {
    const QString n = QString::number(r + 1);
    QLabel* number = NewLabel(QStringLiteral("Label_P") + n, n, GroupBox_Programme);
    number->setAlignment(Qt::AlignCenter);
    number->setFixedSize(20, 21);
    grid->addWidget(number, r + 1, 0);
    ComboBox_ProgrammeModus[r] = NewList(QStringLiteral("ComboBox_ProgrammeModus") + n, modes, GroupBox_Programme);
    grid->addWidget(ComboBox_ProgrammeModus[r], r + 1, 1);
    // The row is captured by value, since the loop variable is gone by the time the signal
    // arrives.
    connect(ComboBox_ProgrammeModus[r], &QComboBox::currentIndexChanged, this, [this, r] {
      if (filling_) return;
      ComboBox_Change(r);
      UpdateOkButton();
    });
    for (int c = 0; c < 4; ++c) {
      const ColumnSpec& spec = kColumns[c];
      QLineEdit* edit = AddNumericEdit(grid, r + 1, c + 2, QStringLiteral("Edit_Programme%1%2").arg(QLatin1String(spec.name), n),
                                       QStringLiteral("UpDown_Programme%1%2").arg(QLatin1String(spec.name), n), spec.min,
                                       spec.max, spec.min, false, &UpDowns[r][c]);
      edit->setText(QString::number(spec.min));
      Edits[r][c] = edit;
      connect(edit, &QLineEdit::textChanged, this, [this, edit] { Edit_Change(edit); });
    }
  }
}

// Modes 1 to 3 use start and end on machine types 0 to 10. Mode 4 uses the pause, plus the speed
// unless the type has a fixed one: type 3 gives {false, true, true, false}, type 7 gives {false,
// false, true, true}. Mode 0, no selection (-1) and unknown types use no number.
TFormServiceProgramme::RowUse TFormServiceProgramme::UseOf(int mode, int t) {
  const bool known = t >= 0 && t <= 10;
  if (mode >= 1 && mode <= 3) return {known, false, false, false};
  if (mode == 4 && known) {
    const bool fixed = t == 0 || t == 1 || t == 2 || t == 7 || t == 8 || t == 9;
    return {true, !fixed, true, fixed};
  }
  return {false, false, false, false};
}

void TFormServiceProgramme::ComboBox_Change(int row) {
  if (row < 0 || row > 8) return;
  const RowUse use = UseOf(ComboBox_ProgrammeModus[row]->currentIndex(), CurrentMachineTypeIndex());
  // These machines run the endurance test at one speed.
  if (use.fixedSpeed) Edits[row][Speed]->setText(QStringLiteral("200"));
  // Start and end share one flag, so they are enabled or disabled together.
  const bool on[4] = {use.range, use.range, use.speed, use.pause};
  for (int c = 0; c < 4; ++c) {
    Edits[row][c]->setEnabled(on[c]);
    UpDowns[row][c]->setEnabled(on[c]);
  }
}

void TFormServiceProgramme::Edit_Change(QLineEdit* edit) {
  if (filling_) return;
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 4; ++c)
      if (Edits[r][c] == edit) {
        changed_[r][c] = true;
        NumericEditRule(edit, UpDowns[r][c]);
      }
  UpdateOkButton();
}

bool TFormServiceProgramme::InputComplete() const {
  bool any = false;
  for (int r = 0; r < 9; ++r) {
    const int mode = ComboBox_ProgrammeModus[r]->currentIndex();
    // A program never read from the printer and left alone stays as it is.
    if (mode < 0) continue;
    if (mode > 4) return false;
    any = true;
    for (int c = 0; c < 4; ++c) {
      // An unmarked number is skipped here, so a reported value outside the limits doesn't block
      // OK.
      if (!changed_[r][c]) continue;
      const QString t = Edits[r][c]->text().trimmed();
      if (!t.isEmpty() && !ParseNumber(t, kColumns[c].min, kColumns[c].max)) return false;
    }
  }
  // With no mode chosen in any of the nine rows there is nothing to confirm.
  return any;
}

void TFormServiceProgramme::Preset() {
  // Must be set before the first control is written; otherwise the signals would mark the
  // printer's own values as changed.
  filling_ = true;
  changed_ = {};
  for (int r = 0; r < 9; ++r) {
    const QVariant tag = ComboBox_ProgrammeModus[r]->property("Tag");
    const int mode = tag.isValid() ? tag.toInt() : -1;
    // A missing tag or a mode outside 0 to 4 leaves the list without a selection, and such a row
    // is passed over at OK.
    ComboBox_ProgrammeModus[r]->setCurrentIndex(mode >= 0 && mode <= 4 ? mode : -1);
  }
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 9; ++r) {
      QLineEdit* e = Edits[r][c];
      const QVariant tag = e->property("Tag");
      e->setText(tag.isValid() ? QString::number(tag.toInt()) : QString::number(kColumns[c].min));
      // Brings the up/down control into line with the text just written.
      UpDowns[r][c]->TakePosition(e->text().toInt());
      SetColour(e, kValueColour);
    }
  }
  filling_ = false;
  // The list signals were ignored during filling, and a list whose index stayed the same sends
  // none, so each row is worked out here. This also picks up a different machine type since the
  // last show.
  for (int r = 0; r < 9; ++r) ComboBox_Change(r);
}

bool TFormServiceProgramme::Confirm() {
  for (int r = 0; r < 9; ++r) {
    // Rows without a mode keep their texts, even empty ones.
    if (ComboBox_ProgrammeModus[r]->currentIndex() < 0) continue;
    for (int c = 0; c < 4; ++c) {
      QLineEdit* e = Edits[r][c];
      const QString t = e->text().trimmed();
      // An emptied number takes its column's default; the rest go out trimmed.
      const QString out = t.isEmpty() ? QString::fromLatin1(kColumns[c].fallback) : t;
      // A value read from the printer goes back untouched.
      if (out != e->text()) e->setText(out);
    }
  }
  return true;
}
