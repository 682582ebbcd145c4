#include "printers/UnitServiceEthernet.h"

#include "printers/PrinterFileTransfer.h"

#include "printers/PrinterLink.h"

#include "platform/SteadyClock.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <climits>

#include <vector>


TFormServiceEthernet& FormServiceEthernet() {
  static TFormServiceEthernet instance;
  return instance;
}

TFormServiceEthernet::TFormServiceEthernet() {
  ClientSocket_Rivezu50.setStatusHandler([this](platform::TcpClient::Status s) { ClientSocket_Rivezu50Status(s); });
}

void TFormServiceEthernet::ClientSocket_Rivezu50Status(platform::TcpClient::Status status) {
  if (status == platform::TcpClient::Status::Disconnected && !reconnecting_) LinkKind = -1;
}

bool TFormServiceEthernet::connected() { return ClientSocket_Rivezu50.connected(); }

std::int32_t TFormServiceEthernet::Connect(const QString& host, int port) {
  if (ClientSocket_Rivezu50.connected()) return -10;
  if (host.isEmpty()) return -20;
  switch (ClientSocket_Rivezu50.connect(host, port, kConnectTimeoutMs, LinkStopTest(kConnectTimeoutMs))) {
    case platform::TcpClient::Ok:
      host_ = host;
      port_ = port;
      outOfStep_ = false;
      closedOwingUntilMs_ = -1;
      // A new connection owes nothing, and its printer is there.
      LinkOwedReplySettled();
      LinkPrinterAnswered();
      return 0;
    case platform::TcpClient::Refused: return -30;
    case platform::TcpClient::SocketError:
    case platform::TcpClient::NoHost: return -31;
    case platform::TcpClient::TimedOut: LinkWaitRanOut(); return -40;
    default: return -41;
  }
}

std::int64_t TFormServiceEthernet::ReplyOwedUntilMs() const {
  if (!ClientSocket_Rivezu50.isOpen()) return closedOwingUntilMs_;
  const std::int64_t owed = LinkOwedReplyUntilMs();
  return outOfStep_ ? std::max(owed, outOfStepUntilMs_) : owed;
}

void TFormServiceEthernet::OwedReplyTaken() {
  outOfStep_ = false;
  LinkOwedReplySettled();
  LinkPrinterAnswered();
}

void TFormServiceEthernet::owedUntil(std::int64_t untilMs) {
  outOfStep_ = true;
  outOfStepUntilMs_ = untilMs;
}

std::int32_t TFormServiceEthernet::Disconnect() {
  if (ClientSocket_Rivezu50.isOpen()) closedOwingUntilMs_ = ReplyOwedUntilMs();
  LinkOwedReplySettled();
  outOfStep_ = false;
  return ClientSocket_Rivezu50.disconnect() ? 1 : 0;
}

int TFormServiceEthernet::ownWaitAtStop(int wait) const {
  // A wait bounded only by the read limit has no time-out of its own; at a
  // stop it gets the transfer time-out.
  return std::min(wait, LinkTiming().transferTimeoutMs);
}

std::int32_t TFormServiceEthernet::ReadBytes(void* buffer, std::int32_t n, int timeoutMs) {
  if (!ClientSocket_Rivezu50.connected()) return -10;
  // The caller's wait, never beyond the read limit; 0 (a file's data) waits
  // up to the limit. Like the serial line, a silent printer costs the
  // caller's time-out and no more.
  const int limit = dataReadTimeoutMs_.load();
  const int wait = timeoutMs > 0 ? std::min(timeoutMs, limit) : limit;
  // A file's data (timeoutMs 0) is no longer waited for once the thread is
  // asked to stop; anything else within its own time-out (see LinkStopTest).
  const std::function<bool()> cancelled = timeoutMs > 0 ? LinkStopTest(wait) : LinkTransferCancelled;
  long r = platform::TcpClient::IoTimedOut;
  if (LinkDeadlineMs() < 0 || platform::steadyNowMs() < LinkDeadlineMs())
    r = ClientSocket_Rivezu50.readExact(buffer, static_cast<std::size_t>(n), wait, LinkDeadlineMs(), cancelled);
  if (r == n) return n;
  if (r == platform::TcpClient::NotConnected) return -10;
  if (r == platform::TcpClient::IoTimedOut) {
    if (timeoutMs > 0) LinkWaitRanOut();
    return -30;
  }
  return -20;
}

