// The group page's own clipboard: the clipboard frames K1 to K4 take the
// current print text, pair or set; pastes carry elements and parameters into
// the current unit or into every unit of the group. The frames are not part
// of the open group, so a copy can be pasted into another group, also one of
// another type.
#include "app/group/UnitAuswahl.h"
#include "app/widgets/Hourglass.h"

#include "app/group/UnitFrameDrucktext.h"
#include "platform/SaveFailure.h"

#include <QApplication>

#include <memory>

namespace {

constexpr int kWork = 0;
constexpr int kTemplate = 1;
constexpr int kClipboard = 2;  // K1; K2 to K4 follow

// Each operation has a general code for failures that are not a step of its
// own; it is also the answer while a group load or save is in progress, whose
// event processing could otherwise let a command change the group under it.
constexpr int kCopyOther = -5;
constexpr int kCutOther = -6;
constexpr int kClearOther = -3;
constexpr int kHeadOther = -4;
constexpr int kPasteOther = -4;
constexpr int kPasteAllOther = -3;

TFrame_Drucktext* clip(const TFrame_Auswahl& g, int k) { return g.WorkFrames[kClipboard + k].get(); }

int unitStart(int index, int unit) { return index - index % unit; }

// The slots of the unit that holds the current print text. 0, or -1 without
// a current slot, -2 without a current number or for a type outside the six,
// `missing` when a member has no slot.
int membersOfCurrent(const TFrame_Auswahl& g, int missing, std::array<int, 4>& unitSlots, int& unit) {
  if (g.CurrentSlot < 0) return -1;
  const int c = g.GetCurrentIndex();
  unit = TFrame_Auswahl::UnitSize(g.GroupType);
  if (c < 0 || unit == 0) return -2;
  unitSlots.fill(-1);
  const int s = unitStart(c, unit);
  for (int m = 0; m < unit; ++m) {
    unitSlots[m] = g.FindSlotOfIndex(s + m);
    if (unitSlots[m] < 0) return missing;
  }
  return 0;
}

// The slots of the unit from number s; false when a member is missing.
bool membersFrom(const TFrame_Auswahl& g, int s, int unit, std::array<int, 4>& unitSlots) {
  unitSlots.fill(-1);
  for (int m = 0; m < unit; ++m) {
    unitSlots[m] = g.FindSlotOfIndex(s + m);
    if (unitSlots[m] < 0) return false;
  }
  return true;
}

// What a paste mode copies into member m of a unit.
void applyMode(TFrame_Auswahl& g, unsigned mode, int member, TFrame_Drucktext* target) {
  TFrame_Drucktext* k1 = clip(g, 0);
  TFrame_Drucktext* own = clip(g, member);
  switch (mode) {
    case 0:
      own->CopyElementsTo(target);
      k1->CopyDateOffsetTo(target);
      k1->CopyParametersTo(target);
      break;
    case 1: own->CopyElementsTo(target); break;
    case 2: k1->CopyParametersTo(target); break;
    case 3: k1->CopyParametersXTo(target); break;
    case 4: k1->CopyWaitPositionsTo(target); break;
    case 5: k1->CopyParametersYTo(target); break;
    default: break;
  }
}

// The pastes that reverse the members of a unit turned against the
// clipboard. A full paste gives the unit the clipboard's direction along with
// its elements, and wait positions and Y parameters have no direction.
bool modeExchanges(unsigned mode) { return mode == 1 || mode == 2 || mode == 3; }

bool directionsDiffer(const TFrame_Auswahl& g, int firstMemberSlot) {
  return g.Thumbnails[firstMemberSlot]->Orientation != clip(g, 0)->Orientation;
}

enum class Rewrite { Done, NotWritten, Refused };

// The discipline of every change: load the slot's working file into the
// work frame, change it, write it back to the same file and store the slot.
// A file that cannot be written ends the change before the slot shows what
// the file does not hold, and is told in the group save's words.
bool writeMember(TFrame_Drucktext* text, const QString& path) {
  if (path.isEmpty()) return false;
  int error = 0;
  if (text->SaveToFile(path, &error) == 0) return true;
  platform::ShowSaveFailure(platform::SaveFailureCode(error), path,
                            platform::WriteFailureCause(error, path, {text->PrintTextBytes().size()}));
  return false;
}

template <typename Change>
Rewrite rewriteSlot(TFrame_Auswahl& g, int slot, Change change) {
  TFrame_Drucktext* work = g.WorkFrames[kWork].get();
  const QString path = g.Thumbnails[slot]->GetFilePath();
  work->LoadFromFile(path);
  change(work);
  if (!writeMember(work, path)) return Rewrite::NotWritten;
  return g.StoreSlotFromWorkFrame(slot) == 0 ? Rewrite::Done : Rewrite::Refused;
}

// Reverses the order of the members' elements within a unit: head 1 and the
// last head swap, and in a set head 2 and head 3 as well. 0, 1 when a file
// could not be read or written, 2 when a slot refused its print text.
int exchangeElements(TFrame_Auswahl& g, const std::array<int, 4>& unitSlots, int unit) {
  std::array<std::unique_ptr<TFrame_Drucktext>, 4> members;
  for (int m = 0; m < unit; ++m) {
    members[m] = std::make_unique<TFrame_Drucktext>();
    // An unreadable member would come back empty and be written over others.
    if (members[m]->LoadFromFile(g.Thumbnails[unitSlots[m]]->GetFilePath()) != 0) return 1;
  }
  TFrame_Drucktext spare;
  auto swap = [&](int a, int b) {
    members[a]->CopyElementsTo(&spare);
    members[b]->CopyElementsTo(members[a].get());
    spare.CopyElementsTo(members[b].get());
  };
  swap(0, unit - 1);
  if (unit == 4) swap(1, 2);
  int written = 0;
  while (written < unit && writeMember(members[written].get(), g.Thumbnails[unitSlots[written]]->GetFilePath()))
    ++written;
  // The members written before a refusal hold their new elements: their
  // slots show them, the others stay as their files are.
  TFrame_Drucktext* work = g.WorkFrames[kWork].get();
  for (int m = 0; m < written; ++m) {
    work->LoadFromFile(g.Thumbnails[unitSlots[m]]->GetFilePath());
    if (g.StoreSlotFromWorkFrame(unitSlots[m]) != 0) return 2;
  }
  return written < unit ? 1 : 0;
}

}  // namespace

