/*
 * Runs the window in which a picture is edited with drawing tools. The picture, the undo steps and
 * the current tool live in Model; the dialog turns buttons, keys and mouse positions into calls on
 * it and then calls refresh, which sizes the canvas and enables the buttons to match. TPaintCanvas
 * draws the picture enlarged by Zoom and divides mouse positions by the same Zoom. LoadPicture
 * comes before showing; the show event opens the edit with BeginEdit, and done closes it with
 * EndEdit. After OK the changed picture is left in Model, after the cancel button the loaded one.
 */
#include "app/editors/UnitPaint.h"

#include "app/main/MainServices.h"
#include "platform/KeyPreview.h"
#include "platform/WindowHelpers.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QSizeGrip>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

using editors::PaintModel;

namespace {

// Sorted from large to small, and an item's place in the combo box is its index here, so item 5 is
// 6x. The limit 8 in ComboBox_ZoomChange and stepZoom is the last index and has to change with
// this list. No entry may be 0, since Zoom is a divisor and the step of the grid loops.
constexpr int kZooms[] = {16, 14, 12, 10, 8, 6, 4, 2, 1};
constexpr int kDefaultZoomItem = 5;
constexpr int kPaintMinClientWidth = 741;
constexpr int kPaintMinClientHeight = 515;
// Margin around the canvas inside the scroll area; refresh adds it on both sides.
constexpr int kPictureOffset = 8;

// One row per tool. The code is the model's tool number and also the button's id in ToolGroup; the
// three flags say which controls of the top bar are shown with the tool.
struct ToolInfo {
  int code;
  const char* name;
  const char* hint;
  Qt::CursorShape cursor;
  bool colours, width, transparency;
};
// The cursors stand for the program's "DRAW", "ERASE", "PLUS" and "FILL".
const ToolInfo kTools[] = {
    {PaintModel::Zeichnen, "SpeedButton_Zeichnen", "Zeichnen", Qt::PointingHandCursor, true, false, false},
    {PaintModel::Pinsel, "SpeedButton_Pinsel", "Pinsel", Qt::OpenHandCursor, true, true, false},
    {PaintModel::Linie, "SpeedButton_Linie", "Linie", Qt::CrossCursor, true, true, false},
    {PaintModel::Rechteck, "SpeedButton_Rechteck", "Rechteck", Qt::CrossCursor, true, true, false},
    {PaintModel::RechteckGefuellt, "SpeedButton_RechteckGefuellt", "Rechteck gefüllt", Qt::CrossCursor, true, false,
     false},
    {PaintModel::Kreis, "SpeedButton_Kreis", "Kreis", Qt::CrossCursor, true, true, false},
    {PaintModel::KreisGefuellt, "SpeedButton_KreisGefuellt", "Kreis gefüllt", Qt::CrossCursor, true, false, false},
    {PaintModel::Fuellen, "SpeedButton_Fuellen", "Füllen", Qt::UpArrowCursor, true, false, false},
    {PaintModel::Kopieren, "SpeedButton_Kopieren", "Kopieren", Qt::CrossCursor, false, false, false},
    {PaintModel::Ausschneiden, "SpeedButton_Ausschneiden", "Ausschneiden", Qt::CrossCursor, false, false, false},
    {PaintModel::Einfuegen, "SpeedButton_Einfuegen", "Einfügen", Qt::CrossCursor, false, false, true},
};

// Returns null for a code that is not in the table.
const ToolInfo* toolInfo(int code) {
  for (const ToolInfo& t : kTools)
    if (t.code == code) return &t;
  return nullptr;
}

QToolButton* makeButton(QWidget* parent, const char* name, const QString& hint, const QString& text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  b->setText(text);
  b->setAutoRaise(true);
  return b;
}

// The panel comes with its layout, because the callers add their control through layout().
QFrame* makePanel(QWidget* parent, const char* name, const QString& hint) {
  auto* p = new QFrame(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->setToolTip(hint);
  p->setFrameShape(QFrame::StyledPanel);
  auto* l = new QHBoxLayout(p);
  l->setContentsMargins(4, 2, 4, 2);
  return p;
}

}  // namespace

// ---------------------------------------------------------------------------
// The canvas

TPaintCanvas::TPaintCanvas(TForm_Paint* form, QWidget* parent) : QWidget(parent), form_(form) {
  setObjectName(QStringLiteral("Image_Paint"));
  // Qt does not clear the background of an opaque widget, so paintEvent has to cover the whole
  // area itself, which its white fill does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves arrive just while a mouse button is held down.
  setMouseTracking(false);
}

void TPaintCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QImage& p = form_->Model.Picture();
  painter.fillRect(rect(), Qt::white);
  // Scales without smoothing, so a picture pixel becomes a hard-edged square. At Zoom 6 the pixel
  // (2, 3) covers x 12 to 17 and y 18 to 23 of the canvas.
  if (!p.isNull()) painter.drawImage(QRect(0, 0, p.width() * form_->Zoom, p.height() * form_->Zoom), p);
  if (GridVisible) {
    // Grey lines one pixel wide at every picture pixel; only the lines show.
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    // The canvas is one pixel larger than the enlarged picture, which leaves room for the closing
    // line: 10 pixels at Zoom 6 make a width of 61, with the last line at x 60.
    const int z = form_->Zoom;
    for (int y = 0; y <= height(); y += z) painter.drawLine(0, y, width(), y);
    for (int x = 0; x <= width(); x += z) painter.drawLine(x, 0, x, height());
  }
}

