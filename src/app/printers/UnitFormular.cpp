/*
 * Lets the operator edit the numbered texts and the date offset of a group's print texts, one
 * record at a time, with previews that follow the typing. FormShow reads type and count from the
 * group file, LoadRecord fills up to four ScratchTexts, then ShowPreviews and BuildFieldEdits
 * build the form from them. The change handlers write into the ScratchTexts and set Modified; the
 * disk is touched by SaveRecord, when the operator changes the record or presses OK. The tags of
 * the two group boxes are gates: while one is 0, its change handlers ignore what the code itself
 * puts into the controls.
 */
#include "app/printers/UnitFormular.h"
#include "app/widgets/WindowColours.h"

#include "app/main/MainServices.h"
#include "model/DrucktextUnit.h"
#include "model/GroupFile.h"
#include "platform/MessageService.h"
#include "platform/SaveFailure.h"
#include "platform/WindowHelpers.h"

#include <QCloseEvent>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>

namespace {

using platform::setTag;
using platform::tagOf;

constexpr quint32 kFieldColour = 15780518;  // light blue, 0x00BBGGRR
// One limit in days, either way, for the up-down, the typed offset, the picked date and the offset
// read from a text, so a value taken from one control always fits the others.
constexpr int kOffsetLimit = 32000;
constexpr int kPreviewWidth = 218;
constexpr int kPreviewHeight = 104;
constexpr int kNumberWidth = 35;
constexpr int kEditHeight = 24;

// Blanks around the number are accepted. On failure out becomes 0, which is also a valid offset,
// so the caller must go by the return value.
bool isNumber(const QString& s, int& out) {
  bool ok = false;
  out = s.trimmed().toInt(&ok);
  return ok;
}

// An entry of a group file names a print text in the group's own folder. Only
// a bare name is taken, so that a group file from elsewhere can neither read
// nor overwrite a file outside that folder. Names written on another system
// may differ in case from the disk.
QString entryPath(const QString& groupPath, QString name) {
  // Backslashes become slashes first, so that one test refuses both kinds of path: "sub\a" turns
  // into "sub/a" and is rejected. The leading dot rules out "." and ".." as well.
  name = name.trimmed();
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')) ||
      name.contains(QLatin1Char('\0')))
    return QString();
  const QString folder = QFileInfo(groupPath).absolutePath();
  // An exact match wins; the folder is listed only when there is none. If no entry matches in any
  // case either, the plain joined path is returned, so a missing file shows up at loading and not
  // here.
  if (!QFileInfo::exists(folder + QLatin1Char('/') + name)) {
    const QStringList entries = QDir(folder).entryList(QDir::Files);
    for (const QString& e : entries)
      if (e.compare(name, Qt::CaseInsensitive) == 0) return folder + QLatin1Char('/') + e;
  }
  return folder + QLatin1Char('/') + name;
}

}  // namespace

