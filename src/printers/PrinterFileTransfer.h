#pragma once
// Files between the PC and a printer's file system over the printer link.
// "DOWNLOAD" sends a file to the printer, "UPLOAD" fetches one from it.
//
// On a serial link a "CRC" probe first skips a file the printer already
// holds, and the printer's answer to "CLI" picks one of three versions:
// character pairs ("DOWNLOAD name" / "UPLOAD name"), character pairs with the
// time-out ("... name 5000"), or blocks ("DOWNLOADS" / "UPLOADS") whose size
// adapts to the line. An empty file goes as character pairs with the
// time-out even where blocks would be chosen, since blocks carry nothing. On a network link the raw-byte transfers of the
// network transport run instead, without a probe.
//
// The caller holds LinkLock for the whole transfer and has connected the
// printer. Every byte is read and written with the transfer time-out T.
#include <QByteArray>
#include <QString>

#include <cstdint>

// The block size in characters that block fetches ask for; it carries over
// from one fetch to the next (128 to 4096, 2048 at start). Under LinkLock.
extern std::int32_t FetchBlockChars;

// 0 and the CRC of the local file, or -1 (crc 0) when it cannot be read.
std::int32_t LocalFileCrc(const QString& localPath, std::uint32_t& crc);

// PC to printer. 0 sent (or skipped: the printer holds the same CRC);
// -1 no local file; -2 its CRC cannot be computed; -3 the "CRC" exchange
// failed; -4 the "CLI" exchange failed; -5 the "CLI" reply is no number;
// kLinkNoTransport; else the code of the version that ran. outCount (may be
// null) follows the bytes accepted so far; it is stored whole (atomically),
// so another thread may read it while the transfer runs.
std::int32_t LinkSendFile(const QString& localPath, const QByteArray& printerName, std::uint8_t force,
                          std::int32_t* outCount = nullptr);
// A fetch with a size limit that the printer's file exceeds: nothing beyond
// the limit is taken, and the fetch fails with this code (on a network link
// the connection is closed, since the rest of the file would still arrive).
constexpr std::int32_t kLinkFileTooLarge = -99;
// A worker thread asked to stop starts no fetch: it would not wait for the
// file, which would only be left on the line.
constexpr std::int32_t kLinkFetchStopped = -98;
// The largest printer-settings file (KONFIG.SYS, ZEVU.SYS) the program takes
// from a printer or edits.
constexpr qint64 kMaxPrinterSettingsFileBytes = 1 << 20;

// Printer to PC; an existing local file is replaced only by a complete,
// confirmed file (it arrives under a temporary name beside it), so a failed
// fetch keeps the former copy. maxBytes bounds the file (a negative one is
// 0): a larger announced size, or more bytes than that, fail the fetch with
// kLinkFileTooLarge; it is also what bounds the fetch's time, at no less
// than the line's speed. Every fetch gives the largest file of its kind
// that the program itself would send or accept. 0 fetched (or skipped);
// -2 the "CRC" or "CLI" exchange failed; -3 the "CLI" reply is no number;
// kLinkNoTransport; kLinkFetchStopped; else the code of the version that
// ran. Every wait of the fetch ends at once at a stop (see LinkFetchWaits).
std::int32_t LinkFetchFile(const QString& localPath, const QByteArray& printerName, std::uint8_t force,
                           qint64 maxBytes);

// Printer to memory, for a small file that is read once and dropped. A
// network link takes the bytes straight off the connection; a serial link
// fetches into a fresh file beside `scratchPath` (which is left as it was)
// and reads it back. The exchanges on the line are those of LinkFetchFile to
// a path with no local copy; the codes are its codes. `bytes` is empty on
// failure. sizeWaitMs: on the network, how long the size is waited for
// (0: up to the read limit, as the file's data).
std::int32_t LinkFetchBytes(QByteArray& bytes, const QByteArray& printerName, const QString& scratchPath,
                            qint64 maxBytes, int sizeWaitMs = 0);

// The versions (T: the transfer time-out).
// Character pairs, sending: -1 no local file; -2 another failure; -3 short
// command write; -4 no STX; -5 short data write; -6 no closing text;
// -7 refused; -8 not a CRC; -9 CRC differs.
std::int32_t LinkSendFileV1(const QString& localPath, const QByteArray& printerName, int timeoutMs,
                            std::int32_t* outCount);
std::int32_t LinkSendFileV2(const QString& localPath, const QByteArray& printerName, int timeoutMs,
                            std::int32_t* outCount);
// Blocks, sending: -1 no local file; -2 another failure; -3 header exchange
// failed; -5 short data write; -6 no reply to the data; -7 another reply to
// the data; -8 the printer refused blocks too often; -41 "Fehler 1";
// -42 "Fehler 3"; -43 another header reply; -44 the header was refused for
// a retry too often.
std::int32_t LinkSendFileBlocks(const QString& localPath, const QByteArray& printerName, int timeoutMs,
                                std::int32_t* outCount);
// Character pairs, fetching: -1 local file or another failure; -2 short
// command write; -3 no STX; -4/-5 the first/second character of a pair did
// not arrive; -6 local write failed; -7 no closing text; -8 refused; -9 not a
// CRC; -10 CRC differs. The data and the closing text have one bound: T
// plus the line time of maxBytes in pairs; a worker thread asked to stop
// takes no more of them (-4).
std::int32_t LinkFetchFileV1(const QString& localPath, const QByteArray& printerName, int timeoutMs,
                            qint64 maxBytes);
std::int32_t LinkFetchFileV2(const QString& localPath, const QByteArray& printerName, int timeoutMs,
                            qint64 maxBytes);
// Blocks, fetching: -10 local file or another failure; -20 short request
// write; -30/-31 no count frame / broken off; -32 "Fehler 2" or "Fehler
// Syntax"; -33 another refusal; -34 not a count; -35 more than asked;
// -40..-44 the data (missing, STX in place, local write); -50..-59 the
// closing frame; -60 the third failed attempt in a row.
std::int32_t LinkFetchFileBlocks(const QString& localPath, const QByteArray& printerName, int timeoutMs,
                                qint64 maxBytes);

// The check value of a block header: the CRC of the command word, then that
// value as the start of the CRC over the argument text.
std::uint32_t BlockHeaderCheck(const QByteArray& word, const QByteArray& args);
