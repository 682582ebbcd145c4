/*
 * Edits a plant layout in a small window: one rectangle for the background picture and one place
 * per printer slot, kept in parallel arrays with the picture at entry 0. Selecting an entry copies
 * its numbers into the four fields; typing in a field runs EditChange, which stores the number and
 * has the page move the item. EditsLive keeps the two directions apart, since text set by code
 * must not count as an edit. File commands set LayoutPath and PicturePath before they call
 * LoadLayout or SaveLayout, which work from these members. The page is reached through hooks that
 * may be empty. Modified decides whether closing asks first, and closing reloads the layout
 * "Startup.ini" names.
 */
#include "app/printers/UnitAnsichtEinstellen.h"
#include "app/widgets/WindowColours.h"

#include "app/main/MainServices.h"
#include "app/widgets/UpDown.h"
#include "platform/DataRoot.h"
#include "platform/KeyPreview.h"
#include "platform/MessageService.h"
#include "platform/SaveFailure.h"
#include "platform/TextList.h"
#include "platform/WholeFile.h"
#include "platform/WindowHelpers.h"

#include <QAction>
#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr quint32 kValidColour = 0xFFAAFF;  // light pink (red 255, green 170, blue 255)
// The low byte is red and the high byte blue, the reverse of Qt's own 0xRRGGBB order. FieldIsRed
// compares a field's "Colour" property with this same number.
constexpr quint32 kEmptyColour = 0x0000FF;  // red

// Auto-transform applies the orientation stored in a photo's metadata, so a picture taken sideways
// comes out upright. A file that cannot be read gives a null image, which callers test with
// isNull().
QImage loadPicture(const QString& path) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  return reader.read();
}

}  // namespace

// ---------------------------------------------------------------- window