int TFrame_Auswahl::CopyCurrent() {
  if (IsBusy()) return kCopyOther;
  try {
    std::array<int, 4> unitSlots{};
    int unit = 0;
    if (const int r = membersOfCurrent(*this, -3, unitSlots, unit); r != 0) return r;
    // Every clipboard frame gets the member of its head; a single print
    // text goes to all four, a pair to K1/K3 and K2/K4.
    for (int k = 0; k < 4; ++k)
      if (clip(*this, k)->LoadFromFile(Thumbnails[unitSlots[k % unit]]->GetFilePath()) != 0) return -4;
    return 0;
  } catch (...) {
    return kCopyOther;
  }
}

int TFrame_Auswahl::ClearSlot(int slot) {
  if (IsBusy()) return kClearOther;
  try {
    if (slot < 0 || slot >= SlotCount) return -1;
    if (!Thumbnails[slot]->Used) return -2;
    TFrame_Drucktext* blank = WorkFrames[kTemplate].get();
    const Rewrite r = rewriteSlot(*this, slot, [&](TFrame_Drucktext* work) {
      // The empty text's ident word depends on the head's colour mode.
      blank->ColourMode = work->ColourMode;
      blank->ClearPrintText();
      blank->CopyElementsTo(work);
      blank->CopyDateOffsetTo(work);
    });
    return r == Rewrite::Done ? 0 : -2;
  } catch (...) {
    return kClearOther;
  }
}

