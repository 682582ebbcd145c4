/*
 * Runs the dialog in which a font name, styles and a character width are chosen, with
 * Image_Vorschau.Font as the working copy and the result. Prepare hands over the font, the sample
 * text and the print text; the show event then fills the controls from them through FormShow. A
 * choice of name or style is written into Image_Vorschau.Font and goes on to ApplyFont, which
 * settles the width and redraws the sample. While code fills the controls, filling_ is set so that
 * their handlers return at once. OK and cancel differ in the result code handed to done, so the
 * caller has to look at it before taking the font.
 */
#include "app/editors/UnitFont.h"

#include "app/main/MainServices.h"
#include "platform/Fonts.h"
#include "platform/KeyPreview.h"
#include "platform/MessageService.h"
#include "platform/WindowHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

bool TForm_Font::FirstShow = true;
QRect TForm_Font::SavedBounds;

namespace {

constexpr int kFontMinClientWidth = 500;
constexpr int kFontMinClientHeight = 300;

const QString kSymbolSample = QStringLiteral("°%&&=^~_-+€£$*/|\\.,:;#@()[]{}!?");

QCheckBox* styleBox(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QCheckBox(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

}  // namespace

// Builds the controls, connects them and then installs the event filter on the children. That loop
// has to stay behind the creation of the widgets, because findChildren sees just those that exist
// by then.
TForm_Font::TForm_Font() : QDialog(nullptr) {
  setObjectName(QStringLiteral("Form_Font"));
  setWindowTitle(QStringLiteral("Schrift"));
  // No border icons; the window is sized by its bottom strip and its edges.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  Image_Vorschau.Name = QStringLiteral("Image_Vorschau");
  Image_Vorschau.Visible = false;

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  Panel_Mitte = new QWidget(this);
  Panel_Mitte->setObjectName(QStringLiteral("Panel_Mitte"));
  auto* grid = new QGridLayout(Panel_Mitte);
  ComboBox_Name = new QComboBox(Panel_Mitte);
  ComboBox_Name->setObjectName(QStringLiteral("ComboBox_Name"));
  ComboBox_Name->setEditable(true);
  // Without NoInsert, Return in the edit field would add the typed text to the list as if it were
  // an installed font.
  ComboBox_Name->setInsertPolicy(QComboBox::NoInsert);
  ComboBox_Name->setContextMenuPolicy(Qt::NoContextMenu);
  ListBox_Name = new QListWidget(Panel_Mitte);
  ListBox_Name->setObjectName(QStringLiteral("ListBox_Name"));
  // A click in the list leaves the keyboard focus where it was, normally in the name box, where
  // FormKeyDown expects it for Return and Escape.
  ListBox_Name->setFocusPolicy(Qt::NoFocus);
  for (QWidget* w : {static_cast<QWidget*>(ComboBox_Name), static_cast<QWidget*>(ListBox_Name)}) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, QColor(0xA6, 0xCA, 0xF0));
    w->setPalette(p);
  }
  auto* left = new QVBoxLayout;
  left->addWidget(ComboBox_Name);
  left->addWidget(ListBox_Name, 1);
  grid->addLayout(left, 0, 0, 3, 1);

