// Edit commands of the group page's tool menu: open the element editor on
// the current print text (with its partners for pairs and sets), add, clear,
// remove, copy, cut and paste print texts, and start the type conversion.
// Every command checks its own preconditions (the keyboard map calls the
// handlers directly) and ends a refusal with the error beep alone.
#include "app/editors/EditedGroup.h"
#include "app/group/UnitGruppeKonvertieren.h"
#include "app/group/UnitAuswahl.h"
#include "app/main/UnitMain.h"
#include "platform/MessageService.h"

#include <QAction>
#include <QDialog>
#include <QEventLoop>
#include <QFrame>
#include <QPointer>
#include <QToolButton>

namespace {

// These items switch together in SetPasteItemsEnabled after a copy or cut, so this list decides
// which menu entries follow the clipboard's state.
const char* const kPasteItems[] = {"BearbeitenEinfuegen",           "BearbeitenEinfuegenObjekte",
                                   "BearbeitenEinfuegenParameter",  "BearbeitenEinfuegenObjekte2",
                                   "BearbeitenEinfuegenParameter2", "BearbeitenEinfuegenAlle",
                                   "BearbeitenEinfuegenAlleObjekte", "BearbeitenEinfuegenAlleParameter",
                                   "BearbeitenEinfuegenAlle2"};

// Paste modes of the group panel's clipboard.
enum PasteMode { PasteAll = 0, PasteElements = 1, PasteParameters = 2, PasteX = 3, PasteXWait = 4, PasteY = 5 };

}  // namespace

// The group page as the element editor writes into it.
class TForm_Main::PageEditedGroup final : public EditedGroup {
 public:
  // Keeps only a reference to the form. The form owns this adapter through editedGroup_, so the
  // reference stays valid for the adapter's life.
  explicit PageEditedGroup(TForm_Main& main) : main_(main) {}
  int CurrentIndex() const override { return main_.FrameAuswahl->GetCurrentIndex(); }
  int GroupType() const override { return main_.FrameAuswahl->GetGroupType(); }
  void SelectPrintText(int index) override { main_.FrameAuswahl->SelectPrintText(index); }
  void ReloadCurrent(const QString& path) override { main_.FrameAuswahl->ReloadCurrent(path); }
  void ShowSlots() override { main_.FrameAuswahl->SetView(-1, -1, -1, -1); }
  // Uses the same signal as editDone: a visible save button means the group has unsaved changes.
  void MarkUnsaved() override { main_.SpeedButton_DrucktextgruppeSpeichern->setVisible(true); }
  void ShowPage() override { main_.FrameAuswahl->ShowFrame(); }
  void HidePage() override { main_.FrameAuswahl->HideFrame(); }

 private:
  TForm_Main& main_;
};

// ------------------------------------------------------------------ wiring

void TForm_Main::wireEditorPage() {
  TFrame_Bearbeiten* e = FrameBearbeiten;
  // The form keeps ownership and the editor gets a raw pointer, so editedGroup_ must not be reset
  // while the editor can still call it. Run this wiring once: a second run would connect each
  // lambda again and handle each signal twice.
  editedGroup_ = std::make_unique<PageEditedGroup>(*this);
  e->SetEditedGroup(editedGroup_.get());
  connect(e, &TFrame_Bearbeiten::frameEnabled, this, [this](bool on) { enableFrame(on); });
  connect(e, &TFrame_Bearbeiten::pageCaptionShown, this, [this](const QString& text) { showPageCaption(text); });
  connect(e, &TFrame_Bearbeiten::groupCaptionShown, this, [this] { showGroupCaption(); });
  connect(e, &TFrame_Bearbeiten::exportEnabled, this, [this](bool on) { SpeedButton_Exportieren->setEnabled(on); });
  connect(e, &TFrame_Bearbeiten::editToolsShown, this, [this](bool show) { showEditTools(show); });
}

// ------------------------------------------------------------------ helpers

