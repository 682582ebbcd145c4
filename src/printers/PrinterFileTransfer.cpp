#include "printers/PrinterFileTransfer.h"

#include "model/ProgramCrc.h"
#include "printers/PrinterLink.h"
#include "printers/UnitServiceEthernet.h"
#include "platform/SteadyClock.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cstdio>

std::int32_t FetchBlockChars = 2048;

namespace {

constexpr std::uint8_t kEot = 0x04;
constexpr int kPairChunkChars = 1024;
constexpr int kFirstSendBlock = 2048;
constexpr int kMaxSendBlock = 16384;
constexpr int kMinBlock = 128;
constexpr int kMaxFetchBlock = 4096;
constexpr int kBlockStep = 1024;
// A printer that keeps refusing must not keep a transfer going forever: at
// most this many refusals of one block in a row, and this many restarts of
// the whole file, before the transfer gives up.
constexpr int kMaxBlockRefusals = 10;
constexpr int kMaxFileRestarts = 3;
constexpr int kMaxHeaderRetries = 20;
// A block's count frame (STX, a count or a refusal, ETX) at its longest.
constexpr int kCountFrameChars = 32;

QByteArray hex8(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08X", v);
  return QByteArray(b);
}

bool readsAsHex(const QByteArray& text, std::uint32_t& v) {
  unsigned x = 0;
  if (std::sscanf(text.constData(), "%8X", &x) != 1) return false;
  v = x;
  return true;
}

bool readsAsInt(const QByteArray& text, int& v) { return std::sscanf(text.constData(), "%d", &v) == 1; }

void appendPair(QByteArray& out, std::uint8_t b) {
  out.append(static_cast<char>(0x30 + (b >> 4)));
  out.append(static_cast<char>((b & 0x0F) | 0x30));
}

std::uint8_t decodePair(std::uint8_t c1, std::uint8_t c2) {
  return static_cast<std::uint8_t>(((c1 - 0x30) * 16 + (c2 - 0x30)) & 0xFF);
}

// Buffered writing of a fetched file that reports a failed write. With a
// limit, nothing beyond it is written; over() tells that more came.
class LocalOut {
 public:
  explicit LocalOut(const QString& path, qint64 limit = -1) : file_(path), limit_(limit) {}
  bool create() {
    QFile::remove(file_.fileName());
    return file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
  }
  bool put(std::uint8_t b) {
    if (limit_ >= 0 && file_.pos() + buf_.size() >= limit_) {
      over_ = true;
      return true;
    }
    buf_.append(static_cast<char>(b));
    return buf_.size() < 8192 || flush();
  }
  bool over() const { return over_; }
  bool flush() {
    if (buf_.isEmpty()) return true;
    const bool ok = file_.write(buf_) == buf_.size();
    buf_.clear();
    return ok && file_.flush();
  }
  // Drops what was written from `offset` on (a block asked for again); the
  // blocks before it were flushed when they were accepted.
  bool rewind(qint64 offset) {
    buf_.clear();
    over_ = false;
    return file_.resize(offset) && file_.seek(offset);
  }
  void close() {
    flush();
    file_.close();
  }

