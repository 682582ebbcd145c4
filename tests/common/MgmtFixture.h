#pragma once
// A printer table without widgets in a temporary data root, with a switch
// for the heartbeat (a printer action running) and the page mode.
#include "common/TempDir.h"
#include "printers/PrinterLink.h"
#include "printers/Unitdrucker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A loopback port with nobody listening.
inline int refusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

class TestTable : public TFrame_DruckerCore {
 public:
  TestTable() { QDir().mkpath(ConfigFolder()); QDir().mkpath(TmpFolder()); }
  int GetMode() const override { return mode; }
  bool HeartbeatRunning() const override { return heartbeat; }
  int mode = 0;
  bool heartbeat = false;

  void present(int slot, const QString& iface = QString(), const QString& name = QString(), int port = -1) {
    PrinterLockGuard lock(*this);
    Printers[slot].Present = 1;
    Printers[slot].Interface = iface;
    Printers[slot].Name = name;
    Printers[slot].Port = port;
  }
  // Connects to the printer of `slot` anew until it has answered a state
  // query on the new connection, within boundMs: a printer that takes one
  // connection at a time listens again once it has seen the one before end
  // (until then it refuses a new one, or takes it and closes it at once).
  bool connectWhenServed(int slot, int boundMs) {
    const auto answers = [] {
      QByteArray reply;
      LinkLockGuard lock;
      return LinkSendCommand(LinkHandle.load(), QByteArray("STATUS 0"), reply, 1000) == 0;
    };
    QElapsedTimer back;
    back.start();
    do {
      DisconnectPrinter();
      if (ConnectPrinter(slot) == 1 && answers()) return true;
      QThread::msleep(20);
    } while (back.elapsed() < boundMs);
    return false;
  }
};