std::int32_t TFormServiceEthernet::WriteBytes(const void* bytes, std::int32_t n) {
  if (!ClientSocket_Rivezu50.connected()) return -10;
  if (n == 0) return 0;
  const int limit = dataReadTimeoutMs_.load();
  const long r =
      ClientSocket_Rivezu50.writeAll(bytes, static_cast<std::size_t>(n), limit, LinkStopTest(ownWaitAtStop(limit)));
  if (r == n) return n;
  if (r == platform::TcpClient::NotConnected) return -10;
  // A printer that stops taking a transfer's bytes answers it once its own
  // time-out for them has passed.
  if (ClientSocket_Rivezu50.isOpen()) owedUntil(platform::steadyNowMs() + LinkTiming().transferTimeoutMs);
  if (r == platform::TcpClient::IoTimedOut) {
    LinkWaitRanOut();
    return -40;
  }
  return -30;
}

std::int32_t TFormServiceEthernet::ReadReplyFrame(QByteArray& reply, int timeoutMs) {
  reply.clear();
  // A peer that has closed ends the first read, which closes the socket.
  if (!ClientSocket_Rivezu50.isOpen()) return -1;
  // Byte by byte from the client's buffer: the frame costs no system calls
  // beyond the reads.
  const int limit = dataReadTimeoutMs_.load();
  const int wait = timeoutMs > 0 ? std::min(timeoutMs, limit) : limit;
  // The whole frame, noise before it included, within its own bound.
  const LinkExchangeBound bound(wait + LinkLineTimeMs(2 * kMaxReplyBytes));
  // A fetch's frames belong to its transfer (see LinkFetchWaits).
  const bool fetching = LinkInFetchWaits();
  const std::function<bool()> stop =
      fetching ? LinkTransferCancelled : LinkStopTest(timeoutMs > 0 ? wait : ownWaitAtStop(wait), true);
  const auto readByte = [&](char& c) {
    if (platform::steadyNowMs() < LinkDeadlineMs() &&
        ClientSocket_Rivezu50.readExact(&c, 1, wait, LinkDeadlineMs(), stop) == 1)
      return true;
    if (!fetching) LinkWaitRanOut();
    return false;
  };
  // A reply not taken whole may still come (a fetch's cut is its own).
  const auto unanswered = [&](std::int32_t code) {
    if (!fetching && ClientSocket_Rivezu50.isOpen()) owedUntil(platform::steadyNowMs() + wait);
    return code;
  };
  // A command may ask for longer than the read limit (a console command
  // waits a minute): the reply the limit cut is still owed until the
  // command's own time-out, so that the next command never reads it as its
  // own.
  const std::int64_t ownEnd = platform::steadyNowMs() + timeoutMs;
  const auto cutByLimit = [&](std::int32_t code) {
    if (!fetching && timeoutMs > wait && platform::steadyNowMs() < ownEnd && ClientSocket_Rivezu50.isOpen())
      LinkOweReplyUntil(ownEnd);
    return unanswered(code);
  };
  char c = 0;
  // Noise before the STX is skipped, within the same bound as a reply.
  for (int skipped = 0;; ++skipped) {
    if (skipped >= kMaxReplyBytes) return unanswered(-2);
    if (!readByte(c)) return cutByLimit(-2);
    if (c == kLinkStx) break;
  }
  for (int i = 0; i < kMaxReplyBytes; ++i) {
    if (!readByte(c)) {
      reply.clear();
      return cutByLimit(-3);
    }
    if (c == kLinkEtx) return 0;
    reply.append(c);
  }
  reply.clear();
  return unanswered(-4);
}