 private:
  QFile file_;
  QByteArray buf_;
  qint64 limit_ = -1;
  bool over_ = false;
};

// The level given by the answer to "CLI": 0 for "Fehler Syntax", -1 for any
// other refusal, else the number. False when the answer is no number.
bool levelOf(const QByteArray& reply, int& level) {
  if (reply.left(13) == "Fehler Syntax") {
    level = 0;
    return true;
  }
  if (reply.startsWith("Fehler")) {
    level = -1;
    return true;
  }
  return readsAsInt(reply, level);
}

// Opens a character-pair transfer: "VERB name" (with the time-out for the
// newer printers) and the STX that answers it. 0 open, 1 the command could
// not be written, 2 no STX.
int openPairTransfer(std::int32_t h, const char* verb, const QByteArray& printerName, int t, bool withTimeout) {
  ComPortPurge(h);
  QByteArray line = QByteArray(verb) + ' ' + printerName;
  if (withTimeout) line += ' ' + QByteArray::number(t);
  line += '\r';
  if (ComWriteBlock(h, line.constData(), line.size(), t) != line.size()) return 1;
  if (ComAwaitStx(h, t) != 0) return 2;
  return 0;
}

std::int32_t sendFilePairs(const QString& localPath, const QByteArray& printerName, int t, std::int32_t* outCount,
                           bool withTimeout) {
  const std::int32_t h = LinkHandle.load();
  std::int32_t result = 0;
  try {
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const int opened = openPairTransfer(h, "DOWNLOAD", printerName, t, withTimeout);
    if (opened == 1) {
      result = -3;
    } else if (opened == 2) {
      result = -4;
    } else {
      std::uint32_t crc = Crc32Init(0);
      QByteArray chunk;
      chunk.reserve(kPairChunkChars + 1);
      std::int64_t bytesRead = 0;
      bool atEnd = false;
      char buf[4096];
      while (result == 0 && !atEnd) {
        const qint64 n = file.read(buf, sizeof buf);
        if (n < 0) throw std::runtime_error("read");
        if (n == 0) atEnd = true;
        for (qint64 i = 0; i <= n && result == 0; ++i) {
          if (i < n) {
            const auto b = static_cast<std::uint8_t>(buf[i]);
            appendPair(chunk, b);
            crc = Crc32Update(crc, b);
            ++bytesRead;
          } else if (atEnd) {
            chunk.append(static_cast<char>(kEot));
          } else {
            break;
          }
          if (chunk.size() >= kPairChunkChars || (atEnd && i == n)) {
            if (ComWriteBlock(h, chunk.constData(), chunk.size(), t) != chunk.size()) {
              result = -5;
              break;
            }
            if (outCount) std::atomic_ref<std::int32_t>(*outCount).store(static_cast<std::int32_t>(bytesRead));
            LinkReportAmount(bytesRead);
            chunk.clear();
          }
        }
      }
      if (result == 0) {
        QByteArray reply;
        std::uint32_t theirs = 0;
        if (ComReadReplyText(h, reply, t) != 0) result = -6;
        else if (reply.startsWith("Fehler")) result = -7;
        else if (!readsAsHex(reply, theirs)) result = -8;
        else if (theirs != crc) result = -9;
      }
    }
  } catch (...) {
    return -2;
  }
  if (result != 0) {
    ComPortPurge(h);
    ComWriteByte(h, kEot, t);
    LinkFailurePause(t);
  } else {
    ComPortPurge(h);
  }
  return result;
}

std::int32_t fetchFilePairs(const QString& localPath, const QByteArray& printerName, int t, bool withTimeout,
                           qint64 maxBytes) {
  const std::int32_t h = LinkHandle.load();
  std::int32_t result = 0;
  LocalOut out(localPath, maxBytes);
  const LinkFetchWaits fetching;
  // What the printer may still send once a stop has cut a wait: the file
  // in pairs and its closing text, or only that text.
  const auto oweRest = [&](qint64 chars) {
    if (LinkTransferCancelled()) LinkOweReplyUntil(platform::steadyNowMs() + t + LinkLineTimeMs(chars), 1, t);
  };
  const qint64 wholeFile = 2 * (maxBytes + 1) + kLinkMaxReplyChars;
  try {
    if (!out.create()) return -1;
    const int opened = openPairTransfer(h, "UPLOAD", printerName, t, withTimeout);
    if (opened == 2) oweRest(wholeFile);
    if (opened == 1) {
      result = -2;
    } else if (opened == 2) {
      result = -3;
    } else {
      std::uint32_t crc = Crc32Init(0);
      ComExpectBytes(h, SIZE_MAX);
      // Pairs come until EOT, however many the printer sends: the size
      // bound ends an endless stream, this one a slow one.
      const LinkExchangeBound bound(t + LinkLineTimeMs(2 * (maxBytes + 1) + kLinkMaxReplyChars + 1));
      for (;;) {
        std::uint8_t c1 = 0, c2 = 0;
        // The printer sends the rest of the file and its checksum all the
        // same after a stop: the next command takes them off the line first.
        if (LinkTransferCancelled()) {
          oweRest(wholeFile);
          result = -4;
          break;
        }
        if (ComReadByte(h, c1, t) != 1) {
          oweRest(wholeFile);
          result = -4;
          break;
        }
        if (c1 == kEot) break;
        if (ComReadByte(h, c2, t) != 1) {
          oweRest(wholeFile);
          result = -5;
          break;
        }
        if (c2 == kEot) break;
        const std::uint8_t b = decodePair(c1, c2);
        crc = Crc32Update(crc, b);
        if (!out.put(b)) {
          result = -6;
          break;
        }
        if (out.over()) {
          result = kLinkFileTooLarge;
          break;
        }
      }
      if (result == 0 && !out.flush()) result = -6;
      if (result == 0) {
        QByteArray reply;
        std::uint32_t theirs = 0;
        if (ComReadReplyText(h, reply, t) != 0) {
          oweRest(kLinkMaxReplyChars + 1);
          result = -7;
        } else if (reply.startsWith("Fehler")) result = -8;
        else if (!readsAsHex(reply, theirs)) result = -9;
        else if (theirs != crc) result = -10;
      }
    }
  } catch (...) {
    result = -1;
  }
  ComPortPurge(h);
  out.close();
  return result;
}

}  // namespace

