// The serial port and the port map, on pseudo-terminals.
#include "common/TempDir.h"
#include "platform/PortMap.h"
#include "platform/SerialPort.h"
#include "printers/PrinterFileTransfer.h"
#include "printers/PrinterLink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// A bare pseudo-terminal: the test plays the printer on the master side.
struct Pty {
  Pty() {
    termios t{};
    cfmakeraw(&t);
    char name[256] = {};
    EXPECT_EQ(openpty(&master, &slave, name, &t, nullptr), 0);
    path = QString::fromLocal8Bit(name);
  }
  ~Pty() {
    ::close(master);
    ::close(slave);
  }
  QByteArray drain(int waitMs) {
    QByteArray out;
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, waitMs) <= 0) return out;
      char buf[4096];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) return out;
      out.append(buf, static_cast<int>(n));
    }
  }
  int master = -1, slave = -1;
  QString path;
};

TEST(PortMap, LinksWinThenFixedPortsThenUsbAdaptersInByIdOrder) {
  testsupport::ScopedDataRoot root;
  QTemporaryDir dev;
  // Two adapters whose by-id names sort the other way round than their
  // kernel names, and one entry that is no serial adapter.
  QDir().mkpath(dev.path() + "/serial/by-id");
  for (const char* n : {"ttyUSB0", "ttyUSB1", "ttyACM0"}) ASSERT_TRUE(testsupport::writeFile(dev.path() + "/" + n, {}));
  QFile::link(dev.path() + "/ttyUSB1", dev.path() + "/serial/by-id/usb-A_Adapter-if00");
  QFile::link(dev.path() + "/ttyUSB0", dev.path() + "/serial/by-id/usb-B_Adapter-if00");
  QFile::link(dev.path() + "/ttyACM0", dev.path() + "/serial/by-id/usb-C_Modem-if00");
  QFile::link(dev.path() + "/sda", dev.path() + "/serial/by-id/usb-D_Disk");
  QDir().mkpath(platform::portLinkFolder());
  QFile::link("/dev/null", platform::portLinkFolder() + "/COM3");

  struct Case {
    unsigned n;
    QString path;
  } cases[] = {
      {1, dev.path() + "/ttyS0"},
      {3, platform::portLinkFolder() + "/COM3"},
      {32, dev.path() + "/ttyS31"},
      {33, dev.path() + "/serial/by-id/usb-A_Adapter-if00"},
      {34, dev.path() + "/serial/by-id/usb-B_Adapter-if00"},
      {35, dev.path() + "/serial/by-id/usb-C_Modem-if00"},
      {36, QString()},
      {0, QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::serialDevicePath(c.n, dev.path()), c.path) << c.n;

  // Without a by-id folder the device names give the order.
  QDir(dev.path() + "/serial").removeRecursively();
  EXPECT_EQ(platform::serialDevicePath(33, dev.path()), dev.path() + "/ttyACM0");
  EXPECT_EQ(platform::serialDevicePath(34, dev.path()), dev.path() + "/ttyUSB0");
}

TEST(SerialPort, OnlyAFreeTerminalOpens) {
  testsupport::ScopedDataRoot root;
  Pty pty;
  const QString ports = platform::portLinkFolder();
  QDir().mkpath(ports);
  ASSERT_TRUE(QFile::link(pty.path, ports + "/COM10"));
  ASSERT_TRUE(testsupport::writeFile(root.path() + "/plain.txt", "x"));
  ASSERT_TRUE(QFile::link(root.path() + "/plain.txt", ports + "/COM11"));  // exists, but no terminal

  EXPECT_EQ(ComPortOpen(11), -1);
  EXPECT_EQ(ComPortOpen(12), -1);  // a link to nothing
  QFile::link(root.path() + "/missing", ports + "/COM12");
  EXPECT_EQ(ComPortOpen(12), -1);
  const std::int32_t h = ComPortOpen(10);
  ASSERT_GT(h, 0);
  EXPECT_EQ(ComPortOpen(10), -1);  // in use
  EXPECT_EQ(ComPortConfigure(h, 115200), 0);
  termios t{};
  ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  EXPECT_EQ(t.c_cc[VSTART], 0x11);
  EXPECT_EQ(t.c_cc[VSTOP], 0x13);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(ComPortClose(h), 0);
  EXPECT_EQ(ComPortClose(-1), 0);
  const std::int32_t again = ComPortOpen(10);  // free again
  EXPECT_GT(again, 0);
  ComPortClose(again);
}

TEST(SerialPort, AWriteHeldByXoffGoesOutOnceAfterXon) {
  Pty pty;
  platform::SerialPort port;
  ASSERT_TRUE(port.open(pty.path));
  ASSERT_EQ(port.configure(115200), 0);

  // The printer says XOFF: nothing may go out, and a write that cannot make
  // progress ends after its time-out.
  ASSERT_EQ(::write(pty.master, "\x13", 1), 1);
  pty.drain(50);
  QElapsedTimer clock;
  clock.start();
  // Fill whatever the line buffers, then expect the stall.
  QByteArray big(256 * 1024, 'x');
  const long r = port.writeBlock(reinterpret_cast<const std::uint8_t*>(big.constData()), big.size(), 200);
  EXPECT_EQ(r, -4);
  EXPECT_GE(clock.elapsed(), 195);
  EXPECT_TRUE(pty.drain(50).isEmpty());
  port.purge();

  // A block that starts under XOFF and is released half-way arrives whole,
  // in order, exactly once.
  ASSERT_EQ(::write(pty.master, "\x13", 1), 1);
  pty.drain(50);
  QByteArray data;
  for (int i = 0; i < 100000; ++i) data.append(static_cast<char>('0' + i % 10));
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(::write(pty.master, "\x11", 1), 1);
  });
  QByteArray received;
  std::thread reader([&] {
    while (received.size() < data.size()) {
      const QByteArray part = pty.drain(1000);
      if (part.isEmpty()) break;
      received += part;
    }
  });
  EXPECT_EQ(port.writeBlock(reinterpret_cast<const std::uint8_t*>(data.constData()), data.size(), 2000), data.size());
  releaser.join();
  reader.join();
  EXPECT_EQ(received, data);
}

