/*
 * Lets the user edit the selected date element in place: its format, change rule, base date, day
 * offset, font and sizes. ShowElement() copies the element into the fields with Active off, then
 * switches Active on; from then on a field change ends in store(), which builds a parameter set
 * from the fields and hands it to the element. The element may refuse the result, and the calling
 * handler then puts its fields back. Active is the shared switch: code that rewrites a field
 * itself turns it off first, so that the field's change signal does not write again.
 */
#include "app/editors/UnitBearbeitenDatum.h"

#include "app/editors/UnitFont.h"
#include "app/main/MainServices.h"
#include "model/DrucktextUnit.h"
#include "platform/DataRoot.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>

using framefields::MakeLabel;
using framefields::Paint;

namespace {

// Indexed by the row of ComboBox_Wechsel: row 0 (täglich) stores 0, row 1 stores 10, row 4 (nie)
// stores 90. The order here must match the order of the items added in the constructor.
constexpr int kChangeValues[] = {0, 10, 20, 30, 90};

}  // namespace

TFrame_BearbeitenDatum::TFrame_BearbeitenDatum(QWidget* owner) : TElementFrame(owner) {
  setObjectName(QStringLiteral("Frame_BearbeitenDatum"));
  auto* outer = new QHBoxLayout(this);

  GroupBox_Datum = new QGroupBox(QStringLiteral("Datum Objekt"), this);
  GroupBox_Datum->setObjectName(QStringLiteral("GroupBox_Datum"));
  auto* dg = new QGridLayout(GroupBox_Datum);
  Label_Format = MakeLabel(GroupBox_Datum, "Label_Format", QStringLiteral("Format:"));
  ComboBox_Format = new QComboBox(GroupBox_Datum);
  ComboBox_Format->setObjectName(QStringLiteral("ComboBox_Format"));
  ComboBox_Format->setMaxVisibleItems(10);
  Label_Wechsel = MakeLabel(GroupBox_Datum, "Label_Wechsel", QStringLiteral("Wechsel:"));
  ComboBox_Wechsel = new QComboBox(GroupBox_Datum);
  ComboBox_Wechsel->setObjectName(QStringLiteral("ComboBox_Wechsel"));
  ComboBox_Wechsel->addItems({QStringLiteral("täglich"), QStringLiteral("Montag/Donnerstag"),
                              QStringLiteral("Dienstag/Freitag"), QStringLiteral("Mittwoch/Samstag"),
                              QStringLiteral("nie")});
  for (QComboBox* c : {ComboBox_Format, ComboBox_Wechsel}) {
    c->setContextMenuPolicy(Qt::NoContextMenu);
    Paint(c, true);
  }
  Label_Basisdatum = MakeLabel(GroupBox_Datum, "Label_Basisdatum", QStringLiteral("Heute:"));
  Edit_Basisdatum = framefields::MakeEdit(GroupBox_Datum, "Edit_Basisdatum");
  // The date is computed, not typed. Read-only and without focus, the field serves as a button:
  // the event filter turns a mouse press on it into a switch of the base date.
  Edit_Basisdatum->setReadOnly(true);
  Edit_Basisdatum->setFocusPolicy(Qt::NoFocus);
  Edit_Basisdatum->installEventFilter(this);
  Label_BasisdatumPlus = MakeLabel(GroupBox_Datum, "Label_BasisdatumPlus", QStringLiteral("+"));
  {
    QPalette p = Label_BasisdatumPlus->palette();
    p.setColor(QPalette::WindowText, Qt::gray);
    Label_BasisdatumPlus->setPalette(p);
  }
  Label_Offset = MakeLabel(GroupBox_Datum, "Label_Offset", QStringLiteral("Offset:"));
  Edit_Offset = framefields::MakeEdit(GroupBox_Datum, "Edit_Offset");
  UpDown_Offset = new TUpDown(GroupBox_Datum, Edit_Offset, "UpDown_Offset", -32000, 32000, 0, false);
  dg->addWidget(Label_Format, 0, 0);
  dg->addWidget(ComboBox_Format, 0, 1, 1, 5);
  dg->addWidget(Label_Wechsel, 1, 0);
  dg->addWidget(ComboBox_Wechsel, 1, 1, 1, 5);
  dg->addWidget(Label_Basisdatum, 2, 0);
  dg->addWidget(Edit_Basisdatum, 2, 1);
  dg->addWidget(Label_BasisdatumPlus, 2, 2);
  dg->addWidget(Label_Offset, 2, 3);
  dg->addWidget(Edit_Offset, 2, 4);
  dg->addWidget(UpDown_Offset, 2, 5);
  outer->addWidget(GroupBox_Datum, 3);

  GroupBox_Schriftart = new QGroupBox(QStringLiteral("Schrift"), this);
  GroupBox_Schriftart->setObjectName(QStringLiteral("GroupBox_Schriftart"));
  auto* fg = new QGridLayout(GroupBox_Schriftart);
  SpeedButton_Schriftart = new QPushButton(QStringLiteral("Öffnen"), GroupBox_Schriftart);
  SpeedButton_Schriftart->setObjectName(QStringLiteral("SpeedButton_Schriftart"));
  fg->addWidget(SpeedButton_Schriftart, 0, 0, 1, 3);
  // Date elements are not turned: the angle is shown, grey, and never read.
  framefields::MakeSizeRows(GroupBox_Schriftart, fg, this, {"DatumHoehe", "DatumWeite", "DatumWinkel", 1000, true},
                            {Label_Hoehe, Edit_DatumHoehe, UpDown_DatumHoehe},
                            {Label_Breite, Edit_DatumWeite, UpDown_DatumWeite},
                            {Label_DatumWinkel, Edit_DatumWinkel, UpDown_DatumWinkel}, CheckBox_Proportional,
                            {[this] { Edit_DatumHoeheChange(); }, [this] { Edit_DatumWeiteChange(); }, {},
                             [this] { CheckBox_ProportionalClick(); }});
  outer->addWidget(GroupBox_Schriftart, 2);

  // Connected after the change list has got its items, because adding the first item already
  // selects it and would call the handler.
  connect(ComboBox_Format, &QComboBox::currentIndexChanged, this, [this] { ComboBox_FormatChange(); });
  connect(ComboBox_Wechsel, &QComboBox::currentIndexChanged, this, [this] { ComboBox_WechselChange(); });
  connect(Edit_Offset, &QLineEdit::textChanged, this, [this] { Edit_OffsetChange(); });
  connect(SpeedButton_Schriftart, &QPushButton::clicked, this, [this] { SpeedButton_SchriftartClick(); });

  // The explicit call sets SizeRatio from the start positions, whether or not ticking the box has
  // already run the handler.
  CheckBox_Proportional->setChecked(true);
  CheckBox_ProportionalClick();
}

