// The simulated printer as the end-to-end scenarios need it: besides the
// link and file store of printer_sim it keeps a printer state (so the status
// poll sees a compatible printer) and serves either the group download or
// the service pages. Prints "PORT <n>" and serves loopback TCP until its
// standard input closes.
//   e2e_printer [--word WORD] [--service] [--log PATH]
// --word: the service word the printer answers with (the program's own).
// --service: the service pages' commands in place of the download's.
#include "PrinterSim.h"
#include "SimDownloadCommands.h"
#include "SimPrinterState.h"
#include "SimServiceCommands.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <memory>
#include <poll.h>
#include <unistd.h>

int main(int argc, char** argv) {
  printersim::PrinterSim sim;
  printersim::SimPrinterState state(sim);
  QString logPath;
  QByteArray word;
  bool service = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--service")) {
      service = true;
    } else if (!std::strcmp(argv[i], "--log") && i + 1 < argc) {
      logPath = QString::fromLocal8Bit(argv[++i]);
    } else if (!std::strcmp(argv[i], "--word") && i + 1 < argc) {
      word = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--word WORD] [--service] [--log PATH]\n", argv[0]);
      return 2;
    }
  }
  if (!word.isEmpty()) state.edit([&](printersim::SimPrinterState::Values& v) { v.word = word; });
  std::unique_ptr<printersim::SimDownloadCommands> download;
  std::unique_ptr<printersim::SimServiceCommands> pages;
  if (service) pages = std::make_unique<printersim::SimServiceCommands>(sim, state);
  else download = std::make_unique<printersim::SimDownloadCommands>(sim, state);
  if (!sim.startTcp()) {
    std::fprintf(stderr, "cannot start the simulated printer\n");
    return 1;
  }
  std::printf("PORT %d\n", sim.tcpPort());
  std::fflush(stdout);
  QFile log(logPath);
  if (!logPath.isEmpty() && !log.open(QIODevice::WriteOnly | QIODevice::Append)) {
    std::fprintf(stderr, "cannot write %s\n", logPath.toLocal8Bit().constData());
    return 2;
  }
  qsizetype written = 0;
  char buf[256];
  for (;;) {
    pollfd in{0, POLLIN, 0};
    const int ready = ::poll(&in, 1, 100);
    if (ready > 0 && ::read(0, buf, sizeof buf) <= 0) break;
    if (log.isOpen()) {
      const QList<QByteArray> lines = sim.commandLog();
      for (; written < lines.size(); ++written) log.write(lines[written] + '\n');
      log.flush();
    }
  }
  sim.stop();
  return 0;
}