  CheckBox_Bolt = styleBox(Panel_Mitte, "CheckBox_Bolt", QStringLiteral("Fett"));
  CheckBox_Italic = styleBox(Panel_Mitte, "CheckBox_Italic", QStringLiteral("Kursiv"));
  CheckBox_Underline = styleBox(Panel_Mitte, "CheckBox_Underline", QStringLiteral("Unterstrichen"));
  CheckBox_StrikeOut = styleBox(Panel_Mitte, "CheckBox_StrikeOut", QStringLiteral("Durchgestrichen"));
  // Each style box shows its caption in its own style.
  {
    QFont f = CheckBox_Bolt->font();
    f.setBold(true);
    CheckBox_Bolt->setFont(f);
    f = CheckBox_Italic->font();
    f.setItalic(true);
    CheckBox_Italic->setFont(f);
    f = CheckBox_Underline->font();
    f.setUnderline(true);
    CheckBox_Underline->setFont(f);
    f = CheckBox_StrikeOut->font();
    f.setStrikeOut(true);
    CheckBox_StrikeOut->setFont(f);
  }
  CheckBox_BesteBreite = styleBox(Panel_Mitte, "CheckBox_BesteBreite", QStringLiteral("Beste Qualität"));
  Label_BesteBreite = new QLabel(Panel_Mitte);
  Label_BesteBreite->setObjectName(QStringLiteral("Label_BesteBreite"));
  Label_BesteBreite->setTextFormat(Qt::PlainText);
  Label_BesteBreite->setAutoFillBackground(true);
  // Needed for the Enter and Leave events that show and hide the width text. The loop at the end
  // of the constructor installs the same filter again; Qt keeps one registration per filter
  // object, so an event still arrives once.
  Label_BesteBreite->installEventFilter(this);
  auto* styles = new QVBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{CheckBox_Bolt, CheckBox_Italic, CheckBox_Underline,
                                                    CheckBox_StrikeOut, CheckBox_BesteBreite, Label_BesteBreite})
    styles->addWidget(w);
  styles->addStretch(1);
  grid->addLayout(styles, 0, 1);

  Label_Vorschau = new QLabel(QStringLiteral("Vorschau:"), Panel_Mitte);
  Label_Vorschau->setObjectName(QStringLiteral("Label_Vorschau"));
  Label_VorschauNr = new QLabel(QStringLiteral("."), Panel_Mitte);
  Label_VorschauNr->setObjectName(QStringLiteral("Label_VorschauNr"));
  auto* sampleRow = new QHBoxLayout;
  sampleRow->addWidget(Label_Vorschau);
  sampleRow->addWidget(Label_VorschauNr);
  sampleRow->addStretch(1);
  grid->addLayout(sampleRow, 1, 1);
  Panel_Vorschau = new QLabel(QStringLiteral("ABCDEFG abcdefg 0123456789"), Panel_Mitte);
  Panel_Vorschau->setObjectName(QStringLiteral("Panel_Vorschau"));
  Panel_Vorschau->setTextFormat(Qt::PlainText);
  Panel_Vorschau->setAlignment(Qt::AlignCenter);
  Panel_Vorschau->setFrameShape(QFrame::Panel);
  Panel_Vorschau->setFrameShadow(QFrame::Sunken);
  Panel_Vorschau->setMinimumHeight(80);
  platform::setBackgroundColour(Panel_Vorschau, Qt::white);
  {
    QFont f = platform::fonts::MakeFont(QStringLiteral("Arial"), 20);
    // A QFont holds either a point size or a pixel size, so this replaces the size given to
    // MakeFont.
    f.setPixelSize(26);
    Panel_Vorschau->setFont(f);
  }
  Panel_Vorschau->installEventFilter(this);
  grid->addWidget(Panel_Vorschau, 2, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 2);
  grid->setRowStretch(2, 1);
  outer->addWidget(Panel_Mitte, 1);

  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  BottomPanel->setAutoFillBackground(true);
  BottomPanel->installEventFilter(this);
  auto* bottom = new QHBoxLayout(BottomPanel);
  bottom->addStretch(1);
  ButtonPanel = new QWidget(BottomPanel);
  ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
  auto* buttons = new QHBoxLayout(ButtonPanel);
  buttons->setContentsMargins(0, 0, 0, 0);
  BitBtn_OK = new QPushButton(QStringLiteral("OK"), ButtonPanel);
  BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
  BitBtn_OK->setDefault(true);
  BitBtn_Cancel = new QPushButton(QStringLiteral("Abbrechen"), ButtonPanel);
  BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
  buttons->addWidget(BitBtn_OK);
  buttons->addWidget(BitBtn_Cancel);
  bottom->addWidget(ButtonPanel);
  Image_ChangeSize = new QLabel(QStringLiteral("◢"), BottomPanel);
  Image_ChangeSize->setObjectName(QStringLiteral("Image_ChangeSize"));
  Image_ChangeSize->setEnabled(false);
  bottom->addWidget(Image_ChangeSize, 0, Qt::AlignBottom);
  outer->addWidget(BottomPanel);

  // editTextChanged also fires when code changes the text, for example through setCurrentIndex.
  // Code that sets the name must therefore hold filling_ or accept that the handler runs.
  connect(ComboBox_Name, &QComboBox::editTextChanged, this, [this] { ComboBox_NameChange(); });
  connect(ListBox_Name, &QListWidget::itemClicked, this, [this] { ListBox_NameClick(); });
  // toggled fires on setChecked as well as on a click, which is why FormShow sets filling_ around
  // its ticking of the boxes.
  connect(CheckBox_Bolt, &QCheckBox::toggled, this, [this] { StyleClick(CheckBox_Bolt, platform::fonts::StyleBold); });
  connect(CheckBox_Italic, &QCheckBox::toggled, this,
          [this] { StyleClick(CheckBox_Italic, platform::fonts::StyleItalic); });
  connect(CheckBox_Underline, &QCheckBox::toggled, this,
          [this] { StyleClick(CheckBox_Underline, platform::fonts::StyleUnderline); });
  connect(CheckBox_StrikeOut, &QCheckBox::toggled, this,
          [this] { StyleClick(CheckBox_StrikeOut, platform::fonts::StyleStrikeOut); });
  connect(CheckBox_BesteBreite, &QCheckBox::toggled, this, [this] { CheckBox_BesteBreiteClick(); });
  connect(BitBtn_OK, &QPushButton::clicked, this, [this] { BitBtn_OKClick(); });
  connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { BitBtn_CancelClick(); });

  mainwindow::installDialogKeys(this);
  new platform::KeyPreview(this, [this](int key, Qt::KeyboardModifiers m) { FormKeyDown(key, m); });

  // The wheel anywhere in the window steps through the font names.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

  resize(600, 400);
  setMinimumSize(kFontMinClientWidth, kFontMinClientHeight);
  // The box stays hidden until ApplyFont finds that the element's width differs from the font's
  // natural width.
  CheckBox_BesteBreite->hide();
  setWidthLabelShown(false);
}