TForm_AnsichtEinstellen::TForm_AnsichtEinstellen(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form_AnsichtEinstellen"));
  setWindowTitle(TitleText);
  // The customized hints leave a title bar without a close button, so OK, Enter and Escape are the
  // ways out the window offers. It stays above the main window without being modal to it.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  setModal(false);
  QFont f(QStringLiteral("Verdana"));
  f.setPointSize(8);
  setFont(f);
  auto* layout = new QVBoxLayout(this);
  // The window follows the layout's size hint and cannot be resized by hand. It therefore shrinks
  // and grows when ShowSelectedItem hides or shows the height row.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->setContentsMargins(0, 0, 0, 0);

  Panel_Top = new QWidget(this);
  Panel_Top->setObjectName(QStringLiteral("Panel_Top"));
  Panel_Top->setAutoFillBackground(true);
  auto* top = new QHBoxLayout(Panel_Top);
  SpeedButton_AnlageOeffnen = new QToolButton(Panel_Top);
  SpeedButton_AnlageOeffnen->setObjectName(QStringLiteral("SpeedButton_AnlageOeffnen"));
  SpeedButton_AnlageOeffnen->setText(QStringLiteral("Öffnen"));
  SpeedButton_AnlageSpeichern = new QToolButton(Panel_Top);
  SpeedButton_AnlageSpeichern->setObjectName(QStringLiteral("SpeedButton_AnlageSpeichern"));
  SpeedButton_AnlageSpeichern->setText(QStringLiteral("Speichern"));
  top->addWidget(SpeedButton_AnlageOeffnen);
  top->addWidget(SpeedButton_AnlageSpeichern);
  top->addStretch();
  layout->addWidget(Panel_Top);

  // Taking a member function pointer lets one helper build the entries of all three menus. The
  // action is returned because some entries are enabled and disabled later.
  auto addItem = [this](QMenu* menu, const char* name, const QString& text, void (TForm_AnsichtEinstellen::*fn)()) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, fn] { (this->*fn)(); });
    return a;
  };
  PopupMenu_AnlageOeffnen = new QMenu(this);
  PopupMenu_AnlageOeffnen->setObjectName(QStringLiteral("PopupMenu_AnlageOeffnen"));
  AnlageNeu = addItem(PopupMenu_AnlageOeffnen, "AnlageNeu", QStringLiteral("Neu..."),
                      &TForm_AnsichtEinstellen::AnlageNeuClick);
  AnlageOeffnen = addItem(PopupMenu_AnlageOeffnen, "AnlageOeffnen", QStringLiteral("Öffnen..."),
                          &TForm_AnsichtEinstellen::AnlageOeffnenClick);
  AnlageImportieren = addItem(PopupMenu_AnlageOeffnen, "AnlageImportieren", QStringLiteral("Importieren..."),
                              &TForm_AnsichtEinstellen::AnlageImportierenClick);
  PopupMenu_AnlageSpeichern = new QMenu(this);
  PopupMenu_AnlageSpeichern->setObjectName(QStringLiteral("PopupMenu_AnlageSpeichern"));
  AnlageSpeichern = addItem(PopupMenu_AnlageSpeichern, "AnlageSpeichern", QStringLiteral("Speichern"),
                            &TForm_AnsichtEinstellen::AnlageSpeichernClick);
  AnlageSpeichernUnter = addItem(PopupMenu_AnlageSpeichern, "AnlageSpeichernUnter",
                                 QStringLiteral("Speichern unter..."),
                                 &TForm_AnsichtEinstellen::AnlageSpeichernUnterClick);
  AnlageExportierenNach = addItem(PopupMenu_AnlageSpeichern, "AnlageExportierenNach",
                                  QStringLiteral("Exportieren..."),
                                  &TForm_AnsichtEinstellen::AnlageExportierenNachClick);
  PopupMenu_Bearbeiten = new QMenu(this);
  PopupMenu_Bearbeiten->setObjectName(QStringLiteral("PopupMenu_Bearbeiten"));
  AnlagePositionKopieren = addItem(PopupMenu_Bearbeiten, "AnlagePositionKopieren", QStringLiteral("Kopieren"),
                                   &TForm_AnsichtEinstellen::AnlagePositionKopierenClick);
  AnlagePositionEinfuegen = addItem(PopupMenu_Bearbeiten, "AnlagePositionEinfuegen", QStringLiteral("Einfügen"),
                                    &TForm_AnsichtEinstellen::AnlagePositionEinfuegenClick);
  AnlagePositionEinfuegenAlle = addItem(PopupMenu_Bearbeiten, "AnlagePositionEinfuegenAlle",
                                        QStringLiteral("Einfügen für alle"),
                                        &TForm_AnsichtEinstellen::AnlagePositionEinfuegenAlleClick);
  // Pasting stays off until the first copy has put a number into ClipboardValue.
  AnlagePositionEinfuegen->setEnabled(false);
  AnlagePositionEinfuegenAlle->setEnabled(false);
  connect(SpeedButton_AnlageOeffnen, &QToolButton::clicked, this, [this] { SpeedButton_AnlageOeffnenClick(); });
  connect(SpeedButton_AnlageSpeichern, &QToolButton::clicked, this, [this] { SpeedButton_AnlageSpeichernClick(); });

  GroupBox_Bild = new QGroupBox(PictureText, this);
  GroupBox_Bild->setObjectName(QStringLiteral("GroupBox_Bild"));
  auto* grid = new QGridLayout(GroupBox_Bild);
  // These arrays and the ones below share one order: left, top, width, height. The index is the
  // field number 0 to 3 that edit(), upDown() and array() take, so a change of order must be made
  // in all of them.
  const char* labelNames[] = {"Label_BildLinks", "Label_BildOben", "Label_BildBreite", "Label_BildHoehe"};
  const char* editNames[] = {"Edit_BildLinks", "Edit_BildOben", "Edit_BildBreite", "Edit_BildHoehe"};
  const char* upDownNames[] = {"UpDown_BildLinks", "UpDown_BildOben", "UpDown_BildBreite", "UpDown_BildHoehe"};
  const QString labelTexts[] = {QStringLiteral("Links:"), QStringLiteral("Oben:"), QStringLiteral("Breite:"),
                                QStringLiteral("Höhe:")};
  // Addresses of the members, so that the loop can create the widgets and fill the named members
  // in one pass.
  QLabel** labels[] = {&Label_BildLinks, &Label_BildOben, &Label_BildBreite, &Label_BildHoehe};
  QLineEdit** edits[] = {&Edit_BildLinks, &Edit_BildOben, &Edit_BildBreite, &Edit_BildHoehe};
  TUpDown** upDowns[] = {&UpDown_BildLinks, &UpDown_BildOben, &UpDown_BildBreite, &UpDown_BildHoehe};
  for (int i = 0; i < 4; ++i) {
    QLabel* l = *labels[i] = new QLabel(labelTexts[i], GroupBox_Bild);
    l->setObjectName(QString::fromLatin1(labelNames[i]));
    QLineEdit* e = *edits[i] = new QLineEdit(QStringLiteral("0"), GroupBox_Bild);
    e->setObjectName(QString::fromLatin1(editNames[i]));
    // No standard edit menu: a right click opens the position menu instead.
    e->setContextMenuPolicy(Qt::PreventContextMenu);
    // Mouse presses on the field reach eventFilter first, which opens the position menu for the
    // right and middle buttons.
    e->installEventFilter(this);
    wincolour::setFieldColour(e, kValidColour);
    // Width and height wrap around at their limits; left and top stop there.
    // The arrows step from the position the field change took last; the
    // field's arrow keys are its own.
    TUpDown* u = *upDowns[i] =
        new TUpDown(GroupBox_Bild,
                    UpDownOptions{.Min = 0, .Max = layoutfile::kMaxValue, .Wrap = i >= 2,
                                  .StepFrom = UpDownOptions::From::Position, .ArrowKeys = false},
                    e);
    u->setObjectName(QString::fromLatin1(upDownNames[i]));
    grid->addWidget(l, i, 0);
    grid->addWidget(e, i, 1);
    grid->addWidget(u, i, 2);
    // Connected last: EditChange uses the field's up-down, which must exist before the first text
    // change arrives.
    connect(e, &QLineEdit::textChanged, this, [this, i] { EditChange(i); });
  }
  SpeedButton_BildLaden = new QToolButton(GroupBox_Bild);
  SpeedButton_BildLaden->setObjectName(QStringLiteral("SpeedButton_BildLaden"));
  SpeedButton_BildLaden->setText(QStringLiteral("..."));
  grid->addWidget(SpeedButton_BildLaden, 4, 1);
  connect(SpeedButton_BildLaden, &QToolButton::clicked, this, [this] { SpeedButton_BildLadenClick(); });
  // These two arrows step through the entries, the picture and then the slots; they do not change
  // a number.
  SpeedButton_Down = new QToolButton(GroupBox_Bild);
  SpeedButton_Down->setObjectName(QStringLiteral("SpeedButton_Down"));
  SpeedButton_Down->setArrowType(Qt::LeftArrow);
  SpeedButton_Up = new QToolButton(GroupBox_Bild);
  SpeedButton_Up->setObjectName(QStringLiteral("SpeedButton_Up"));
  SpeedButton_Up->setArrowType(Qt::RightArrow);
  grid->addWidget(SpeedButton_Down, 5, 0);
  grid->addWidget(SpeedButton_Up, 5, 2);
  connect(SpeedButton_Up, &QToolButton::clicked, this, [this] { SpeedButton_UpClick(); });
  connect(SpeedButton_Down, &QToolButton::clicked, this, [this] { SpeedButton_DownClick(); });
  layout->addWidget(GroupBox_Bild);

  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  BottomPanel->setAutoFillBackground(true);
  auto* bottom = new QHBoxLayout(BottomPanel);
  BitBtn_OK = new QPushButton(QStringLiteral("OK"), BottomPanel);
  BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
  // Push buttons in a QDialog are auto-default and would take Enter themselves. Enter is left to
  // FormKeyDown, which also looks at the modifiers.
  BitBtn_OK->setAutoDefault(false);
  bottom->addStretch();
  bottom->addWidget(BitBtn_OK);
  bottom->addStretch();
  connect(BitBtn_OK, &QPushButton::clicked, this, [this] { BitBtn_OKClick(); });
  layout->addWidget(BottomPanel);

  new platform::KeyPreview(this, [this](int key, Qt::KeyboardModifiers m) { FormKeyDown(key, m); });
  mainwindow::installDialogKeys(this);

  // The pages' hooks come from the main window when it wires the window.
  // Without its own, a placed item redraws the page's whole view.
  PopupAt = [](QMenu* menu, const QPoint& at) { menu->popup(at); };
  PlaceLayoutItem = [this](int) {
    if (RefreshView) RefreshView();
  };
  ChooseFile = [this](const LayoutFileRequest& r, QString& path) { return chooseWithFileDialog(r, path); };

  defaultPositions();
  writeFields(0);
  // writeFields has just set this to 1. Back at 0, text changes do not reach the arrays until an
  // entry is selected and writeFields runs again.
  EditsLive = 0;
}