TForm_Formular::TForm_Formular(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form_Formular"));
  // No border icons: the form is left through OK.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowTitle(TitleText);
  setMinimumSize(800, 600);
  resize(800, 600);

  // ownTexts_ owns the four texts for the life of the form; ScratchTexts holds plain pointers to
  // the same objects and must not delete them. Four is the largest record, that of type 40.
  for (int k = 0; k < 4; ++k) {
    ownTexts_[k] = std::make_unique<TFrame_Drucktext>();
    ScratchTexts[k] = ownTexts_[k].get();
  }

  Panel_Top = new QWidget(this);
  Panel_Top->setObjectName(QStringLiteral("Panel_Top"));
  Panel_Top->setAutoFillBackground(true);
  SpeedButton_FastEditUp = new QToolButton(Panel_Top);
  SpeedButton_FastEditUp->setObjectName(QStringLiteral("SpeedButton_FastEditUp"));
  SpeedButton_FastEditUp->setArrowType(Qt::UpArrow);
  SpeedButton_FastEditUp->setGeometry(6, 39, 25, 25);
  SpeedButton_FastEditDown = new QToolButton(Panel_Top);
  SpeedButton_FastEditDown->setObjectName(QStringLiteral("SpeedButton_FastEditDown"));
  SpeedButton_FastEditDown->setArrowType(Qt::DownArrow);
  SpeedButton_FastEditDown->setGeometry(6, 64, 25, 25);
  connect(SpeedButton_FastEditUp, &QToolButton::clicked, this, [this] { SpeedButton_FastEditUpClick(); });
  connect(SpeedButton_FastEditDown, &QToolButton::clicked, this, [this] { SpeedButton_FastEditDownClick(); });
  ScrollBox_Top = new QWidget(Panel_Top);
  ScrollBox_Top->setObjectName(QStringLiteral("ScrollBox_Top"));
  QFont bold = font();
  bold.setBold(true);
  for (int k = 0; k < 4; ++k) {
    Panel_Nummer[k] = new QLabel(ScrollBox_Top);
    Panel_Nummer[k]->setObjectName(QStringLiteral("Panel_Nummer%1").arg(k));
    Panel_Nummer[k]->setFont(bold);
    Panel_Nummer[k]->setAlignment(Qt::AlignCenter);
    Panel_Nummer[k]->resize(kNumberWidth, kPreviewHeight);
    Image_Drucktext[k] = new QLabel(ScrollBox_Top);
    Image_Drucktext[k]->setObjectName(QStringLiteral("Image_Drucktext%1").arg(k));
    // The rendered picture is stretched to the fixed label size, so the layout does not depend on
    // the size RenderToImage delivers.
    Image_Drucktext[k]->setScaledContents(true);
    Image_Drucktext[k]->resize(kPreviewWidth, kPreviewHeight);
  }

  GroupBox_FastEditText = new QGroupBox(QStringLiteral("Text"), this);
  GroupBox_FastEditText->setObjectName(QStringLiteral("GroupBox_FastEditText"));
  ScrollBox_FastEditText = new QScrollArea(GroupBox_FastEditText);
  ScrollBox_FastEditText->setObjectName(QStringLiteral("ScrollBox_FastEditText"));
  // Created without a parent because setWidget hands it to the scroll area, which then owns it and
  // deletes it.
  FieldHost = new QWidget;
  ScrollBox_FastEditText->setWidget(FieldHost);
  ScrollBox_FastEditText->setWidgetResizable(false);
  // The edits are a fixed pool, made once and reused for each record. Tag 0 marks an edit as
  // unused; BuildFieldEdits gives the used ones a tag that names their text and element.
  for (int i = 0; i < kFieldEdits; ++i) {
    auto* e = new QLineEdit(FieldHost);
    e->setObjectName(QStringLiteral("FieldEdit%1").arg(i));
    e->setGeometry(0, i * kEditHeight, 722, kEditHeight);
    wincolour::setFieldColour(e, kFieldColour);
    e->setContextMenuPolicy(Qt::NoContextMenu);  // never the standard edit menu
    setTag(e, 0);
    e->setEnabled(false);
    e->hide();
    connect(e, &QLineEdit::textChanged, this, [this] { FieldEditChange(); });
    FieldEdits[i] = e;
  }
  // Tab follows the pool order, which is also the order in which BuildFieldEdits hands out the
  // edits, so the focus moves down the visible list.
  for (int i = 1; i < kFieldEdits; ++i) setTabOrder(FieldEdits[i - 1], FieldEdits[i]);

  GroupBox_FastEditDatum = new QGroupBox(QStringLiteral("Basisdatum"), this);
  GroupBox_FastEditDatum->setObjectName(QStringLiteral("GroupBox_FastEditDatum"));
  auto label = [this](const char* name, const QString& text, int x) {
    auto* l = new QLabel(text, GroupBox_FastEditDatum);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, 28, 80, 21);
    return l;
  };
  Label_Heute = label("Label_Heute", QStringLiteral("Heute:"), 12);
  Edit_Heute = new QLineEdit(GroupBox_FastEditDatum);
  Edit_Heute->setObjectName(QStringLiteral("Edit_Heute"));
  Edit_Heute->setReadOnly(true);
  Edit_Heute->setFocusPolicy(Qt::NoFocus);
  wincolour::setFieldColour(Edit_Heute, 0xC0C0C0);
  Edit_Heute->setGeometry(60, 26, 100, 24);
  Label_BasisdatumPlus = label("Label_BasisdatumPlus", QStringLiteral("+"), 170);
  Label_Offset = label("Label_Offset", QStringLiteral("Offset:"), 190);
  Edit_Basisdatum = new QLineEdit(GroupBox_FastEditDatum);
  Edit_Basisdatum->setObjectName(QStringLiteral("Edit_Basisdatum"));
  Edit_Basisdatum->setGeometry(245, 26, 70, 24);
  Edit_Basisdatum->setContextMenuPolicy(Qt::NoContextMenu);
  wincolour::setFieldColour(Edit_Basisdatum, kFieldColour);
  // Just 18 pixels wide, it serves as the arrows beside Edit_Basisdatum, which shows the number.
  // Its value is also the last accepted offset, which Edit_BasisdatumChange falls back on.
  UpDown_Basisdatum = new QSpinBox(GroupBox_FastEditDatum);
  UpDown_Basisdatum->setObjectName(QStringLiteral("UpDown_Basisdatum"));
  UpDown_Basisdatum->setRange(-kOffsetLimit, kOffsetLimit);
  UpDown_Basisdatum->setWrapping(false);
  UpDown_Basisdatum->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  UpDown_Basisdatum->setGeometry(315, 26, 18, 24);
  UpDown_Basisdatum->setFocusPolicy(Qt::NoFocus);
  Label_BasisdatumGleich = label("Label_BasisdatumGleich", QStringLiteral("="), 345);
  Label_Basisdatum = label("Label_Basisdatum", QStringLiteral("Basisdatum:"), 365);
  DateTimePicker_Basisdatum = new QDateEdit(GroupBox_FastEditDatum);
  DateTimePicker_Basisdatum->setObjectName(QStringLiteral("DateTimePicker_Basisdatum"));
  DateTimePicker_Basisdatum->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  DateTimePicker_Basisdatum->setCalendarPopup(true);
  DateTimePicker_Basisdatum->setGeometry(450, 26, 120, 24);
  connect(Edit_Basisdatum, &QLineEdit::textChanged, this, [this] { Edit_BasisdatumChange(); });
  // The up-down steps the offset through its edit.
  connect(UpDown_Basisdatum, &QSpinBox::valueChanged, this, [this](int v) {
    // The comparison ends the round trip: the edit's handler sets the up-down in turn, and equal
    // text is not written again.
    if (Edit_Basisdatum->text() != QString::number(v)) Edit_Basisdatum->setText(QString::number(v));
  });
  connect(DateTimePicker_Basisdatum, &QDateEdit::dateChanged, this, [this] { DateTimePicker_BasisdatumChange(); });

  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  BottomPanel->setAutoFillBackground(true);
  BitBtn_OK = new QPushButton(QStringLiteral("OK"), BottomPanel);
  BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
  BitBtn_OK->setDefault(true);
  BitBtn_OK->setAutoDefault(true);
  connect(BitBtn_OK, &QPushButton::clicked, this, [this] { BitBtn_OKClick(); });

  // Both gates start closed; BuildFieldEdits opens them once the controls hold a record's values.
  setTag(GroupBox_FastEditText, 0);
  setTag(GroupBox_FastEditDatum, 0);
  mainwindow::installDialogKeys(this);
  // The preview panel stays folded until ShowPreviews knows the group type. The layout must come
  // after it, because the text box starts below this panel.
  Panel_Top->setFixedHeight(0);
  layoutGroupBoxes();
}