// Has to run before each showing: FormShow reads the font, the panel's text and ElementText. The
// pointer is kept, not owned, and may be null; the element width then counts as 0.
void TForm_Font::Prepare(const TElementFont& font, const QString& sample, TFrame_Drucktext* text) {
  Image_Vorschau.Font = font;
  Panel_Vorschau->setFont(font.ToQFont());
  Panel_Vorschau->setText(sample);
  ElementText = text;
}

void TForm_Font::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored. Running FormShow for them would reset the choices made so far.
  if (!event->spontaneous()) FormShow();
}

// The window title decides the language: "Schrift" gives German, "Police" French and any other
// title English. Changing the title therefore changes this message too.
QString TForm_Font::MissingFontText(const QString& name) const {
  const QString caption = windowTitle();
  if (caption == QLatin1String("Schrift"))
    return QStringLiteral("Die Schrift '%1' ist auf diesem PC nicht vorhanden!\n\n").arg(name);
  if (caption == QLatin1String("Police"))
    return QStringLiteral("La police '%1' n'est pas disponibles sur ce PC!\n\n").arg(name);
  return QStringLiteral("The font '%1' is not available on this PC!\n\n").arg(name);
}

// Brings the controls into line with the font from Prepare. The order matters: fill the lists,
// report a missing font, take over the sample, read the element's width, and then call ApplyFont,
// which needs that width.
void TForm_Font::FormShow() {
  if (FirstShow) {
    // Cleared even when there are no main services, so a showing without centring also uses up the
    // first time.
    FirstShow = false;
    if (mainServices()) mainwindow::centre(this);
  }
  if (mainServices()) platform::setBackgroundColour(BottomPanel, mainServices()->FormColour());
  Dragging = 0;
  if (QScreen* s = screen()) setMaximumSize(s->availableGeometry().size());

  const TElementFont current = Image_Vorschau.Font;
  filling_ = true;
  ComboBox_Name->clear();
  ListBox_Name->clear();
  platform::fonts::RefreshInstalledFamilies();
  const QStringList names = platform::fonts::InstalledFamilies();
  ComboBox_Name->addItems(names);
  ListBox_Name->addItems(names);
  // A font that is not installed gives -1. This has to be passed on explicitly, because a combo
  // box selects its first item by itself when items are added to an empty one.
  const int at = names.indexOf(current.Name);
  ComboBox_Name->setCurrentIndex(at);
  if (at < 0) ComboBox_Name->setEditText(QString());
  ListBox_Name->setCurrentRow(at);
  CheckBox_Bolt->setChecked(current.Style & platform::fonts::StyleBold);
  CheckBox_Italic->setChecked(current.Style & platform::fonts::StyleItalic);
  CheckBox_Underline->setChecked(current.Style & platform::fonts::StyleUnderline);
  CheckBox_StrikeOut->setChecked(current.Style & platform::fonts::StyleStrikeOut);
  filling_ = false;
  // Puts back the font as it came in, so that filling the controls cannot leave a trace in it. A
  // missing font's name stays there too until another name is chosen.
  Image_Vorschau.Font = current;

  if (at < 0) platform::ShowMessage(platform::MessageKind::Error, MissingFontText(current.Name));

  Panel_VorschauTag = 0;
  Label_VorschauNr->setText(QStringLiteral("."));
  // Taken from the panel as the first of the five samples, so the panel must show the element's
  // own text at this point, as it does after Prepare.
  SampleText = Panel_Vorschau->text();

  // Unticking would otherwise call ApplyFont while ElementWidth still holds the value of the
  // previous showing.
  filling_ = true;
  CheckBox_BesteBreite->setChecked(false);
  filling_ = false;
  CheckBox_BesteBreite->hide();
  Label_BesteBreiteMouseLeave();

  // A return value of 0 means the width was read. In the other cases 0 remains, and ApplyFont then
  // leaves the font at its natural width.
  ElementWidth = 0;
  int w = 0;
  if (ElementText && ElementText->GetElementCharWidth(w) == 0) ElementWidth = w;

  ApplyFont();
  ComboBox_Name->setFocus();
}