bool TFormServiceEthernet::discardStale(int ownMs) {
  // What is left of an earlier reply that came after its time-out belongs
  // to no one (the serial line purges its buffers the same way). What has
  // arrived is taken without waiting, in pieces, however much it is; a peer
  // that keeps sending meets the exchange's own bounds afterwards. The purge
  // reads from the socket, so it also notices a peer that has closed.
  if (!settleOwedReply(ownMs)) return false;
  char stale[4096];
  for (int i = 0; i < kMaxStalePieces &&
                  ClientSocket_Rivezu50.readExact(stale, sizeof stale, 0) == static_cast<long>(sizeof stale);
       ++i) {
  }
  return ClientSocket_Rivezu50.isOpen();
}

bool TFormServiceEthernet::reconnect() {
  if (host_.isEmpty()) return false;
  reconnecting_ = true;
  closedOwingUntilMs_ = ReplyOwedUntilMs();
  ClientSocket_Rivezu50.disconnect();
  const int r = ClientSocket_Rivezu50.connect(host_, port_, kConnectTimeoutMs, LinkStopTest(kConnectTimeoutMs));
  reconnecting_ = false;
  if (r != platform::TcpClient::Ok) {
    if (r == platform::TcpClient::TimedOut) LinkWaitRanOut();
    LinkKind = -1;
    return false;
  }
  LinkOwedReplySettled();
  LinkPrinterAnswered();
  outOfStep_ = false;
  closedOwingUntilMs_ = -1;
  return true;
}

bool TFormServiceEthernet::settleOwedReply(int ownMs) {
  // A thread whose command nobody wants any more sends nothing, and leaves
  // what is owed to the next.
  if (LinkStoppedUnwanted()) return ClientSocket_Rivezu50.isOpen();
  const std::int64_t owedUntil = LinkOwedReplyUntilMs();
  // A reply this connection owes is never read as another command's: the
  // next command goes on a new connection. A reply owed for a known time
  // (a command that asked for longer than the read limit) is first waited
  // for below.
  if (owedUntil < 0) return outOfStep_ && ClientSocket_Rivezu50.isOpen() ? reconnect() : true;
  // A command its job ended owes nothing to the next one: a new connection
  // carries nothing of it.
  if (LinkOwedSinceStop() && ClientSocket_Rivezu50.isOpen()) return reconnect();
  const std::int64_t until = owedUntil;
  const int pause = LinkOwedDrainPauseMs(ownMs);
  bool came = false;
  for (;;) {
    const std::int64_t left = until - platform::steadyNowMs();
    if (left <= 0 || !ClientSocket_Rivezu50.isOpen()) break;
    // Up to the owed time, which may lie beyond the read limit (a command
    // that asked for longer than it).
    const int wait = static_cast<int>(std::min<std::int64_t>({left, INT_MAX, pause}));
    char c = 0;
    // Only the stop's bound (and the way back's pause) cuts the drain: a
    // reply that does not come in time is no sign of a printer gone.
    if (ClientSocket_Rivezu50.readExact(&c, 1, wait, until, LinkStopTest(INT_MAX)) != 1) break;
    if (c == kLinkEtx) {
      // A late reply is an answer all the same: the printer is there.
      LinkPrinterAnswered();
      came = true;
      break;
    }
  }
  // A drain cut by this thread's own stop leaves the reply owed to the next.
  if (LinkPrinterGoneAtStop()) return ClientSocket_Rivezu50.isOpen();
  // The way back could not wait for the rest, or the reply did not come in
  // its time: it may still come on this connection, so the command takes a
  // new one.
  if (!came && ClientSocket_Rivezu50.isOpen()) return reconnect();
  LinkOwedReplySettled();
  outOfStep_ = false;
  return ClientSocket_Rivezu50.isOpen();
}

