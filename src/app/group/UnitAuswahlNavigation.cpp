// The current print text of the group page: choosing it, stepping through
// the group, keeping its unit in view, and the menus of the top-bar buttons.
#include "app/group/UnitAuswahl.h"

#include "app/group/UnitFrameDrucktext.h"
#include "app/group/UnitFrameParameter.h"
#include "app/main/UnitMain.h"
#include "platform/DataRoot.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <climits>

namespace {

QAction* menuItem(const char* name) { return Form_Main ? Form_Main->Item(QString::fromLatin1(name)) : nullptr; }

// The menu opens one pixel left of the button and one above its bottom edge,
// so that it hangs from the button.
void popupBelow(QToolButton* button, QMenu* menu) {
  button->repaint();
  if (menu) menu->popup(button->mapToGlobal(QPoint(-1, button->height() - 1)));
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
    if (Form_Main) {
      const int n = CountUsedSlots();
      QString text = Thumbnails[slot]->GetNumberText() + QStringLiteral(" / ");
      text += u == 1 ? QString::number(n) : QStringLiteral("%1.%2").arg(n / u).arg(u);
      Form_Main->Panel_Unten2->setText(text);
    }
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

void TFrame_Auswahl::SpeedButton_AnsichtClick(QObject*) {
  popupBelow(SpeedButton_Ansicht, Form_Main ? Form_Main->PopupMenu_Vorschau : nullptr);
}

void TFrame_Auswahl::SpeedButton_OeffnenClick(QObject*) {
  if (!Form_Main) return popupBelow(SpeedButton_Oeffnen, nullptr);
  QString prefix = Form_Main->PathTable.value(platform::PathIndex::PathDataRoot);
  if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('/'))) prefix += QLatin1Char('/');
  prefix += QStringLiteral("GROUPS/");
  Form_Main->CompactRecentGroups();
  // The printer page's group menu has recent-group items of the same names:
  // only this menu's own items will do.
  QMenu* menu = Form_Main->PopupMenu_AuswahlGruppeLaden;
  auto recentItem = [menu](int i) -> QAction* {
    const QString name = QStringLiteral("OeffnenLast%1").arg(i);
    if (menu)
      for (QAction* a : menu->actions())
        if (a->objectName() == name) return a;
    return nullptr;
  };
  for (int i = 0; i < 10; ++i)
    if (QAction* a = recentItem(i)) a->setVisible(false);
  for (int i = 0; i < 10; ++i) {
    const QString path = Form_Main->PathTable.value(platform::PathIndex::RecentFirst + i);
    QAction* a = recentItem(i);
    if (!a || path.isEmpty() || !QFileInfo(path).isFile()) continue;
    // A group inside the group folders shows as model folder and file name;
    // one elsewhere keeps its whole path rather than losing its first letters.
    const QString shown = path.startsWith(prefix) ? path.mid(prefix.size()) : path;
    a->setText(QStringLiteral("- %1     ").arg(shown));
    a->setVisible(true);
  }
  if (QAction* clear = menuItem("OeffnenLoeschen")) clear->setEnabled(Form_Main->CountRecentGroups() > 0);
  popupBelow(SpeedButton_Oeffnen, Form_Main->PopupMenu_AuswahlGruppeLaden);
}

void TFrame_Auswahl::SpeedButton_SpeichernClick(QObject*) {
  if (!Form_Main) return popupBelow(SpeedButton_Speichern, nullptr);
  // Only a group that is on disk as it is shown can be exported.
  if (QAction* a = menuItem("DrucktextgruppeExportierenNach"))
    a->setEnabled(QFileInfo(GetGroupPath()).isFile() && Form_Main->SpeedButton_DrucktextgruppeSpeichern->isHidden());
  popupBelow(SpeedButton_Speichern, Form_Main->PopupMenu_AuswahlGruppeSpeichern);
}

void TFrame_Auswahl::SpeedButton_SchliessenClick(QObject*) {
  popupBelow(SpeedButton_Schliessen, Form_Main ? Form_Main->PopupMenu_AuswahlGruppeSchliessen : nullptr);
}

void TFrame_Auswahl::SpeedButton_BearbeitenClick(QObject*) {
  if (!Form_Main) return popupBelow(SpeedButton_Bearbeiten, nullptr);
  // Removing or cutting must leave at least one unit.
  const int u = UnitSize(GroupType);
  const bool more = u > 0 && CountUsedSlots() > u;
  if (QAction* a = menuItem("BearbeitenEntfernen")) a->setEnabled(more);
  if (QAction* a = menuItem("BearbeitenAusschneiden")) a->setEnabled(more);
  popupBelow(SpeedButton_Bearbeiten, Form_Main->PopupMenu_AuswahlBearbeiten);
}

void TFrame_Auswahl::SpeedButton_SchutzClick(QObject*) {
  // A click toggles the button; it shows the protection, not the click.
  SpeedButton_Schutz->setChecked(Locked != 0);
  popupBelow(SpeedButton_Schutz, Form_Main ? Form_Main->PopupMenu_Lock : nullptr);
}
