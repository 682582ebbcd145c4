// The target-group and remote-control menus of the printer rows.
#include "app/printers/UnitFrameDrucker.h"
#include "platform/WholeFile.h"

#include "app/main/MainServices.h"
#include "platform/DataRoot.h"
#include "platform/MessageService.h"
#include "platform/WindowHelpers.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace {

using platform::setTag;
using platform::tagOf;
// Strips every trailing slash and backslash, so two spellings of one folder compare equal: "/old/"
// and "/old" both give "/old".
QString withoutTrailingSeparators(QString s) {
  while (s.endsWith(QLatin1Char('/')) || s.endsWith(QLatin1Char('\\'))) s.chop(1);
  return s;
}

// The old data folder; groups from there never enter the recent list.
QString oldDataFolder() { return mainwindow::path(platform::PathIndex::PathOldData); }

// Decides whether a group opened for editing is kept out of the recent list.
bool inOldData(const QString& path) {
  const QString old = withoutTrailingSeparators(oldDataFolder());
  // A string contains the empty string, so without the first test an unset old folder would make
  // every path count as old data.
  return !old.isEmpty() && path.contains(old);
}

}  // namespace

// ------------------------------------------------------- target-group menus

bool TFrame_Drucker::targetFileMissing(const QString& path) const { return !platform::FileExists(path); }

// Used when the target's file turns out to be gone. Paste is left alone, since it depends on
// GroupClipboard and not on this target.
void TFrame_Drucker::disableTargetItems() {
  for (QAction* a : {GruppeSoll_Bearbeiten, GruppeSoll_BearbeitenFormular, GruppeSoll_Kopieren, GruppeSoll_Ausschneiden})
    a->setEnabled(false);
}

// Writes the path to the printers picked by the mode tag on PopupMenu_GruppeSoll1: 0 the current
// one, 1 all present, 2 the marked among them, 3 those sharing the current one's counter. One lock
// spans reading the flags and writing the fields.
void TFrame_Drucker::ApplyTargetGroup(const QString& path) {
  const int mode = tagOf(PopupMenu_GruppeSoll1);
  PrinterLockGuard lock(*this);
  switch (mode) {
    case 1:
    case 2:
      for (int i = 0; i < kPrinterSlots; ++i)
        if (Printers[i].Present && (mode == 1 || Printers[i].Marked)) SetPrinterField(i, PrinterFieldId::GroupTarget, path);
      break;
    case 3: {
      const int current = CurrentPrinter.load();
      const int c = IsPrinterSlot(current) ? Counters.PrinterCounter[current].load() : 0;
      // Counter 0, also used when no valid printer is current, means no group. Going on would
      // match every present printer whose counter is 0 as well. With counter 2, each present
      // printer on counter 2 gets the path.
      if (c == 0) break;
      for (int i = 0; i < kPrinterSlots; ++i)
        if (Printers[i].Present && Counters.PrinterCounter[i].load() == c)
          SetPrinterField(i, PrinterFieldId::GroupTarget, path);
      break;
    }
    default:
      SetCurrentPrinterField(PrinterFieldId::GroupTarget, path);
      break;
  }
}