int TFrame_Auswahl::CutCurrent() {
  if (IsBusy()) return kCutOther;
  try {
    std::array<int, 4> unitSlots{};
    int unit = 0;
    if (const int r = membersOfCurrent(*this, -3, unitSlots, unit); r != 0) return r;
    HideAllSlots();
    for (int m = 0; m < unit; ++m)
      if (ClearSlot(unitSlots[m]) < 0) {
        LayoutSlots();
        return -5;
      }
    LayoutSlots();
    return 0;
  } catch (...) {
    return kCutOther;
  }
}

int TFrame_Auswahl::PasteElementsOfHead(unsigned head) {
  if (IsBusy()) return kHeadOther;
  try {
    if (CurrentSlot < 0) return -1;
    if (head > 3) return -2;
    HideAllSlots();
    TFrame_Drucktext* source = clip(*this, static_cast<int>(head));
    const Rewrite r = rewriteSlot(*this, CurrentSlot, [&](TFrame_Drucktext* work) { source->CopyElementsTo(work); });
    LayoutSlots();
    if (r != Rewrite::Done) return -3;
    return 0;
  } catch (...) {
    return kHeadOther;
  }
}

int TFrame_Auswahl::PasteIntoCurrent(unsigned mode) {
  if (IsBusy()) return kPasteOther;
  try {
    std::array<int, 4> unitSlots{};
    int unit = 0;
    if (const int r = membersOfCurrent(*this, -2, unitSlots, unit); r != 0) return r;
    if (unit == 1) unitSlots[0] = CurrentSlot;
    HideAllSlots();
    const bool exchange = unit > 1 && modeExchanges(mode) && directionsDiffer(*this, unitSlots[0]);
    int result = 0;
    for (int m = 0; m < unit && result == 0; ++m)
      if (rewriteSlot(*this, unitSlots[m], [&](TFrame_Drucktext* work) { applyMode(*this, mode, m, work); }) !=
          Rewrite::Done)
        result = -3;
    if (result == 0 && exchange && exchangeElements(*this, unitSlots, unit) != 0) result = -3;
    LayoutSlots();
    return result;
  } catch (...) {
    return kPasteOther;
  }
}

int TFrame_Auswahl::PasteIntoAll(unsigned mode) {
  if (IsBusy()) return kPasteAllOther;
  Hourglass cursor;
  const int remembered = CurrentSlot;
  try {
    if (CurrentSlot < 0) return -1;
    const int unit = UnitSize(GroupType);
    if (unit == 0) return -2;
    HideAllSlots();
    DeferSlotDrawing drawnOnceAtTheEnd(*this);
    int result = 0;
    for (int s = 0; s < SlotCount && result == 0; s += unit) {
      std::array<int, 4> unitSlots{};
      if (!membersFrom(*this, s, unit, unitSlots)) break;
      const bool exchange = unit > 1 && modeExchanges(mode) && directionsDiffer(*this, unitSlots[0]);
      for (int m = 0; m < unit && result == 0; ++m) {
        if (!Thumbnails[unitSlots[m]]->Used) continue;
        SetCurrentSlot(unitSlots[m]);
        // A slot that refuses its print text is shown as it was stored; the
        // file it could not write is a failure of the whole paste.
        if (rewriteSlot(*this, unitSlots[m], [&](TFrame_Drucktext* work) { applyMode(*this, mode, m, work); }) ==
            Rewrite::NotWritten)
          result = kPasteAllOther;
      }
      if (result == 0 && exchange) {
        const int r = exchangeElements(*this, unitSlots, unit);
        if (r == 1) result = kPasteAllOther;
        else if (r == 2) result = -2;
      }
    }
    SetCurrentSlot(remembered);
    LayoutSlots();
    return result;
  } catch (...) {
    SetCurrentSlot(remembered);
    return kPasteAllOther;
  }
}