TForm_Formular::~TForm_Formular() = default;

// Just notes the path. The file is read by FormShow, so the path has to be set before the form is
// shown.
void TForm_Formular::SetGroupFile(const QString& path) { GroupFilePath = path; }

// Gives the group's count and type and the full path of entry k, counted from 0. Each out pointer
// may be null. On failure the result is -1, count and type become -1 and the path is emptied, so
// no caller goes on with old values. The group file is read anew at each call.
int TForm_Formular::ReadGroupEntry(const QString& groupPath, int k, int* count, int* type, QString* path) {
  auto fail = [&] {
    if (count) *count = -1;
    if (type) *type = -1;
    if (path) path->clear();
    return -1;
  };
  groupfile::GroupFile g;
  // The range test must stand before g.texts[k] is used; an empty group fails here even for entry
  // 0.
  if (groupfile::Read(groupPath, g) != groupfile::Status::Ok || k < 0 || k >= g.count) return fail();
  const QString full = entryPath(groupPath, g.texts[k]);
  if (full.isEmpty()) return fail();
  if (count) *count = g.count;
  if (type) *type = g.type;
  if (path) *path = full;
  return 0;
}

// Index of the last group entry belonging to the current record. For type 40 and record 2 it is 4
// * 2 + 3 = 11, the record being entries 8 to 11. The -1 for other types doubles as the test for
// an unknown type in LoadRecord, BuildFieldEdits and SaveRecord.
int TForm_Formular::recordLastIndex() const {
  switch (GroupType) {
    case 0: case 10: case 20: return CurrentRecord;
    case 30: case 50: return 2 * CurrentRecord + 1;
    case 40: return 4 * CurrentRecord + 3;
    default: return -1;
  }
}

