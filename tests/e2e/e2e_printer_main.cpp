// The simulated printer as the end-to-end scenarios need it: besides the
// link and file store of printer_sim it keeps a printer state (so the status
// poll sees a compatible printer) and serves either the group download or
// the service pages. Prints "PORT <n>" and serves loopback TCP until its
// standard input closes.
//   e2e_printer [--word WORD] [--service] [--set QUERY=REPLY]... [--nozzle N=REPLY]... [--log PATH]
// --word: the service word the printer answers with (the program's own).
// --service: the service pages' commands in place of the download's.
// --set: a settings value of the service pages other than the usual one.
// --nozzle: the reply of nozzle N (1..416) to the nozzle test (a fault).
#include "PrinterSim.h"
#include "SimDownloadCommands.h"
#include "SimPrinterState.h"
#include "SimServiceCommands.h"

#include <QFile>
#include <QMap>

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
  QMap<int, QByteArray> nozzles;
  QMap<QByteArray, QByteArray> values;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--service")) {
      service = true;
    } else if (!std::strcmp(argv[i], "--log") && i + 1 < argc) {
      logPath = QString::fromLocal8Bit(argv[++i]);
    } else if (!std::strcmp(argv[i], "--word") && i + 1 < argc) {
      word = argv[++i];
    } else if (!std::strcmp(argv[i], "--set") && i + 1 < argc && std::strchr(argv[i + 1], '=')) {
      const QByteArray a = argv[++i];
      const qsizetype eq = a.indexOf('=');
      values[a.left(eq)] = a.mid(eq + 1);
    } else if (!std::strcmp(argv[i], "--nozzle") && i + 1 < argc && std::strchr(argv[i + 1], '=')) {
      const QByteArray a = argv[++i];
      const qsizetype eq = a.indexOf('=');
      nozzles[a.left(eq).toInt()] = a.mid(eq + 1);
    } else {
      std::fprintf(stderr, "usage: %s [--word WORD] [--service] [--set QUERY=REPLY]... [--nozzle N=REPLY]... [--log PATH]\n", argv[0]);
      return 2;
    }
  }
  if (!word.isEmpty()) state.edit([&](printersim::SimPrinterState::Values& v) { v.word = word; });
  std::unique_ptr<printersim::SimDownloadCommands> download;
  std::unique_ptr<printersim::SimServiceCommands> pages;
  if (service) {
    pages = std::make_unique<printersim::SimServiceCommands>(sim, state);
    for (auto it = values.cbegin(); it != values.cend(); ++it) pages->set(it.key(), it.value());
    pages->edit([&](printersim::SimServiceCommands::Values& v) { v.nozzles.insert(nozzles); });
  }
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
