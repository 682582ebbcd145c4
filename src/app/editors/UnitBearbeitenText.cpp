/*
 * Lets the user edit the selected text element in place: its wording, form field number, font,
 * sizes and angle. ShowElement() loads the fields with Active at 0 and sets it to 1 at the end;
 * after that the field handlers pass through store(), which writes the whole element from the
 * current positions. When the element refuses a size or an angle, refused() restores the old
 * positions. Refused wording stays visible in the field, while textRefused_ makes later writes use
 * the element's own text instead.
 */
#include "app/editors/UnitBearbeitenText.h"

#include "app/editors/UnitFont.h"
#include "app/main/MainServices.h"
#include "model/DrucktextUnit.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <utility>

using framefields::MakeLabel;
using framefields::Paint;

namespace {

// Number-to-int with the truncation toward zero and the floor of 1 that the
// proportional sizes use.
int proportional(double v) { return std::max(1, static_cast<int>(v)); }

}  // namespace

TFrame_BearbeitenText::TFrame_BearbeitenText(QWidget* owner) : TElementFrame(owner) {
  setObjectName(QStringLiteral("Frame_BearbeitenText"));
  auto* outer = new QHBoxLayout(this);

  GroupBox_Text = new QGroupBox(QStringLiteral("Text Objekt"), this);
  GroupBox_Text->setObjectName(QStringLiteral("GroupBox_Text"));
  auto* tg = new QGridLayout(GroupBox_Text);
  Label_Eingabe = MakeLabel(GroupBox_Text, "Label_Eingabe", QStringLiteral("Eingabe:"));
  Edit_BearbeitenText = framefields::MakeEdit(GroupBox_Text, "Edit_BearbeitenText");
  Edit_BearbeitenText->setMaxLength(kMaxTextLength);
  Label_FastEdit = MakeLabel(GroupBox_Text, "Label_FastEdit", QStringLiteral("Formularfeld:"));
  CheckBox_FastEdit = new QCheckBox(GroupBox_Text);
  CheckBox_FastEdit->setObjectName(QStringLiteral("CheckBox_FastEdit"));
  Edit_FastEditFeldnummer = framefields::MakeEdit(GroupBox_Text, "Edit_FastEditFeldnummer");
  Edit_FastEditFeldnummer->setReadOnly(true);
  Edit_FastEditFeldnummer->setMaximumWidth(40);
  UpDown_FastEditFeldnummer =
      new TUpDown(GroupBox_Text, Edit_FastEditFeldnummer, "UpDown_FastEditFeldnummer", 1, 30, 1, false);
  tg->addWidget(Label_Eingabe, 0, 0);
  tg->addWidget(Edit_BearbeitenText, 0, 1, 1, 4);
  tg->addWidget(Label_FastEdit, 1, 0);
  tg->addWidget(CheckBox_FastEdit, 1, 1);
  tg->addWidget(Edit_FastEditFeldnummer, 1, 2);
  tg->addWidget(UpDown_FastEditFeldnummer, 1, 3);
  tg->setColumnStretch(4, 1);
  outer->addWidget(GroupBox_Text, 3);

  GroupBox_Schriftart = new QGroupBox(QStringLiteral("Schrift"), this);
  GroupBox_Schriftart->setObjectName(QStringLiteral("GroupBox_Schriftart"));
  auto* fg = new QGridLayout(GroupBox_Schriftart);
  SpeedButton_Schriftart = new QPushButton(QStringLiteral("Öffnen"), GroupBox_Schriftart);
  SpeedButton_Schriftart->setObjectName(QStringLiteral("SpeedButton_Schriftart"));
  fg->addWidget(SpeedButton_Schriftart, 0, 0, 1, 3);
  framefields::MakeSizeRows(GroupBox_Schriftart, fg, this, {"TextHoehe", "TextWeite", "TextWinkel", 1000},
                            {Label_Hoehe, Edit_TextHoehe, UpDown_TextHoehe},
                            {Label_Breite, Edit_TextWeite, UpDown_TextWeite},
                            {Label_TextWinkel, Edit_TextWinkel, UpDown_TextWinkel}, CheckBox_Proportional,
                            {[this] { Edit_TextHoeheChange(); }, [this] { Edit_TextWeiteChange(); },
                             [this] { Edit_TextWinkelChange(); }, [this] { CheckBox_ProportionalClick(); }});
  outer->addWidget(GroupBox_Schriftart, 2);

  connect(Edit_BearbeitenText, &QLineEdit::textChanged, this, [this] { Edit_BearbeitenTextChange(); });
  connect(CheckBox_FastEdit, &QCheckBox::toggled, this, [this] { CheckBox_FastEditClick(); });
  connect(Edit_FastEditFeldnummer, &QLineEdit::textChanged, this, [this] { Edit_FastEditFeldnummerChange(); });
  connect(SpeedButton_Schriftart, &QPushButton::clicked, this, [this] { SpeedButton_SchriftartClick(); });

  // Kept off until ShowElement() has an element to show, so the settings below write nothing.
  Active = 0;
  CheckBox_Proportional->setChecked(true);
  CheckBox_ProportionalClick();
  setNumberShown(false);
}