// Settles the width and shows the font. With a natural width of 12 and an element width of 9, the
// box is offered and Width becomes 9; once the box is ticked, Width stays 0 and the font keeps its
// own 12. With an element width of 12 the box is hidden and Width is 0 as well.
void TForm_Font::ApplyFont() {
  TElementFont d = Image_Vorschau.Font;
  d.Quality = 3;
  d.Width = 0;
  // Measured with width 0, so the result depends on name, size and style and not on the element's
  // width.
  const int natural = platform::fonts::AverageCharWidth(platform::fonts::MakeFont(d.Name, d.Size, d.Style, 0));
  if (natural <= 0) return;  // the font cannot be measured: it stays as it was
  Label_BesteBreite->setText(WidthText + QLatin1Char(' ') + QString::number(natural));
  if (ElementWidth == natural) {
    CheckBox_BesteBreite->hide();
    Label_BesteBreiteMouseLeave();
  } else {
    CheckBox_BesteBreite->show();
  }
  // isHidden asks whether the box itself was hidden, whatever the state of the window. isVisible
  // would also be false while the dialog is not on screen.
  const bool offered = !CheckBox_BesteBreite->isHidden();
  if ((!offered || !CheckBox_BesteBreite->isChecked()) && ElementWidth != natural) d.Width = ElementWidth;
  Image_Vorschau.Font = d;
  Panel_Vorschau->setFont(d.ToQFont());
}