// Prepares both target menus for the row that was clicked, whatever the button; the left one then
// opens a menu. CurrentPrinter is set first because the menu items act on it later.
void TFrame_Drucker::SpeedButton_GruppeSollMouseUp(QObject* sender, Qt::MouseButton button) {
  const int slot = slotOf(sender, 2);
  if (slot < 0) return;
  const Row& r = RowControls[slot];
  if (sender != r.GroupTarget) static_cast<QWidget*>(sender)->repaint();
  CurrentPrinter = slot;
  // Each opening starts again at the single printer, so an earlier choice of "all" cannot carry
  // over. Passing `this` as sender keeps the menu from popping up here.
  GruppeSoll_ModusClick(0, this);
  const int c = Counters.PrinterCounter[slot].load();
  const QString counterText = pageText(PrinterPageHost::Text::ForAllOfCounter, "für alle (Zähler");
  GruppeSoll_Modus[3]->setText(c > 0 ? QStringLiteral("%1 %2)").arg(counterText).arg(unsigned(c))
                                     : counterText + QStringLiteral(" ?)"));
  {
    // The lock covers the check and the clearing of the field, and is released at the end of this
    // block, before the menu opens. A target whose file has vanished is emptied.
    PrinterLockGuard lock(*this);
    const bool exists = platform::FileExists(Printers[slot].GroupTarget);
    if (!exists) SetPrinterField(slot, PrinterFieldId::GroupTarget, QString());
    for (QAction* a : {GruppeSoll_Bearbeiten, GruppeSoll_BearbeitenFormular, GruppeSoll_Kopieren, GruppeSoll_Ausschneiden})
      a->setEnabled(exists);
    GruppeSoll_Einfuegen->setEnabled(platform::FileExists(GroupClipboard));
  }
  for (QAction* a : OeffnenLast) a->setVisible(false);
  if (host_) {
    host_->CompactRecentGroups();
    // A group under the groups folder shows as model folder and file name.
    const QString groups = QDir::cleanPath(platform::dataRoot()) + QStringLiteral("/GROUPS/");
    bool any = false;
    for (int k = 0; k < 10; ++k) {
      const QString path = mainwindow::path(platform::PathIndex::RecentFirst + k);
      // Counts entries whose file is missing too: they stay hidden, but the list can still be
      // cleared.
      any = any || !path.isEmpty();
      if (!platform::FileExists(path)) continue;
      const QString shown = path.startsWith(groups) ? path.mid(groups.size()) : path;
      OeffnenLast[k]->setText(QStringLiteral("- %1     ").arg(shown));
      OeffnenLast[k]->setVisible(true);
    }
    GruppeSollLoeschen->setEnabled(any);
  }
  // Never below 0: a field 118 wide gives 100, one 10 wide gives 0.
  PopupMenu_GruppeSoll1->setMinimumWidth(std::max(0, r.GroupTarget->width() - 18));
  PopupMenu_GruppeSoll2->setMinimumWidth(std::max(0, r.GroupTarget->width() - 18));
  // Kept in a member because GruppeSoll_ModusClick and GruppeSollLoeschenClick reopen the menu at
  // the same place.
  GroupMenuPoint = r.GroupTarget->mapToGlobal(QPoint(0, r.GroupTarget->height() - 1));
  if (button != Qt::LeftButton) return;
  PopupAt(sender == r.GroupTargetArrow ? PopupMenu_GruppeSoll2 : PopupMenu_GruppeSoll1, GroupMenuPoint);
}

// Mode indexes GruppeSoll_Modus and must be 0 to 3. The tag goes on the first menu even when the
// second is used, as ApplyTargetGroup reads it there. Choosing an item closes the menu, so a click
// on a mode item opens it again for the actual command.
void TFrame_Drucker::GruppeSoll_ModusClick(int mode, QObject* sender) {
  for (int k = 0; k < 4; ++k)
    GruppeSoll_Modus[k]->setIcon(k == mode ? Image_Markiert->pixmap() : Image_Unmarkiert->pixmap());
  setTag(PopupMenu_GruppeSoll1, mode);
  if (sender == GruppeSoll_Modus[mode]) PopupAt(PopupMenu_GruppeSoll1, GroupMenuPoint);
}