// Integer division turns a canvas position into a picture pixel: at Zoom 6, x 13 falls in pixel 2.
// A button other than the left one is passed on as false.
void TPaintCanvas::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  form_->Image_PaintMouseDown(pos.x() / form_->Zoom, pos.y() / form_->Zoom, event->button() == Qt::LeftButton);
}

// While a button is held, Qt keeps sending moves from outside the canvas. The coordinates are
// handed on unclipped, so they can be negative or lie beyond the picture.
void TPaintCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & (Qt::LeftButton | Qt::RightButton))) return;
  const QPoint pos = event->position().toPoint();
  form_->Image_PaintMouseMove(pos.x() / form_->Zoom, pos.y() / form_->Zoom);
}

void TPaintCanvas::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  form_->Image_PaintMouseUp(pos.x() / form_->Zoom, pos.y() / form_->Zoom);
}

// ---------------------------------------------------------------------------
// Construction

TForm_Paint::TForm_Paint() : QDialog(nullptr) {
  // Builds the bars and the canvas, connects the signals and then sets the starting state.
  // Selecting a combo box item from code does not emit activated, so the last part calls the
  // handlers itself.
  setObjectName(QStringLiteral("Form_Paint"));
  setWindowTitle(QStringLiteral("Morvane"));
  setModal(true);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // ---- top bar
  Panel_Oben = new QWidget(this);
  Panel_Oben->setObjectName(QStringLiteral("Panel_Oben"));
  auto* top = new QHBoxLayout(Panel_Oben);
  top->setContentsMargins(4, 4, 4, 4);

  Panel_Zoom = makePanel(Panel_Oben, "Panel_Zoom", QStringLiteral("Zoom"));
  ComboBox_Zoom = new QComboBox(Panel_Zoom);
  ComboBox_Zoom->setObjectName(QStringLiteral("ComboBox_Zoom"));
  for (int z : kZooms) ComboBox_Zoom->addItem(QStringLiteral("%1x").arg(z));
  Panel_Zoom->layout()->addWidget(ComboBox_Zoom);
  top->addWidget(Panel_Zoom);

  Panel_Raster = makePanel(Panel_Oben, "Panel_Raster", QStringLiteral("Raster"));
  CheckBox_Raster = new QCheckBox(QStringLiteral("Raster"), Panel_Raster);
  CheckBox_Raster->setObjectName(QStringLiteral("CheckBox_Raster"));
  CheckBox_Raster->setToolTip(QStringLiteral("Raster"));
  CheckBox_Raster->setChecked(true);
  Panel_Raster->layout()->addWidget(CheckBox_Raster);
  top->addWidget(Panel_Raster);

  SpeedButton_SW = makeButton(Panel_Oben, "SpeedButton_SW", QStringLiteral("Schwarz Weiss"), QStringLiteral("■□"));
  SpeedButton_WS = makeButton(Panel_Oben, "SpeedButton_WS", QStringLiteral("Weiss Schwarz"), QStringLiteral("□■"));
  for (QToolButton* b : {SpeedButton_SW, SpeedButton_WS}) {
    b->setCheckable(true);
    // Auto-exclusive buttons form a group by their parent. Another one placed directly in
    // Panel_Oben would join this pair.
    b->setAutoExclusive(true);
    top->addWidget(b);
  }
  SpeedButton_SW->setChecked(true);
  // The transparency switch takes the place of the colour buttons.
  Panel_Transparent = makePanel(Panel_Oben, "Panel_Transparent", QStringLiteral("Transparent"));
  CheckBox_Transparent = new QCheckBox(QStringLiteral("Transparent"), Panel_Transparent);
  CheckBox_Transparent->setObjectName(QStringLiteral("CheckBox_Transparent"));
  CheckBox_Transparent->setToolTip(QStringLiteral("Transparent"));
  CheckBox_Transparent->setChecked(true);
  Panel_Transparent->layout()->addWidget(CheckBox_Transparent);
  top->addWidget(Panel_Transparent);

  Panel_Dicke = makePanel(Panel_Oben, "Panel_Dicke", QStringLiteral("Strichdicke"));
  ComboBox_Dicke = new QComboBox(Panel_Dicke);
  ComboBox_Dicke->setObjectName(QStringLiteral("ComboBox_Dicke"));
  for (int i = 1; i <= 10; ++i) ComboBox_Dicke->addItem(QString::number(i));
  Panel_Dicke->layout()->addWidget(ComboBox_Dicke);
  top->addWidget(Panel_Dicke);

  SpeedButton_Invertieren = makeButton(Panel_Oben, "SpeedButton_Invertieren", QStringLiteral("Invertieren"), QStringLiteral("Inv"));
  SpeedButton_RasternH = makeButton(Panel_Oben, "SpeedButton_RasternH", QStringLiteral("Rastern Horizontal"), QStringLiteral("≡"));
  SpeedButton_RasternV = makeButton(Panel_Oben, "SpeedButton_RasternV", QStringLiteral("Rastern Vertikal"), QStringLiteral("⦀"));
  SpeedButton_Rastern = makeButton(Panel_Oben, "SpeedButton_Rastern", QStringLiteral("Rastern"), QStringLiteral("▦"));
  SpeedButton_SpiegelnH = makeButton(Panel_Oben, "SpeedButton_SpiegelnH", QStringLiteral("Spiegeln Horizontal"), QStringLiteral("↔"));
  SpeedButton_SpiegelnV = makeButton(Panel_Oben, "SpeedButton_SpiegelnV", QStringLiteral("Spiegeln Vertikal"), QStringLiteral("↕"));
  SpeedButton_UndoBwd = makeButton(Panel_Oben, "SpeedButton_UndoBwd", QStringLiteral("Rückgängig"), QStringLiteral("↶"));
  SpeedButton_UndoFwd = makeButton(Panel_Oben, "SpeedButton_UndoFwd", QStringLiteral("Wiederherstellen"), QStringLiteral("↷"));
  for (QToolButton* b : {SpeedButton_Invertieren, SpeedButton_RasternH, SpeedButton_RasternV, SpeedButton_Rastern,
                         SpeedButton_SpiegelnH, SpeedButton_SpiegelnV, SpeedButton_UndoBwd, SpeedButton_UndoFwd})
    top->addWidget(b);
  top->addStretch(1);
  root->addWidget(Panel_Oben);

  // ---- left bar and picture
  auto* middle = new QHBoxLayout();
  middle->setSpacing(0);
  Panel_Left = new QWidget(this);
  Panel_Left->setObjectName(QStringLiteral("Panel_Left"));
  auto* left = new QVBoxLayout(Panel_Left);
  left->setContentsMargins(4, 4, 4, 4);
  ToolGroup = new QButtonGroup(this);
  ToolGroup->setExclusive(true);
  for (const ToolInfo& t : kTools) {
    // The caption is the first two characters of the hint. Decoding comes before the cut, so
    // "Füllen" gives "Fü" and not half a character.
    QToolButton* b = makeButton(Panel_Left, t.name, QString::fromUtf8(t.hint), QString::fromUtf8(t.hint).left(2));
    b->setCheckable(true);
    // With the tool's code as id, idClicked delivers the tool number directly and toolButton can
    // find the button again.
    ToolGroup->addButton(b, t.code);
    left->addWidget(b);
  }
  left->addStretch(1);
  // These members are further pointers to the buttons made in the loop, so they can be set just
  // after the buttons are in ToolGroup.
  SpeedButton_Zeichnen = toolButton(PaintModel::Zeichnen);
  SpeedButton_Pinsel = toolButton(PaintModel::Pinsel);
  SpeedButton_Linie = toolButton(PaintModel::Linie);
  SpeedButton_Rechteck = toolButton(PaintModel::Rechteck);
  SpeedButton_RechteckGefuellt = toolButton(PaintModel::RechteckGefuellt);
  SpeedButton_Kreis = toolButton(PaintModel::Kreis);
  SpeedButton_KreisGefuellt = toolButton(PaintModel::KreisGefuellt);
  SpeedButton_Fuellen = toolButton(PaintModel::Fuellen);
  SpeedButton_Kopieren = toolButton(PaintModel::Kopieren);
  SpeedButton_Ausschneiden = toolButton(PaintModel::Ausschneiden);
  SpeedButton_Einfuegen = toolButton(PaintModel::Einfuegen);
  middle->addWidget(Panel_Left);

  ScrollBox_Paint = new QScrollArea(this);
  ScrollBox_Paint->setObjectName(QStringLiteral("ScrollBox_Paint"));
  ScrollBox_Paint->setBackgroundRole(QPalette::Dark);
  auto* holder = new QWidget();
  holder->setObjectName(QStringLiteral("ScrollBox_PaintHolder"));
  Image_Paint = new TPaintCanvas(this, holder);
  Image_Paint->move(kPictureOffset, kPictureOffset);
  // The scroll area takes ownership of the holder, which was made without a parent, and with it of
  // the canvas.
  ScrollBox_Paint->setWidget(holder);
  // The holder keeps the size that refresh gives it, and scroll bars appear when that exceeds the
  // view.
  ScrollBox_Paint->setWidgetResizable(false);
  // eventFilter asks ScrollBox_Paint for its viewport at the start of each call. The scroll area
  // must therefore exist before this filter is installed on any widget.
  ScrollBox_Paint->viewport()->installEventFilter(this);
  for (QWidget* panel : {static_cast<QWidget*>(Panel_Zoom), static_cast<QWidget*>(Panel_Raster),
                         static_cast<QWidget*>(Panel_Transparent), static_cast<QWidget*>(Panel_Dicke)})
    panel->installEventFilter(this);
  middle->addWidget(ScrollBox_Paint, 1);
  root->addLayout(middle, 1);

  // ---- bottom bar
  Panel_Unten = new QWidget(this);
  Panel_Unten->setObjectName(QStringLiteral("Panel_Unten"));
  Panel_Unten->installEventFilter(this);
  auto* bottom = new QHBoxLayout(Panel_Unten);
  bottom->setContentsMargins(8, 6, 2, 2);
  bottom->addStretch(1);
  BitBtn_OK = new QPushButton(QStringLiteral("OK"), Panel_Unten);
  BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
  BitBtn_OK->setDefault(true);
  BitBtn_Cancel = new QPushButton(QStringLiteral("Abbrechen"), Panel_Unten);
  BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
  bottom->addWidget(BitBtn_OK);
  bottom->addWidget(BitBtn_Cancel);
  Image_ChangeSize = new QLabel(Panel_Unten);
  Image_ChangeSize->setObjectName(QStringLiteral("Image_ChangeSize"));
  Image_ChangeSize->setFixedSize(16, 16);
  bottom->addWidget(Image_ChangeSize, 0, Qt::AlignBottom);
  root->addWidget(Panel_Unten);

  // ---- wiring
  connect(ComboBox_Zoom, &QComboBox::activated, this, [this] { ComboBox_ZoomChange(); });
  // clicked does not fire on setChecked, which is why Panel_RasterClick calls the handler itself.
  connect(CheckBox_Raster, &QCheckBox::clicked, this, [this] { CheckBox_RasterClick(); });
  connect(ComboBox_Dicke, &QComboBox::activated, this, [this] { ComboBox_DickeChange(); });
  // toggled fires on setChecked too, so a click on the panel beside the box reaches the model as
  // well.
  connect(CheckBox_Transparent, &QCheckBox::toggled, this, [this](bool on) { Model.Transparent = on; });
  connect(SpeedButton_SW, &QToolButton::clicked, this, [this] { SpeedButton_SWClick(); });
  connect(SpeedButton_WS, &QToolButton::clicked, this, [this] { SpeedButton_WSClick(); });
  connect(SpeedButton_Invertieren, &QToolButton::clicked, this, [this] { SpeedButton_InvertierenClick(); });
  connect(SpeedButton_RasternH, &QToolButton::clicked, this, [this] { SpeedButton_RasternHClick(); });
  connect(SpeedButton_RasternV, &QToolButton::clicked, this, [this] { SpeedButton_RasternVClick(); });
  connect(SpeedButton_Rastern, &QToolButton::clicked, this, [this] { SpeedButton_RasternClick(); });
  connect(SpeedButton_SpiegelnH, &QToolButton::clicked, this, [this] { SpeedButton_SpiegelnHClick(); });
  connect(SpeedButton_SpiegelnV, &QToolButton::clicked, this, [this] { SpeedButton_SpiegelnVClick(); });
  connect(SpeedButton_UndoBwd, &QToolButton::clicked, this, [this] { SpeedButton_UndoBwdClick(); });
  connect(SpeedButton_UndoFwd, &QToolButton::clicked, this, [this] { SpeedButton_UndoFwdClick(); });
  connect(ToolGroup, &QButtonGroup::idClicked, this, [this](int id) { ToolClick(id); });
  connect(BitBtn_OK, &QPushButton::clicked, this, [this] { BitBtn_OKClick(); });
  connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { BitBtn_CancelClick(); });

  mainwindow::installDialogKeys(this);
  new platform::KeyPreview(this, [this](int key, Qt::KeyboardModifiers m) { FormKeyDown(key, m); });

  resize(kPaintMinClientWidth, kPaintMinClientHeight);
  setMinimumSize(kPaintMinClientWidth, kPaintMinClientHeight);
  // The model's tool and the checked button are set separately and have to agree.
  // applyToolControls comes later because it reads the tool from the model.
  Model.SelectTool(PaintModel::Zeichnen);
  SpeedButton_Zeichnen->setChecked(true);
  SpeedButton_Einfuegen->setEnabled(false);
  ComboBox_Zoom->setCurrentIndex(kDefaultZoomItem);
  // Sets Zoom from the item just selected and sizes the canvas through refresh.
  ComboBox_ZoomChange();
  ComboBox_Dicke->setCurrentIndex(0);
  ComboBox_DickeChange();
  applyToolControls();
}