// Without services or a configured folder nothing is read and the result stays
// DateFormatsCannotOpen. The list is rebuilt in either case, so it matches whatever DateFormats
// holds. The file name is appended as it is, so the path has to end in a separator.
int TFrame_BearbeitenDatum::LoadDateFormats() {
  const QString folder = mainServices() ? mainServices()->Path(platform::PathIndex::PathConfig) : QString();
  int result = editors::DateFormatsCannotOpen;
  if (!folder.isEmpty()) result = DateFormats.LoadFile(folder + QLatin1String(editors::DateFormatTable::kFileName));
  FillFormatList();
  return result;
}

void TFrame_BearbeitenDatum::FillFormatList() {
  const bool was = Active;
  // Clearing and filling move the current index, which would otherwise store a format nobody
  // chose. The previous state is put back at the end, so the call fits both an active and an
  // inactive frame.
  Active = false;
  ComboBox_Format->clear();
  ComboBox_Format->addItems(DateFormats.Items());
  // Qt selects the first item when an empty list is filled; -1 takes that selection away again.
  ComboBox_Format->setCurrentIndex(-1);
  Active = was;
}

// Row 0 and an empty selection (-1) both give 0, so an index from the list can be passed without a
// check.
int TFrame_BearbeitenDatum::ChangeValueOfItem(int item) { return item >= 1 && item <= 4 ? kChangeValues[item] : 0; }