TForm_AnsichtEinstellen::~TForm_AnsichtEinstellen() = default;

// Callers append a file name directly, so the result has to end with a separator. The fallback
// below the data root adds one; an entry of the path table is used as it stands. The fallback
// serves a window without main services or with an empty entry.
QString TForm_AnsichtEinstellen::LayoutFolder() const {
  if (MainServices* m = mainServices()) {
    const QString p = m->Path(platform::PathIndex::PathLayout);
    if (!p.isEmpty()) return p;
  }
  return platform::dataRoot() + QStringLiteral("/") + platform::pathTableFolderName(platform::PathIndex::PathLayout) +
         QStringLiteral("/");
}

// Falls back in the same way as LayoutFolder, and its caller likewise appends a folder name
// without adding a separator.
QString TForm_AnsichtEinstellen::TmpFolder() const {
  if (MainServices* m = mainServices()) {
    const QString p = m->Path(platform::PathIndex::PathTmp);
    if (!p.isEmpty()) return p;
  }
  return platform::dataRoot() + QStringLiteral("/") + platform::pathTableFolderName(platform::PathIndex::PathTmp) +
         QStringLiteral("/");
}

// The order must match the members of LayoutPositions: all four arrays have the same type, so two
// swapped ones would still compile.
layoutfile::LayoutPositions TForm_AnsichtEinstellen::Positions() const {
  return {LayoutLeft, LayoutTop, LayoutWidth, LayoutHeight};
}

// Replaces the arrays and nothing else. The fields and the page still show the old numbers until
// the caller runs writeFields and RefreshView.
void TForm_AnsichtEinstellen::SetPositions(const layoutfile::LayoutPositions& p) {
  LayoutLeft = p.Left;
  LayoutTop = p.Top;
  LayoutWidth = p.Width;
  LayoutHeight = p.Height;
}

// A field number outside 0 to 3 throws std::out_of_range; focusedField's -1 must therefore be
// caught before it gets here.
QLineEdit* TForm_AnsichtEinstellen::edit(int field) const {
  const std::array<QLineEdit*, 4> e{Edit_BildLinks, Edit_BildOben, Edit_BildBreite, Edit_BildHoehe};
  return e.at(std::size_t(field));
}

TUpDown* TForm_AnsichtEinstellen::upDown(int field) const {
  const std::array<TUpDown*, 4> u{UpDown_BildLinks, UpDown_BildOben, UpDown_BildBreite, UpDown_BildHoehe};
  return u.at(std::size_t(field));
}

// Returns a reference, so callers write straight into the layout. Unlike edit() and upDown(),
// which throw, this gives the height for any number other than 0 to 2.
std::array<int, layoutfile::kEntries>& TForm_AnsichtEinstellen::array(int field) {
  switch (field) {
    case 0: return LayoutLeft;
    case 1: return LayoutTop;
    case 2: return LayoutWidth;
    default: return LayoutHeight;
  }
}

// Red marks a field the user has emptied. Its entry still holds the last number taken, because
// EditChange stores nothing for an empty text.
bool TForm_AnsichtEinstellen::FieldIsRed(int field) const {
  return edit(field)->property("Colour").toUInt() == kEmptyColour;
}

// The fields rewrite their text even when the number is unchanged; the
// up-down takes the value as its position. A value read from a file outside
// the fields' range is shown as it is and only the up-down is held in range.
void TForm_AnsichtEinstellen::writeFields(int entry) {
  // Without this, setText would run EditChange as if the user had typed: it would store the number
  // again, clamped, and mark the layout as modified merely because an entry was shown.
  EditsLive = 0;
  for (int f = 0; f < 4; ++f) {
    const int v = array(f)[std::size_t(entry)];
    // With 12000 from a file the field shows 12000 while the up-down stands at 10000. The array
    // keeps 12000 until the field is edited.
    upDown(f)->TakePosition(std::clamp(v, 0, layoutfile::kMaxValue));
    edit(f)->setText(QString::number(v));
  }
  EditsLive = 1;
}

