// The current print text of the group page: choosing it, stepping through
// the group, keeping its unit in view, and the menus of the top-bar buttons.
#include "app/group/UnitAuswahl.h"

#include "app/group/UnitFrameDrucktext.h"
#include "app/group/UnitFrameParameter.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <climits>

namespace {

// The menu opens one pixel left of the button and one above its bottom edge,
// so that it hangs from the button.
void popupBelow(TFrame_Auswahl& g, QToolButton* button, TFrame_Auswahl::TopMenu menu) {
  button->repaint();
  emit g.menuRequested(menu, button->mapToGlobal(QPoint(-1, button->height() - 1)));
}

// Top and bottom of a control in the visible area of the scroll box.
struct Extent {
  int top = INT_MAX;
  int bottom = INT_MIN;
  bool any() const { return top != INT_MAX; }
  void add(const QWidget* w, const QWidget* viewport) {
    const int y = w->mapTo(viewport, QPoint(0, 0)).y();
    top = std::min(top, y);
    bottom = std::max(bottom, y + w->height());
  }
};

// Moves the scroll box so that the unit of print text `index` lies 20 pixels
// (Spacing) inside the visible area: its top when the selection moved up,
// its bottom (with the parameter panel when panels are shown) otherwise.
// Units that are not laid out have no position yet and are left alone.
void scrollUnitIntoView(TFrame_Auswahl& g, int index, bool upwards) {
  const int u = TFrame_Auswahl::UnitSize(g.GroupType);
  if (u == 0 || index < 0) return;
  QScrollArea* box = g.ScrollBox_Auswahl;
  QWidget* viewport = box->viewport();
  const int first = index - index % u;
  Extent thumbs;
  for (int m = 0; m < u; ++m) {
    const int s = g.FindSlotOfIndex(first + m);
    if (s >= 0 && g.Thumbnails[s]->isVisibleTo(box)) thumbs.add(g.Thumbnails[s], viewport);
  }
  if (!thumbs.any()) return;
  QScrollBar* bar = box->verticalScrollBar();
  if (upwards) {
    const int over = thumbs.top - g.Spacing;
    if (over < 0) bar->setValue(bar->value() + over);
    return;
  }
  int bottom = thumbs.bottom;
  if (g.ParameterView > 0 || g.DateView > 0) {
    const int s = g.FindSlotOfIndex(first);
    if (s >= 0 && g.ParameterPanels[s]->isVisibleTo(box)) {
      Extent panel;
      panel.add(g.ParameterPanels[s], viewport);
      bottom = panel.bottom;
    }
  }
  const int excess = bottom + g.Spacing - viewport->height();
  if (excess <= 0) return;
  // While the scroll box is hidden during a layout its range follows the
  // content only once it is shown again; the target must not be cut short.
  const int target = bar->value() + excess;
  if (bar->maximum() < target) bar->setMaximum(target);
  bar->setValue(target);
}

}  // namespace

QString TFrame_Auswahl::GetCurrentNumberText() const {
  return CurrentSlot >= 0 && CurrentSlot < SlotCount ? Thumbnails[CurrentSlot]->GetNumberText() : QString();
}

void TFrame_Auswahl::SelectPrintText(int index) {
  if (index < 0) return;
  const int s = FindSlotOfIndex(index);
  if (s >= 0 && Thumbnails[s]->Used) SetCurrentSlot(s);
}

void TFrame_Auswahl::SetCurrentSlot(int slot) {
  try {
    if (slot < 0 || slot >= SlotCount) return;
    // Only a used slot holds a print text; a type outside the six has no
    // units to show.
    const int u = UnitSize(GroupType);
    if (u == 0 || !Thumbnails[slot]->Used) return;
    const int old = GetCurrentIndex();
    UnmarkCurrent();
    Thumbnails[slot]->Mark();
    update();
    const int now = Thumbnails[slot]->GetIndex();
    scrollUnitIntoView(*this, now, now < old);
    const int n = CountUsedSlots();
    QString text = Thumbnails[slot]->GetNumberText() + QStringLiteral(" / ");
    text += u == 1 ? QString::number(n) : QStringLiteral("%1.%2").arg(n / u).arg(u);
    emit statusTextChanged(2, text);
    CurrentSlot = slot;
  } catch (...) {
  }
}

void TFrame_Auswahl::UnmarkCurrent() {
  if (CurrentSlot >= 0 && CurrentSlot < SlotCount) Thumbnails[CurrentSlot]->Unmark();
  CurrentSlot = -1;
}

void TFrame_Auswahl::SelectNext() {
  const int n = CountUsedSlots();
  if (n < 2 || UnitSize(GroupType) == 0) return;
  const int cur = GetCurrentIndex();
  if (cur < 0) SelectPrintText(n - 1);
  else if (cur < n - 1) SelectPrintText(cur + 1);
}

void TFrame_Auswahl::SelectPrevious() {
  const int n = CountUsedSlots();
  if (n < 2 || UnitSize(GroupType) == 0) return;
  const int cur = GetCurrentIndex();
  if (cur < 0) SelectPrintText(0);
  else if (cur > 0) SelectPrintText(cur - 1);
}

// The set steps keep the position inside the pair or set.
void TFrame_Auswahl::SelectNextSet() {
  const int n = CountUsedSlots();
  const int u = UnitSize(GroupType);
  if (n < 2 || u == 0) return;
  const int cur = GetCurrentIndex();
  if (cur < 0) SelectPrintText(n - 1);
  else if (cur + u <= std::min(n - 1, SlotCount - 1)) SelectPrintText(cur + u);
}

void TFrame_Auswahl::SelectPreviousSet() {
  const int n = CountUsedSlots();
  const int u = UnitSize(GroupType);
  if (n < 2 || u == 0) return;
  const int cur = GetCurrentIndex();
  if (cur < 0) SelectPrintText(0);
  else if (cur - u >= 0) SelectPrintText(cur - u);
}

// ------------------------------------------------------------ top-bar buttons

void TFrame_Auswahl::SpeedButton_AnsichtClick(QObject*) { popupBelow(*this, SpeedButton_Ansicht, TopMenu::View); }

void TFrame_Auswahl::SpeedButton_OeffnenClick(QObject*) { popupBelow(*this, SpeedButton_Oeffnen, TopMenu::Open); }

void TFrame_Auswahl::SpeedButton_SpeichernClick(QObject*) { popupBelow(*this, SpeedButton_Speichern, TopMenu::Save); }

void TFrame_Auswahl::SpeedButton_SchliessenClick(QObject*) {
  popupBelow(*this, SpeedButton_Schliessen, TopMenu::Close);
}

void TFrame_Auswahl::SpeedButton_BearbeitenClick(QObject*) {
  popupBelow(*this, SpeedButton_Bearbeiten, TopMenu::Tools);
}

void TFrame_Auswahl::SpeedButton_SchutzClick(QObject*) {
  // A click toggles the button; it shows the protection, not the click.
  SpeedButton_Schutz->setChecked(Locked != 0);
  popupBelow(*this, SpeedButton_Schutz, TopMenu::Protection);
}