void TForm_Formular::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TForm_Formular::FormShow() {
  if (mainServices()) {
    platform::setBackgroundColour(Panel_Top, mainServices()->FormColour());
    platform::setBackgroundColour(BottomPanel, mainServices()->FormColour());
  }
  // Entry 0 is asked for just to learn count and type. If that fails both are -1, which makes
  // LastRecord -2 below: both arrow buttons stay off and LoadRecord refuses.
  ReadGroupEntry(GroupFilePath, 0, &TextCount, &GroupType, nullptr);
  switch (GroupType) {
    case 30: case 50:
      TextsPerRecord = 2;
      // The integer division leaves out an incomplete last record: 7 texts give 7 / 2 - 1 = 2, so
      // records 0 to 2 are offered and the seventh text is not.
      LastRecord = TextCount / 2 - 1;
      break;
    case 40:
      TextsPerRecord = 4;
      LastRecord = TextCount / 4 - 1;
      break;
    default:
      TextsPerRecord = 1;
      LastRecord = TextCount - 1;
  }
  CurrentRecord = 0;
  SpeedButton_FastEditDown->setEnabled(false);
  SpeedButton_FastEditUp->setEnabled(CurrentRecord < LastRecord);
  Modified = 0;
  if (LoadRecord() != 0) {
    // Nothing of an unreadable group may be shown or saved: the field list
    // starts empty instead of showing what the texts held before.
    for (int k = 0; k < 4; ++k) {
      ScratchTexts[k]->ClearPrintText();
      TextFiles[k].clear();
    }
  }
  ShowPreviews();
  BuildFieldEdits();
  BitBtn_OK->setFocus();
}

// Returns -1 when the type is unknown or the record reaches past the end of the group. A single
// text that cannot be loaded is no failure here: its loaded_ entry stays false and the rest of the
// record can still be edited.
int TForm_Formular::LoadRecord() {
  setWindowTitle(TitleText);
  Modified = 0;
  // Cleared before the early return, so that after a refused record SaveRecord finds nothing it
  // may write.
  loaded_.fill(false);
  const int last = recordLastIndex();
  if (last < 0 || last >= TextCount) return -1;
  for (int k = 0; k < TextsPerRecord; ++k) {
    QString path;
    // A refused entry leaves path empty, which SaveRecord later takes as a sign to skip this text.
    ReadGroupEntry(GroupFilePath, TextsPerRecord * CurrentRecord + k, nullptr, nullptr, &path);
    TextFiles[k] = path;
    loaded_[k] = ScratchTexts[k]->LoadFromFile(path) == 0;
  }
  // Slots the record does not use must not keep the file names of an earlier, larger group.
  for (int k = TextsPerRecord; k < 4; ++k) {
    TextFiles[k].clear();
    loaded_[k] = false;
  }
  setWindowTitle(QStringLiteral("%1 - '%2'").arg(TitleText, QFileInfo(GroupFilePath).fileName()));
  Modified = 0;
  return 0;
}