void TForm_AnsichtEinstellen::setCaptionFor(const QString& layoutPath) {
  // Both texts go in with one arg() call, so a "%1" inside a layout's name is not taken for a
  // place marker.
  setWindowTitle(QStringLiteral("%1 - '%2'").arg(TitleText, layoutfile::LayoutTitleOf(layoutPath)));
}

void TForm_AnsichtEinstellen::defaultPositions() { SetPositions(layoutfile::DefaultPositions()); }

// A null image means no picture. It is handed to the page as well, so that the page hears of the
// removal.
void TForm_AnsichtEinstellen::applyPicture(const QImage& picture) {
  Picture = picture;
  if (ShowPicture) ShowPicture(Picture);
}

// ---------------------------------------------------------------- files

void TForm_AnsichtEinstellen::LoadStartupSettings() {
  // Reads just the two remembered paths. LoadLayout has to follow to bring in the positions and
  // the picture.
  StartupPath = LayoutFolder() + QStringLiteral("Startup.ini");
  layoutfile::StartupPaths p;
  if (layoutfile::ReadStartupFile(StartupPath, p)) {
    LayoutPath = p.Layout;
    PicturePath = p.Picture;
    Modified = 0;
    return;
  }
  // Without a usable startup file no layout is remembered. Modified keeps its value on this way,
  // unlike after a successful read.
  LayoutPath.clear();
  PicturePath.clear();
}

bool TForm_AnsichtEinstellen::SaveStartupSettings() {
  // Clears the member itself, not just what is written: after this call the window no longer has a
  // path whose file is gone. For a layout saved without a picture, PicturePath becomes empty here.
  if (!platform::FileExists(LayoutPath)) LayoutPath.clear();
  if (!platform::FileExists(PicturePath)) PicturePath.clear();
  StartupPath = LayoutFolder() + QStringLiteral("Startup.ini");
  // The file is replaced as a whole, so a failed write leaves the old one.
  const layoutfile::StartupPaths paths{LayoutPath, PicturePath};
  if (int error = 0; !layoutfile::WriteStartupFile(StartupPath, paths, &error)) {
    SaveFailureCode = platform::SaveFailureCode(error);
    SaveFailureFile = StartupPath;
    // The number of bytes the file would have had goes along, so that the cause can take the
    // needed room into account.
    SaveFailureCause = platform::WriteFailureCause(
        error, StartupPath, {platform::textListBytes(layoutfile::StartupFileLines(paths)).size()});
    return false;
  }
  Modified = 0;
  return true;
}

// Shows what the last failed SaveLayout or SaveStartupSettings left in the three SaveFailure
// members. Call it right after the false result, before another save overwrites them.
void TForm_AnsichtEinstellen::TellSaveFailure() {
  platform::ShowSaveFailure(SaveFailureCode, SaveFailureFile, SaveFailureCause);
}

// Reads the positions and the picture completely before replacing anything. A missing or damaged
// layout becomes a new one, while one of another version leaves the positions, picture and caption
// as they were. After a successful load the page's view is not refreshed here; AnlageOeffnenClick,
// AnlageImportierenClick and FormClose do that afterwards.
void TForm_AnsichtEinstellen::LoadLayout() {
  layoutfile::LayoutPositions read;
  switch (layoutfile::ReadLayoutFile(LayoutPath, read)) {
    case layoutfile::ReadResult::Missing:
    case layoutfile::ReadResult::Damaged:
      newLayout();
      return;
    case layoutfile::ReadResult::WrongVersion:
      return;
    case layoutfile::ReadResult::Ok:
      break;
  }
  QImage picture;
  // A picture file that does not exist is no error, and the layout is shown without one. A file
  // that exists but cannot be decoded drops the layout as a whole, so positions are never shown
  // beside a picture that failed to load.
  if (platform::FileExists(PicturePath)) {
    picture = loadPicture(PicturePath);
    if (picture.isNull()) {
      newLayout();
      return;
    }
  }
  SetPositions(read);
  applyPicture(picture);
  writeFields(0);
  SelectFirstItem();
  setCaptionFor(LayoutPath);
}

// Writes to whatever LayoutPath holds, so callers set the path first and restore it themselves
// where needed. Modified and "Startup.ini" are left to the caller.
bool TForm_AnsichtEinstellen::SaveLayout() {
  SaveFailureFile = LayoutPath;
  // Encoded first: what is replaced is replaced only by a whole picture.
  QByteArray jpg;
  if (!Picture.isNull()) {
    QBuffer out(&jpg);
    if (!out.open(QIODevice::WriteOnly) || !Picture.save(&out, "JPG")) {
      // No system error stands behind a failed encoding, so -1 takes the place of a code and the
      // text carries the cause.
      SaveFailureCode = -1;
      SaveFailureCause = QStringLiteral("Das Bild lässt sich nicht als JPEG schreiben.");
      return false;
    }
  }
  layoutfile::LayoutSaveFailure failure;
  // A null pointer, not an empty byte array, tells the writer that the layout has no picture.
  if (!layoutfile::WriteLayoutWithPicture(LayoutPath, Positions(), Picture.isNull() ? nullptr : &jpg, &failure)) {
    SaveFailureCode = platform::SaveFailureCode(failure.error);
    const QString record = QDir::toNativeSeparators(failure.record);
    if (!failure.record.isEmpty() && failure.formerKept) {
      // A record of an earlier save that could not be settled stands beside it.
      SaveFailureCause =
          QStringLiteral("Neben dem Layout liegt die Aufzeichnung eines unterbrochenen Speichervorgangs, die nicht "
                         "ausgeführt werden kann: \"%1\". Bitte prüfen Sie das Layout und entfernen Sie die "
                         "Aufzeichnung.\n"
                         "Beside the layout lies the record of an interrupted save that cannot be carried out: "
                         "\"%1\". Please check the layout and remove the record.")
              .arg(record);
      return false;
    }
    // The sizes of all that the save writes go along, the record's included, since the layout, the
    // picture and the record need room together.
    SaveFailureCause = platform::WriteFailureCause(failure.error, failure.file,
                                                   {failure.layoutBytes, failure.pictureBytes, failure.recordBytes});
    if (!failure.formerKept)
      SaveFailureCause +=
          QStringLiteral("\n\nAuch das bisherige Layout \"%1\" mit seinem Bild konnte nicht zurückgelegt werden. "
                         "Die Aufzeichnung \"%2\" bleibt daneben; der nächste Start legt das bisherige Layout "
                         "aus ihr zurück.\n"
                         "The former layout \"%1\" and its picture could not be put back either. The record "
                         "\"%2\" stays beside them; the next start puts the former layout back from it.")
              .arg(QDir::toNativeSeparators(LayoutPath), record);
    return false;
  }
  // During an export this names the copy; AnlageExportierenNachClick sets the caption again
  // afterwards.
  setCaptionFor(LayoutPath);
  return true;
}

