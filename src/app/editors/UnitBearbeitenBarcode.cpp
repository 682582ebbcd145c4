/*
 * Builds the barcode frame and carries each accepted change through the barcode window into the
 * selected element. The window does the rendering and reaches this frame only through the
 * callbacks LinkWindow puts into it. A number field first checks and corrects its text, then runs
 * the store chain; the digits run it directly, and only when typed. Active gates both, so the
 * controls can be filled without writing to the element.
 */
#include "app/editors/UnitBearbeitenBarcode.h"

#include "app/widgets/WindowColours.h"
#include "editors/Unitbarcode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QValidator>

namespace {

QLineEdit* edit(QWidget* parent, const char* name, int x, int y, int w) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setGeometry(x, y, w, 21);
  e->setContextMenuPolicy(Qt::NoContextMenu);  // the empty popup menu
  wincolour::setFieldColour(e, elementui::kFieldColour);
  return e;
}

// Takes its place from the edit, which must have its geometry already: an edit at x 180, 45 wide,
// gets its arrows at x 225.
TUpDown* upDown(QWidget* parent, const char* name, QLineEdit* associate, int min, int max, bool wrap) {
  auto* u = new TUpDown(parent, elementui::ArrowOptions(min, max, 1, wrap), associate);
  u->setObjectName(QString::fromLatin1(name));
  u->setGeometry(associate->x() + associate->width(), associate->y(), 16, associate->height());
  return u;
}

// Limits what the user types to the type's length. Unlike the edit's own
// maximum length it leaves text set by the program whole, so the digits an
// element had come back unshortened after the type window is cancelled.
class LengthValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Holds until SetInputLimits brings the length of the chosen type.
  int Max = 200;
  // Invalid makes the edit refuse the keystroke, so typing stops at the limit.
  State validate(QString& input, int&) const override { return input.size() <= Max ? Acceptable : Invalid; }
};

}  // namespace

TFrame_BearbeitenBarcode::TFrame_BearbeitenBarcode(QWidget* owner) : TElementFrame(owner) {
  setObjectName(QStringLiteral("Frame_BearbeitenBarcode"));
  resize(645, 196);

  GroupBox_Eingabe = new QGroupBox(QStringLiteral("Strichcode Objekt"), this);
  GroupBox_Eingabe->setObjectName(QStringLiteral("GroupBox_Eingabe"));
  GroupBox_Eingabe->setGeometry(0, 0, 645, 95);
  Label_Eingabe = elementui::PlacedLabel(GroupBox_Eingabe, "Label_Eingabe", QStringLiteral("Eingabe:"), 12, 32);
  Shape1 = new QFrame(GroupBox_Eingabe);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setGeometry(90, 28, 90, 21);
  Shape1->setAutoFillBackground(true);
  Shape1->setStyleSheet(QStringLiteral("background-color: rgb(166, 202, 240);"));
  Edit_Eingabe = edit(GroupBox_Eingabe, "Edit_Eingabe", 90, 28, 120);
  Edit_Eingabe->setValidator(new LengthValidator(Edit_Eingabe));
  Edit_Eingabe->setText(QStringLiteral("0000000000000"));
  Label_EingabeWertebereich = elementui::PlacedLabel(GroupBox_Eingabe, "Label_EingabeWertebereich", QString(), 90, 58);
  Label_EingabeWertebereich->setMinimumWidth(300);

  GroupBox_BarcodeTyp = new QGroupBox(GroupText, this);
  GroupBox_BarcodeTyp->setObjectName(QStringLiteral("GroupBox_BarcodeTyp"));
  GroupBox_BarcodeTyp->setGeometry(0, 101, 645, 95);
  SpeedButton_BarcodeTyp = new QToolButton(GroupBox_BarcodeTyp);
  SpeedButton_BarcodeTyp->setObjectName(QStringLiteral("SpeedButton_BarcodeTyp"));
  SpeedButton_BarcodeTyp->setText(QStringLiteral("Öffnen"));
  SpeedButton_BarcodeTyp->setGeometry(12, 28, 90, 25);
  Label_Hoehe = elementui::PlacedLabel(GroupBox_BarcodeTyp, "Label_Hoehe", QStringLiteral("Höhe:"), 130, 32);
  Edit_Hoehe = edit(GroupBox_BarcodeTyp, "Edit_Hoehe", 180, 28, 45);
  UpDown_Hoehe = upDown(GroupBox_BarcodeTyp, "UpDown_Hoehe", Edit_Hoehe, 1, 1000, false);
  Label_Breite = elementui::PlacedLabel(GroupBox_BarcodeTyp, "Label_Breite", QStringLiteral("Breite:"), 260, 32);
  Edit_Breite = edit(GroupBox_BarcodeTyp, "Edit_Breite", 310, 28, 45);
  UpDown_Breite = upDown(GroupBox_BarcodeTyp, "UpDown_Breite", Edit_Breite, 1, 10, false);
  Label_Winkel = elementui::PlacedLabel(GroupBox_BarcodeTyp, "Label_Winkel", QStringLiteral("Winkel:"), 390, 32);
  Edit_Winkel = edit(GroupBox_BarcodeTyp, "Edit_Winkel", 440, 28, 45);
  UpDown_Winkel = upDown(GroupBox_BarcodeTyp, "UpDown_Winkel", Edit_Winkel, -179, 180, true);
  CheckBox_Proportional = new QCheckBox(QStringLiteral("Proportional"), GroupBox_BarcodeTyp);
  CheckBox_Proportional->setObjectName(QStringLiteral("CheckBox_Proportional"));
  CheckBox_Proportional->move(520, 30);
  CheckBox_Proportional->setEnabled(false);

  // Connected after the digits are preset above, so that text starts no store.
  connect(Edit_Eingabe, &QLineEdit::textChanged, this, [this] { Edit_EingabeChange(); });
  connect(Edit_Hoehe, &QLineEdit::textChanged, this, [this] { Edit_HoeheChange(); });
  connect(Edit_Breite, &QLineEdit::textChanged, this, [this] { Edit_BreiteChange(); });
  connect(Edit_Winkel, &QLineEdit::textChanged, this, [this] { Edit_WinkelChange(); });
  connect(SpeedButton_BarcodeTyp, &QToolButton::clicked, this, [this] { SpeedButton_BarcodeTypClick(); });
  // Reads the global at each call, so the window may be created after this frame.
  Window = [] { return Form_Barcode; };
  Active = 0;
}