// The reverse search starts at 1, since 0 is also the answer for a value not in the table: 30
// gives row 3, while 25 gives row 0 (täglich).
int TFrame_BearbeitenDatum::ItemOfChangeValue(int value) {
  for (int i = 1; i <= 4; ++i)
    if (kChangeValues[i] == value) return i;
  return 0;
}

// A chooser set on this frame goes before the global form. Both can be null, so callers test the
// result.
TForm_Font* TFrame_BearbeitenDatum::chooser() const { return FontChooser ? FontChooser : Form_Font; }

// Tries three sources in order: the callback, the label of that name elsewhere in the window, then
// a fixed German text.
QString TFrame_BearbeitenDatum::editorCaption(bool baseDate) const {
  if (baseDate && BaseDateCaption) return BaseDateCaption();
  if (!baseDate && TodayCaption) return TodayCaption();
  const QString name = baseDate ? QStringLiteral("Label_Basisdatum") : QStringLiteral("Label_Heute");
  if (QWidget* top = window())
    for (QLabel* l : top->findChildren<QLabel*>(name))
      if (!isAncestorOf(l)) return l->text();
  return baseDate ? QStringLiteral("Basisdatum:") : QStringLiteral("Heute:");
}

// The date shown is today plus the base offset: with an offset of 3 on the 10th it reads the 13th.
// With the flag off, or without Text, it is today.
void TFrame_BearbeitenDatum::showBase(bool relative) {
  Label_Basisdatum->setText(editorCaption(relative));
  const int offset = relative && Text ? Text->GetDateOffset() : 0;
  Edit_Basisdatum->setText(QDate::currentDate().addDays(offset).toString(QStringLiteral("dd.MM.yyyy")));
}

void TFrame_BearbeitenDatum::hideEvent(QHideEvent* event) {
  // isHidden() is true only when the frame itself was hidden. If merely its parent page
  // disappears, Active stays on and editing continues when the page returns.
  if (isHidden()) Active = false;
  TElementFrame::hideEvent(event);
}

bool TFrame_BearbeitenDatum::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit_Basisdatum && event->type() == QEvent::MouseButtonPress) {
    Edit_BasisdatumClick();
    return true;
  }
  return TElementFrame::eventFilter(watched, event);
}

// Nothing is stored while the fields are filled, as Active goes on in the last line only. If no
// element is selected, the early return leaves the frame inactive.
void TFrame_BearbeitenDatum::ShowElement() {
  Active = false;
  if (!Text || !Text->SelectedImage) return;
  const TElementFont font = Text->SelectedImage->Font;
  if (TForm_Font* f = chooser()) f->Image_Vorschau.Font = font;
  GroupBox_Schriftart->setTitle(framefields::FontSummary(font, FontTexts));
  struct_DATUM_PARAMETER p;
  Text->GetDateParameter(p);

  const int at = DateFormats.Find(p.Format, p.Codes);
  // The element's format is not in the table. With no row selected, store() leaves format, codes
  // and names as the element has them, so the other fields can still be edited.
  if (at < 0) {
    ComboBox_Format->setCurrentIndex(-1);
    ComboBox_Format->setEnabled(false);
    platform::ShowMessage(platform::MessageKind::Error, FormatMissingText);
  } else {
    ComboBox_Format->setCurrentIndex(at);
    ComboBox_Format->setEnabled(true);
  }
  ComboBox_Wechsel->setCurrentIndex(ItemOfChangeValue(p.Change));
  // A flag value other than 1 counts as off, so the tag holds just 0 or 1.
  Edit_BasisdatumTag = p.RelativeFlag == 1 ? 1 : 0;
  showBase(Edit_BasisdatumTag == 1);

  UpDown_Offset->SetPositionRefresh(p.OffsetDays);
  UpDown_DatumHoehe->SetPositionRefresh(font.Size);
  int w = 0;
  UpDown_DatumWeite->SetPositionRefresh(Text->GetElementCharWidth(w) == 0 ? w : 0);
  // Must follow both size fields, because the ratio is taken from their positions.
  CheckBox_ProportionalClick();

  show();
  setEnabled(true);
  raise();
  if (ComboBox_Format->isEnabled()) ComboBox_Format->setFocus();
  Active = true;
}