// Serves the menu's "Neu..." and is also where LoadLayout ends when a layout cannot be used. With
// both paths cleared, the next save has to ask for a name.
void TForm_AnsichtEinstellen::newLayout() {
  LayoutPath.clear();
  PicturePath.clear();
  applyPicture(QImage());
  defaultPositions();
  // Without the hook this is an invalid size of -1 by -1, which the std::max below turns into a
  // width and height of 0.
  const QSize box = ScrollBoxSize ? ScrollBoxSize() : QSize();
  LayoutLeft[0] = 10;
  LayoutTop[0] = 10;
  // Leaves a margin of 10 pixels on each side: a box of 800 by 600 gives a picture of 780 by 580
  // at (10, 10).
  LayoutWidth[0] = std::max(0, box.width() - 20);
  LayoutHeight[0] = std::max(0, box.height() - 20);
  writeFields(0);
  if (RefreshView) RefreshView();
  SelectFirstItem();
  setWindowTitle(TitleText);
  Modified = 1;
}

// ---------------------------------------------------------------- commands

bool TForm_AnsichtEinstellen::chooseWithFileDialog(const LayoutFileRequest& r, QString& path) {
  FileDialogRequest request;
  request.Title = r.Caption;
  // With the flag set, the dialog offers the LAYOUT folder as its one place. Importing, exporting
  // and loading a picture leave it unset and get the standard places.
  if (r.LayoutFolderSet) request.Places = {{QStringLiteral("Rivezu50"), LayoutFolder()}};
  else request.Places = StandardPlaces();
  request.Extensions = r.Extensions1;
  request.FixedExtensions = r.Extensions2;
  request.DefaultExtension = r.DefaultExtension;
  request.Mode = FileDialogMode(r.Mode);
  request.DefaultFileName = r.DefaultFileName;
  request.StartPlace = r.StartEntry;
  request.Buttons = kFileDialogAllButtons;
  request.ClipboardFolder = TmpFolder() + QStringLiteral("LAYOUT");
  const FileDialogResult chosen = mainwindow::showFileDialog(request);
  if (!chosen.chosen()) return false;
  path = chosen.Path;
  // A confirmed dialog without a path counts as cancelled, so the commands need no check of their
  // own.
  return !path.isEmpty();
}

// The file commands ask for a path through here. An empty hook gives the same result as a
// cancelled dialog, and the commands then return without changing anything.
bool TForm_AnsichtEinstellen::runFileCommand(const LayoutFileRequest& request, QString& path) {
  return ChooseFile && ChooseFile(request, path);
}

namespace {
// Start 0, used for opening and saving, also ties the dialog to the LAYOUT folder; import and
// export pass 2. Mode 0 is used for choosing a file to read and 1 for one to write. The caption is
// read as UTF-8 because of its umlauts.
LayoutFileRequest layoutRequest(const char* caption, unsigned start, unsigned char mode) {
  LayoutFileRequest r;
  r.Caption = QString::fromUtf8(caption);
  r.DefaultExtension = QStringLiteral("ly5");
  r.StartEntry = start;
  r.Mode = mode;
  r.LayoutFolderSet = start == 0;
  r.Extensions2 = {QStringLiteral("ly5")};
  return r;
}
}  // namespace

void TForm_AnsichtEinstellen::AnlageNeuClick() { newLayout(); }

void TForm_AnsichtEinstellen::AnlageOeffnenClick() {
  QString path;
  if (!runFileCommand(layoutRequest("Öffnen Layout", 0, 0), path)) return;
  // Both paths are set before the call because LoadLayout reads them from the members.
  LayoutPath = path;
  PicturePath = layoutfile::PicturePathOf(path);
  LoadLayout();
  if (RefreshView) RefreshView();
  // Runs after the load, so it records the outcome: when LoadLayout fell back to a new layout,
  // both paths are empty by now and "Startup.ini" remembers none.
  if (!SaveStartupSettings()) TellSaveFailure();
  SelectFirstItem();
}

void TForm_AnsichtEinstellen::AnlageImportierenClick() {
  QString path;
  if (!runFileCommand(layoutRequest("Importieren Layout", 2, 0), path)) return;
  LayoutPath = path;
  PicturePath = layoutfile::PicturePathOf(path);
  LoadLayout();
  // The paths were lent to LoadLayout for reading. Cleared again, they make the import a layout
  // without a file of its own: a later save asks for a name instead of writing over the imported
  // file, and "Startup.ini" stays as it is.
  LayoutPath.clear();
  PicturePath.clear();
  if (RefreshView) RefreshView();
  SelectFirstItem();
  setWindowTitle(TitleText);
  Modified = 1;
}