void TFrame_Drucker::GruppeSoll_OeffnenClick(QObject*) {
  struct Home {
    const char* caption;
    int index;
  };
  // The order must match the `types` table below, since the index found there becomes StartPlace.
  // The old data folder is appended after these six and so shifts none of them.
  const Home homes[6] = {{"Rivezu50", platform::PathIndex::PathGroups},
                         {"Rivezu50 VOR1-50 Daravevi", platform::PathIndex::PathGroupsVor1},
                         {"Vizoza50 1S1K", platform::PathIndex::PathGroupsVizoza1S1K},
                         {"Vizoza50 1S2K", platform::PathIndex::PathGroupsVizoza1S2K},
                         {"Vizoza50 2S2K", platform::PathIndex::PathGroupsVizoza2S2K},
                         {"Devovuza50 1S2K", platform::PathIndex::PathGroupsDevovuza}};
  FileDialogRequest request;
  for (const Home& h : homes) request.Places.push_back({QString::fromUtf8(h.caption), mainwindow::path(h.index)});
  const QString oldData = oldDataFolder();
  if (!oldData.isEmpty() && QFileInfo(oldData).isDir()) {
    request.Places.push_back({QStringLiteral("-"), QString()});
    request.Places.push_back(
        {mainServices() ? mainServices()->UiText(28, QStringLiteral("Alte Daten")) : QStringLiteral("Alte Daten"),
         oldData});
  }
  int start = 0;
  const int type = host_ ? host_->GroupType() : 0;
  const int types[6] = {0, 10, 20, 30, 40, 50};
  // Type 30 gives start 3, the fourth place; an unlisted type keeps 0.
  for (int k = 0; k < 6; ++k)
    if (types[k] == type) start = k;
  request.Title = QStringLiteral("Auswählen Daten");
  request.DefaultExtension = QStringLiteral("gw5");
  request.StartPlace = unsigned(start);
  request.ClipboardFolder = mainwindow::path(platform::PathIndex::PathTmp) + QStringLiteral("GW5");
  if (!ChooseGroupFile) return;
  const FileDialogResult chosen = ChooseGroupFile(request);
  if (chosen.startFailed()) platform::Beep(platform::BeepKind::Error);
  if (!chosen.chosen()) return;
  ApplyTargetGroup(chosen.Path);
  // The root the file was picked under decides here, compared without trailing separators, so a
  // pick from the old data folder is applied but not remembered.
  if (host_ && withoutTrailingSeparators(chosen.Root) != withoutTrailingSeparators(oldData)) host_->PushRecentGroup(chosen.Path);
}

void TFrame_Drucker::OeffnenLastClick(int k) {
  if (!host_ || k < 0 || k > 9) return;
  // Read from the path table and not from the item's text, which may be shortened and is padded.
  const QString path = mainwindow::path(platform::PathIndex::RecentFirst + k);
  ApplyTargetGroup(path);
  host_->PushRecentGroup(path);
}

void TFrame_Drucker::GruppeSollLoeschenClick(QObject* sender) {
  if (!host_) return;
  host_->ClearRecentGroups();
  // Other callers just empty the list; from the menu item itself, the entries are hidden and the
  // menu is shown again.
  if (sender != GruppeSollLoeschen) return;
  for (QAction* a : OeffnenLast) a->setVisible(false);
  GruppeSollLoeschen->setEnabled(false);
  PopupAt(PopupMenu_GruppeSoll1, GroupMenuPoint);
}

// Copies the path, not the file. If the file is missing, the earlier clipboard content stays.
void TFrame_Drucker::GruppeSoll_KopierenClick(QObject*) {
  const int slot = CurrentPrinter.load();
  if (!IsPrinterSlot(slot)) return;
  PrinterLockGuard lock(*this);
  if (!platform::FileExists(Printers[slot].GroupTarget)) return;
  GroupClipboard = Printers[slot].GroupTarget;
  GruppeSoll_Einfuegen->setEnabled(true);
}

void TFrame_Drucker::GruppeSoll_AusschneidenClick(QObject* sender) {
  if (!IsPrinterSlot(CurrentPrinter.load())) return;
  // Copying comes first, since it reads the path from the field that is emptied next.
  GruppeSoll_KopierenClick(sender);
  SetCurrentPrinterField(PrinterFieldId::GroupTarget, QString());
}

void TFrame_Drucker::GruppeSoll_EinfuegenClick(QObject*) {
  if (!IsPrinterSlot(CurrentPrinter.load())) return;
  // Checked again because the file can vanish after the menu enabled the item. A successful paste
  // keeps the clipboard, so it can be repeated on other printers.
  if (platform::FileExists(GroupClipboard)) {
    SetCurrentPrinterField(PrinterFieldId::GroupTarget, GroupClipboard);
  } else {
    GroupClipboard.clear();
    GruppeSoll_Einfuegen->setEnabled(false);
  }
}

void TFrame_Drucker::GruppeSoll_BearbeitenClick(QObject*) {
  if (!IsPrinterSlot(CurrentPrinter.load()) || !host_) return;
  const QString path = GetCurrentPrinterField(PrinterFieldId::GroupTarget);
  if (!platform::FileExists(path)) {
    SetCurrentPrinterField(PrinterFieldId::GroupTarget, QString());
    disableTargetItems();
    return;
  }
  // Already open: showing the page is enough, and reloading would bring up the question about
  // unsaved changes for nothing.
  if (path == host_->GroupPath()) {
    emit groupPageWanted();
    return;
  }
  if (unsavedGroupRefused()) return;
  emit groupPageWanted();
  if (host_->OpenGroup(path) != 0) return;  // said so, no group open
  if (!inOldData(path)) host_->PushRecentGroup(path);
}