TForm_Barcode* TFrame_BearbeitenBarcode::window() const { return Window ? Window() : nullptr; }

// The callbacks replace those of any frame linked before, so the window serves the frame that
// linked last. They capture this frame and read its controls when called, not when linked, so the
// frame must live as long as the window can call them.
void TFrame_BearbeitenBarcode::LinkWindow(TForm_Barcode* w) {
  if (!w) return;
  TBarcodeFrameLink& link = w->FrameLink;
  link.Inputs = [this] {
    editors::BarcodeInputs in;
    in.Input = Edit_Eingabe->text();
    // The numbers come from the up-downs, not from the fields, so a field that is empty or red
    // still yields its last accepted value.
    in.Height = UpDown_Hoehe->Position();
    in.Module = UpDown_Breite->Position();
    in.Angle = UpDown_Winkel->Position();
    return in;
  };
  link.SetInput = [this](const QString& text) { Edit_Eingabe->setText(text); };
  link.SetInputLimits = [this](int maxLength, int width, const QString&) {
    // validator() hands out a const pointer, hence the cast before the limit can be changed.
    if (auto* v = const_cast<LengthValidator*>(dynamic_cast<const LengthValidator*>(Edit_Eingabe->validator())))
      v->Max = maxLength;
    Edit_Eingabe->resize(width + 12, Edit_Eingabe->height());
    Shape1->resize(Edit_Eingabe->size());
    const QString* range = nullptr;
    // The length alone picks the range text: 13 shows the EAN 13 text, 12 its Check variant, one
    // digit shorter. A length not listed here clears the label.
    switch (maxLength) {
      case 2: range = &RangeTextEan2; break;
      case 5: range = &RangeTextEan5; break;
      case 8: range = &RangeTextEan8; break;
      case 7: range = &RangeTextEan8Check; break;
      case 13: range = &RangeTextEan13; break;
      case 12: range = &RangeTextEan13Check; break;
      default: break;
    }
    Label_EingabeWertebereich->setText(range ? *range : QString());
    Label_EingabeWertebereich->adjustSize();
    GroupBox_Eingabe->update();
  };
  link.SetTypeCaption = [this](const QString& caption) { GroupBox_BarcodeTyp->setTitle(caption); };
  link.CaptionText = [this] { return GroupText; };
  link.Target = [this] { return Text; };
}