void TForm_AnsichtEinstellen::AnlageSpeichernClick() {
  // Saving in place needs both files. A layout stored without a picture has an empty PicturePath
  // and goes through the name dialog, which offers its present name.
  if (platform::FileExists(LayoutPath) && platform::FileExists(PicturePath)) {
    saveAt(LayoutPath);
    return;
  }
  AnlageSpeichernUnterClick();
}

// A save offers the layout's own name, as the group's save offers the
// group's; a layout without a file of its own has none to offer.
QString TForm_AnsichtEinstellen::ownFileName() const {
  return LayoutPath.isEmpty() ? QString() : QFileInfo(LayoutPath).fileName();
}

void TForm_AnsichtEinstellen::AnlageSpeichernUnterClick() {
  QString path;
  LayoutFileRequest request = layoutRequest("Speichern Layout", 0, 1);
  request.DefaultFileName = ownFileName();
  if (!runFileCommand(request, path)) return;
  saveAt(path);
}

// A failed save leaves the window with the layout it had, its name and its
// caption, still unsaved; the files are as they were.
void TForm_AnsichtEinstellen::saveAt(const QString& path) {
  // SaveLayout takes its target from the members, so the former paths are kept here for the way
  // back after a failure.
  const QString keptLayout = LayoutPath, keptPicture = PicturePath;
  LayoutPath = path;
  PicturePath = layoutfile::PicturePathOf(path);
  if (!SaveLayout()) {
    LayoutPath = keptLayout;
    PicturePath = keptPicture;
    TellSaveFailure();
    return;
  }
  // Set before "Startup.ini" is written: SaveStartupSettings clears the mark only when it
  // succeeds, but the layout itself is saved either way.
  Modified = 0;
  // Saved, but "Startup.ini" cannot be written: the box says whether the
  // next start opens the saved layout (the file already names it, as when
  // the layout in use was saved over) or the one remembered before.
  if (!SaveStartupSettings()) {
    const QString layout = QDir::toNativeSeparators(LayoutPath);
    layoutfile::StartupPaths remembered;
    // Reads the old file back and compares both paths. SaveStartupSettings has already emptied the
    // path of a missing picture, so a layout without one matches an entry without one.
    const bool named = layoutfile::ReadStartupFile(StartupPath, remembered) && remembered.Layout == LayoutPath &&
                       remembered.Picture == PicturePath;
    const QString text =
        named ? QStringLiteral("Das Layout wurde gespeichert:\n%1\n\n"
                               "\"%2\" kann nicht geschrieben werden (Fehler %3), nennt aber schon dieses Layout: "
                               "der nächste Start öffnet es.\n\n"
                               "The layout was saved:\n%1\n\n"
                               "\"%2\" cannot be written (error %3), but already names this layout: the next "
                               "start opens it.\n\n%4")
              : QStringLiteral("Das Layout wurde gespeichert:\n%1\n\n"
                               "Der nächste Start öffnet es aber nicht, sondern das bisher gemerkte Layout: \"%2\" "
                               "kann nicht geschrieben werden (Fehler %3).\n\n"
                               "The layout was saved:\n%1\n\n"
                               "But the next start does not open it, only the layout remembered so far: \"%2\" "
                               "cannot be written (error %3).\n\n%4");
    platform::ShowMessage(named ? platform::MessageKind::Warning : platform::MessageKind::Error,
                          text.arg(layout, QDir::toNativeSeparators(SaveFailureFile), QString::number(SaveFailureCode),
                                   SaveFailureCause));
  }
}

void TForm_AnsichtEinstellen::AnlageExportierenNachClick() {
  QString path;
  LayoutFileRequest request = layoutRequest("Exportieren Layout", 2, 1);
  request.DefaultFileName = ownFileName();
  if (!runFileCommand(request, path)) return;
  // The target is lent to SaveLayout through the members and taken back whatever the outcome, so
  // the window goes on working with its own layout.
  const QString keptLayout = LayoutPath, keptPicture = PicturePath;
  LayoutPath = path;
  PicturePath = layoutfile::PicturePathOf(path);
  const bool exported = SaveLayout();
  LayoutPath = keptLayout;
  PicturePath = keptPicture;
  // The caption names the layout in use, not the copy.
  if (platform::FileExists(LayoutPath)) setCaptionFor(LayoutPath);
  if (!exported) {
    TellSaveFailure();
    return;
  }
  // With its own paths back in place, the layout in use is written to its own file too. This is
  // reached only after the copy has succeeded.
  if (!SaveLayout()) TellSaveFailure();
}

void TForm_AnsichtEinstellen::SpeedButton_BildLadenClick() {
  LayoutFileRequest r;
  const QString german = QStringLiteral("Öffnen Grafik");
  r.Caption = mainServices() ? mainServices()->UiTextOf(german) : german;
  r.DefaultExtension = QStringLiteral("jpg");
  r.StartEntry = 2;
  r.Mode = 0;
  r.LayoutFolderSet = false;
  r.Extensions1 = r.Extensions2 = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"),
                                   QStringLiteral("jfif")};
  QString path;
  if (!runFileCommand(r, path)) return;
  // Just the image is taken over, and an unreadable file leaves the present one. PicturePath does
  // not change; the next save writes the image as a JPEG beside the layout.
  const QImage picture = loadPicture(path);
  if (picture.isNull()) return;
  applyPicture(picture);
  Modified = 1;
}

