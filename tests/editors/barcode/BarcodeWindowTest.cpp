// The barcode window as the type dialog of the barcode frame.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include "editors/Unitbarcode.h"
#include "model/DrucktextUnit.h"

namespace {

// The frame's side of the window, recorded.
struct FakeFrame {
  // Bar height 60, module width 2 and angle 0. The test meets them again in the stored BarHeight
  // and in the element picture of 67 * 2 by 60 pixels.
  editors::BarcodeInputs inputs{QStringLiteral("123456789012"), 60, 2, 0};
  QString shownInput, caption;
  int maxLength = -1, width = -1;
  TFrame_Drucktext text;

  // The callbacks capture this object by address, so it must stay in place while the window can
  // still call them. Attach it before the first window call that reaches the frame.
  void attach(TForm_Barcode& w) {
    w.FrameLink.Inputs = [this] { return inputs; };
    w.FrameLink.SetInput = [this](const QString& s) { shownInput = s; };
    w.FrameLink.SetInputLimits = [this](int l, int wd, const QString&) {
      maxLength = l;
      width = wd;
    };
    w.FrameLink.CaptionText = [] { return QStringLiteral("Strichcode"); };
    w.FrameLink.SetTypeCaption = [this](const QString& c) { caption = c; };
    w.FrameLink.Target = [this] { return &text; };
  }
};

}  // namespace

TEST(BarcodeWindowDialog, ChoosingATypeReplacesTheElementByItsDefault) {
  TForm_Barcode w;
  FakeFrame frame;
  frame.attach(w);
  // A barcode element to work on, placed through the designer.
  TDesignerEditorLink link;
  // The link must be set before the mouse press below, so that the window can supply the defaults
  // of the new element.
  link.InitBarcodeDefaults = [&w](TFrame_Drucktext& t) { w.InitDefaults(t); };
  frame.text.EditorLink = &link;
  frame.text.SetRaster(1, 1, 1, 1);
  frame.text.SetMode(20);
  frame.text.SetInsertKind(40);
  frame.text.Panel_HintergrundMouseDown(drucktext::mbLeft, 600, 100);

  w.SelectType(QStringLiteral("EAN-8"));
  EXPECT_EQ(w.ComboBox_BarcodeTyp->currentIndex(), 2);
  // The test calls the change handler itself, after checking that SelectType has moved the box to
  // the right entry.
  w.ComboBox_BarcodeTypChange();
  EXPECT_EQ(frame.shownInput, QStringLiteral("0000000"));
  EXPECT_EQ(frame.caption, QStringLiteral("Strichcode (EAN-8)"));
  EXPECT_EQ(frame.maxLength, 7);
  EXPECT_EQ(frame.width, 55);
  struct_BARCODE_PARAMETER p;
  ASSERT_EQ(frame.text.GetBarcodeParameter(p), 0);
  EXPECT_EQ(p.Fields[struct_BARCODE_PARAMETER::Type], QStringLiteral("EAN-8"));
  EXPECT_EQ(p.Fields[struct_BARCODE_PARAMETER::Digits], QStringLiteral("0000000"));
  EXPECT_EQ(p.Fields[struct_BARCODE_PARAMETER::BarHeight], QStringLiteral("60"));
  // Seven zeros give the weighted sum 0 and so the check digit 0, which makes eight zeros. The
  // symbol has 3 + 28 + 5 + 28 + 3 = 67 modules, 134 pixels at module width 2.
  EXPECT_EQ(w.Renderer.Barcode_EAN8.GetFullEncoded(), QStringLiteral("00000000"));
  EXPECT_EQ(frame.text.GetElementImage(1)->Picture.size(), QSize(67 * 2, 60));

  // A name that is none of the four changes no component and no element.
  w.SelectType(QString());
  EXPECT_EQ(w.ComboBox_BarcodeTyp->currentIndex(), -1);
  w.UpdateTypeCaption(QString());
  EXPECT_EQ(frame.caption, QStringLiteral("Strichcode"));
  w.SetDefaultInput(QString());
  EXPECT_EQ(frame.shownInput, QString());
  w.ApplyInputLimits(QString());
  // An unknown name still reaches the frame: the limit drops from 7 to 2 instead of keeping the
  // value of the last type.
  EXPECT_EQ(frame.maxLength, 2);
  w.ApplySettings(QString());
  w.RenderBarcode(QString());
  EXPECT_TRUE(w.Renderer.Image_Bearbeiten.Picture.isNull());
  w.StoreToElement(QString());
  ASSERT_EQ(frame.text.GetBarcodeParameter(p), 0);
  EXPECT_EQ(p.Fields[struct_BARCODE_PARAMETER::Type], QStringLiteral("EAN-8"));
}

TEST(BarcodeWindowDialog, OkAndCancelEndWithTheirResults) {
  TForm_Barcode w;
  // The timer is queued before exec() blocks and fires once the dialog's event loop runs. Without
  // it the test would wait for a user.
  QTimer::singleShot(0, &w, [&w] { w.BitBtn_OK->click(); });
  EXPECT_EQ(w.exec(), 1);
  QTimer::singleShot(0, &w, [&w] { w.BitBtn_Cancel->click(); });
  EXPECT_EQ(w.exec(), 2);
  QTimer::singleShot(0, &w, [&w] { w.close(); });
  // Closing the window without a button counts as Cancel.
  EXPECT_EQ(w.exec(), 2);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Strichcode"));
  EXPECT_EQ(&editors::TBarcodeRenderer::Shared(), &w.Renderer);
}