// Returns null when the group has no button with this number; ToolClick checks for it.
QToolButton* TForm_Paint::toolButton(int tool) const { return qobject_cast<QToolButton*>(ToolGroup->button(tool)); }

// ---------------------------------------------------------------------------
// Picture and show

int TForm_Paint::LoadPicture(const QImage& picture, int focusRect) {
  const int r = Model.LoadPicture(picture, focusRect == 1);
  // On a nonzero code the title, the sizes and the canvas are left as they were, and the code goes
  // back to the caller.
  if (r != 0) return r;
  setWindowTitle(QStringLiteral("Morvane (%1 x %2)").arg(Model.PictureWidth).arg(Model.PictureHeight));
  PictureWidth = Model.PictureWidth;
  PictureHeight = Model.PictureHeight;
  refresh();
  return 0;
}

void TForm_Paint::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A show event from the window system, such as restoring a minimised window, must not begin the
  // edit a second time.
  if (!event->spontaneous()) FormShow();
}

// Prepares a showing: takes the picture's size, opens the edit and puts the zoom back to 6x. The
// grid and line width choices are kept from the last showing and applied again.
void TForm_Paint::FormShow() {
  if (mainServices()) platform::setBackgroundColour(Panel_Unten, mainServices()->FormColour());
  Resizing = false;
  PictureWidth = Model.Picture().width();
  PictureHeight = Model.Picture().height();
  // When BeginEdit returns false, the mirror and undo buttons disappear. Their handlers test for
  // that, so the hidden state also switches the commands off.
  const bool ring = Model.BeginEdit();
  for (QToolButton* b : {SpeedButton_SpiegelnH, SpeedButton_SpiegelnV, SpeedButton_UndoBwd, SpeedButton_UndoFwd})
    b->setVisible(ring);
  ComboBox_Zoom->setCurrentIndex(kDefaultZoomItem);
  ComboBox_ZoomChange();
  // Comes after the zoom, since the grid depends on it; FormClose had switched the grid off.
  CheckBox_RasterClick();
  ComboBox_DickeChange();
  // The work area limits the window's size.
  if (QScreen* s = screen()) setMaximumSize(s->availableGeometry().size());
  // Cleared even without main services, so the centring is not made up for at a later showing.
  if (firstShow_) {
    firstShow_ = false;
    if (mainServices()) mainwindow::centre(this);
  }
  refresh();
}

