#pragma once
// A serial port on termios, set up the way the printers expect it: raw 8N1,
// software flow control (XON/XOFF) in both directions, no hardware handshake,
// DTR and RTS off. Every byte operation has its own time-out, so a silent or
// stalled line ends a call instead of blocking the thread.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens a terminal device for exclusive use. False when the path is
  // missing, is not a terminal, or another program holds it.
  bool open(const QString& devicePath);
  bool isOpen() const { return fd_ >= 0; }
  // 0 ok; -3 the settings cannot be read; -4 they cannot be applied (or the
  // rate is not one the line knows); -5 the queues cannot be cleared.
  int configure(int baud);
  // Discards everything not yet sent and everything received but not read.
  bool purge();
  // Closes after a purge, so that a close never waits for a held line.
  // False when the close itself failed.
  bool close();

  // The waits of the byte operations also end, as a time-out, once
  // `cancelled` (may be empty) says so; it is looked at every 50 ms.
  // 1 one byte read; -3 the read failed; -4 nothing within timeoutMs.
  int readByte(std::uint8_t& byte, int timeoutMs, const std::function<bool()>& cancelled = {});
  // The caller expects about count more bytes in one stream (kStream: a
  // stream of unknown length). Once a byte has arrived, a read may then let
  // the line deliver a batch of them before it takes them, instead of waking
  // for every few bytes; it never waits for a byte beyond the expected ones,
  // and a byte that arrived within its time-out is still returned. Ends with
  // the expected bytes, or with a purge.
  static constexpr std::size_t kStream = static_cast<std::size_t>(-1);
  void expectBytes(std::size_t count);
  // 1 written; -3 the write failed; -4 the line took nothing within timeoutMs.
  int writeByte(std::uint8_t byte, int timeoutMs, const std::function<bool()>& cancelled = {});
  // Writes all bytes in order, each exactly once, however many calls the line
  // needs. Returns count; -3 a write failed; -4 no progress for timeoutMs.
  long writeBlock(const std::uint8_t* bytes, std::size_t count, int timeoutMs,
                  const std::function<bool()>& cancelled = {});

  int fd() const { return fd_; }
  // How long the line takes for one byte at its configured rate.
  double byteMicros() const { return byteMicros_; }

 private:
  int fd_ = -1;
  // Bytes already taken from the line but not yet handed out; reading in
  // larger pieces keeps the CPU cost per byte low on long transfers.
  std::vector<std::uint8_t> rx_;
  std::size_t rxPos_ = 0;
  // What expectBytes announced and is still to come, and how much of the
  // stream has arrived.
  std::size_t expected_ = 0;
  std::size_t streamed_ = 0;
  // How long the line takes for one byte (start, 8 data and stop bits).
  double byteMicros_ = 10e6 / 115200;
  // How long a read may let the line fill its batch (nap before taking).
  int batchWaitMicros(std::size_t available) const;
};

}  // namespace platform