// Runs at each change of the text while typing. Just a complete name with matching case is taken:
// "Ari" clears the list's selection and leaves the font alone, "Arial" selects the row and applies
// it, if installed. OK after a partial name thus returns the last name that matched.
void TForm_Font::ComboBox_NameChange() {
  if (filling_) return;
  const int at = ComboBox_Name->findText(ComboBox_Name->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
  filling_ = true;
  ListBox_Name->setCurrentRow(at);
  if (at < 0) ListBox_Name->clearSelection();
  filling_ = false;
  if (at < 0) return;
  Image_Vorschau.Font.Name = ComboBox_Name->itemText(at);
  ApplyFont();
}

void TForm_Font::ListBox_NameClick() {
  if (filling_) return;
  const int at = ListBox_Name->currentRow();
  // Setting the index changes the edit text and would start ComboBox_NameChange; the flag keeps it
  // to a single ApplyFont below.
  filling_ = true;
  ComboBox_Name->setCurrentIndex(at);
  filling_ = false;
  if (at < 0) return;
  Image_Vorschau.Font.Name = ListBox_Name->item(at)->text();
  ApplyFont();
}

// Sets or clears one style bit and leaves the others. For a bit of 2, ~bit cut to a byte is 0xFD,
// so the AND removes that bit alone.
void TForm_Font::StyleClick(QCheckBox* box, int bit) {
  if (filling_) return;
  if (box->isChecked()) Image_Vorschau.Font.Style |= std::uint8_t(bit);
  else Image_Vorschau.Font.Style &= std::uint8_t(~bit);
  ApplyFont();
}

void TForm_Font::CheckBox_BesteBreiteClick() {
  if (filling_) return;
  ApplyFont();
}

// Hides the text by painting it in the background colour. Really hiding the label would stop its
// Enter events, and the mouse could no longer bring the text back.
void TForm_Font::setWidthLabelShown(bool shown) {
  widthLabelShown_ = shown;
  QPalette p = Label_BesteBreite->palette();
  const QColor background = p.color(QPalette::Window);
  p.setColor(QPalette::WindowText, shown ? CheckBox_BesteBreite->palette().color(QPalette::WindowText) : background);
  Label_BesteBreite->setPalette(p);
}

// The natural width is of interest just while "Beste Qualität" is offered; ApplyFont switches the
// text off when it hides that box.
void TForm_Font::Label_BesteBreiteMouseEnter() {
  if (!CheckBox_BesteBreite->isHidden()) setWidthLabelShown(true);
}

void TForm_Font::Label_BesteBreiteMouseLeave() { setWidthLabelShown(false); }

void TForm_Font::setSample(const QString& text) { Panel_Vorschau->setText(text); }

// Steps through five samples. Panel_VorschauTag is the number of the one shown, and the label has
// one dot more than that: a click at 0 shows the capitals, two dots and tag 1, and a click at 4
// returns to the element's text with one dot.
void TForm_Font::Panel_VorschauClick() {
  switch (Panel_VorschauTag) {
    case 0:
      setSample(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ ÄÖÜ ÉÈÊË"));
      Label_VorschauNr->setText(QStringLiteral(".."));
      Panel_VorschauTag = 1;
      break;
    case 1:
      setSample(QStringLiteral("abcdefghijklmnopqrstuvwxyz äöü éèêë"));
      Label_VorschauNr->setText(QStringLiteral("..."));
      Panel_VorschauTag = 2;
      break;
    case 2:
      setSample(QStringLiteral("0123456789"));
      Label_VorschauNr->setText(QStringLiteral("...."));
      Panel_VorschauTag = 3;
      break;
    case 3:
      setSample(kSymbolSample);
      Label_VorschauNr->setText(QStringLiteral("....."));
      Panel_VorschauTag = 4;
      break;
    default:
      setSample(SampleText);
      Label_VorschauNr->setText(QStringLiteral("."));
      Panel_VorschauTag = 0;
      break;
  }
}

// Applies once more so that the width follows the present state of the box before the caller reads
// the font.
void TForm_Font::BitBtn_OKClick() {
  ApplyFont();
  done(kResultOk);
}

// The fonts tried out stay in Image_Vorschau, so it may be read after kResultOk alone. The code
// here is 2, not QDialog::Rejected, which is 0.
void TForm_Font::BitBtn_CancelClick() { done(kResultCancel); }

void TForm_Font::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (!platform::modifiersAre(modifiers, Qt::NoModifier)) return;
  // The focus can be reported by the combo box or by the line edit inside it, so both are asked.
  // With the focus elsewhere this handler does nothing.
  const bool inName = ComboBox_Name->hasFocus() || (ComboBox_Name->lineEdit() && ComboBox_Name->lineEdit()->hasFocus());
  if (!inName) return;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) BitBtn_OKClick();
  else if (key == Qt::Key_Escape) BitBtn_CancelClick();
}