// The two buttons end here, and so do QDialog's own accept and reject, which call done. The edit
// is thus closed on these ways out, before the base class hides the window.
void TForm_Paint::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TForm_Paint::FormClose() {
  Image_Paint->GridVisible = false;
  // Asked before EndEdit, because it is meant to describe the edit that is about to end.
  const bool ring = Model.RingAvailable();
  Model.EndEdit();
  if (ring) setWindowState(Qt::WindowNoState);
}

// The edited picture stays in Model, where the caller can read it.
void TForm_Paint::BitBtn_OKClick() { done(1); }

void TForm_Paint::BitBtn_CancelClick() {
  // Whoever reads the picture after a cancel finds it as it was loaded.
  Model.RestoreLoaded();
  // The restore comes while the edit is still open; done closes it through FormClose.
  done(2);
}

// ---------------------------------------------------------------------------
// View

void TForm_Paint::ComboBox_ZoomChange() {
  // An index outside the list falls back to item 5, so that kZooms is not read beyond its ends.
  int item = ComboBox_Zoom->currentIndex();
  if (item < 0 || item > 8) {
    item = kDefaultZoomItem;
    ComboBox_Zoom->setCurrentIndex(item);
  }
  Zoom = kZooms[item];
  // The grid depends on the zoom and is worked out again here. Before the window is visible this
  // is left to FormShow, which calls CheckBox_RasterClick itself.
  if (isVisible()) {
    Image_Paint->GridVisible = false;
    CheckBox_RasterClick();
  }
  refresh();
}