// Draws the current record from the ScratchTexts, unsaved edits included, and sizes the top panel
// to the group type. Returns -1 for an unknown type, with the panel folded and the arrow buttons
// hidden.
int TForm_Formular::ShowPreviews() {
  auto place = [this](int k, int left, int top, const QString& number) {
    Panel_Nummer[k]->setText(number);
    Panel_Nummer[k]->move(left, top);
    Panel_Nummer[k]->show();
    Image_Drucktext[k]->move(left + kNumberWidth, top);
    PreviewImages[k] = ScratchTexts[k]->RenderToImage(0);
    Image_Drucktext[k]->setPixmap(QPixmap::fromImage(PreviewImages[k]));
    Image_Drucktext[k]->show();
  };
  // Hiding everything first lets place() bring back just the labels this type needs.
  for (int k = 0; k < 4; ++k) {
    Panel_Nummer[k]->hide();
    Image_Drucktext[k]->hide();
  }
  const int r = CurrentRecord + 1;
  const int rightColumn = kNumberWidth + kPreviewWidth + 20;
  // The orientation of the first text decides for the whole record; BuildFieldEdits uses the same
  // test, so previews and fields stay in the same order.
  const bool turned = ScratchTexts[0]->Orientation != 0;
  // Sizes for two rows: the lower one starts at 113 and is 104 high, ending at 217. A type with
  // one text per record replaces them with smaller ones.
  int height = 238, upTop = 91, downTop = 116;
  switch (GroupType) {
    case 0: case 10: case 20:
      place(0, 0, 10, QString::number(r));
      height = 134;
      upTop = 39;
      downTop = 64;
      break;
    case 30: case 50:
      // When turned, the two change places: the second text stands at the top and the first below
      // it, each keeping its own number.
      place(0, 0, turned ? 113 : 10, QStringLiteral("%1.1").arg(r));
      place(1, 0, turned ? 10 : 113, QStringLiteral("%1.2").arg(r));
      break;
    case 40: {
      // Text order from the top left, down the column, then the right column.
      const int order[4] = {0, 1, 2, 3};
      const int reversed[4] = {3, 2, 1, 0};
      const int* o = turned ? reversed : order;
      const int lefts[4] = {0, 0, rightColumn, rightColumn};
      const int tops[4] = {10, 113, 10, 113};
      // pos is the place on the panel and o[pos] the text shown there. When turned, the top left
      // place gets text 3, numbered "1.4" in the first record.
      for (int pos = 0; pos < 4; ++pos)
        place(o[pos], lefts[pos], tops[pos], QStringLiteral("%1.%2").arg(r).arg(o[pos] + 1));
      break;
    }
    default:
      Panel_Top->setFixedHeight(0);
      SpeedButton_FastEditUp->hide();
      SpeedButton_FastEditDown->hide();
      layoutGroupBoxes();
      return -1;
  }
  Panel_Top->setFixedHeight(height);
  SpeedButton_FastEditUp->move(SpeedButton_FastEditUp->x(), upTop);
  SpeedButton_FastEditDown->move(SpeedButton_FastEditDown->x(), downTop);
  SpeedButton_FastEditUp->show();
  SpeedButton_FastEditDown->show();
  // Needed after the new panel height, since the text box takes the space that is left below the
  // panel.
  layoutGroupBoxes();
  return 0;
}