std::int32_t TFormServiceEthernet::SendCommand(const QByteArray& command, QByteArray& reply, int timeoutMs) {
  try {
    if (!ClientSocket_Rivezu50.isOpen()) return -10;
    if (command.size() > kLinkMaxCommandChars) return -20;
    // A stopped job sends nothing more of its work (see LinkRefusedAtStop).
    if (LinkRefusedAtStop()) return -30;
    const LinkUnderWay underWay;
    if (!discardStale(timeoutMs)) return -10;
    // A printer this thread's stop found gone gets no more commands, nor
    // does a command that nobody wants any more.
    if (LinkPrinterGoneAtStop() || LinkStoppedUnwanted()) return -30;
    const QByteArray line = command + '\r';
    const int limit = dataReadTimeoutMs_.load();
    if (ClientSocket_Rivezu50.writeAll(line.constData(), static_cast<std::size_t>(line.size()), limit,
                                       LinkStopTest(ownWaitAtStop(limit))) != line.size()) {
      if (ClientSocket_Rivezu50.isOpen()) owedUntil(platform::steadyNowMs() + std::max(timeoutMs, 0));
      LinkWaitRanOut();
      return -20;
    }
    LinkLineWentOut();
    if (ReadReplyFrame(reply, timeoutMs) != 0) return -30;
    LinkPrinterAnswered();
    return 0;
  } catch (...) {
    return -40;
  }
}