void TForm_Paint::CheckBox_RasterClick() {
  // Among the offered zooms the grid shows from 4x up. At 2x its lines would cover half of each
  // pixel's width, and at 1x the whole picture.
  Image_Paint->GridVisible = CheckBox_Raster->isChecked() && Zoom > 3;
  if (Image_Paint->GridVisible) ComboBox_Zoom->setFocus();
  Image_Paint->update();
}

void TForm_Paint::Panel_ZoomClick() {
  ComboBox_Zoom->setFocus();
  ComboBox_Zoom->showPopup();
}

void TForm_Paint::Panel_DickeClick() {
  ComboBox_Dicke->setFocus();
  ComboBox_Dicke->showPopup();
}

void TForm_Paint::Panel_RasterClick() {
  // Changing the tick from code does not run the handler, so it is called next. The focus is set
  // last because the handler moves it to the zoom box when the grid shows.
  CheckBox_Raster->setChecked(!CheckBox_Raster->isChecked());
  CheckBox_RasterClick();
  CheckBox_Raster->setFocus();
}

void TForm_Paint::Panel_TransparentClick() {
  CheckBox_Transparent->setChecked(!CheckBox_Transparent->isChecked());
  CheckBox_Transparent->setFocus();
}

// Item 0 stands for width 1. A combo box without a selection reports -1, which also ends up as 1.
void TForm_Paint::ComboBox_DickeChange() { Model.LineWidth = std::max(ComboBox_Dicke->currentIndex(), 0) + 1; }

