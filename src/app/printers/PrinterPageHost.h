#pragma once
// What the printer page reads and drives of the other pages: the counters
// page's texts and remote requests, the service page's printer part, the
// open group and the recent groups. The main window implements it and hands
// it to the page when it wires the page; a page without one (a test's) works
// on its own and leaves the other pages alone.
#include <QString>

class PrinterPageHost {
 public:
  virtual ~PrinterPageHost() = default;

  // Texts of the other pages, as the language file left them.
  enum class Text {
    StopCountersFirst,  // a search or the settings while counters run
    UsedByOtherPc,      // a printer a counter of another PC owns
    ForAllOfCounter,    // the menu entry "for all (counter n)" without its end
    SaveGroupFirst,     // the open group has unsaved changes
  };
  virtual QString PageText(Text which) const = 0;

  // ---- the counters page
  // Queues a remote request (1 standby, 2 stop, 3 print) for the printer of
  // a slot and the range of its menu; the status poller sends it.
  virtual void RequestRemote(int slot, int request, int range) = 0;

  // ---- the service page
  // Its printer part for the current printer; it gives the page back when
  // it closes.
  virtual void ShowPrinterService() = 0;

  // ---- the open group
  virtual QString GroupPath() const = 0;
  virtual int GroupType() const = 0;
  virtual bool GroupUnsaved() const = 0;
  // Opens a group for editing; a failure has been told and leaves no group
  // open. 0 on success, else the loader's error.
  virtual int OpenGroup(const QString& path) = 0;
  // Opens a group restored from a printer: it has no file of its own and
  // counts as unsaved; the group page stays hidden. 0 on success.
  virtual int OpenRestoredGroup(const QString& path) = 0;
  virtual void CloseGroup() = 0;

  // ---- the recent groups; their entries are those of the path table
  // (platform::PathIndex::RecentFirst on)
  // Drops the entries whose file is gone and closes the gaps.
  virtual void CompactRecentGroups() = 0;
  virtual void PushRecentGroup(const QString& path) = 0;
  // Empties the list and saves it empty.
  virtual void ClearRecentGroups() = 0;
};