std::int32_t TFormServiceEthernet::UploadFile(const QString& localPath, const QByteArray& printerName,
                                              qint64 maxBytes) {
  try {
    QFile::remove(localPath);
    QFile file(localPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return -1;
    const std::int32_t r = uploadInto(file, printerName, maxBytes);
    if (r != 0) return r;
    return file.flush() ? 0 : -6;
  } catch (...) {
    return -1;
  }
}

std::int32_t TFormServiceEthernet::UploadBytes(QByteArray& bytes, const QByteArray& printerName, qint64 maxBytes,
                                               int sizeWaitMs) {
  bytes.clear();
  try {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const std::int32_t r = uploadInto(buffer, printerName, maxBytes, sizeWaitMs);
    if (r != 0) bytes.clear();
    return r;
  } catch (...) {
    bytes.clear();
    return -1;
  }
}

std::int32_t TFormServiceEthernet::uploadInto(QIODevice& out, const QByteArray& printerName, qint64 maxBytes,
                                              int sizeWaitMs) {
  // A thread asked to stop waits for no file: it asks for none.
  if (LinkTransferCancelled()) return -2;
  // The size must be the answer to this request, not a late reply to an
  // earlier one.
  if (!discardStale(LinkTiming().transferTimeoutMs) || LinkPrinterGoneAtStop()) return -2;
  const QByteArray line = "UPLOADB " + printerName + ' ' + QByteArray::number(kUploadArgument) + '\r';
  if (WriteBytes(line.constData(), static_cast<std::int32_t>(line.size())) != line.size()) return -2;
  const LinkFetchWaits fetching;
  // A stop cuts the fetch wherever it waits, and the size, the file and
  // its closing frame may all still come: nothing read after them could be
  // told from them, so the connection that carries them is closed. The
  // printer goes on with what it was asked for, within the stop's bound.
  const auto cut = [this](std::int32_t code) {
    if (LinkTransferCancelled()) {
      std::int64_t until = platform::steadyNowMs() + LinkTiming().stopBoundMs;
      if (LinkDeadlineMs() >= 0) until = std::min(until, LinkDeadlineMs());
      owedUntil(until);
      Disconnect();
    }
    return code;
  };
  QByteArray reply;
  if (ReadReplyFrame(reply, sizeWaitMs) != 0) {
    // A size not come within a wait of its own may still come, with the file
    // after it: like a reply not come in time, nothing on this connection
    // is read as the next command's, which takes a new one.
    if (sizeWaitMs > 0 && !LinkTransferCancelled() && ClientSocket_Rivezu50.isOpen())
      owedUntil(platform::steadyNowMs() + sizeWaitMs);
    return cut(-3);
  }
  unsigned size = 0;
  if (reply.startsWith("Fehler")) return -4;
  // The printer sends the whole file after its size. When that size is not
  // one to take, the connection is closed rather than left with that much
  // (or with a stream of unknown length) on it.
  if (!ReplyReadsAsUnsigned(reply, size)) {
    Disconnect();
    return -5;
  }
  if (qint64(size) > maxBytes) {
    Disconnect();
    return kLinkFileTooLarge;
  }
  // The data and the closing frame within a bound that fits the size at
  // the line's speed.
  const LinkExchangeBound bound(dataReadTimeoutMs_.load() + LinkLineTimeMs(qint64(size) + 2 * kMaxReplyBytes));
  std::vector<char> chunk(8192);
  std::uint64_t left = size;
  while (left > 0) {
    const auto n = static_cast<std::int32_t>(std::min<std::uint64_t>(left, chunk.size()));
    if (ReadBytes(chunk.data(), n, 0) != n) return cut(-7);
    if (out.write(chunk.data(), n) != n) return -6;
    left -= static_cast<std::uint64_t>(n);
  }
  if (ReadReplyFrame(reply, 0) != 0) return cut(-8);
  if (reply.startsWith("Fehler")) return -9;
  // Only an empty closing frame confirms the file; any other text means
  // the printer and we disagree about what was sent.
  if (!reply.isEmpty()) return -10;
  return 0;
}

std::int32_t TFormServiceEthernet::DownloadFile(const QString& localPath, const QByteArray& printerName,
                                                std::int32_t* outCount) {
  return DownloadFileWhole(localPath, printerName, LinkTiming().transferTimeoutMs, outCount);
}

std::int32_t TFormServiceEthernet::DownloadFileWhole(const QString& localPath, const QByteArray& printerName,
                                                     int timeoutMs, std::int32_t* outCount) {
  std::int32_t result = 0;
  // A stopped job starts no transfer; one under way is finished.
  if (LinkRefusedAtStop()) return -3;
  const LinkUnderWay underWay;
  try {
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const qint64 size = file.size();
    const QByteArray header = "DOWNLOADB " + printerName + ' ' + QByteArray::number(size) + ' ' +
                              QByteArray::number(timeoutMs);
    QByteArray reply;
    for (int attempt = 0;; ++attempt) {
      if (SendCommand(header, reply, timeoutMs) != 0) {
        result = -3;
        break;
      }
      if (reply.isEmpty()) break;
      if (ReplyIs(reply, "Fehler 1")) {
        result = -4;
        break;
      }
      if (ReplyIs(reply, "Fehler 2") || ReplyIs(reply, "Fehler 3") || reply.startsWith("Fehler Syntax")) {
        if (attempt + 1 >= kMaxHeaderRetries) {
          result = -10;
          break;
        }
        LinkRetryPause();
        continue;
      }
      result = -5;
      break;
    }
    if (result == 0) {
      std::vector<char> block(kBlockBytes);
      qint64 sent = 0;
      while (sent < size) {
        const qint64 n = file.read(block.data(), kBlockBytes);
        if (n <= 0) {
          result = -2;
          break;
        }
        if (WriteBytes(block.data(), static_cast<std::int32_t>(n)) != n) {
          result = -6;
          break;
        }
        sent += n;
        if (outCount) *outCount = static_cast<std::int32_t>(sent);
        LinkReportAmount(sent);
      }
    }
    if (result == 0) {
      if (ReadReplyFrame(reply, timeoutMs) != 0) result = -7;
      else if (reply.isEmpty()) result = 0;
      else if (reply.startsWith("Fehler")) result = -8;
      else result = -9;
    }
  } catch (...) {
    result = -2;
  }
  if (result != 0) LinkFailurePause(timeoutMs);
  return result;
}
