// The simulated printer as a program: serves a pseudo-terminal or loopback
// TCP until its standard input closes. Prints "PTY <path>" or "PORT <n>".
//   printer_sim [--tcp] [--level N] [--paced] [--file NAME=LOCALPATH]...
#include "PrinterSim.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
  printersim::PrinterSim sim;
  bool tcp = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--tcp")) {
      tcp = true;
    } else if (!std::strcmp(argv[i], "--paced")) {
      sim.setPaced(true);
    } else if (!std::strcmp(argv[i], "--level") && i + 1 < argc) {
      sim.setCliLevel(std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--file") && i + 1 < argc) {
      const QByteArray spec(argv[++i]);
      const int eq = spec.indexOf('=');
      QFile f(QString::fromLocal8Bit(spec.mid(eq + 1)));
      if (eq <= 0 || !f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", spec.constData());
        return 2;
      }
      sim.setFile(spec.left(eq), f.readAll());
    } else {
      std::fprintf(stderr, "usage: %s [--tcp] [--level N] [--paced] [--file NAME=PATH]...\n", argv[0]);
      return 2;
    }
  }
  if (tcp ? !sim.startTcp() : !sim.startPty()) {
    std::fprintf(stderr, "cannot start the simulated printer\n");
    return 1;
  }
  if (tcp) std::printf("PORT %d\n", sim.tcpPort());
  else std::printf("PTY %s\n", sim.ptyPath().toLocal8Bit().constData());
  std::fflush(stdout);
  char buf[256];
  while (::read(0, buf, sizeof buf) > 0) {
  }
  sim.stop();
  return 0;
}