void TForm_Main::SetPasteItemsEnabled(bool enabled) {
  // A name without an action is skipped, so the list may hold entries that Item does not find.
  for (const char* name : kPasteItems)
    if (QAction* a = Item(QString::fromLatin1(name))) a->setEnabled(enabled);
}

// Tries three routes in order: the ShowModal hook if set, a dialog's own exec, then a hand-made
// modal loop for other widgets. The return value is the hook's or dialog's result. A null window
// and a plain window both give 0, which equals QDialog::Rejected.
int TForm_Main::ShowWindowModal(QWidget* window) {
  if (!window) return 0;
  if (ShowModal) return ShowModal(window);
  if (auto* dialog = qobject_cast<QDialog*>(window)) return dialog->exec();
  // A plain window: modal for the program until it is closed.
  window->setWindowModality(Qt::ApplicationModal);
  // The modality must be set before this call, because Qt applies a change to a visible window
  // only after it is hidden and shown again.
  window->show();
  QEventLoop loop;
  // The guard turns null if the window is deleted while its events are handled, for example when
  // it deletes itself on close. The loop then ends instead of touching a dead object.
  QPointer<QWidget> guard = window;
  while (guard && guard->isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
  return 0;
}

// A long group operation (load, save, export, import) shows the busy panel
// and keeps the window responsive; commands that arrive meanwhile would
// change the group under it.
bool TForm_Main::groupBusy() const {
  // isHidden reads the panel's own state, not whether it is on screen, so the panel still counts
  // as busy while its parent is not shown.
  return !Panel_DruckerSuchen->isHidden() || FrameAuswahl->IsBusy();
}

// This check can act, since it tries to lift the write protection, and then reads Locked again
// because the attempt may leave it at 1. Callers therefore put it after their passive checks, so a
// command refused for another reason does not touch the protection.
bool TForm_Main::editUnlocked() {
  if (FrameAuswahl->Locked != 1) return true;
  DeactivateWriteProtection();
  return FrameAuswahl->Locked != 1;
}

// The count must exceed one whole unit. With a unit of 2, a count of 2 is refused and 4 passes. A
// type whose unit size is 0 is refused at any count.
bool TForm_Main::editCountRule() {
  const int unit = TFrame_Auswahl::UnitSize(FrameAuswahl->GetGroupType());
  return unit > 0 && FrameAuswahl->GetCount() > unit;
}

// Pass true where the number of free places may have changed, so that the add item is enabled
// again or greyed to match.
void TForm_Main::editDone(bool refreshNew) {
  if (refreshNew) Item(QStringLiteral("BearbeitenHinzufgenDrucktext"))->setEnabled(FrameAuswahl->GetFreeCount() > 0);
  SpeedButton_DrucktextgruppeSpeichern->show();
}

// A group without print texts first gets one through "Neu", with that
// command's own guards; false (already beeped) when it refused.
bool TForm_Main::editEnsurePrintText() {
  // The add handler returns nothing, so success is read from the count afterwards.
  if (FrameAuswahl->GetCount() > 0) return true;
  BearbeitenHinzufgenDrucktextClick(this);
  return FrameAuswahl->GetCount() > 0;
}

int TForm_Main::copyCurrent() {
  // A hook set in GroupClipboard takes precedence over the group panel, here and in cutCurrent.
  // Callers read 0 as success on either route.
  return GroupClipboard.CopyCurrent ? GroupClipboard.CopyCurrent() : FrameAuswahl->CopyCurrent();
}

int TForm_Main::cutCurrent() {
  return GroupClipboard.CutCurrent ? GroupClipboard.CutCurrent() : FrameAuswahl->CutCurrent();
}

// ------------------------------------------------------------- the commands

void TForm_Main::BearbeitenHinzufgenDrucktextClick(QObject*) {
  // The add itself is the last operand, so it runs only once the guards have passed, and a nonzero
  // result ends in the same beep as a refusal.
  if (groupBusy() || !Item(QStringLiteral("BearbeitenHinzufgenDrucktext"))->isEnabled() || !editUnlocked() ||
      FrameAuswahl->AddPrintText() != 0) {
    platform::ErrorBeep();
    return;
  }
  editDone(true);
}

void TForm_Main::BearbeitenEntfernenClick(QObject*) {
  // The count rule and the current index stand in for a menu item check here. RemoveCurrent comes
  // last for the same reason as the add above.
  if (groupBusy() || !editCountRule() || FrameAuswahl->GetCurrentIndex() < 0 || !editUnlocked() ||
      FrameAuswahl->RemoveCurrent() != 0) {
    platform::ErrorBeep();
    return;
  }
  editDone(true);
}

void TForm_Main::BearbeitenKopierenClick(QObject*) {
  // Copying neither asks for the write protection to be lifted nor marks the group unsaved, so it
  // also works on a locked group.
  if (groupBusy() || !Item(QStringLiteral("BearbeitenKopieren"))->isEnabled() || FrameAuswahl->GetCount() < 1 ||
      FrameAuswahl->GetCurrentIndex() < 0) {
    platform::ErrorBeep();
    return;
  }
  const bool ok = copyCurrent() == 0;
  // A failed copy disables the paste items too, even if an earlier copy had enabled them.
  SetPasteItemsEnabled(ok);
  if (!ok) platform::ErrorBeep();
}

// The cut is attempted only after the copy returned 0, so a failed copy leaves the print text in
// place.
void TForm_Main::BearbeitenAusschneidenClick(QObject*) {
  if (groupBusy() || !editCountRule() || FrameAuswahl->GetCurrentIndex() < 0 || !editUnlocked()) {
    platform::ErrorBeep();
    return;
  }
  // A cut that fails after a good copy leaves the clipboard unusable.
  const bool ok = copyCurrent() == 0 && cutCurrent() == 0;
  SetPasteItemsEnabled(ok);
  if (!ok) {
    platform::ErrorBeep();
    return;
  }
  editDone(false);
}

// Clearing is a cut without the copy before it, and it leaves the paste items as they are. It does
// not apply editCountRule, so a group holding just one unit can be cleared although it cannot be
// cut.
void TForm_Main::BearbeitenLeerenClick(QObject*) {
  if (groupBusy() || !Item(QStringLiteral("BearbeitenAusschneiden"))->isEnabled() ||
      FrameAuswahl->GetCount() < 1 || FrameAuswahl->GetCurrentIndex() < 0 || !editUnlocked() ||
      cutCurrent() != 0) {
    platform::ErrorBeep();
    return;
  }
  editDone(false);
}

// Serves two kinds of paste. A head of 0 or more pastes the elements of that head and ignores
// mode; -1 pastes into the current print text by mode.
void TForm_Main::pasteIntoCurrent(QObject*, const char* guardItem, int mode, int head) {
  if (groupBusy() || !Item(QString::fromLatin1(guardItem))->isEnabled() || !editUnlocked()) {
    platform::ErrorBeep();
    return;
  }
  // No beep here, because the add command has already given it. The index is checked only
  // afterwards, since an empty group may just have received its first print text.
  if (!editEnsurePrintText()) return;
  if (FrameAuswahl->GetCurrentIndex() < 0) {
    platform::ErrorBeep();
    return;
  }
  // The paste's own result is not examined: whatever it did is on the group.
  if (head >= 0) {
    // The cast relies on the test above: -1 converted to unsigned would become a huge head number.
    if (GroupClipboard.PasteElementsOfHead) GroupClipboard.PasteElementsOfHead(unsigned(head));
    else FrameAuswahl->PasteElementsOfHead(unsigned(head));
  } else {
    if (GroupClipboard.PasteIntoCurrent) GroupClipboard.PasteIntoCurrent(mode);
    else FrameAuswahl->PasteIntoCurrent(unsigned(mode));
  }
  editDone(true);
}

// Unlike pasteIntoCurrent, this does not create a first print text: an empty group is refused with
// a beep.
void TForm_Main::pasteIntoAll(const char* guardItem, int mode) {
  if (groupBusy() || !Item(QString::fromLatin1(guardItem))->isEnabled() || FrameAuswahl->GetCount() < 1 ||
      !editUnlocked()) {
    platform::ErrorBeep();
    return;
  }
  if (GroupClipboard.PasteIntoAll) GroupClipboard.PasteIntoAll(mode);
  else FrameAuswahl->PasteIntoAll(unsigned(mode));
  editDone(false);
}

void TForm_Main::BearbeitenEinfuegenClick(QObject* s) { pasteIntoCurrent(s, "BearbeitenEinfuegen", PasteAll, -1); }
void TForm_Main::BearbeitenEinfuegenObjekteClick(QObject* s) {
  pasteIntoCurrent(s, "BearbeitenEinfuegenObjekte", PasteElements, -1);
}
// The K1 to K4 handlers share one guard item and pass a zero-based head, so K1 gives 0 and K4
// gives 3.
void TForm_Main::BearbeitenEinfuegenObjekteK1Click(QObject* s) {
  pasteIntoCurrent(s, "BearbeitenEinfuegenObjekte", PasteElements, 0);
}
void TForm_Main::BearbeitenEinfuegenObjekteK2Click(QObject* s) {
  pasteIntoCurrent(s, "BearbeitenEinfuegenObjekte", PasteElements, 1);
}
void TForm_Main::BearbeitenEinfuegenObjekteK3Click(QObject* s) {
  pasteIntoCurrent(s, "BearbeitenEinfuegenObjekte", PasteElements, 2);
}
void TForm_Main::BearbeitenEinfuegenObjekteK4Click(QObject* s) {
  pasteIntoCurrent(s, "BearbeitenEinfuegenObjekte", PasteElements, 3);
}
void TForm_Main::BearbeitenEinfuegenParameterClick(QObject* s) {
  pasteIntoCurrent(s, "BearbeitenEinfuegenParameter", PasteParameters, -1);
}
void TForm_Main::BearbeitenEinfuegenParameterXClick(QObject* s) {
  pasteIntoCurrent(s, "BearbeitenEinfuegenParameterX", PasteX, -1);
}
void TForm_Main::BearbeitenEinfuegenParameterXWartenClick(QObject* s) {
  pasteIntoCurrent(s, "BearbeitenEinfuegenParameterXWarten", PasteXWait, -1);
}
void TForm_Main::BearbeitenEinfuegenParameterYClick(QObject* s) {
  pasteIntoCurrent(s, "BearbeitenEinfuegenParameterY", PasteY, -1);
}
void TForm_Main::BearbeitenEinfuegenAlleClick(QObject*) { pasteIntoAll("BearbeitenEinfuegenAlle", PasteAll); }
void TForm_Main::BearbeitenEinfuegenAlleObjekteClick(QObject*) {
  pasteIntoAll("BearbeitenEinfuegenAlleObjekte", PasteElements);
}
void TForm_Main::BearbeitenEinfuegenAlleParameterClick(QObject*) {
  pasteIntoAll("BearbeitenEinfuegenAlleParameter", PasteParameters);
}
void TForm_Main::BearbeitenEinfuegenAlleParameterXClick(QObject*) {
  pasteIntoAll("BearbeitenEinfuegenAlleParameterX", PasteX);
}
void TForm_Main::BearbeitenEinfuegenAlleParameterXWartenClick(QObject*) {
  pasteIntoAll("BearbeitenEinfuegenAlleParameterXWarten", PasteXWait);
}
void TForm_Main::BearbeitenEinfuegenAlleParameterYClick(QObject*) {
  pasteIntoAll("BearbeitenEinfuegenAlleParameterY", PasteY);
}

void TForm_Main::KonvertierenClick(QObject*) {
  if (groupBusy() || !editUnlocked()) {
    platform::ErrorBeep();
    return;
  }
  // Converts the open group (not a new one).
  FormGruppeKonvertieren->NewGroupMode = 0;
  if (ShowModal) ShowModal(FormGruppeKonvertieren);
  else FormGruppeKonvertieren->Execute();
}

// ---------------------------------------------------------- element editor

void TForm_Main::BearbeitenBearbeitenClick(QObject*) {
  TFrame_Auswahl* g = FrameAuswahl;
  if (groupBusy() || !Item(QStringLiteral("BearbeitenBearbeiten"))->isEnabled() || !editUnlocked()) {
    platform::ErrorBeep();
    return;
  }
  if (!editEnsurePrintText()) return;
  // Read only after editEnsurePrintText, which may have added the print text that is now current.
  const int i = g->GetCurrentIndex();
  const int type = g->GetGroupType();
  const int unit = TFrame_Auswahl::UnitSize(type);
  // A unit size of 0 must stop here, as the unit branch below computes i % unit.
  if (i < 0 || unit == 0) {
    platform::ErrorBeep();
    return;
  }
  TFrame_Bearbeiten* editor = FrameBearbeiten;
  TFrame_Drucktext* designer = editor->Frame_DrucktextBearbeiten;
  // The editor writes the designer back over the working file on OK: a print
  // text that could not be read must not be opened (it would be saved empty).
  if (unit == 1) {
    // A single print text has no partners to differ from, so it counts as equal.
    editor->PartnersEqual = 1;
    designer->ClearPrintText();
    if (designer->LoadFromFile(g->GetCurrentPrintTextPath()) != 0) {
      designer->ClearPrintText();
      platform::ErrorBeep();
      return;
    }
  } else {
    // Rounds down to the unit's first member. With a unit of 4 and index 6, 6 - 2 gives 4, so
    // members 4 to 7 are loaded into partner frames 0 to 3.
    const int first = i - i % unit;
    bool equal = true;
    for (int k = 0; k < unit; ++k) {
      TFrame_Drucktext* p = editor->PartnerFrames[k];
      p->ClearPrintText();
      if (p->LoadFromFile(g->GetPrintTextPath(first + k)) != 0) {
        platform::ErrorBeep();
        return;
      }
      // Only the first ident word is compared, each member against member 0, so one mismatch marks
      // the whole unit as unequal.
      if (p->IdentWords[0] != editor->PartnerFrames[0]->IdentWords[0]) equal = false;
    }
    editor->PartnersEqual = equal ? 1 : 0;
    // The members of a unit print with the parameters of their first member.
    for (int k = 1; k < unit; ++k) editor->PartnerFrames[0]->CopyParametersTo(editor->PartnerFrames[k]);
    // The designer loads the current member from its own file, separately from the partner frames
    // filled above.
    designer->ClearPrintText();
    if (designer->LoadFromFile(g->GetCurrentPrintTextPath()) != 0) {
      designer->ClearPrintText();
      platform::ErrorBeep();
      return;
    }
    // The current print text need not be the first of its unit, so its own parameters are replaced
    // to match its partners.
    editor->PartnerFrames[0]->CopyParametersTo(designer);
  }
  designer->Panel_Nummer.Caption =
      GroupClipboard.GetCurrentNumberText ? GroupClipboard.GetCurrentNumberText() : g->GetCurrentNumberText();
  designer->Update();
  LayoutParameterTab(type);
  // Reached only when all loads have succeeded; each failure above returns before the editor
  // opens.
  editor->BeginEdit();
}

// The same controls serve all group types, so each call sets both the shown and the hidden state
// and leaves nothing over from the type edited before. Controls are found by object name, and a
// missing one is skipped.
void TForm_Main::LayoutParameterTab(int groupType) {
  QWidget* tab = FrameBearbeiten;
  auto w = [tab](const QString& name) { return tab->findChild<QWidget*>(name); };
  auto setTop = [](QWidget* c, int top) {
    if (c) c->move(c->x(), top);
  };
  auto setLeft = [](QWidget* c, int left) {
    if (c) c->move(left, c->y());
  };
  auto show = [](QWidget* c, bool on) {
    if (c) c->setVisible(on);
  };
  // The order is fixed as label, edit, up-down, unit text, and the indexes 0 to 3 below depend on
  // it. For the row Vorlauf, index 1 is Edit_Vorlauf.
  auto rowControls = [&](const QString& row) {
    return std::array<QWidget*, 4>{w(QStringLiteral("Label_") + row), w(QStringLiteral("Edit_") + row),
                                   w(QStringLiteral("UpDown_") + row),
                                   w(QStringLiteral("Label_") + row + QStringLiteral("Einheit"))};
  };
  // Types 20, 30 and 40 carry the wait positions in a taller first box;
  // their orientation moves left into the place of the lead-out.
  const bool tall = groupType == 20 || groupType == 30 || groupType == 40;
  QWidget* box1 = w(QStringLiteral("GroupBox_Parameter"));
  QWidget* box2 = w(QStringLiteral("GroupBox_Parameter2"));
  QWidget* boxZ = w(QStringLiteral("GroupBox_ParameterZ"));
  const int boxHeight = tall ? 125 : 95;
  if (box1) box1->setGeometry(box1->x(), 0, box1->width(), boxHeight);
  // In the tall box the row sits 7 pixels higher, which leaves room below it for the wait
  // positions.
  const int labelTop = tall ? 23 : 30, editTop = tall ? 39 : 46, unitTop = tall ? 43 : 50;
  for (const char* row : {"Vorlauf", "DrucktextLaenge", "Abstand", "Anzahl", "Nachlauf", "Lage"}) {
    const auto c = rowControls(QString::fromLatin1(row));
    setTop(c[0], labelTop);
    setTop(c[1], editTop);
    setTop(c[2], editTop);
    setTop(c[3], unitTop);
  }
  for (QWidget* c : rowControls(QStringLiteral("Nachlauf"))) show(c, !tall);
  const auto lage = rowControls(QStringLiteral("Lage"));
  // All four controls move by the same 100 pixels, for example 509 to 409 and 567 to 467, so their
  // spacing is kept.
  setLeft(lage[0], tall ? 409 : 509);
  setLeft(lage[1], tall ? 409 : 509);
  setLeft(lage[2], tall ? 449 : 549);
  setLeft(lage[3], tall ? 467 : 567);
  for (const char* row : {"WartepositionLinks", "WartepositionRechts"})
    for (QWidget* c : rowControls(QString::fromLatin1(row))) show(c, tall);

  // Leaves a 6 pixel gap under the first box: 125 + 6 gives 131 and 95 + 6 gives 101.
  const int below = tall ? 131 : 101;
  if (box2) {
    box2->setGeometry(box2->x(), below, box2->width(), 95);
    show(box2, groupType == 10);
  }
  if (boxZ) {
    // Type 10 shows both lower boxes, so this one goes under the second: 101 + 95 + 6 gives 202.
    // The tall types hide the second box and this one takes its place at 131.
    boxZ->setGeometry(boxZ->x(), groupType == 10 ? 202 : below, boxZ->width(), 95);
    show(boxZ, groupType == 10 || tall);
  }
  // The Y set: all four values for type 10, the lead-in alone for the others.
  for (const char* row : {"AbstandZ", "AnzahlZ", "NachlaufZ"})
    for (QWidget* c : rowControls(QString::fromLatin1(row))) show(c, groupType == 10);
  // Showing these controls does not make them appear by themselves: inside a hidden box they stay
  // invisible until the box is shown.
  for (QWidget* c : rowControls(QStringLiteral("VorlaufZ"))) show(c, true);
}