// Sets the two colours in the model and leaves the picture untouched. Checking the button here
// keeps it in step when the method is called from code.
void TForm_Paint::SpeedButton_SWClick() {
  SpeedButton_SW->setChecked(true);
  Model.ForeColour = PaintModel::kBlack;
  Model.BackColour = PaintModel::kWhite;
}

void TForm_Paint::SpeedButton_WSClick() {
  SpeedButton_WS->setChecked(true);
  Model.ForeColour = PaintModel::kWhite;
  Model.BackColour = PaintModel::kBlack;
}

// Brings the canvas and the buttons into line with the model and is called after commands that may
// change either. A picture of 40 by 20 at Zoom 6 gives a canvas of 241 by 121 and a holder of 257
// by 137, that is 8 pixels of margin on both sides and one for the closing grid line.
void TForm_Paint::refresh() {
  const QSize size(PictureWidth * Zoom, PictureHeight * Zoom);
  // The grid is one pixel wider and higher than the picture.
  Image_Paint->resize(size + QSize(1, 1));
  if (QWidget* holder = ScrollBox_Paint->widget())
    holder->resize(size + QSize(2 * kPictureOffset + 1, 2 * kPictureOffset + 1));
  // The model decides what can be undone, redone or pasted; the dialog copies its flags.
  SpeedButton_UndoBwd->setEnabled(Model.UndoEnabled);
  SpeedButton_UndoFwd->setEnabled(Model.RedoEnabled);
  SpeedButton_Einfuegen->setEnabled(Model.PasteEnabled);
  Image_Paint->update();
}