TEST(SerialPort, ReadsEndAfterTheirTimeOut) {
  Pty pty;
  platform::SerialPort port;
  ASSERT_TRUE(port.open(pty.path));
  ASSERT_EQ(port.configure(115200), 0);
  std::uint8_t b = 0;
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(port.readByte(b, 150), -4);
  EXPECT_GE(clock.elapsed(), 145);
  ASSERT_EQ(::write(pty.master, "\x02ok\x03", 4), 4);
  EXPECT_EQ(port.readByte(b, 150), 1);
  EXPECT_EQ(b, 0x02);
  port.purge();  // what was received but not read is gone
  EXPECT_EQ(port.readByte(b, 50), -4);
}

// An announced stream is taken in batches, but never at the cost of a byte
// that arrived: a stream that stops short still hands out what came, and
// the byte that never comes ends with the usual time-out.
TEST(SerialPort, AnAnnouncedStreamHandsOutWhatArrivedAndKeepsTheTimeOut) {
  Pty pty;
  platform::SerialPort port;
  ASSERT_TRUE(port.open(pty.path));
  ASSERT_EQ(port.configure(115200), 0);
  // A line that delivers as fast as 115200 baud allows: every byte of the
  // batch is read in one piece.
  std::thread line([&] {
    for (int i = 0; i < 40; ++i) {
      const char piece[8] = {char('a' + i % 26), 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
      ASSERT_EQ(::write(pty.master, piece, 8), 8);
      std::this_thread::sleep_for(std::chrono::microseconds(700));
    }
  });
  port.expectBytes(320 + 5);
  QByteArray got;
  std::uint8_t b = 0;
  for (int i = 0; i < 320; ++i) {
    ASSERT_EQ(port.readByte(b, 500), 1) << i;
    got.append(char(b));
  }
  line.join();
  EXPECT_EQ(got.size(), 320);
  EXPECT_EQ(got.left(8), "abcdefgh");
  // Five bytes announced, two arrive.
  ASSERT_EQ(::write(pty.master, "xy", 2), 2);
  QElapsedTimer clock;
  clock.start();
  ASSERT_EQ(port.readByte(b, 500), 1);
  EXPECT_EQ(b, 'x');
  ASSERT_EQ(port.readByte(b, 500), 1);
  EXPECT_EQ(b, 'y');
  EXPECT_LT(clock.elapsed(), 100);
  clock.restart();
  EXPECT_EQ(port.readByte(b, 150), -4);
  EXPECT_GE(clock.elapsed(), 145);
  EXPECT_LT(clock.elapsed(), 400);
}

}  // namespace

namespace {

// Plays the printer by hand on a bare pseudo-terminal, to see the exact
// characters on the line.
TEST(CharacterPairs, BytesTravelAsTwoCharactersAndAFailureEndsWithOneEot) {
  testsupport::ScopedDataRoot root;
  Pty pty;
  QDir().mkpath(platform::portLinkFolder());
  ASSERT_TRUE(QFile::link(pty.path, platform::portLinkFolder() + "/COM4"));
  const std::int32_t h = ComPortOpen(4);
  ASSERT_GT(h, 0);
  ASSERT_EQ(ComPortConfigure(h, 115200), 0);
  const std::int32_t oldHandle = LinkHandle.exchange(h);
  const std::int32_t oldKind = LinkKind.exchange(0);
  const LinkTimings oldTiming = LinkTiming();
  LinkTiming().failurePauseMs = 150;
  const QString local = root.path() + "/two.bin";
  ASSERT_TRUE(testsupport::writeFile(local, QByteArray("\xAB\x00", 2)));

  QByteArray line;
  std::thread printer([&] {
    line = pty.drain(300);
    ASSERT_EQ(::write(pty.master, "\x02", 1), 1);  // ready
    line += pty.drain(300);
    ASSERT_EQ(::write(pty.master, "Fehler 3\x03", 9), 9);
  });
  QElapsedTimer clock;
  clock.start();
  std::int32_t result;
  {
    LinkLockGuard lock;
    result = LinkSendFileV2(local, "DT001.PAM", 1000, nullptr);
  }
  const qint64 elapsed = clock.elapsed();
  printer.join();
  EXPECT_EQ(result, -7);
  EXPECT_EQ(line, QByteArray("DOWNLOAD DT001.PAM 1000\r:;00\x04"));
  EXPECT_EQ(pty.drain(50), QByteArray("\x04"));  // the one EOT after the refusal
  EXPECT_GE(elapsed, 150);                       // and the pause before returning

  ComPortClose(h);
  LinkHandle = oldHandle;
  LinkKind = oldKind;
  LinkTiming() = oldTiming;
}

}  // namespace