// Stepping past either end gives -1, an empty name box, and the font stays. With 40 names, one
// step down from 39 leads to -1 and the next to 0; a step up from -1 remains at -1.
void TForm_Font::FormMouseWheel(bool down) {
  int at = ComboBox_Name->currentIndex() + (down ? 1 : -1);
  if (at < 0 || at >= ComboBox_Name->count()) at = -1;
  ComboBox_Name->setCurrentIndex(at);
  if (at < 0) ComboBox_Name->setEditText(QString());
  // setCurrentIndex has already started this handler if the text changed. The direct call covers
  // the case without a change, and a second run works from the same text to the same result.
  ComboBox_NameChange();
}

// Keeps the start point in screen coordinates, because the strip itself moves while the window
// grows and local positions would shift with it.
void TForm_Font::BottomPanelMouseDown(const QPoint& globalPos) {
  DragStart = {globalPos.x(), globalPos.y(), width(), height()};
  Dragging = 1;
  // Override cursors form a stack, so this one needs exactly one restore, which BottomPanelMouseUp
  // does.
  QApplication::setOverrideCursor(Qt::SizeFDiagCursor);
}

void TForm_Font::BottomPanelMouseMove(const QPoint& globalPos) {
  if (!Dragging) return;
  // Works from the start size and not from the last step: begun at width 600 and x 900, a move to
  // x 950 gives 650. Qt keeps the result within the minimum and maximum size.
  resize(DragStart.Width + (globalPos.x() - DragStart.X), DragStart.Height + (globalPos.y() - DragStart.Y));
}

void TForm_Font::BottomPanelMouseUp() {
  // The second release of a double-click comes without a drag; without this check it would restore
  // a cursor that was not set.
  if (!Dragging) return;
  Dragging = 0;
  QApplication::restoreOverrideCursor();
}

// Switches between the work area and the bounds held before. If the window fills the work area and
// no bounds were saved yet, nothing happens.
void TForm_Font::BottomPanelDblClick() {
  QScreen* s = screen();
  if (!s) return;
  const QRect work = s->availableGeometry();
  if (geometry() == work) {
    if (SavedBounds.isValid()) setGeometry(SavedBounds);
  } else {
    SavedBounds = geometry();
    setGeometry(work);
  }
}

bool TForm_Font::eventFilter(QObject* watched, QEvent* event) {
  // Comes first so that a wheel turn over the list, the combo box or a tick box changes the name
  // instead of working that control. The ancestor test keeps out widgets that do not belong to
  // this window.
  if (event->type() == QEvent::Wheel && watched->isWidgetType() && isAncestorOf(static_cast<QWidget*>(watched))) {
    FormMouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y() < 0);
    return true;
  }
  if (watched == Panel_Vorschau && event->type() == QEvent::MouseButtonPress) {
    Panel_VorschauClick();
    return true;
  }
  // Enter and Leave are not consumed, so the label still gets them.
  if (watched == Label_BesteBreite) {
    if (event->type() == QEvent::Enter) Label_BesteBreiteMouseEnter();
    else if (event->type() == QEvent::Leave) Label_BesteBreiteMouseLeave();
  }
  if (watched == BottomPanel) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Other buttons are swallowed as well but start no drag.
        if (e->button() == Qt::LeftButton) BottomPanelMouseDown(e->globalPosition().toPoint());
        return true;
      }
      case QEvent::MouseMove:
        BottomPanelMouseMove(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
      case QEvent::MouseButtonRelease:
        BottomPanelMouseUp();
        return true;
      case QEvent::MouseButtonDblClick:
        BottomPanelDblClick();
        return true;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}