// Moves along the list, so a positive step makes the picture smaller: +1 from item 5 goes from 6x
// to 4x. At either end the step is dropped without a redraw.
void TForm_Paint::stepZoom(int delta) {
  const int item = std::clamp(ComboBox_Zoom->currentIndex() + delta, 0, 8);
  if (item == ComboBox_Zoom->currentIndex()) return;
  ComboBox_Zoom->setCurrentIndex(item);
  ComboBox_ZoomChange();
}

// ---------------------------------------------------------------------------
// Commands

void TForm_Paint::PushUndo() {
  Model.PushUndo();
  refresh();
}

void TForm_Paint::SpeedButton_InvertierenClick() {
  Model.Invert();
  refresh();
}
void TForm_Paint::SpeedButton_RasternHClick() {
  Model.RasterH();
  refresh();
}
void TForm_Paint::SpeedButton_RasternVClick() {
  Model.RasterV();
  refresh();
}
void TForm_Paint::SpeedButton_RasternClick() {
  Model.Raster();
  refresh();
}
void TForm_Paint::SpeedButton_SpiegelnHClick() {
  // Hidden means that BeginEdit returned false. The test matters when the handler is called from
  // code and not by a click.
  if (SpeedButton_SpiegelnH->isHidden()) return;
  Model.MirrorH();
  refresh();
}
void TForm_Paint::SpeedButton_SpiegelnVClick() {
  if (SpeedButton_SpiegelnV->isHidden()) return;
  Model.MirrorV();
  refresh();
}
void TForm_Paint::SpeedButton_UndoBwdClick() {
  // Ctrl+Z calls this directly, so the test stops the key when undo is hidden. A button that is
  // merely disabled does not stop it, and Model.UndoBwd then also runs while UndoEnabled is false.
  if (SpeedButton_UndoBwd->isHidden()) return;
  Model.UndoBwd();
  refresh();
}
void TForm_Paint::SpeedButton_UndoFwdClick() {
  if (SpeedButton_UndoFwd->isHidden()) return;
  Model.UndoFwd();
  refresh();
}

// ---------------------------------------------------------------------------
// Tools

void TForm_Paint::ToolClick(int tool) {
  // By now the click has checked the new button in the exclusive group. If the model refuses the
  // tool, the check goes back to the button of the tool still in use.
  if (!Model.SelectTool(tool)) {
    if (QToolButton* b = toolButton(Model.CurrentTool())) b->setChecked(true);
    return;
  }
  if (QToolButton* b = toolButton(tool)) b->setChecked(true);
  applyToolControls();
}

// Shows the controls the tool can use, as its table row says: Pinsel gets the colours and the line
// width, Einfuegen just the transparency switch, Kopieren none of them.
void TForm_Paint::applyToolControls() {
  const ToolInfo* t = toolInfo(Model.CurrentTool());
  if (!t) return;
  Image_Paint->setCursor(t->cursor);
  SpeedButton_SW->setVisible(t->colours);
  SpeedButton_WS->setVisible(t->colours);
  Panel_Dicke->setVisible(t->width);
  Panel_Transparent->setVisible(t->transparency);
}

void TForm_Paint::Image_PaintMouseDown(int x, int y, bool leftButton) {
  // The full refresh is needed because a press can change what the model offers to undo or paste.
  Model.MouseDown(x, y, leftButton);
  refresh();
}