std::uint32_t BlockHeaderCheck(const QByteArray& word, const QByteArray& args) {
  const std::uint32_t first = Crc32Block(0, word.constData(), static_cast<std::size_t>(word.size()));
  return Crc32Block(first, args.constData(), static_cast<std::size_t>(args.size()));
}

std::int32_t LocalFileCrc(const QString& localPath, std::uint32_t& crc) {
  std::uint32_t c = 0;
  if (Crc32File(localPath, c) < 0) {
    crc = 0;
    return -1;
  }
  crc = c;
  return 0;
}

std::int32_t LinkSendFileV1(const QString& localPath, const QByteArray& printerName, int timeoutMs,
                            std::int32_t* outCount) {
  return sendFilePairs(localPath, printerName, timeoutMs, outCount, false);
}

std::int32_t LinkSendFileV2(const QString& localPath, const QByteArray& printerName, int timeoutMs,
                            std::int32_t* outCount) {
  return sendFilePairs(localPath, printerName, timeoutMs, outCount, true);
}

std::int32_t LinkFetchFileV1(const QString& localPath, const QByteArray& printerName, int timeoutMs,
                            qint64 maxBytes) {
  return fetchFilePairs(localPath, printerName, timeoutMs, false, maxBytes);
}

std::int32_t LinkFetchFileV2(const QString& localPath, const QByteArray& printerName, int timeoutMs,
                            qint64 maxBytes) {
  return fetchFilePairs(localPath, printerName, timeoutMs, true, maxBytes);
}

std::int32_t LinkSendFileBlocks(const QString& localPath, const QByteArray& printerName, int t,
                                std::int32_t* outCount) {
  const std::int32_t h = LinkHandle.load();
  std::int32_t result = 0;
  try {
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    int blockChars = kFirstSendBlock;
    qint64 offset = 0;
    int attempts = 0;   // data transmissions of the current block
    int refusals = 0;   // refusals since the last accepted block
    int restarts = 0;
    QByteArray raw, chars;
    for (;;) {
      // Fill the block from the current offset.
      if (!file.seek(offset)) throw std::runtime_error("seek");
      raw = file.read(blockChars / 2);
      if (raw.isEmpty() && file.error() != QFileDevice::NoError) throw std::runtime_error("read");
      if (raw.isEmpty()) break;  // the whole file is in (an empty file sends nothing)
      const bool full = raw.size() * 2 == blockChars;
      chars.clear();
      chars.reserve(raw.size() * 2);
      std::uint32_t crc = Crc32Init(0);
      for (char c : raw) {
        const auto b = static_cast<std::uint8_t>(c);
        appendPair(chars, b);
        crc = Crc32Update(crc, b);
      }
      const QByteArray args = printerName + ' ' + QByteArray::number(offset) + ' ' +
                              QByteArray::number(raw.size()) + ' ' + hex8(crc) + ' ' + QByteArray::number(t);
      const QByteArray header = "DOWNLOADS " + args + ' ' + hex8(BlockHeaderCheck("DOWNLOADS", args));

      // The header, resent while the printer asks for it again.
      QByteArray reply;
      for (int retry = 0; result == 0; ++retry) {
        if (LinkSendCommand(h, header, reply, t) != 0) result = -3;
        else if (reply.isEmpty()) break;
        else if (ReplyIs(reply, "Fehler 1")) result = -41;
        else if (ReplyIs(reply, "Fehler 3")) result = -42;
        else if (ReplyIs(reply, "Fehler 2") || reply.startsWith("Fehler Syntax")) {
          if (retry + 1 >= kMaxHeaderRetries) result = -44;
          else LinkRetryPause();
        } else {
          result = -43;
        }
      }
      if (result != 0) break;

      // The data, then the printer's verdict on it.
      if (ComWriteBlock(h, chars.constData(), chars.size(), t) != chars.size()) {
        result = -5;
        break;
      }
      if (ComReadReply(h, reply, t) != 0) {
        result = -6;
        break;
      }
      ++attempts;
      if (reply.isEmpty()) {
        if (attempts == 1 && full) blockChars = std::min(blockChars + kBlockStep, kMaxSendBlock);
        offset += raw.size();
        if (outCount) std::atomic_ref<std::int32_t>(*outCount).store(static_cast<std::int32_t>(offset));
        LinkReportAmount(offset);
        LinkReportBlockSize(blockChars);
        if (!full) break;  // a short block was the file's last
        attempts = 0;
        refusals = 0;
        continue;
      }
      const bool refused = ReplyIs(reply, "Fehler 4") || ReplyIs(reply, "Fehler 5") || ReplyIs(reply, "Fehler 6");
      const bool restart = ReplyIs(reply, "Fehler 7");
      if (!refused && !restart) {
        result = -7;
        break;
      }
      if (++refusals > kMaxBlockRefusals || (restart && ++restarts > kMaxFileRestarts)) {
        result = -8;
        break;
      }
      if (restart) offset = 0;
      blockChars = std::max(blockChars - kBlockStep, kMinBlock);
      LinkReportBlockSize(blockChars);
    }
  } catch (...) {
    return -2;
  }
  if (result != 0) {
    ComPortPurge(h);
    ComWriteByte(h, kEot, t);
    LinkFailurePause(t);
  }
  return result;
}