// Places everything by hand from the form size and the current height of Panel_Top. Whoever
// changes that height or the tags of the field edits must call it again.
void TForm_Formular::layoutGroupBoxes() {
  const int w = width();
  const int h = height();
  const int bottomHeight = 45;
  Panel_Top->setGeometry(0, 0, w, Panel_Top->height());
  ScrollBox_Top->setGeometry(40, 0, std::max(0, w - 40), Panel_Top->height());
  BottomPanel->setGeometry(0, h - bottomHeight, w, bottomHeight);
  BitBtn_OK->setGeometry(w - 125, 0, 113, 40);
  const int datumHeight = 64;
  const int datumTop = h - bottomHeight - 6 - datumHeight;
  GroupBox_FastEditDatum->setGeometry(8, datumTop, w - 16, datumHeight);
  // The text box gets what remains between panel and date box. At 600 pixels and a panel of 134,
  // datumTop is 485 and textTop 146, so its height is 485 - 6 - 146 = 333.
  const int textTop = Panel_Top->height() + 12;
  GroupBox_FastEditText->setGeometry(8, textTop, w - 16, std::max(40, datumTop - 6 - textTop));
  ScrollBox_FastEditText->setGeometry(8, 20, GroupBox_FastEditText->width() - 16,
                                      GroupBox_FastEditText->height() - 28);
  const int hostWidth = std::max(722, ScrollBox_FastEditText->viewport()->width());
  // Tags above 0 count the edits in use, and the host becomes just that many rows high, so the
  // scroll bar ends at the last field. One row is kept when none is in use.
  int used = 0;
  for (QLineEdit* e : FieldEdits) {
    if (tagOf(e) > 0) ++used;
    e->setGeometry(e->x(), e->y(), hostWidth, kEditHeight);
  }
  FieldHost->resize(hostWidth, std::max(1, used) * kEditHeight);
}

void TForm_Formular::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  layoutGroupBoxes();
}

void TForm_Formular::BuildFieldEdits() {
  // Closes the gate first: the clear and setText calls below raise textChanged, and
  // FieldEditChange would otherwise write half-filled fields back into the texts.
  setTag(GroupBox_FastEditText, 0);
  for (QLineEdit* e : FieldEdits) {
    e->clear();
    setTag(e, 0);
    e->setEnabled(false);
    e->hide();
  }
  const bool knownType = recordLastIndex() >= 0;
  const bool turned = ScratchTexts[0]->Orientation != 0;
  int next = 0;
  // Goes through the texts in the order of the previews, backwards when turned. With an unknown
  // type the loop does not run and the list stays empty.
  for (int i = 0; knownType && i < TextsPerRecord; ++i) {
    const int k = turned ? TextsPerRecord - 1 - i : i;
    TFrame_Drucktext* text = ScratchTexts[k];
    for (int n = 1; n <= 30 && next < kFieldEdits; ++n) {
      // The first missing number ends the text's list, so with elements 1, 2 and 4 just two fields
      // appear.
      if (text->SelectElementOfKind(TFrame_Drucktext::KindNumberedText, n) != 1) break;
      QLineEdit* e = FieldEdits[next++];
      e->setText(text->SelectedParameter ? *text->SelectedParameter : QString());
      // The tag holds text and element number: element 5 of text 1 gives 205. As n stays at 30 or
      // below, the two parts cannot run into each other.
      setTag(e, (k + 1) * 100 + n);
      e->show();
      e->setEnabled(true);
    }
    text->SelectElementOfKind(TFrame_Drucktext::KindNumberedText, -1);
  }
  // Must follow the tagging, because the height of the field host is counted from the tags.
  layoutGroupBoxes();
  setTag(GroupBox_FastEditText, 1);
  setTag(GroupBox_FastEditDatum, 0);

  const QDate today = QDate::currentDate();
  Edit_Heute->setText(today.toString(QStringLiteral("dd.MM.yyyy")));
  // The date controls show the offset of the first text; an edit of it later goes to all texts of
  // the record.
  const int offset = std::clamp(ScratchTexts[0]->GetDateOffset(), -kOffsetLimit, kOffsetLimit);
  UpDown_Basisdatum->setValue(offset);
  Edit_Basisdatum->setText(QString::number(offset));
  wincolour::setFieldColour(Edit_Basisdatum, kFieldColour);
  DateTimePicker_Basisdatum->setDate(today.addDays(offset));
  const bool dateVisible = ScratchTexts[0]->GetDateOffsetFlag() == 1;
  for (QWidget* w : std::initializer_list<QWidget*>{Label_Heute, Label_Offset, Label_Basisdatum, Edit_Heute,
                                                     Label_BasisdatumPlus, Edit_Basisdatum, UpDown_Basisdatum,
                                                     Label_BasisdatumGleich, DateTimePicker_Basisdatum})
    w->setVisible(dateVisible);
  // Opened last, when offset, up-down and date agree, so that filling them neither changes the
  // texts nor sets Modified.
  setTag(GroupBox_FastEditDatum, 1);
}

