#pragma once
// The started program with a new group whose print texts carry one text
// element each, labelled "T<slot>", and helpers to open the editor on a
// slot and to read the slots back from disk.
#include "app/editors/Unitbearbeiten.h"
#include "app/main/commands/MainCmdsFixture.h"

#include <QFile>
#include <QLineEdit>

namespace editorpage {

class EditorPageTest : public maincmds::MainCmdsTest {
 public:
  TFrame_Bearbeiten* e() const { return mainWindow(m).FrameBearbeiten(); }
  TDrucktextBearbeiten* d() const { return e()->Frame_DrucktextBearbeiten; }

  // Rewrites slot i with one text element reading `label`.
  void label(int i, const QString& text, int printLength = -1) {
    TFrame_Drucktext f;
    const QString path = g->GetPrintTextPath(i);
    ASSERT_EQ(f.LoadFromFile(path), 0) << path.toStdString();
    putText(f, text);
    if (printLength > 0) f.PrintLength = printLength;
    f.UpdatePixelChecksum();
    f.UpdateParameterChecksum();
    f.UpdateChecksums();
    ASSERT_EQ(f.SaveToFile(path), 0);
    g->SelectPrintText(i);
    ASSERT_EQ(g->ReloadCurrent(path), 0);
  }
  // A new group of the type with its texts labelled "T0", "T1", ...
  void labelledGroup(int type) {
    newGroup(type);
    for (int i = 0; i < g->GetCount(); ++i) label(i, QStringLiteral("T%1").arg(i));
    mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->hide();
    recorder.clear();
  }
  // Element 1 of a print text reads `text` (what the text frame would do).
  static void putText(TFrame_Drucktext& f, const QString& text) {
    f.Deselect();
    f.SelectedImage = f.GetElementImage(1);
    f.SelectedParameter = f.GetElementParameter(1);
    f.SetTextElement(text, 0, -1, 20);
    f.Deselect();
  }
  void open(int index) {
    g->SelectPrintText(index);
    mainWindow(m).BearbeitenBearbeitenClick(m);
    ASSERT_FALSE(e()->isHidden());
  }
  // What slot i holds on disk.
  struct Stored {
    QString text;
    int leadIn = -1;
    int orientation = -1;
    int printLength = -1;
  };
  Stored stored(int i) const {
    TFrame_Drucktext f;
    Stored s;
    if (f.LoadFromFile(g->GetPrintTextPath(i)) != 0) return s;
    s.text = f.GetElementImage(1)->Visible ? *f.GetElementParameter(1) : QString();
    s.leadIn = f.LeadIn;
    s.orientation = f.Orientation;
    s.printLength = f.PrintLength;
    return s;
  }
  QByteArray bytes(int i) const {
    QFile file(g->GetPrintTextPath(i));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QLineEdit* edit(const char* row) const { return e()->ParameterEdit(QString::fromLatin1(row)); }
  int errorBoxes() const {
    int n = 0;
    for (const auto& b : recorder.boxes()) n += b.kind == platform::MessageKind::Error;
    return n;
  }
};

}  // namespace editorpage