void TForm_AnsichtEinstellen::popUpBelow(QMenu* menu, QWidget* w, int dx, int dy) {
  // Paints the button at once instead of from the event loop, so it shows its current state before
  // the menu opens.
  w->repaint();
  // The offsets count from the button's lower left corner: at a height of 22, -1 and -1 give the
  // point (-1, 21), so the menu overlaps the edge by one pixel.
  if (PopupAt) PopupAt(menu, w->mapToGlobal(QPoint(dx, w->height() + dy)));
}

void TForm_AnsichtEinstellen::SpeedButton_AnlageOeffnenClick() {
  popUpBelow(PopupMenu_AnlageOeffnen, SpeedButton_AnlageOeffnen, -1, -1);
}

void TForm_AnsichtEinstellen::SpeedButton_AnlageSpeichernClick() {
  // Decided anew each time the menu opens. Export also writes the layout in use back to its own
  // files, so it is offered only when both exist and there are no unsaved changes.
  AnlageExportierenNach->setEnabled(platform::FileExists(PicturePath) && platform::FileExists(LayoutPath) && Modified != 1);
  popUpBelow(PopupMenu_AnlageSpeichern, SpeedButton_AnlageSpeichern, -1, -1);
}

// ---------------------------------------------------------------- fields

void TForm_AnsichtEinstellen::EditChange(int field) {
  QLineEdit* e = edit(field);
  // The text comes from the program: the field loses a red left from before, and nothing is
  // stored.
  if (!EditsLive) {
    wincolour::setFieldColour(e, kValidColour);
    return;
  }
  const QString text = e->text().trimmed();
  // An emptied field is allowed, so that the user can clear it and type a new number. Until then
  // the entry and the up-down keep the last one.
  if (text.isEmpty()) {
    wincolour::setFieldColour(e, kEmptyColour);
    return;
  }
  wincolour::setFieldColour(e, kValidColour);
  bool ok = false;
  int value = text.toInt(&ok, 10);
  // Text that is no number falls back to the last position taken: typing an x after 12 brings back
  // 12. The clamp then holds the rest in range, so 20000 becomes 10000 and -5 becomes 0.
  if (!ok) value = upDown(field)->Position();
  value = std::clamp(value, 0, layoutfile::kMaxValue);
  upDown(field)->TakePosition(value);
  // Rewrites the field when it differs from the stored number: "007" becomes "7". The second test
  // catches blanks, since " 12" trimmed equals "12" although the field still shows the blank.
  // EditsLive at 0 keeps setText from running this method a second time.
  if (text != QString::number(value) || e->text() != text) {
    EditsLive = 0;
    e->setText(QString::number(value));
    EditsLive = 1;
  }
  if (SelectedItem >= 0 && SelectedItem < layoutfile::kEntries) {
    array(field)[std::size_t(SelectedItem)] = value;
    // The page counts slots from 0 and the arrays keep the picture at 0, so entry 1 is sent as
    // slot 0 and the picture as -1.
    if (PlaceLayoutItem) PlaceLayoutItem(SelectedItem - 1);
    Modified = 1;
  }
}

void TForm_AnsichtEinstellen::EditMouseDown(int field, Qt::MouseButton button) {
  if (button != Qt::RightButton && button != Qt::MiddleButton) return;
  QLineEdit* e = edit(field);
  // The focus must move before the menu opens: its commands find their field through focusedField,
  // not through the place of the click.
  e->setFocus(Qt::MouseFocusReason);
  if (PopupAt) PopupAt(PopupMenu_Bearbeiten, e->mapToGlobal(QPoint(-3, e->height() - 2)));
}

int TForm_AnsichtEinstellen::focusedField() const {
  // Asks the window for its focus child, which it remembers even while another window or the menu
  // has the keyboard. QApplication's focus widget would not do here.
  QWidget* focus = focusWidget();
  for (int f = 0; f < 4; ++f) {
    if (edit(f) == focus) return f;
  }
  return -1;
}

void TForm_AnsichtEinstellen::AnlagePositionKopierenClick() {
  const int f = focusedField();
  if (f < 0) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  // Takes the up-down's position rather than the text, so copying from an emptied field gives the
  // last valid number. The value stays inside this window and does not go to the system clipboard.
  ClipboardValue = upDown(f)->Position();
  AnlagePositionEinfuegen->setEnabled(true);
  AnlagePositionEinfuegenAlle->setEnabled(true);
}

void TForm_AnsichtEinstellen::AnlagePositionEinfuegenClick() {
  const int f = focusedField();
  if (f < 0) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  // The array is not written here. The entry gets the number when the field's text changes and
  // EditChange runs, which needs EditsLive at 1.
  upDown(f)->SetPosition(ClipboardValue);
  Modified = 1;
}

void TForm_AnsichtEinstellen::AnlagePositionEinfuegenAlleClick() {
  const int f = focusedField();
  if (f < 0) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  // Keeps EditChange from storing the number for the selected entry, which may be the picture. The
  // loop below does the storing, for the printers alone.
  EditsLive = 0;
  upDown(f)->SetPosition(ClipboardValue);
  EditsLive = 1;
  // Printer slots have no height of their own, and the picture keeps its
  // rectangle: only left, top and width go to every printer.
  if (f < 3) {
    auto& a = array(f);
    // Starts at 1 to pass over the picture at entry 0.
    for (int k = 1; k < layoutfile::kEntries; ++k) a[std::size_t(k)] = ClipboardValue;
  }
  if (RefreshView) RefreshView();
  // Fills the fields from the arrays again. With the picture selected, its own unchanged number
  // replaces the pasted one in the field.
  ShowSelectedItem();
  Modified = 1;
}

// ---------------------------------------------------------------- entries