// Does not ask which field changed: it writes each field in use back to its element, then redraws
// the previews.
void TForm_Formular::FieldEditChange() {
  if (tagOf(GroupBox_FastEditText) == 0) return;
  for (QLineEdit* e : FieldEdits) {
    const int tag = tagOf(e);
    // The edits in use stand at the front of the pool, so the first one without a valid tag ends
    // the list. A tag of 205 is taken apart again into text 1 and element 5.
    if (tag <= 100) break;
    const int k = tag / 100 - 1;
    const int n = tag % 100;
    if (k < 0 || k > 3) break;
    TFrame_Drucktext* text = ScratchTexts[k];
    if (text->SelectElementOfKind(TFrame_Drucktext::KindNumberedText, n) == 1) {
      // A text too large for an element is not taken; its field turns red.
      wincolour::setFieldColour(e, text->SetNumberedText(e->text()) ? kFieldColour : wincolour::kRed);
      text->SelectElementOfKind(TFrame_Drucktext::KindNumberedText, -1);
    }
  }
  ShowPreviews();
  Modified = 1;
}

void TForm_Formular::Edit_BasisdatumChange() {
  if (tagOf(GroupBox_FastEditDatum) != 1) return;
  const QString text = Edit_Basisdatum->text().trimmed();
  // An empty field or a lone minus is a number still being typed. It turns red and the texts keep
  // the last accepted offset.
  if (text.isEmpty() || text == QLatin1String("-")) {
    wincolour::setFieldColour(Edit_Basisdatum, wincolour::kRed);
    return;
  }
  wincolour::setFieldColour(Edit_Basisdatum, kFieldColour);
  int value = 0;
  // Anything else that is no number is replaced by the last accepted offset: typing "12x" after 12
  // brings back 12.
  if (!isNumber(text, value)) value = UpDown_Basisdatum->value();
  value = std::clamp(value, -kOffsetLimit, kOffsetLimit);
  // With the gate closed, setting the edit and the date below does not call the two date handlers
  // again.
  setTag(GroupBox_FastEditDatum, 0);
  {
    const QSignalBlocker block(UpDown_Basisdatum);
    UpDown_Basisdatum->setValue(value);
  }
  // Written only when the text differs, as with "007" or a value beyond the limit, because setText
  // would move the cursor to the end during typing.
  if (Edit_Basisdatum->text() != QString::number(value)) Edit_Basisdatum->setText(QString::number(value));
  DateTimePicker_Basisdatum->setDate(QDate::currentDate().addDays(value));
  setTag(GroupBox_FastEditDatum, 1);
  for (int k = 0; k < TextsPerRecord; ++k) ScratchTexts[k]->SetDateOffset(UpDown_Basisdatum->value());
  ShowPreviews();
  Modified = 1;
}

void TForm_Formular::DateTimePicker_BasisdatumChange() {
  if (tagOf(GroupBox_FastEditDatum) != 1) return;
  // The offset is the number of days from today, negative for a past date.
  const int value =
      std::clamp(static_cast<int>(QDate::currentDate().daysTo(DateTimePicker_Basisdatum->date())), -kOffsetLimit,
                 kOffsetLimit);
  setTag(GroupBox_FastEditDatum, 0);
  {
    const QSignalBlocker block(UpDown_Basisdatum);
    UpDown_Basisdatum->setValue(value);
  }
  Edit_Basisdatum->setText(QString::number(value));
  wincolour::setFieldColour(Edit_Basisdatum, kFieldColour);
  setTag(GroupBox_FastEditDatum, 1);
  for (int k = 0; k < TextsPerRecord; ++k) ScratchTexts[k]->SetDateOffset(value);
  ShowPreviews();
  Modified = 1;
}