std::int32_t LinkFetchFileBlocks(const QString& localPath, const QByteArray& printerName, int t, qint64 maxBytes) {
  const std::int32_t h = LinkHandle.load();
  std::int32_t result = 0;
  LocalOut out(localPath, maxBytes);
  try {
    if (!out.create()) throw std::runtime_error("create");
    qint64 offset = 0;
    int failed = 0;
    const QByteArray name = printerName.toUpper();
    const LinkFetchWaits fetching;
    for (;;) {
      // A stop between blocks asks for no more.
      if (LinkTransferCancelled()) {
        result = -40;
        break;
      }
      const int want = FetchBlockChars / 2;
      std::int32_t code = 0;
      unsigned n = 0;
      std::uint32_t crc = Crc32Init(0);
      ComPortPurge(h);
      const QByteArray args = name + ' ' + QByteArray::number(offset) + ' ' + QByteArray::number(want) + ' ' +
                              QByteArray::number(t);
      const QByteArray line = "UPLOADS " + args + ' ' + hex8(BlockHeaderCheck("UPLOADS", args)) + '\r';
      // Cut by a stop before the count: the count, the block and its
      // closing frame may still come (a refusal in place of the count ends
      // it).
      const auto oweBlock = [&] {
        if (LinkTransferCancelled())
          LinkOweReplyUntil(platform::steadyNowMs() + t + LinkLineTimeMs(kCountFrameChars + 2 * qint64(want) + 11), 2,
                            t);
      };
      QByteArray reply;
      if (ComWriteBlock(h, line.constData(), line.size(), t) != line.size()) code = -20;
      else if (ComAwaitStx(h, t) != 0) {
        oweBlock();
        code = -30;
      } else if (ComReadReplyText(h, reply, t) != 0) {
        oweBlock();
        code = -31;
      } else if (ReplyIs(reply, "Fehler 2") || reply.startsWith("Fehler Syntax")) code = -32;
      else if (reply.startsWith("Fehler")) code = -33;
      else if (!ReplyReadsAsUnsigned(reply, n)) code = -34;
      else if (n > static_cast<unsigned>(want)) code = -35;
      // The data and the closing frame (STX, space, eight hex digits, ETX).
      if (code == 0) ComExpectBytes(h, 2 * static_cast<std::size_t>(n) + 11);
      const LinkExchangeBound bound(t + LinkLineTimeMs(2 * qint64(n) + 11 + kLinkMaxReplyChars));
      for (unsigned i = 0; code == 0 && i < n; ++i) {
        std::uint8_t c1 = 0, c2 = 0;
        // The rest of the block and its closing frame come all the same
        // after a stop.
        const auto oweRest = [&] {
          if (LinkTransferCancelled())
            LinkOweReplyUntil(platform::steadyNowMs() + t + LinkLineTimeMs(2 * qint64(n - i) + 11), 1, t);
        };
        if (LinkTransferCancelled()) {
          oweRest();
          code = -40;
        } else if (ComReadByte(h, c1, t) != 1) {
          oweRest();
          code = -40;
        } else if (c1 == kLinkStx) code = -41;
        else if (ComReadByte(h, c2, t) != 1) {
          oweRest();
          code = -42;
        } else if (c2 == kLinkStx) code = -43;
        else {
          const std::uint8_t b = decodePair(c1, c2);
          crc = Crc32Update(crc, b);
          if (!out.put(b)) code = -44;
        }
      }
      if (code == 0) {
        std::uint8_t b = 0;
        std::uint32_t theirs = 0;
        // Only the closing frame may still come after a stop.
        const auto oweFrame = [&] {
          if (LinkTransferCancelled())
            LinkOweReplyUntil(platform::steadyNowMs() + t + LinkLineTimeMs(kLinkMaxReplyChars + 2), 1, t);
        };
        if (ComReadByte(h, b, t) != 1) {
          oweFrame();
          code = -50;
        } else if (b != kLinkStx) code = -51;
        else if (ComReadByte(h, b, t) != 1) {
          oweFrame();
          code = -52;
        } else if (b != ' ') code = -53;
        else if (ComReadReplyText(h, reply, t) != 0) {
          oweFrame();
          code = -54;
        }
        else if (ReplyIs(reply, "Fehler 6")) code = -55;
        else if (ReplyIs(reply, "Fehler 7")) code = -56;
        else if (reply.startsWith("Fehler")) code = -57;
        else if (!readsAsHex(reply, theirs)) code = -58;
        else if (theirs != crc) code = -59;
      }
      if (code == 0) {
        // The block was read to its end; more than the caller takes is not asked for.
        if (out.over()) {
          result = kLinkFileTooLarge;
          break;
        }
        if (!out.flush()) {
          result = -44;
          break;
        }
        offset += n;
        failed = 0;
        FetchBlockChars = std::min(FetchBlockChars + kBlockStep, kMaxFetchBlock);
        if (n < static_cast<unsigned>(want)) break;
        continue;
      }
      const bool retryable = code == -32 || code == -35 || code == -41 || code == -43 || code == -51 ||
                             code == -53 || code == -55 || code == -56 || code == -58 || code == -59;
      if (!retryable) {
        result = code;
        break;
      }
      if (++failed >= 3) {
        result = -60;
        break;
      }
      if (!out.rewind(offset)) {
        result = -44;
        break;
      }
      FetchBlockChars = std::max(FetchBlockChars - kBlockStep, kMinBlock);
    }
  } catch (...) {
    result = -10;
  }
  ComPortPurge(h);
  out.close();
  return result;
}

