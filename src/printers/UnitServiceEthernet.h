#pragma once
// The network transport: one TCP connection to a printer, with the same
// services as the serial port (connect, disconnect, the command exchange with
// STX/ETX-framed replies) and the two raw-byte file transfers "UPLOADB"
// (printer to PC) and "DOWNLOADB" (PC to printer).
//
// It is never shown and has no event loop, so it is a plain object rather
// than a window. Every caller holds LinkLock; reads and writes block the
// calling thread. When the connection drops (or is closed), LinkKind
// becomes -1, which turns the whole printer link off until the next connect.
#include "platform/TcpClient.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <atomic>
#include <cstdint>

class TFormServiceEthernet {
 public:
  TFormServiceEthernet();

  // 0 connected; -10 already connected; -20 empty host; -30 refused;
  // -31 another socket error; -40 time-out or another network error.
  std::int32_t Connect(const QString& host, int port);
  // 1 disconnected; 0 was not connected.
  std::int32_t Disconnect();
  // The client's status change; "disconnected" turns the link off.
  void ClientSocket_Rivezu50Status(platform::TcpClient::Status status);

  // n; -10 not connected; -20 the connection broke; -30 time-out.
  std::int32_t ReadBytes(void* buffer, std::int32_t n, int timeoutMs);
  // n (0 for 0); -10 not connected; -30 the connection broke; -40 time-out.
  std::int32_t WriteBytes(const void* bytes, std::int32_t n);
  // 0 a reply; -1 not connected; -2 no STX; -3 broken off (or not complete
  // within the frame's bound: the time-out plus the line time of the longest
  // frame and the noise before it); -4 no ETX within 9900 bytes. On failure
  // `reply` is empty.
  std::int32_t ReadReplyFrame(QByteArray& reply, int timeoutMs);
  // 0; -10 not connected; -20 short write (or a command too long to send);
  // -30 no complete reply; -40 another failure.
  std::int32_t SendCommand(const QByteArray& command, QByteArray& reply, int timeoutMs);

  // What the link knows of a reply still to come, for the way back to the
  // printer's state (printers::WayBackConnection), which alone acts on it:
  // until when the printer may still send a reply (or the rest of a fetched
  // file) on the connection in use, or, with none in use, on the one this
  // link closed last while such a reply was owed; -1 for none. A new
  // connection owes nothing.
  std::int64_t ReplyOwedUntilMs() const;
  // The reply owed on the connection in use has been taken off it whole
  // (ReadReplyFrame): the connection is in step again, and its printer is
  // there.
  void OwedReplyTaken();

  // Printer file to local file. 0; -1 the local file cannot be written;
  // -2 the request was not sent; -3 no size frame; -4 refused; -5 not a size
  // (digits only; the connection is then closed, as for kLinkFileTooLarge);
  // -6 local write failed; -7 the data broke off; -8 no closing frame;
  // -9 closing refusal; -10 an unexpected closing text; kLinkFileTooLarge
  // the announced size is above maxBytes. Whatever is left on the connection
  // from an earlier exchange is discarded before the request.
  std::int32_t UploadFile(const QString& localPath, const QByteArray& printerName, qint64 maxBytes);
  // The same fetch into memory, for a small file that is read once and
  // dropped; the codes are UploadFile's. `bytes` is empty on failure.
  // sizeWaitMs: how long the size frame is waited for; 0, up to the read
  // limit as for the rest of the file.
  std::int32_t UploadBytes(QByteArray& bytes, const QByteArray& printerName, qint64 maxBytes, int sizeWaitMs = 0);
  // Local file to printer file: DownloadFileWhole with T = 5000 (the link's
  // transfer time-out).
  std::int32_t DownloadFile(const QString& localPath, const QByteArray& printerName, std::int32_t* outCount);
  // 0; -1 the local file cannot be read; -2 another failure; -3 the header
  // exchange failed; -4 "Fehler 1"; -5 another header reply; -6 short write;
  // -7 no closing frame; -8 closing refusal; -9 another closing text;
  // -10 the header was refused for a retry too often.
  std::int32_t DownloadFileWhole(const QString& localPath, const QByteArray& printerName, int timeoutMs,
                                 std::int32_t* outCount);

  bool connected();
  // Every data read waits this long (30000 ms); tests shorten it.
  void setDataReadTimeoutMs(int ms) { dataReadTimeoutMs_ = ms; }
  int dataReadTimeoutMs() const { return dataReadTimeoutMs_; }

  static constexpr int kDefaultPort = 54321;
  static constexpr int kConnectTimeoutMs = 5000;
  static constexpr int kBlockBytes = 1460;
  static constexpr int kMaxReplyBytes = 9900;
  static constexpr int kUploadArgument = 8000;
  static constexpr int kMaxHeaderRetries = 20;

 private:
  std::int32_t uploadInto(QIODevice& out, const QByteArray& printerName, qint64 maxBytes, int sizeWaitMs = 0);
  // An exchange on this connection ended without its reply, which the
  // printer may still send until untilMs (see outOfStep_).
  void owedUntil(std::int64_t untilMs);
  // Empties the connection of what arrived before an exchange; false when
  // the connection is gone.
  // ownMs: the own time-out of the exchange that follows.
  bool discardStale(int ownMs);
  // Takes a reply owed since a cut read off the connection (see
  // LinkOwedReplyUntilMs), or connects again when nothing of it is wanted
  // or the way back cannot wait for it; false without a connection.
  bool settleOwedReply(int ownMs);
  // A new connection to the printer of the last connect, owing nothing.
  bool reconnect();
  // The own time-out at a stop of a wait bounded by `wait` (see LinkStopTest).
  int ownWaitAtStop(int wait) const;
  // Pieces of the stale-byte purge; a peer that floods keeps no exchange
  // from starting beyond them.
  static constexpr int kMaxStalePieces = 1024;

  platform::TcpClient ClientSocket_Rivezu50;
  std::atomic<int> dataReadTimeoutMs_{30000};
  // The printer of the last connect, for a new connection to it.
  QString host_;
  int port_ = 0;
  // A new connection is being made: the link stays on meanwhile.
  bool reconnecting_ = false;
  // An exchange on this connection ended without its reply (or its command
  // went out only in part): the printer may still answer it, later than
  // any wait, and on this connection replies come in the order of the
  // commands. The next exchange takes a new connection, which owes nothing;
  // the late reply is left on the old one.
  bool outOfStep_ = false;
  // Until when that reply may still come: the exchange's own wait once
  // more, counted from its end.
  std::int64_t outOfStepUntilMs_ = -1;
  // The same of the connection this link closed last while a reply was
  // owed on it; -1 once a new connection is made.
  std::int64_t closedOwingUntilMs_ = -1;
};

// The one instance, created on first use and kept to the program's end.
TFormServiceEthernet& FormServiceEthernet();