// A chooser set on this frame goes before the global form; the result can be null and callers test
// it.
TForm_Font* TFrame_BearbeitenText::chooser() const { return FontChooser ? FontChooser : Form_Font; }

// Field and arrows belong together and are visible only while the element counts as a form field.
void TFrame_BearbeitenText::setNumberShown(bool shown) {
  Edit_FastEditFeldnummer->setVisible(shown);
  UpDown_FastEditFeldnummer->setVisible(shown);
}

void TFrame_BearbeitenText::hideEvent(QHideEvent* event) {
  // Hidden itself (not only with its page): no more writes until shown again.
  if (isHidden()) Active = 0;
  TElementFrame::hideEvent(event);
}

void TFrame_BearbeitenText::ShowElement() {
  // Filling the fields fires their change signals; at 0 the handlers return before they write. An
  // early return below leaves the frame inactive.
  Active = 0;
  if (!Text || !Text->SelectedImage || !Text->SelectedParameter) return;
  TImage& im = *Text->SelectedImage;
  if (TForm_Font* f = chooser()) f->Image_Vorschau.Font = im.Font;
  GroupBox_Schriftart->setTitle(framefields::FontSummary(im.Font, FontTexts));
  Edit_BearbeitenText->setText(*Text->SelectedParameter);
  textRefused_ = false;
  Paint(Edit_BearbeitenText, true);

  // The Tag packs two values: the last two digits are the kind, the rest is the number. Number 7
  // of a kind is stored as 700 plus the kind.
  if (im.Tag % 100 != TFrame_Drucktext::KindNumberedText) {
    CheckBox_FastEdit->setChecked(false);
    setNumberShown(false);
  } else {
    CheckBox_FastEdit->setChecked(true);
    setNumberShown(true);
    const int n = im.Tag / 100;
    // A number outside 1 to 30 is not shown as a form field. The box is then unticked, so the next
    // store() writes the element as plain text.
    if (n < 1 || n > 30) {
      CheckBox_FastEdit->setChecked(false);
      setNumberShown(false);
    } else {
      // Limits go first, since those left from the previous element may not include n. The upper
      // limit is the highest number in use, so the arrows move among existing numbers.
      UpDown_FastEditFeldnummer->SetLimits(1, Text->GetMaxElementNumber(TFrame_Drucktext::KindNumberedText));
      UpDown_FastEditFeldnummer->SetPosition(n);
    }
  }
  UpDown_TextHoehe->SetPositionRefresh(im.Font.Size);
  int v = 0;
  UpDown_TextWeite->SetPositionRefresh(Text->GetElementCharWidth(v) == 0 ? v : 0);
  v = 0;
  // The element keeps its angle in tenths of a degree, the field in whole degrees: 450 is shown as
  // 45, and store() multiplies by 10 again.
  UpDown_TextWinkel->SetPositionRefresh(Text->GetElementEscapement(v) == 0 ? v / 10 : 0);
  // Runs after both sizes are set, because it derives the ratio from them.
  CheckBox_ProportionalClick();

  show();
  setEnabled(true);
  raise();
  Edit_BearbeitenText->setFocus();
  Active = 1;
}