std::int32_t LinkSendFile(const QString& localPath, const QByteArray& printerName, std::uint8_t force,
                          std::int32_t* outCount) {
  if (!QFileInfo(localPath).isFile()) return -1;
  const std::int32_t kind = LinkKind.load();
  if (kind == 1) return FormServiceEthernet().DownloadFile(localPath, printerName, outCount);
  if (kind != 0) return kLinkNoTransport;
  // A stopped job starts no transfer (its probe would be refused as well);
  // one under way is finished, its block headers included.
  if (LinkRefusedAtStop()) return -3;
  const LinkUnderWay underWay;
  const std::int32_t h = LinkHandle.load();
  const int t = LinkTiming().transferTimeoutMs;
  QByteArray reply;
  if (!force) {
    std::uint32_t local = 0;
    if (LocalFileCrc(localPath, local) != 0) return -2;
    if (LinkSendCommand(h, "CRC " + printerName, reply, 15000) != 0) return -3;
    std::uint32_t theirs = 0;
    if (!reply.startsWith("Fehler") && readsAsHex(reply, theirs) && theirs == local) return 0;
  }
  if (LinkSendCommand(h, QByteArray("CLI"), reply, 1000) != 0) return -4;
  int level = 0;
  if (!levelOf(reply, level)) return -5;
  // Blocks cannot carry an empty file: nothing would be sent and the printer
  // would keep its old file. The character pairs of the version below, which
  // the higher levels of the command interface still take, store it empty,
  // as the network transfer does.
  if (level != -1 && level != 0 && QFileInfo(localPath).size() == 0) level = 0;
  if (level == -1 || level == 0) {
    std::int32_t r = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
      r = level == -1 ? LinkSendFileV1(localPath, printerName, t, outCount)
                      : LinkSendFileV2(localPath, printerName, t, outCount);
      if (r == 0) break;
    }
    return r;
  }
  return LinkSendFileBlocks(localPath, printerName, t, outCount);
}

