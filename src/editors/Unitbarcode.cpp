/*
 * Builds the small dialog for choosing an EAN type and passes each request about a barcode on to
 * its own renderer. A type picked by the user runs the whole chain: caption, settings, default
 * input, input limits, rendering, rotation and storing. The barcode frame is reached only through
 * the callbacks in FrameLink, and a step whose callback is unset is skipped or falls back to a
 * default. The constructor registers the renderer as the shared one and the destructor withdraws
 * it, so the shared renderer lives no longer than this window.
 */
#include "editors/Unitbarcode.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/KeyPreview.h"
#include "platform/MessageService.h"
#include "platform/WindowHelpers.h"

TForm_Barcode::TForm_Barcode(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Form_Barcode"));
  setWindowTitle(QStringLiteral("Strichcode"));
  // With CustomizeWindowHint only the listed title bar parts appear, so there is no close button
  // and the dialog ends through its buttons or the keyboard.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  QFont f(QStringLiteral("Verdana"));
  f.setPointSize(8);
  setFont(f);
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Panel_Mitte = new QWidget(this);
  Panel_Mitte->setObjectName(QStringLiteral("Panel_Mitte"));
  auto* middle = new QVBoxLayout(Panel_Mitte);
  GroupBox_BarcodeTyp = new QGroupBox(Panel_Mitte);
  GroupBox_BarcodeTyp->setObjectName(QStringLiteral("GroupBox_BarcodeTyp"));
  auto* row = new QHBoxLayout(GroupBox_BarcodeTyp);
  Label_BarcodeTyp = new QLabel(QStringLiteral("Typ:"), GroupBox_BarcodeTyp);
  Label_BarcodeTyp->setObjectName(QStringLiteral("Label_BarcodeTyp"));
  ComboBox_BarcodeTyp = new QComboBox(GroupBox_BarcodeTyp);
  ComboBox_BarcodeTyp->setObjectName(QStringLiteral("ComboBox_BarcodeTyp"));
  // The order must match TBarcodeRenderer::TypeIndex, because SelectType uses that number directly
  // as the combo box index.
  ComboBox_BarcodeTyp->addItems({QStringLiteral("EAN-2"), QStringLiteral("EAN-5"), QStringLiteral("EAN-8"),
                                 QStringLiteral("EAN-13")});
  platform::setBackgroundColour(ComboBox_BarcodeTyp, platform::colourFromBgr(15780518));
  row->addWidget(Label_BarcodeTyp);
  row->addWidget(ComboBox_BarcodeTyp);
  middle->addWidget(GroupBox_BarcodeTyp);
  layout->addWidget(Panel_Mitte);

  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  BottomPanel->setFixedHeight(56);
  auto* bottom = new QHBoxLayout(BottomPanel);
  BitBtn_OK = new QPushButton(QStringLiteral("OK"), BottomPanel);
  BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
  BitBtn_OK->setProperty("Tag", 10);
  BitBtn_OK->setDefault(true);
  BitBtn_Cancel = new QPushButton(QStringLiteral("Abbrechen"), BottomPanel);
  BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
  BitBtn_Cancel->setProperty("Tag", 11);
  bottom->addStretch();
  bottom->addWidget(BitBtn_OK);
  bottom->addWidget(BitBtn_Cancel);
  layout->addWidget(BottomPanel);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(BitBtn_OK, &QPushButton::clicked, this, [this] { BitBtn_OKClick(); });
  connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { BitBtn_CancelClick(); });
  // activated fires only for a choice made by the user, so SelectType can set the index without
  // starting a new rendering.
  connect(ComboBox_BarcodeTyp, qOverload<int>(&QComboBox::activated), this, [this] { ComboBox_BarcodeTypChange(); });
  platform::InstallDialogKeys(
      this,
      [this] { emit printRequested(); },
      [] {
        // Tested at the key press, not here, so the main window may lend ShowHelp after this
        // dialog is built.
        if (ShowHelp) ShowHelp();
      });
  editors::TBarcodeRenderer::SetShared(&Renderer);
}

// The shared pointer is cleared only while it still points at this Renderer; a renderer registered
// later by someone else stays in place.
TForm_Barcode::~TForm_Barcode() {
  if (&editors::TBarcodeRenderer::Shared() == &Renderer) editors::TBarcodeRenderer::SetShared(nullptr);
}

void TForm_Barcode::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (MainWindow && MainWindow()) platform::centreOver(this, MainWindow());
  if (FormColour) platform::setBackgroundColour(BottomPanel, FormColour());
  // Dialog push buttons are autoDefault, so with the focus here Enter presses Cancel although OK
  // is the default button.
  BitBtn_Cancel->setFocus();
}

// An unknown type has a negative index, which leaves the combo box with no selection.
void TForm_Barcode::SelectType(const QString& t) {
  ComboBox_BarcodeTyp->setCurrentIndex(editors::TBarcodeRenderer::TypeIndex(t));
}

// Builds on the frame's plain caption each time, so type names do not pile up: "Code" with EAN-8
// becomes "Code (EAN-8)", and an unknown type shows just "Code".
void TForm_Barcode::UpdateTypeCaption(const QString& t) {
  if (!FrameLink.SetTypeCaption) return;
  const QString caption = FrameLink.CaptionText ? FrameLink.CaptionText() : QString();
  FrameLink.SetTypeCaption(editors::TBarcodeRenderer::TypeIndex(t) >= 0
                               ? caption + QStringLiteral(" (") + t + QStringLiteral(")")
                               : caption);
}

void TForm_Barcode::ApplySettings(const QString& t) {
  if (!FrameLink.Inputs) return;
  Renderer.ApplySettings(t, FrameLink.Inputs());
}

void TForm_Barcode::ApplyInputLimits(const QString& t) {
  int length = 0, width = 0;
  Renderer.InputLimits(t, length, width);
  if (FrameLink.SetInputLimits) FrameLink.SetInputLimits(length, width, t);
}

void TForm_Barcode::SetDefaultInput(const QString& t) {
  const QString input = Renderer.SetDefaultInput(t);
  if (FrameLink.SetInput) FrameLink.SetInput(input);
}

// Without an edited print text the rendering still runs, with colour mode 1.
void TForm_Barcode::RenderBarcode(const QString& t) {
  TFrame_Drucktext* target = FrameLink.Target ? FrameLink.Target() : nullptr;
  Renderer.RenderBarcode(t, target ? target->ColourMode : 1);
}

void TForm_Barcode::StoreToElement(const QString& t) {
  TFrame_Drucktext* target = FrameLink.Target ? FrameLink.Target() : nullptr;
  if (target) Renderer.StoreToElement(t, *target);
}

// The order matters: the settings are read from the frame before the default input replaces its
// text, and storing comes last so that the element gets the result of rendering and rotation.
void TForm_Barcode::ComboBox_BarcodeTypChange() {
  const QString t = ComboBox_BarcodeTyp->currentText();
  UpdateTypeCaption(t);
  ApplySettings(t);
  SetDefaultInput(t);
  ApplyInputLimits(t);
  RenderBarcode(t);
  RotateImage(t);
  StoreToElement(t);
}
