#pragma once
// The printer search: rebuilds the printer table from the connection
// settings (network printers by their list position) and from the serial
// ports that answer "ZEVU.HOSTNAME"; with nothing found it puts a
// placeholder into the last slot and opens the search wizard, unless it was
// told to stop. At its end it restarts the address resolver and the status
// poller.
#include "platform/WorkerThread.h"

#include <cstdint>

class TFrame_DruckerCore;

class Thread_Verbindungen : public platform::WorkerThread {
  Q_OBJECT
 public:
  explicit Thread_Verbindungen(TFrame_DruckerCore& frame);

  std::uint8_t PageWasVisible = 0;
  // Per-byte time-out of the host-name query.
  int CommandTimeoutMs = 1000;

  void SearchStarted();
  void SearchEnded();
  void ShowSearchWizard();

 protected:
  void Execute() override;

 private:
  void emptyTable();
  void enterNetwork();
  void probeSerialPorts();
  TFrame_DruckerCore& frame_;
};