// Active is set last, so nothing is written into the element while the frame is being brought up.
void TFrame_BearbeitenBarcode::ShowElement() {
  CheckBox_Proportional->setChecked(false);
  CheckBox_Proportional->setEnabled(false);
  setEnabled(true);
  show();
  raise();
  setFocus();
  Active = 1;
}

// The link is renewed first, because the steps after it work on whichever frame the window is
// linked to. The order matters: the picture is rendered with the type's settings, then turned,
// then stored. The type is the one already chosen, so the input limits are not applied again.
// Without a window or a print text nothing happens, not even a redraw.
void TFrame_BearbeitenBarcode::storeChain() {
  TForm_Barcode* w = window();
  if (!w || !Text) return;
  LinkWindow(w);
  const QString t = w->ComboBox_BarcodeTyp->currentText();
  w->SelectType(t);
  w->UpdateTypeCaption(t);
  w->ApplySettings(t);
  w->RenderBarcode(t);
  w->RotateImage(t);
  w->StoreToElement(t);
  changed();
}

void TFrame_BearbeitenBarcode::Edit_EingabeChange() {
  // Only what the user typed; text the program sets is not stored.
  if (Active == 1 && Edit_Eingabe->isModified()) storeChain();
}

// Checks one number field and stores the element once its text is the plain form of a value in
// range. A module width of "12" is cut to 10 and written back, and the change signal of "10" then
// does the storing. Text that is no number, or too large for an int, falls back to the last
// position in the same way.
void TFrame_BearbeitenBarcode::numberChange(QLineEdit* e, TUpDown* u, bool angle) {
  if (Active == 0) {
    wincolour::setFieldColour(e, elementui::kFieldColour);
    return;
  }
  const QString text = e->text().trimmed();
  // A lone minus is the start of a negative angle, so it turns the field red instead of being
  // replaced. Height and width have no negative values; there it counts as text that is no number.
  if (text.isEmpty() || (angle && text == QLatin1String("-"))) {
    wincolour::setFieldColour(e, elementui::kInvalidColour);
    return;
  }
  wincolour::setFieldColour(e, elementui::kFieldColour);
  bool ok = false;
  int value = text.toInt(&ok);
  if (!ok) value = u->Position();
  // Both mean the same turn, but the range runs from -179 to 180; the clamp alone would make -179
  // of it.
  if (angle && value == -180) value = 180;
  value = std::clamp(value, u->Min, u->Max);
  u->TakePosition(value);
  // Compares the untrimmed text, so spaces around a valid number are removed as well.
  if (e->text() != QString::number(value)) {
    // The rewritten text comes back here as a valid value and is stored then.
    e->setText(QString::number(value));
    return;
  }
  storeChain();
}

void TFrame_BearbeitenBarcode::Edit_HoeheChange() { numberChange(Edit_Hoehe, UpDown_Hoehe, false); }
void TFrame_BearbeitenBarcode::Edit_BreiteChange() { numberChange(Edit_Breite, UpDown_Breite, false); }
void TFrame_BearbeitenBarcode::Edit_WinkelChange() { numberChange(Edit_Winkel, UpDown_Winkel, true); }

// Type and digits are saved before the window opens, since both can change while it is shown.
// ShowModal, when set, takes the place of exec and must return the same results.
void TFrame_BearbeitenBarcode::SpeedButton_BarcodeTypClick() {
  TForm_Barcode* w = window();
  if (!w) return;
  SpeedButton_BarcodeTyp->repaint();
  LinkWindow(w);
  w->SavedType = w->ComboBox_BarcodeTyp->currentText();
  w->SavedInput = Edit_Eingabe->text();
  const int result = ShowModal ? ShowModal(w) : w->exec();
  if (result == 2) {
    // Back to the type and digits the element had when the button was pressed.
    Edit_Eingabe->setText(w->SavedInput);
    const QString t = w->SavedType;
    // setText has cleared the modified flag, so the restored digits do not start the store chain
    // themselves and these steps must do it. Unlike there, the input limits are applied too,
    // because another type may have been tried in the window.
    w->SelectType(t);
    w->UpdateTypeCaption(t);
    w->ApplySettings(t);
    w->ApplyInputLimits(t);
    w->RenderBarcode(t);
    w->RotateImage(t);
    w->StoreToElement(t);
  }
  changed();
}