void TForm_AnsichtEinstellen::SelectFirstItem() {
  SelectedItem = 0;
  ShowSelectedItem();
}

void TForm_AnsichtEinstellen::ShowSelectedItem() {
  // Brings back an index that was stepped past either end, so the arrow handlers can count without
  // a check.
  SelectedItem = std::clamp(SelectedItem, 0, layoutfile::kEntries - 1);
  SpeedButton_Down->setEnabled(SelectedItem > 0);
  SpeedButton_Up->setEnabled(SelectedItem < layoutfile::kEntries - 1);
  const int k = SelectedItem;
  const bool picture = k == 0;
  // The slots form three rows of ten, each numbered from 1: entry 14 is number 4 of the second row
  // and entry 25 number 5 of the third.
  if (picture)
    GroupBox_Bild->setTitle(PictureText);
  else if (k <= 10)
    GroupBox_Bild->setTitle(QStringLiteral("%1 %2").arg(Lan1Text).arg(k));
  else if (k <= 20)
    GroupBox_Bild->setTitle(QStringLiteral("%1 %2").arg(Lan2Text).arg(k - 10));
  else
    GroupBox_Bild->setTitle(QStringLiteral("%1 %2").arg(ComText).arg(k - 20));
  // The load button and the height row belong to the picture alone and are hidden for a printer.
  for (QWidget* w : {static_cast<QWidget*>(SpeedButton_BildLaden), static_cast<QWidget*>(Label_BildHoehe),
                     static_cast<QWidget*>(Edit_BildHoehe), static_cast<QWidget*>(UpDown_BildHoehe)})
    w->setVisible(picture);
  writeFields(k);
  // While the window is hidden, as when a layout is loaded before it is shown, the page is not
  // asked to place the item.
  if (isVisible() && PlaceLayoutItem) PlaceLayoutItem(k - 1);
}

void TForm_AnsichtEinstellen::SpeedButton_UpClick() {
  ++SelectedItem;
  ShowSelectedItem();
}

void TForm_AnsichtEinstellen::SpeedButton_DownClick() {
  --SelectedItem;
  ShowSelectedItem();
}

// ---------------------------------------------------------------- show and close

void TForm_AnsichtEinstellen::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimized window is
  // restored. FormShow must not run then, as it would select the first entry and clear Modified in
  // the middle of editing.
  if (!event->spontaneous()) FormShow();
}

void TForm_AnsichtEinstellen::FormShow() {
  // The size has to be final before the move, because centring uses it: a main window at x 100
  // with width 1000 and a dialog of width 200 give x = 100 + 500 - 100 = 500.
  adjustSize();
  MainServices* m = mainServices();
  if (QWidget* main = m ? m->Window() : nullptr) {
    move(main->x() + main->width() / 2 - width() / 2, main->y() + main->height() / 2 - height() / 2);
    for (QWidget* w : {Panel_Top, BottomPanel}) {
      // The colour shows because both panels were set to fill their own background.
      QPalette p = w->palette();
      p.setColor(QPalette::Window, m->FormColour());
      w->setPalette(p);
    }
  }
  SelectFirstItem();
  if (SwitchToOverview) SwitchToOverview();
  // The markers and the switched-off pages last as long as the window is open; FormClose reverses
  // both.
  if (ShowLayoutMarkers) ShowLayoutMarkers(true);
  if (RefreshView) RefreshView();
  if (EnablePages) EnablePages(false);
  if (platform::FileExists(LayoutPath))
    setCaptionFor(LayoutPath);
  else
    setWindowTitle(TitleText);
  // Comes last, so the window opens as unchanged even when an earlier newLayout had marked the
  // layout as modified.
  Modified = 0;
}

// Returns false when the window must stay open. Nothing has been changed by then, since the
// question comes before the first step of closing.
bool TForm_AnsichtEinstellen::FormClose() {
  if (Modified == 1) {
    const QString text =
        NotSavedText + QStringLiteral(" \n") + QStringLiteral("\n") + LeaveText + QStringLiteral(" \n") + QStringLiteral("\n");
    // Any answer other than Yes keeps the window and its edits.
    if (platform::ShowMessage(platform::MessageKind::Question, text) != platform::MessageAnswer::Yes) return false;
  }
  // Going back to the remembered layout drops unsaved edits, and also an import or a new layout
  // that was never saved. The paths must be read first, because LoadLayout works from them.
  LoadStartupSettings();
  LoadLayout();
  if (EnablePages) EnablePages(true);
  if (ShowLayoutMarkers) ShowLayoutMarkers(false);
  if (RefreshView) RefreshView();
  return true;
}

void TForm_AnsichtEinstellen::closeEvent(QCloseEvent* event) {
  // An ignored event keeps the window open, so declining the question stops OK, Enter and Escape
  // alike.
  if (FormClose())
    event->accept();
  else
    event->ignore();
}

// OK does not save. It closes the window by the same way as the keys, with the question about
// unsaved changes.
void TForm_AnsichtEinstellen::BitBtn_OKClick() { close(); }

void TForm_AnsichtEinstellen::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // Enter on the number pad carries the keypad modifier and has to pass; with Shift, Ctrl or Alt
  // held the keys do nothing here.
  if (modifiers & ~Qt::KeypadModifier) return;
  // Goes through close(), so that closeEvent and FormClose run and the page is set back.
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) close();
}

bool TForm_AnsichtEinstellen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    for (int f = 0; f < 4; ++f) {
      if (watched == edit(f)) {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        EditMouseDown(f, button);
        // Right and middle presses end here, so the field does not act on them after the menu was
        // opened. A left press goes on to the field to place its cursor.
        if (button != Qt::LeftButton) return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}