// Also serves the change rule, the offset and the base date click. A result of 0 counts as success
// here: nothing was refused, so the list keeps its normal colour.
void TFrame_BearbeitenDatum::ComboBox_FormatChange() {
  if (store() >= 0) {
    Paint(ComboBox_Format, true);
    return;
  }
  // A format too large for an element at this size: the list shows the
  // element's own format again, in red.
  struct_DATUM_PARAMETER p;
  // Text needs no test: store() returns -1 only after it has found Text and a selected image.
  Text->GetDateParameter(p);
  const bool was = Active;
  Active = false;
  ComboBox_Format->setCurrentIndex(DateFormats.Find(p.Format, p.Codes));
  Active = was;
  Paint(ComboBox_Format, false);
}

int TFrame_BearbeitenDatum::store() {
  if (!Active || !Text || !Text->SelectedImage) return 0;
  struct_DATUM_PARAMETER p;
  // Starts from the element's own parameters, so whatever the fields do not cover is written back
  // unchanged.
  Text->GetDateParameter(p);
  const int at = ComboBox_Format->currentIndex();
  if (at >= 0 && at < DateFormats.Count() && DateFormats.Entry(at).Valid == 1) {
    const struct_DATUM_FORMAT& e = DateFormats.Entry(at);
    p.Format = e.Format;
    p.Codes = e.Codes;
    std::copy(std::begin(e.WeekdayNames), std::end(e.WeekdayNames), std::begin(p.WeekdayNames));
    std::copy(std::begin(e.MonthNames), std::end(e.MonthNames), std::begin(p.MonthNames));
  }
  p.Change = quint8(ChangeValueOfItem(ComboBox_Wechsel->currentIndex()));
  p.RelativeFlag = Edit_BasisdatumTag != 0 ? 1 : 0;
  showBase(Edit_BasisdatumTag != 0);

  const QString trimmed = Edit_Offset->text().trimmed();
  // An empty field or a lone minus is a number still being typed. It is marked and the write stops
  // here, so changes made in the other fields wait for the next store() that gets through.
  if (trimmed.isEmpty() || trimmed == QLatin1String("-")) {
    Paint(Edit_Offset, false);
    return 0;
  }
  Paint(Edit_Offset, true);
  int offset = UpDown_Offset->Position();
  // Text that is no number falls back to the last position. The result is then held within the
  // limits, so 40000 becomes 32000.
  if (!framefields::ParseDecimal(trimmed, offset)) offset = UpDown_Offset->Position();
  if (offset > UpDown_Offset->Max) offset = UpDown_Offset->Max;
  else if (offset < UpDown_Offset->Min) offset = UpDown_Offset->Min;
  UpDown_Offset->TakePosition(offset);
  // The field is rewritten when its text differs from the number taken, as with 40000 above.
  // Active is off meanwhile, or the new text would start a second store() inside this one.
  if (QString::number(offset) != trimmed) {
    Active = false;
    UpDown_Offset->SetPositionRefresh(offset);
    Active = true;
  }
  p.OffsetDays = offset;
  if (!Text->SetDateElement(UpDown_DatumWeite->Position(), UpDown_DatumHoehe->Position(), p)) return -1;
  changed();
  return 1;
}