// Writes the record's texts to their files. Returns 0 when nothing was refused, also for an
// unknown type, otherwise the first error, after telling the operator. The callers stay on the
// record when it is not 0.
int TForm_Formular::SaveRecord() {
  if (recordLastIndex() < 0) return 0;
  int result = 0;
  QString refused;
  int error = 0;
  qint64 refusedBytes = 0;
  for (int k = 0; k < TextsPerRecord; ++k) {
    // A text that could not be loaded (its entry unreadable, its file missing
    // or damaged) is not written: that would put an empty print text in
    // place of whatever the file should hold.
    if (TextFiles[k].isEmpty() || !loaded_[k]) continue;
    TFrame_Drucktext* text = ScratchTexts[k];
    // The checksums are brought up to date before saving, since the edits have changed the text in
    // memory.
    text->UpdatePixelChecksum();
    text->UpdateParameterChecksum();
    text->UpdateChecksums();
    int cause = 0;
    const int r = text->SaveToFile(TextFiles[k], &cause);
    // A refused file does not stop the loop: the remaining texts are still saved, and the first
    // failure is the one kept for the message.
    if (r != 0 && result == 0) {
      result = r;
      refused = TextFiles[k];
      error = cause;
      refusedBytes = text->PrintTextBytes().size();
    }
  }
  if (result != 0) {
    // The edits stay in the form, so the operator may try again; the box
    // names the first file refused and why, in the group save's words.
    platform::ShowSaveFailure(platform::SaveFailureCode(error), refused,
                              platform::WriteFailureCause(error, refused, {refusedBytes}));
  } else {
    // Cleared only on full success; after a failure the next arrow or OK click tries to save
    // again.
    Modified = 0;
  }
  return result;
}

// Up moves to the next higher record. Edits are saved before the move, and a failed save keeps the
// record on screen with its edits.
void TForm_Formular::SpeedButton_FastEditUpClick() {
  if (LastRecord < 0 || CurrentRecord < 0 || CurrentRecord > LastRecord) {
    SpeedButton_FastEditUp->setEnabled(false);
    SpeedButton_FastEditDown->setEnabled(false);
    return;
  }
  if (CurrentRecord == LastRecord) {
    SpeedButton_FastEditUp->setEnabled(false);
    return;
  }
  if (Modified == 1 && SaveRecord() != 0) return;
  ++CurrentRecord;
  SpeedButton_FastEditDown->setEnabled(CurrentRecord > 0);
  SpeedButton_FastEditUp->setEnabled(CurrentRecord < LastRecord);
  // LoadRecord must come first, as previews and fields are both made from the texts it loads. It
  // also resets Modified for the new record.
  LoadRecord();
  ShowPreviews();
  BuildFieldEdits();
}

// The counterpart for the next lower record, with the same rule of saving first.
void TForm_Formular::SpeedButton_FastEditDownClick() {
  if (LastRecord < 0 || CurrentRecord < 0 || CurrentRecord > LastRecord) {
    SpeedButton_FastEditUp->setEnabled(false);
    SpeedButton_FastEditDown->setEnabled(false);
    return;
  }
  if (CurrentRecord == 0) {
    SpeedButton_FastEditDown->setEnabled(false);
    return;
  }
  if (Modified == 1 && SaveRecord() != 0) return;
  --CurrentRecord;
  SpeedButton_FastEditDown->setEnabled(CurrentRecord > 0);
  SpeedButton_FastEditUp->setEnabled(CurrentRecord < LastRecord);
  LoadRecord();
  ShowPreviews();
  BuildFieldEdits();
}

// Unchanged records are not written. If saving fails the form stays open and the edits are kept.
void TForm_Formular::BitBtn_OKClick() {
  if (Modified == 1 && SaveRecord() != 0) return;
  done(QDialog::Accepted);
}

// Escape does not leave the form: it has no cancel.
void TForm_Formular::reject() {}

// A window manager may still offer to close the window; that leaves without
// writing anything, as a cancel would.
void TForm_Formular::closeEvent(QCloseEvent* event) {
  event->accept();
  // Calls done directly because reject() does nothing in this form.
  done(QDialog::Rejected);
}
