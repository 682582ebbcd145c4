#pragma once
// What the service page reads of the rest of the program: the printer table
// whose current printer it serves, and whether the open group or a running
// counter stands in the way of a restore. The main window hands it to the
// page when it makes the page.
#include <QString>

class TFrame_DruckerCore;

class ServicePageLinks {
 public:
  virtual ~ServicePageLinks() = default;
  virtual TFrame_DruckerCore* Printers() = 0;
  // True while the open group has unsaved changes.
  virtual bool GroupUnsaved() const = 0;
  // The counters that run now, and the counters page's request to stop
  // them first (a language file may have replaced it).
  virtual int RunningCounters() const = 0;
  virtual QString StopCountersFirstText() const = 0;
};