// Callers must have checked Text and SelectedImage; they are not tested here. Returns false when
// the element did not take the values, and leaves it to the caller to mark the field and go back.
bool TFrame_BearbeitenText::store() {
  const int width = UpDown_TextWeite->Position();
  const int height = UpDown_TextHoehe->Position();
  const int escapement = UpDown_TextWinkel->Position() * 10;
  // After a refused text the element's own wording is written, so a size or angle can still be
  // changed while the field shows the refused one. The copy is made before the element is written.
  const QString text = textRefused_ ? *Text->SelectedParameter : Edit_BearbeitenText->text().left(kMaxTextLength);
  bool stored = false;
  if (CheckBox_FastEdit->isChecked()) {
    setNumberShown(true);
    stored = Text->SetNumberedTextElement(text, escapement, width, height, UpDown_FastEditFeldnummer->Position());
  } else {
    setNumberShown(false);
    stored = Text->SetTextElement(text, escapement, width, height);
  }
  if (stored) changed();
  return stored;
}

// Called with the positions from before the change. With height 20 and width 10, typing height 200
// also set width 100; both positions return to 20 and 10, the width field shows 10 again, and the
// height field keeps the typed 200 marked as refused.
void TFrame_BearbeitenText::refused(QLineEdit* field, int height, int width, int angle) {
  Paint(field, false);
  UpDown_TextHoehe->TakePosition(height);
  UpDown_TextWeite->TakePosition(width);
  UpDown_TextWinkel->TakePosition(angle);
  // A partner field the proportional rule rewrote shows the element's value again.
  const std::uint8_t was = Active;
  // Refreshing a partner field would otherwise run its handler and start another write.
  Active = 0;
  for (auto [edit, upDown] : {std::pair{Edit_TextHoehe, UpDown_TextHoehe}, std::pair{Edit_TextWeite, UpDown_TextWeite}})
    if (edit != field && edit->text().trimmed() != QString::number(upDown->Position()))
      upDown->SetPositionRefresh(upDown->Position());
  Active = was;
}

void TFrame_BearbeitenText::Edit_BearbeitenTextChange() {
  if (!Active || !Text || !Text->SelectedImage) return;
  // Cleared before the write, or store() would take the element's old text instead of the new one.
  textRefused_ = false;
  if (store()) {
    Paint(Edit_BearbeitenText, true);
    return;
  }
  // Too large a picture for an element: the text is not taken.
  textRefused_ = true;
  Paint(Edit_BearbeitenText, false);
}

void TFrame_BearbeitenText::CheckBox_FastEditClick() {
  if (!Active || !Text || !Text->SelectedImage) return;
  constexpr int kind = TFrame_Drucktext::KindNumberedText;
  if (CheckBox_FastEdit->isChecked()) {
    // A new form field gets the number after the highest in use: with three present it becomes 4.
    // The limit is raised first so that this number fits.
    const int next = Text->GetMaxElementNumber(kind) + 1;
    UpDown_FastEditFeldnummer->SetLimits(1, next);
    UpDown_FastEditFeldnummer->SetPositionRefresh(next);
  } else {
    // The number is taken from the Tag while the element still carries it; the store() below then
    // writes it as plain text. The limit is read after the removal, so it no longer counts this
    // element.
    Text->RemoveElementNumber(kind, Text->SelectedImage->Tag / 100);
    UpDown_FastEditFeldnummer->SetLimits(1, Text->GetMaxElementNumber(kind));
  }
  forceSave();
  store();
}

void TFrame_BearbeitenText::Edit_FastEditFeldnummerChange() {
  if (!Active || !Text || !Text->SelectedImage) return;
  // The Tag still holds the number from before the change, while the arrows already stand at the
  // new one. The two are exchanged, so the number is not simply written over that of another
  // element.
  const int current = Text->SelectedImage->Tag / 100;
  Text->SwapElementNumbers(TFrame_Drucktext::KindNumberedText, UpDown_FastEditFeldnummer->Position(), current);
  forceSave();
  store();
}

void TFrame_BearbeitenText::SpeedButton_SchriftartClick() {
  TForm_Font* f = chooser();
  if (!f || !Text || !Text->SelectedImage) return;
  f->Prepare(Text->SelectedImage->Font, Edit_BearbeitenText->text(), Text);
  const int r = mainwindow::showModal(f);
  // The dialog runs its own event loop, so the selection is looked at again before the font is
  // written.
  if (r != TForm_Font::kResultOk || !Text->SelectedImage) return;
  // A font that would make the element too large is not taken.
  if (!Text->SetElementFont(f->Image_Vorschau.Font)) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  Active = 0;
  GroupBox_Schriftart->setTitle(framefields::FontSummary(f->Image_Vorschau.Font, FontTexts));
  int w = 0;
  // The character width depends on the font and is read back from the element. Active is 0 around
  // it, so showing the width does not store it again.
  UpDown_TextWeite->SetPositionRefresh(Text->GetElementCharWidth(w) == 0 ? w : 0);
  Active = 1;
  changed();
}