void TFrame_Drucker::GruppeSoll_BearbeitenFormularClick(QObject*) {
  if (!IsPrinterSlot(CurrentPrinter.load()) || !host_) return;
  const QString path = GetCurrentPrinterField(PrinterFieldId::GroupTarget);
  if (!platform::FileExists(path)) {
    SetCurrentPrinterField(PrinterFieldId::GroupTarget, QString());
    disableTargetItems();
    return;
  }
  // The group must not be open on the page and in the form at once, so it is closed first, unless
  // the user refuses over unsaved changes. A different open group is left as it is.
  if (path == host_->GroupPath()) {
    if (unsavedGroupRefused()) return;
    host_->CloseGroup();
  }
  if (ShowGroupForm) ShowGroupForm(path);
  if (!inOldData(path)) host_->PushRecentGroup(path);
}

// ------------------------------------------------------- remote control

void TFrame_Drucker::SpeedButton_FernsteuerungMouseUp(QObject* sender, Qt::MouseButton button) {
  const int slot = slotOf(sender, 1);
  if (slot < 0) return;
  const Row& r = RowControls[slot];
  if (sender != r.State) static_cast<QWidget*>(sender)->repaint();
  Fernsteuerung1_ModusClick(0, this);
  // The slot travels on the menu's tag, where Fernsteuerung1_CommandClick reads it; CurrentPrinter
  // is not touched here.
  setTag(PopupMenu_Fernsteuerung1, slot);
  const int c = Counters.PrinterCounter[slot].load();
  RemoteMenuPoint = r.State->mapToGlobal(QPoint(0, r.State->height() - 1));
  PopupMenu_Fernsteuerung1->setMinimumWidth(std::max(0, r.State->width() - 18));
  if (button != Qt::LeftButton) return;
  // The arrow offers the range choices. Elsewhere they are hidden, and the mode reset above leaves
  // the command at mode 0.
  const bool ranges = sender == r.StateArrow;
  for (QAction* a : {Fernsteuerung1_Modus[0], Fernsteuerung1_Modus[1], Fernsteuerung1_Modus[2], Fernsteuerung1_Separator})
    a->setVisible(ranges);
  for (QAction* a : {Fernsteuerung1_Drucken, Fernsteuerung1_Stop, Fernsteuerung1_Standby}) a->setVisible(true);
  if (ranges) {
    // Counters 1 to 5 can be chosen as a range; 0 or 6 shows "?" and disables the item.
    const bool counter = c >= 1 && c <= 5;
    const QString counterText = pageText(PrinterPageHost::Text::ForAllOfCounter, "für alle (Zähler");
    Fernsteuerung1_Modus[2]->setText(counter ? QStringLiteral("%1 %2)").arg(counterText).arg(unsigned(c))
                                             : counterText + QStringLiteral(" ?)"));
    Fernsteuerung1_Modus[2]->setEnabled(counter);
  }
  PopupAt(PopupMenu_Fernsteuerung1, RemoteMenuPoint);
}

void TFrame_Drucker::Fernsteuerung1_ModusClick(int mode, QObject* sender) {
  for (int k = 0; k < 3; ++k) {
    Fernsteuerung1_Modus[k]->setIcon(k == mode ? Image_Markiert->pixmap() : Image_Unmarkiert->pixmap());
    // All three items carry the chosen mode, so reading the tag of item 0 is enough: after
    // choosing mode 2, each holds 2.
    setTag(Fernsteuerung1_Modus[k], mode);
  }
  if (sender == Fernsteuerung1_Modus[mode]) PopupAt(PopupMenu_Fernsteuerung1, RemoteMenuPoint);
}

// Only queued here: the status poller sends the request and clears it. The
// counters page owns the request words and their ranges.
void TFrame_Drucker::Fernsteuerung1_CommandClick(int request) {
  if (host_) host_->RequestRemote(tagOf(PopupMenu_Fernsteuerung1), request, tagOf(Fernsteuerung1_Modus[0]));
}