namespace {

std::int32_t fetchWithVersion(const QString& localPath, const QByteArray& printerName, qint64 maxBytes) {
  const std::int32_t kind = LinkKind.load();
  if (kind == 1) return FormServiceEthernet().UploadFile(localPath, printerName, maxBytes);
  if (kind != 0) return kLinkNoTransport;
  const std::int32_t h = LinkHandle.load();
  const int t = LinkTiming().transferTimeoutMs;
  QByteArray reply;
  if (LinkSendCommand(h, QByteArray("CLI"), reply, 1000) != 0) return -2;
  int level = 0;
  if (!levelOf(reply, level)) return -3;
  if (level == -1 || level == 0) {
    std::int32_t r = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
      r = level == -1 ? LinkFetchFileV1(localPath, printerName, t, maxBytes)
                      : LinkFetchFileV2(localPath, printerName, t, maxBytes);
      if (r == 0 || r == kLinkFileTooLarge || LinkTransferCancelled()) break;
    }
    return r;
  }
  return LinkFetchFileBlocks(localPath, printerName, t, maxBytes);
}

// A name beside `path` that no file has yet.
QString freshNameBeside(const QString& path) {
  for (;;) {
    const QString candidate =
        path + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    if (!QFileInfo::exists(candidate)) return candidate;
  }
}

}  // namespace

std::int32_t LinkFetchFile(const QString& localPath, const QByteArray& printerName, std::uint8_t force,
                           qint64 maxBytes) {
  maxBytes = std::max<qint64>(maxBytes, 0);
  const std::int32_t kind = LinkKind.load();
  if (kind != 0 && kind != 1) return kLinkNoTransport;
  // A thread asked to stop waits for no file's data, so it asks for none.
  if (LinkTransferCancelled()) return kLinkFetchStopped;
  std::uint32_t local = 0;
  if (kind == 0 && !force && LocalFileCrc(localPath, local) == 0) {
    QByteArray reply;
    if (LinkSendCommand(LinkHandle.load(), "CRC " + printerName, reply, 15000) != 0) return -2;
    std::uint32_t theirs = 0;
    if (!reply.startsWith("Fehler") && readsAsHex(reply, theirs) && theirs == local) return 0;
  }
  // The file arrives beside the local copy and replaces it only once it is
  // complete and confirmed: a failed fetch keeps the good copy.
  const QString part = freshNameBeside(localPath);
  std::int32_t r = fetchWithVersion(part, printerName, maxBytes);
  if (r == 0 && ::rename(QFile::encodeName(part).constData(), QFile::encodeName(localPath).constData()) != 0) r = -1;
  QFile::remove(part);
  return r;
}

std::int32_t LinkFetchBytes(QByteArray& bytes, const QByteArray& printerName, const QString& scratchPath,
                            qint64 maxBytes, int sizeWaitMs) {
  bytes.clear();
  maxBytes = std::max<qint64>(maxBytes, 0);
  const std::int32_t kind = LinkKind.load();
  if (kind != 0 && kind != 1) return kLinkNoTransport;
  if (LinkTransferCancelled()) return kLinkFetchStopped;
  if (kind == 1) return FormServiceEthernet().UploadBytes(bytes, printerName, maxBytes, sizeWaitMs);
  const QString part = freshNameBeside(scratchPath);
  std::int32_t r = fetchWithVersion(part, printerName, maxBytes);
  if (r == 0) {
    QFile file(part);
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
      bytes.clear();
      r = -1;
    }
  }
  QFile::remove(part);
  return r;
}