void TForm_Paint::Image_PaintMouseMove(int x, int y) {
  // Moves without a running drag in the model are dropped. During one, a repaint is enough, as
  // Image_PaintMouseUp brings the buttons up to date.
  if (!Model.Dragging()) return;
  Model.MouseMove(x, y);
  Image_Paint->update();
}

void TForm_Paint::Image_PaintMouseUp(int x, int y) {
  Model.MouseUp(x, y);
  refresh();
}

// ---------------------------------------------------------------------------
// Keys, wheel and size

void TForm_Paint::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (!platform::modifiersAre(modifiers, Qt::ControlModifier)) return;
  // Ctrl+Left makes the picture smaller and Ctrl+Right larger, because the zoom list runs from
  // large to small.
  if (key == Qt::Key_Left)
    stepZoom(+1);
  else if (key == Qt::Key_Right)
    stepZoom(-1);
  else if (key == Qt::Key_Z)
    SpeedButton_UndoBwdClick();
}

// Returning true in both cases consumes the turn, so the wheel does not scroll the picture even
// without Ctrl. With Ctrl, turning down makes it smaller.
bool TForm_Paint::FormMouseWheel(bool down, Qt::KeyboardModifiers modifiers) {
  if (platform::modifiersAre(modifiers, Qt::ControlModifier)) stepZoom(down ? +1 : -1);
  return true;
}

// Remembers the pointer in screen coordinates and the window's size. The bar moves along with the
// window's edge, so positions within it would not give a steady distance.
void TForm_Paint::Panel_UntenMouseDown(const QPoint& globalPos) {
  ResizeStartX = globalPos.x();
  ResizeStartY = globalPos.y();
  ResizeStartWidth = width();
  ResizeStartHeight = height();
  Resizing = true;
  QApplication::setOverrideCursor(Qt::SizeFDiagCursor);
}

void TForm_Paint::Panel_UntenMouseMove(const QPoint& globalPos) {
  if (!Resizing) return;
  // Adds the whole distance since the press to the start size: a start at 800 wide and a move of
  // 30 to the right give 830. The minimum and maximum size set elsewhere still hold.
  resize(ResizeStartWidth + (globalPos.x() - ResizeStartX), ResizeStartHeight + (globalPos.y() - ResizeStartY));
}

void TForm_Paint::Panel_UntenMouseUp() {
  // A double-click ends with a release that has no drag before it. Restoring the cursor then would
  // take one off the stack that was not put there here.
  if (!Resizing) return;
  Resizing = false;
  QApplication::restoreOverrideCursor();
}

// Fills the work area, or returns to the bounds saved on the way there. Without saved bounds a
// window that already fills it stays as it is.
void TForm_Paint::Panel_UntenDblClick() {
  QScreen* s = screen();
  if (!s) return;
  const QRect work = s->availableGeometry();
  if (geometry() == work) {
    if (savedBounds_.isValid()) setGeometry(savedBounds_);
  } else {
    savedBounds_ = geometry();
    setGeometry(work);
  }
}

bool TForm_Paint::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ScrollBox_Paint->viewport() && event->type() == QEvent::Wheel) {
    auto* e = static_cast<QWheelEvent*>(event);
    return FormMouseWheel(e->angleDelta().y() < 0, e->modifiers());
  }
  // The combo and check boxes take presses on themselves, so what arrives here is a press on the
  // panel around them.
  if (event->type() == QEvent::MouseButtonPress) {
    // A click on a control's panel beside the control works the control.
    if (watched == Panel_Zoom) {
      Panel_ZoomClick();
      return true;
    }
    if (watched == Panel_Dicke) {
      Panel_DickeClick();
      return true;
    }
    if (watched == Panel_Raster) {
      Panel_RasterClick();
      return true;
    }
    if (watched == Panel_Transparent) {
      Panel_TransparentClick();
      return true;
    }
  }
  if (watched == Panel_Unten) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) Panel_UntenMouseDown(e->globalPosition().toPoint());
        // Presses of other buttons end here too, without starting a resize.
        return true;
      }
      case QEvent::MouseMove:
        Panel_UntenMouseMove(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
      case QEvent::MouseButtonRelease:
        Panel_UntenMouseUp();
        return true;
      case QEvent::MouseButtonDblClick:
        Panel_UntenDblClick();
        return true;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}