bool TFrame_BearbeitenText::takeSize(QLineEdit* edit, TUpDown* upDown, int& value) {
  return framefields::TakeFieldNumber(edit, upDown, Active, value);
}

void TFrame_BearbeitenText::Edit_TextHoeheChange() {
  // Noted before takeSize() and the proportional rule can move the positions; refused() needs the
  // old values.
  const int h0 = UpDown_TextHoehe->Position(), w0 = UpDown_TextWeite->Position(), a0 = UpDown_TextWinkel->Position();
  int v = 0;
  if (!takeSize(Edit_TextHoehe, UpDown_TextHoehe, v)) return;
  if (CheckBox_Proportional->isChecked()) {
    Active = 0;
    // The ratio is width by height. At 0.5, height 25 gives 12.5, cut to 12. Active is 0 here, or
    // the width handler would work back from 12 and change the typed 25 to 24.
    UpDown_TextWeite->SetPositionRefresh(proportional(v * AspectRatio));
    Active = 1;
  }
  if (!Text || !Text->SelectedImage) return;
  if (!store()) refused(Edit_TextHoehe, h0, w0, a0);
}

void TFrame_BearbeitenText::Edit_TextWeiteChange() {
  const int h0 = UpDown_TextHoehe->Position(), w0 = UpDown_TextWeite->Position(), a0 = UpDown_TextWinkel->Position();
  int v = 0;
  if (!takeSize(Edit_TextWeite, UpDown_TextWeite, v)) return;
  // The reverse of the height rule, dividing instead of multiplying: at 0.5, width 15 gives height
  // 30. The test for 0 guards the division.
  if (CheckBox_Proportional->isChecked() && AspectRatio != 0) {
    Active = 0;
    UpDown_TextHoehe->SetPositionRefresh(proportional(v / AspectRatio));
    Active = 1;
  }
  if (!Text || !Text->SelectedImage) return;
  if (!store()) refused(Edit_TextWeite, h0, w0, a0);
}

void TFrame_BearbeitenText::Edit_TextWinkelChange() {
  // While ShowElement() loads the angle, the handler only removes a mark left from the previous
  // element.
  if (!Active) {
    Paint(Edit_TextWinkel, true);
    return;
  }
  const QString trimmed = Edit_TextWinkel->text().trimmed();
  // An empty field or a lone minus is the start of an entry such as -45. It is marked, and the
  // element keeps its angle until digits follow.
  if (trimmed.isEmpty() || trimmed == QLatin1String("-")) {
    Paint(Edit_TextWinkel, false);
    return;
  }
  Paint(Edit_TextWinkel, true);
  const int h0 = UpDown_TextHoehe->Position(), w0 = UpDown_TextWeite->Position(), a0 = UpDown_TextWinkel->Position();
  int v = UpDown_TextWinkel->Position();
  if (!framefields::ParseDecimal(trimmed, v)) v = UpDown_TextWinkel->Position();
  // Angles run from -179 to 180. Since -180 is the same direction as 180 it is turned into that,
  // while -200 stops at -179 and 200 at 180.
  if (v == -180) v = 180;
  else if (v < -179) v = -179;
  else if (v > 180) v = 180;
  UpDown_TextWinkel->TakePosition(v);
  // Shows the number really taken when the text differs, for example 180 after 200 was typed, with
  // Active at 0 so that the correction does not store on its own.
  if (QString::number(v) != trimmed) {
    Active = 0;
    UpDown_TextWinkel->SetPositionRefresh(v);
    Active = 1;
  }
  if (!Text || !Text->SelectedImage) return;
  if (!store()) refused(Edit_TextWinkel, h0, w0, a0);
}

// The ratio is fixed here and not renewed by size changes, so repeated rounding does not shift it.
// Width 10 at height 20 gives 0.5. With the box unticked or a size below 1 it is 1.0, which also
// avoids a division by zero.
void TFrame_BearbeitenText::CheckBox_ProportionalClick() {
  const int w = UpDown_TextWeite->Position(), h = UpDown_TextHoehe->Position();
  AspectRatio = CheckBox_Proportional->isChecked() && w >= 1 && h >= 1 ? double(w) / h : 1.0;
}
