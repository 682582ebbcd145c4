/*
 * Edits the mode of the selection signal and the sixteen print text numbers its codes choose. The
 * mode decides how many rows are visible, but the hidden rows keep their values and are checked
 * too. Presetting arrives in the "Tag" property of the mode list and of each edit, where a
 * negative number marks a value not read. Preset turns the tags into texts, colours and arrow
 * positions while filling_ holds back the edit handler.
 */
#include "app/service/Unitserviceinterface.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

TFormServiceInterface::TFormServiceInterface()
    : ServiceDialog("FormServiceInterface", QStringLiteral("Interface"), Kind::Setting, Texts::Both) {
  GroupBox_Interface = NewGroupBox(QStringLiteral("GroupBox_Interface"));
  auto* grid = new QGridLayout(GroupBox_Interface);
  Label_Modus = NewLabel(QStringLiteral("Label_Modus"), QStringLiteral("Modus:"), GroupBox_Interface);
  ComboBox_Modus = NewList(QStringLiteral("ComboBox_Modus"),
                           {QStringLiteral("Aus"), QStringLiteral("Positive Logik SourceUnit 3bit"),
                            QStringLiteral("Negative Logik SourceUnit 3bit"), QStringLiteral("Positive Logik SourceUnit 4bit"),
                            QStringLiteral("Negative Logik SourceUnit 4bit")},
                           GroupBox_Interface);
  Label_Code = NewLabel(QStringLiteral("Label_Code"), QStringLiteral("Wahlsignal:"), GroupBox_Interface);
  Label_Drucktext = NewLabel(QStringLiteral("Label_Drucktext"), QStringLiteral("Drucktext:"), GroupBox_Interface);
  grid->addWidget(Label_Modus, 0, 0);
  grid->addWidget(ComboBox_Modus, 0, 1);
  grid->addWidget(Label_Code, 1, 0);
  grid->addWidget(Label_Drucktext, 1, 1);
  for (int i = 0; i < 16; ++i) {
    Label_Code_[i] = NewLabel(QStringLiteral("Label_Code%1").arg(i), QStringLiteral(" %1").arg(i), GroupBox_Interface);
    SetColour(Label_Code_[i], kValueColour);
    // Grid rows 0 and 1 hold the mode and the headings, so code 0 sits in row 2 and code 15 in row
    // 17.
    grid->addWidget(Label_Code_[i], i + 2, 0);
    Edit_Code[i] = AddNumericEdit(grid, i + 2, 1, QStringLiteral("Edit_Code%1").arg(i), QStringLiteral("UpDown_Code%1").arg(i),
                                  0, 999, 1, false, &UpDown_Code[i]);
    QLineEdit* edit = Edit_Code[i];
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { Edit_Change(edit); });
  }
  connect(ComboBox_Modus, &QComboBox::currentIndexChanged, this, [this] {
    ComboBox_ModusChange();
    UpdateOkButton();
  });
  // Applies the visibility once by hand, since the signal connected above fires only on a later
  // change.
  ComboBox_ModusChange();
}

// A missing tag counts as read, and Preset then shows 0, because an invalid property converts to
// 0.
bool TFormServiceInterface::unread(const QLineEdit* edit) {
  const QVariant tag = edit->property("Tag");
  return tag.isValid() && tag.toInt() < 0;
}

// Three bits give 8 codes and four give 16, for either logic. Off (0) and no selection (-1) give
// no rows.
int TFormServiceInterface::RowsOfMode(int mode) {
  if (mode == 1 || mode == 2) return 8;
  if (mode == 3 || mode == 4) return 16;
  return 0;
}

void TFormServiceInterface::ComboBox_ModusChange() {
  const int rows = RowsOfMode(ComboBox_Modus->currentIndex());
  Label_Code->setVisible(rows > 0);
  Label_Drucktext->setVisible(rows > 0);
  for (int i = 0; i < 16; ++i) {
    Label_Code_[i]->setVisible(i < rows);
    Edit_Code[i]->setVisible(i < rows);
    UpDown_Code[i]->setVisible(i < rows);
  }
}

void TFormServiceInterface::Edit_Change(QLineEdit* edit) {
  // Without this, each text set by Preset would run the input rule against arrows that do not yet
  // hold the new value.
  if (filling_) return;
  // Finds the row of the edit to pair it with its own arrows.
  for (int i = 0; i < 16; ++i)
    if (Edit_Code[i] == edit) NumericEditRule(edit, UpDown_Code[i]);
  UpdateOkButton();
}

bool TFormServiceInterface::InputComplete() const {
  const int mode = ComboBox_Modus->currentIndex();
  if (mode < 0 || mode > 4) return false;
  // All sixteen codes go to the printer, the hidden ones too.
  // An unread code (tag -1) may stay empty: it is not sent.
  for (QLineEdit* e : Edit_Code)
    if (!ParseNumber(e->text(), 0, 999) && !(e->text().trimmed().isEmpty() && unread(e))) return false;
  return true;
}

void TFormServiceInterface::Preset() {
  // Mutes only the edits' handler; a change of mode below still runs its own.
  filling_ = true;
  const QVariant mode = ComboBox_Modus->property("Tag");
  const int m = mode.isValid() ? mode.toInt() : -1;
  ComboBox_Modus->setCurrentIndex(m >= 0 && m <= 4 ? m : -1);
  for (int i = 0; i < 16; ++i) {
    // A code the printer did not report opens empty on yellow.
    const bool known = !unread(Edit_Code[i]);
    const int code = known ? Edit_Code[i]->property("Tag").toInt() : 0;
    // A tag of 12 gives the text "12" and arrows at 12; a tag of -1 gives an empty text and arrows
    // at 0.
    Edit_Code[i]->setText(known ? QString::number(code) : QString());
    SetColour(Edit_Code[i], known ? kValueColour : kYellow);
    UpDown_Code[i]->TakePosition(code);
  }
  filling_ = false;
  // Repeated here because reselecting the same mode sends no signal.
  ComboBox_ModusChange();
}