// Only the tag is switched here; store() reads it for RelativeFlag when the format handler runs.
void TFrame_BearbeitenDatum::Edit_BasisdatumClick() {
  Edit_BasisdatumTag = Edit_BasisdatumTag ? 0 : 1;
  ComboBox_FormatChange();
  // The label and date follow the click even when the write stops.
  showBase(Edit_BasisdatumTag != 0);
}

void TFrame_BearbeitenDatum::SpeedButton_SchriftartClick() {
  SpeedButton_Schriftart->repaint();
  TForm_Font* f = chooser();
  if (!f || !Text || !Text->SelectedImage) return;
  f->Prepare(Text->SelectedImage->Font, Text->GetDateText(), Text);
  const int r = mainwindow::showModal(f);
  // The selection is tested again because it may have gone while the dialog was open.
  if (r != TForm_Font::kResultOk || !Text->SelectedImage) return;
  // A font that would make the element too large is not taken.
  if (!Text->SetElementFont(f->Image_Vorschau.Font)) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  Active = false;
  GroupBox_Schriftart->setTitle(framefields::FontSummary(f->Image_Vorschau.Font, FontTexts));
  int w = 0;
  // Another font can have another character width, so the field is read anew from the element; 0
  // is shown if it cannot be read.
  UpDown_DatumWeite->SetPositionRefresh(Text->GetElementCharWidth(w) == 0 ? w : 0);
  Active = true;
  changed();
}

// Shared by height and width; isSize tells which one was typed. Both old positions are noted
// first, because the steps below move them and a refusal needs them back.
void TFrame_BearbeitenDatum::sizeChange(QLineEdit* edit, TUpDown* upDown, TUpDown* partner, bool isSize) {
  const int own = upDown->Position(), other0 = partner->Position();
  int v = 0;
  if (!framefields::TakeFieldNumber(edit, upDown, Active, v)) return;
  if (CheckBox_Proportional->isChecked() && (isSize || SizeRatio != 0)) {
    // SizeRatio is width divided by height. With 0.5, height 25 gives width 12.5, cut to 12, and
    // width 15 gives height 30. The result is at least 1.
    const double other = isSize ? v * SizeRatio : v / SizeRatio;
    // Without this the partner's handler would run and compute the typed value back from the
    // rounded one: width 12 would turn height 25 into 24.
    Active = false;
    partner->SetPositionRefresh(std::max(1, static_cast<int>(other)));
    Active = true;
  }
  if (store() >= 0) return;
  // Too large for an element: the field turns red, and both sizes go back to
  // what the element holds, so that the next change starts from there.
  Paint(edit, false);
  upDown->TakePosition(own);
  if (partner->Position() != other0) {
    Active = false;
    partner->SetPositionRefresh(other0);
    Active = true;
  }
}

void TFrame_BearbeitenDatum::Edit_DatumHoeheChange() {
  sizeChange(Edit_DatumHoehe, UpDown_DatumHoehe, UpDown_DatumWeite, true);
}

void TFrame_BearbeitenDatum::Edit_DatumWeiteChange() {
  sizeChange(Edit_DatumWeite, UpDown_DatumWeite, UpDown_DatumHoehe, false);
}

// Fixes the ratio at the time of the click or of ShowElement(). Later size changes use it without
// renewing it, so rounding does not add up. Width 10 at height 20 gives 0.5; an unticked box or a
// size of 0 gives 1.0.
void TFrame_BearbeitenDatum::CheckBox_ProportionalClick() {
  const int w = UpDown_DatumWeite->Position(), h = UpDown_DatumHoehe->Position();
  SizeRatio = CheckBox_Proportional->isChecked() && w > 0 && h > 0 ? double(w) / h : 1.0;
}
