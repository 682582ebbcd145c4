/*
 * Installs one kind of firmware on a printer's main unit and up to 16 head units, and only where
 * the installed CRCs differ from the image or the user forces it. The procedure checks link and
 * images, stops the printer, switches units to their loader, compares CRCs, transfers, installs
 * and switches back. Its steps return 0 or a small negative number, to which run() adds a base
 * that tells the step. PresentUnits and UpdateUnits steer the steps as bit masks: bit 0 is the
 * main unit, bits 1 to 16 the heads. The thread classes run it off the GUI thread and pass its
 * window calls through a forwarder.
 */
#include "firmware/FirmwareInstallation.h"

#include "model/ProgramCrc.h"
#include "platform/DataRoot.h"
#include "platform/Settings.h"
#include "platform/ThreadShutdown.h"
#include "printers/PrinterFileTransfer.h"
#include "printers/PrinterLink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

std::int64_t clockMs() {
  // Started by the first call and shared from then on, so a value has meaning only as a difference
  // to another one, as with StartTime.
  static QElapsedTimer t = [] {
    QElapsedTimer e;
    e.start();
    return e;
  }();
  return t.elapsed();
}

const char* const kIndent7 = "       ";
// Four more than the other indent, the width of "--> ", so that the German line stands under the
// English text.
const char* const kIndent11 = "           ";

bool beginsWith(const QByteArray& reply, const char* text) { return reply.startsWith(text); }

QString workFolder() {
  return platform::dataRoot() + QLatin1Char('/') + platform::pathTableFolderName(platform::PathIndex::PathTmp) +
         QStringLiteral("/HEX/");
}

}  // namespace

std::int64_t FirmwareProcedure::ClockMs() { return clockMs(); }

// Hands out one shared object by reference: a changed value applies to every procedure from its
// next exchange or pause on.
FirmwareTimings& FirmwareTiming() {
  static FirmwareTimings t;
  return t;
}

FirmwareProcedure::FirmwareProcedure(FirmwareKind kind, FirmwareInstallerUi& ui) : kind_(kind), ui_(ui) {
  // The words are read once here; a settings change during an installation does not reach it.
  const platform::Settings& s = platform::Settings::instance();
  serviceWord_ = s.serviceWord().toLatin1();
  guardWord_ = s.installGuardWord().toLatin1();
  loaderNumber_ = s.loaderCommandNumber().toLatin1();
  const bool ap = kind == FirmwareKind::Application;
  imageSize_ = ap ? kApplicationImageSize : kLoaderImageSize;
  crcOffset_ = ap ? kApplicationCrcOffset : kLoaderCrcOffset;
  MainImagePc = workFolder() + (ap ? QStringLiteral("MAP.BIN") : QStringLiteral("MFL.BIN"));
  HeadImagePc = workFolder() + (ap ? QStringLiteral("HAP.BIN") : QStringLiteral("HFL.BIN"));
  // The printer's own file names keep its separator.
  MainImagePrinter = ap ? QByteArray("HEX\\MAP.BIN") : QByteArray("HEX\\MFL.BIN");
  HeadImagePrinter = ap ? QByteArray("HEX\\HAP.BIN") : QByteArray("HEX\\HFL.BIN");
}

// ---- exchanges ----------------------------------------------------------------

int FirmwareProcedure::exchange(const QByteArray& command, QByteArray& reply, int timeoutMs) {
  // Emptied before anything can fail, so a caller never takes an older answer for a new one. The
  // result is -1 for a stop, the link's own code for a failed exchange and -2 for a reply that is
  // too long.
  reply.clear();
  if (stopped()) return -1;
  std::int32_t r;
  {
    // Held for one command and its reply only. The pauses between polls run without the lock,
    // which leaves the link to others meanwhile.
    LinkLockGuard lock;
    r = LinkSendCommand(LinkHandle.load(), command, reply, timeoutMs);
  }
  if (r != 0) return r;
  // The protocol's replies are short; a longer one is line noise or a
  // printer in another mode and is not read as an answer.
  if (reply.size() > kFirmwareReplyChars) {
    reply.clear();
    return -2;
  }
  return 0;
}

void FirmwareProcedure::pause(int ms) {
  QElapsedTimer t;
  t.start();
  // Sleeps in slices of at most 10 ms so that a stop request ends even a long pause quickly. A
  // pause of 25 ms takes slices of about 10, 10 and 5.
  while (!stopped()) {
    const qint64 left = ms - t.elapsed();
    if (left <= 0) break;
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(10, left)));
  }
}

int FirmwareProcedure::DisablePrinter() {
  QByteArray reply;
  if (exchange("ENABLE 0", reply, FirmwareTiming().commandTimeoutMs) != 0) return -1;
  // An empty reply means the command was accepted; any text counts as a refusal. The status, mode
  // switch and install commands are judged the same way, each with its own codes.
  return reply.isEmpty() ? 0 : -2;
}

int FirmwareProcedure::SetPrinterStatus(unsigned state) {
  QByteArray reply;
  const QByteArray cmd = "STATUS 0 " + QByteArray::number(state) + ' ' + serviceWord_;
  if (exchange(cmd, reply, FirmwareTiming().commandTimeoutMs) != 0) return -1;
  return reply.isEmpty() ? 0 : -2;
}

// Polls until the printer reports one of four states; a caller with fewer repeats one. A failed
// exchange is just tried again, but a reply that cannot be read ends the wait at once. The limit
// is tested after the poll, so counters 0 to 21 give 22 polls before -3. After a stop request both
// exchange and pause return immediately and the loop runs out without sending.
int FirmwareProcedure::WaitForPrinterStatus(unsigned s1, unsigned s2, unsigned s3, unsigned s4) {
  for (int counter = 0;; ++counter) {
    QByteArray reply;
    if (exchange("STATUS 0", reply, FirmwareTiming().pollTimeoutMs) == 0) {
      unsigned state = 0;
      char word[10] = {};
      if (std::sscanf(reply.constData(), "%u %9s", &state, word) != 2) return -1;
      // A reply without the service word is not from a printer we may
      // install into: stop at once.
      if (QByteArray(word) != serviceWord_) return -2;
      if (state == s1 || state == s2 || state == s3 || state == s4) return 0;
    }
    if (counter > 20) return -3;
    pause(FirmwareTiming().pollPauseMs);
  }
}

int FirmwareProcedure::QueryPrinterError(int& code) {
  code = 0;
  QByteArray reply;
  if (exchange("ERROR 0", reply, FirmwareTiming().commandTimeoutMs) != 0) return -1;
  int a = 0, b = 0;
  // Both numbers must be there for the reply to count as valid, though only the first is handed
  // on.
  if (std::sscanf(reply.constData(), "%d %d", &a, &b) != 2) return -3;
  code = a;
  return 0;
}

int FirmwareProcedure::QueryCliVersion() {
  QByteArray reply;
  if (exchange("CLI", reply, FirmwareTiming().commandTimeoutMs) != 0) return -1;
  // The longer text must be tested first, since a syntax error also begins with the plain
  // "Fehler".
  if (beginsWith(reply, "Fehler Syntax")) return -2;
  if (beginsWith(reply, "Fehler")) return -3;
  int level = 0;
  if (std::sscanf(reply.constData(), "%d", &level) != 1) return -5;
  if (level <= 1) return -4;
  // From here on the main unit counts as present. Mode switches, CRC queries and installs skip
  // absent units and report no error, so this query has to come before the first of them.
  PresentUnits |= 1u;
  return 0;
}

int FirmwareProcedure::ProbeHeadUnit(unsigned head) {
  if (head < 1 || head > 16) return -1;
  QByteArray reply;
  // A head that does not exist gives 0 just like a good one; only the bit in PresentUnits tells
  // them apart. This lets the caller add up the results of all 16 probes.
  if (exchange("STATUS " + QByteArray::number(head), reply, FirmwareTiming().commandTimeoutMs) != 0) return -2;
  if (beginsWith(reply, "Fehler Syntax")) return -3;
  if (beginsWith(reply, "Fehler")) return 0;  // no such head
  unsigned flags = 0;
  char word[10] = {};
  int n = 0;
  if (std::sscanf(reply.constData(), "%u %9s %d", &flags, word, &n) != 3) return -5;
  // Bit 5 must be set: flags 33 (0x21) pass, flags 31 (0x1F) give -4. The head is marked present
  // only after this test, so later steps send nothing to an unsuitable one.
  if ((flags & 0x20u) == 0) return -4;
  PresentUnits |= 1u << head;
  return 0;
}

int FirmwareProcedure::SwitchUnitMode(unsigned unit, unsigned mode) {
  if (unit > 16) return -1;
  // The main unit knows modes 0 to 2, a head only 0 and 1. Mode 0 is the application; for the main
  // unit, 1 is used when installing an application and 2 when installing a loader.
  if (unit == 0 && mode > 2) return -2;
  if (unit != 0 && mode > 1) return -3;
  // Absent units succeed without a command being sent, which is why callers can loop over heads 1
  // to 16 without asking which exist.
  if (!present(unit)) return 0;
  const QByteArray cmd = unit == 0 ? "MAINUNIT.FL.CMD " + QByteArray::number(mode) + ' ' + loaderNumber_
                                   : "HEADUNIT.FL.CMD " + QByteArray::number(unit) + ' ' + QByteArray::number(mode);
  QByteArray reply;
  if (exchange(cmd, reply, FirmwareTiming().commandTimeoutMs) != 0) return -4;
  return reply.isEmpty() ? 0 : -5;
}

int FirmwareProcedure::WaitForUnitMode(unsigned unit, unsigned modeA, unsigned modeB) {
  if (unit > 16) return -1;
  // Arguments are checked before presence, so a wrong mode is reported even for an absent unit.
  // With the application kind a unit may arrive in either of two modes, as a head does with 1 or
  // 11; with the loader kind only modeA counts.
  if (kind_ == FirmwareKind::Application) {
    if (unit == 0 && (modeA > 2 || modeB > 2)) return -2;
    auto headMode = [](unsigned m) { return m == 0 || m == 1 || m == 11; };
    if (unit != 0 && (!headMode(modeA) || !headMode(modeB))) return -3;
  } else {
    if (unit == 0 && modeA >= 3) return -2;
    if (unit != 0 && modeA > 1) return -3;
    modeB = modeA;
  }
  if (!present(unit)) return 0;
  const QByteArray cmd = unit == 0 ? QByteArray("MAINUNIT.FL.CMD") : "HEADUNIT.FL.CMD " + QByteArray::number(unit);
  // The same limit of 22 polls as for the printer status. Failed exchanges are repeated, an
  // unreadable reply is final, and the first number of the reply is not used.
  for (int counter = 0;; ++counter) {
    QByteArray reply;
    if (exchange(cmd, reply, FirmwareTiming().pollTimeoutMs) == 0) {
      unsigned first = 0, mode = 0;
      if (std::sscanf(reply.constData(), "%u %u", &first, &mode) != 2) return -4;
      if (mode == modeA || mode == modeB) return 0;
    }
    if (counter > 20) return -5;
    pause(FirmwareTiming().pollPauseMs);
  }
}

int FirmwareProcedure::QueryInstalledCrc(unsigned unit, std::uint32_t& crc1, std::uint32_t& crc2) {
  crc1 = crc2 = 0;
  if (unit > 16) return -1;
  // Absent is 1 and not 0: with 0 the caller would compare the zeroed CRCs with the image and mark
  // a missing unit for an update.
  if (!present(unit)) return 1;
  const QByteArray part = kind_ == FirmwareKind::Application ? "AP" : "FL";
  const QByteArray cmd = unit == 0 ? "MAINUNIT." + part + ".CRC"
                                   : "HEADUNIT." + part + ".CRC " + QByteArray::number(unit);
  QByteArray reply;
  if (exchange(cmd, reply, FirmwareTiming().commandTimeoutMs) != 0) return -2;
  unsigned a = 0, b = 0;
  // A unit reports two CRCs, each of up to eight hex digits. Callers accept the firmware only when
  // both equal the image's.
  if (std::sscanf(reply.constData(), "%08X %08X", &a, &b) != 2) return -3;
  crc1 = a;
  crc2 = b;
  return 0;
}

int FirmwareProcedure::InstallImage(unsigned unit, const QByteArray& printerFile, int timeoutMs) {
  if (unit > 16) return -1;
  // The command only names a file on the printer, so the image must have been transferred before.
  // A skipped unit gives 0, the same as an installed one.
  if (!present(unit)) return 0;
  const QByteArray part = kind_ == FirmwareKind::Application ? "AP" : "FL";
  const QByteArray cmd = unit == 0 ? "MAINUNIT." + part + ".INSTALL " + printerFile + ' ' + guardWord_
                                   : "HEADUNIT." + part + ".INSTALL " + QByteArray::number(unit) + ' ' +
                                         printerFile + ' ' + guardWord_;
  QByteArray reply;
  if (exchange(cmd, reply, timeoutMs) != 0) return -2;
  return reply.isEmpty() ? 0 : -3;
}

int FirmwareProcedure::ReadImageCrc(const QString& pcFile, std::uint32_t& crc) const {
  // Stays 0 on each failure; the stated CRC is handed out only after it has been recomputed from
  // the image.
  crc = 0;
  QFile f(pcFile);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  // Only a file of exactly the image size carries its CRC where we read it;
  // anything else is not an image of this kind and must not be sent.
  if (f.size() != imageSize_) return -1;
  const QByteArray all = f.readAll();
  // The size is tested again on the bytes actually read: a read that breaks off early returns less
  // than the file's size.
  if (all.size() != imageSize_) return -1;
  const QByteArray digits = all.mid(crcOffset_, 8);
  if (digits.size() != 8) return -1;
  // Each character is tested because toUInt with base 16 would also take a number with a leading
  // "0x".
  for (char c : digits)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return -1;
  // Eight hex digits always fit into 32 bits, the largest being FFFFFFFF, so the conversion cannot
  // overflow.
  const std::uint32_t stated = digits.toUInt(nullptr, 16);
  // The trailer must be the CRC of the image proper: a damaged or altered
  // image is never sent to a unit.
  if (Crc32Block(0, all.constData(), static_cast<std::size_t>(crcOffset_)) != stated) return -2;
  crc = stated;
  return 0;
}

QString FirmwareProcedure::ElapsedTimeText() const {
  // Hours are dropped, so the display starts over after 60 minutes: 3725 seconds are 62 minutes
  // and 5 seconds, and 62 % 60 gives "02:05".
  const std::int64_t seconds = static_cast<std::int64_t>((clockMs() - StartTime) * 0.001);
  char b[16];
  std::snprintf(b, sizeof b, "%02u:%02u", static_cast<unsigned>((seconds / 60) % 60),
                static_cast<unsigned>(seconds % 60));
  return QString::fromLatin1(b);
}

// Brings the units back after a failure, the heads before the main unit. All heads are switched
// first and awaited afterwards, so they change side by side. Results are ignored because the
// failure's code is already settled and one unit that does not answer must not keep the others
// from being switched.
void FirmwareProcedure::ReturnUnitsToApplication() {
  for (unsigned h = 1; h <= 16; ++h) SwitchUnitMode(h, 0);
  for (unsigned h = 1; h <= 16; ++h) WaitForUnitMode(h, 0, 0);
  SwitchUnitMode(0, 0);
  WaitForUnitMode(0, 0, 0);
}

// ---- protocol -----------------------------------------------------------------

void FirmwareProcedure::log(const QString& text) { ui_.AppendLog(ElapsedTimeText() + QStringLiteral("  ") + text); }

QString FirmwareProcedure::firmwareText() const {
  return kind_ == FirmwareKind::Application ? QStringLiteral("Firmware (Application)")
                                            : QStringLiteral("Firmware (FirmwareLoader)");
}

void FirmwareProcedure::endBlock(const QString& english, const QString& german, bool tryAgain) {
  log(QStringLiteral("End"));
  ui_.AppendLog(QString());
  ui_.AppendLog(QLatin1String(kIndent7) + english);
  ui_.AppendLog(QLatin1String(kIndent7) + german);
  ui_.AppendLog(QString());
  if (tryAgain) {
    ui_.AppendLog(QLatin1String(kIndent7) + QStringLiteral("--> Please try again."));
    ui_.AppendLog(QLatin1String(kIndent11) + QStringLiteral("Bitte versuchen Sie es nochmals."));
    ui_.AppendLog(QString());
  }
}

// Only logs and hands the code back. Restoring the units and the closing text are left to the
// caller, as they depend on how far the installation had come.
int FirmwareProcedure::abortWith(int code) {
  log(QStringLiteral("Abort Error (%1)").arg(code));
  return code;
}

// The full ending for a failure once the printer has been touched: log, units back, closing text,
// window. It returns the code unchanged, so a step can end with "return failF(...)", and it must
// run just once per installation.
int FirmwareProcedure::failF(int code) {
  abortWith(code);
  ReturnUnitsToApplication();
  endBlock(firmwareText() + QStringLiteral(" was NOT successfully installed on printer."),
           firmwareText() + QStringLiteral(" wurde NICHT erfolgreich auf dem Drucker installiert."), true);
  ui_.ShowLogFailed();
  return code;
}

int FirmwareProcedure::transfer(const QString& pc, const QByteArray& printer, const QString& text) {
  log(text);
  // The bar's maximum is the image size in bytes, and LinkSendFile gets the window's counter to
  // report its progress.
  ui_.StartProgress(imageSize_, text, 1, 250);
  std::int32_t r;
  if (stopped()) return -1;
  {
    LinkLockGuard lock;
    r = LinkSendFile(pc, printer, 0, ui_.ProgressCounter());
  }
  if (r != 0) return r;
  // Stored atomically because the window may read the counter at the same moment. Setting it to
  // the full size lets the bar end full, and the pause leaves time to see that.
  std::atomic_ref<std::int32_t>(*ui_.ProgressCounter()).store(imageSize_);
  pause(FirmwareTiming().afterTransferPauseMs);
  ui_.StopProgress();
  return 0;
}

void FirmwareProcedure::fillInstallBar() {
  // The count-up display runs to its end quickly; bounded in case the bar
  // never reports its maximum.
  for (int i = 0; i < 1000 && !stopped(); ++i) {
    // 90 is the maximum that both install steps give to StartProgress, so this ends the loop when
    // the bar is full.
    if (ui_.ProgressBarPosition() >= 90) break;
    ui_.SetProgressInterval(10);
    pause(FirmwareTiming().fillStepPauseMs);
  }
  pause(FirmwareTiming().afterInstallPauseMs);
  ui_.StopProgress();
}

int FirmwareProcedure::Run() {
  int result = -1;
  try {
    // An exception leaves result at -1. FinishInstallation runs after either outcome.
    result = run();
  } catch (...) {
    // The window is restored whatever happened.
    ui_.ShowLogFailed();
  }
  ui_.FinishInstallation();
  return result;
}

int FirmwareProcedure::run() {
  const bool ap = kind_ == FirmwareKind::Application;
  const QString fw = firmwareText();
  StartTime = clockMs();
  PresentUnits = 0;

  log(QStringLiteral("Start"));
  log(QStringLiteral("Check Connection..."));
  // Read once, so that the test and the code chosen from it rest on the same value. Only 0 goes
  // on: a negative kind gives -1, kind 1 gives -3 and any other -2.
  const std::int32_t kindOfLink = LinkKind.load();
  if (kindOfLink != 0) {
    const int code = kindOfLink < 0 ? -1 : kindOfLink == 1 ? -3 : -2;
    abortWith(code);
    if (code == -3)
      endBlock(QStringLiteral("Connection over Ethernet not allowed."),
               QStringLiteral("Verbindung über Ethernet nicht erlaubt."), false);
    else
      endBlock(QStringLiteral("No Connection to the Printer."), QStringLiteral("Keine Verbindung zum Drucker."), false);
    ui_.ShowLogFailed();
    return code;
  }

  // Both images are checked before the printer is touched: a broken project
  // must not leave a printer stopped or a unit in its loader.
  const int baseImage = ap ? -6000 : -5000;
  {
    std::uint32_t crc = 0;
    int code = 0;
    // The result names the image and the cause. With the application kind, a main image whose CRC
    // is wrong (-2) gives -6002 and such a head image gives -6102.
    if (int r = ReadImageCrc(MainImagePc, crc)) code = baseImage + r;
    else if (int h = ReadImageCrc(HeadImagePc, crc)) code = baseImage - 100 + h;
    if (code != 0) {
      abortWith(code);
      endBlock(fw + QStringLiteral(" was NOT successfully installed on printer."),
               fw + QStringLiteral(" wurde NICHT erfolgreich auf dem Drucker installiert."), false);
      ui_.AppendLog(QLatin1String(kIndent7) + QStringLiteral("--> The firmware project is damaged."));
      ui_.AppendLog(QLatin1String(kIndent11) + QStringLiteral("Das Firmware-Projekt ist beschädigt."));
      ui_.AppendLog(QString());
      ui_.ShowLogFailed();
      return code;
    }
  }

  log(QStringLiteral("Disable Printer..."));
  if (int r = DisablePrinter()) return failF(-1000 + r);
  if (int r = SetPrinterStatus(50)) return failF(-1100 + r);
  // 50 is the state just requested. 100 and 110 are the states awaited after the loader has been
  // activated, so a printer that already stands there passes too.
  if (int r = WaitForPrinterStatus(50, 80, 110, 100)) return failF(-1200 + r);

  log(QStringLiteral("Check Printer..."));
  int code = 0;
  if (int r = QueryPrinterError(code)) return failF(-2000 + r);
  // Ends the cases found before any unit has been switched to its loader. So nothing has to be
  // switched back, and the printer only gets status 60. There is no advice to try again, as a
  // repeat alone would not change the cause.
  auto endingM = [&](int number, const QString& en, const QString& de) {
    abortWith(number);
    SetPrinterStatus(60);
    endBlock(en, de, false);
    ui_.ShowLogFailed();
    return number;
  };
  switch (code) {
    case 144:
      return endingM(-2100, QStringLiteral("Memory Card not present."), QStringLiteral("Speicherkarte nicht vorhanden."));
    case 145:
      return endingM(-2200, QStringLiteral("Memory Card not ready."), QStringLiteral("Speicherkarte nicht bereit."));
    case 146:
    case 147:
      return endingM(-2300, QStringLiteral("Not enough free space on the Memory Card."),
                     QStringLiteral("Zuwenig freier Speicherplatz auf der Speicherkarte."));
    case 148:
      return endingM(-2400, QStringLiteral("Memory Card not formatted."),
                     QStringLiteral("Speicherkarte nicht formatiert."));
    default: break;
  }

  log(QStringLiteral("Activate FirmwareLoader on ViveZuru50..."));
  if (int r = QueryCliVersion(); r < 0)
    return endingM(-3000 + r, fw + QStringLiteral(" is NOT suitable for ViveZuru50 and RedeRada50 of this Printer."),
                   fw + QStringLiteral(" ist NICHT geeignet für ViveZuru50 und RedeRada50 dieses Druckers."));
  // From here on the main unit may be in its loader, so failures end through failF, which switches
  // it back.
  const unsigned loaderMode = ap ? 1 : 2;
  if (int r = SwitchUnitMode(0, loaderMode)) return failF(-3100 + r);
  if (int r = WaitForUnitMode(0, loaderMode, loaderMode)) return failF(-3200 + r);
  const unsigned loaderState = ap ? 100 : 110;
  if (int r = WaitForPrinterStatus(loaderState, 80, 80, 80)) return failF(-3300 + r);

  log(QStringLiteral("Search RedeRada50..."));
  pause(FirmwareTiming().headSearchPauseMs);
  // A probe gives 0 or a negative number, so a sum below 0 means that at least one failed. The
  // code holds the sum, not one head's result: two heads with -4 each give -4008. All 16 are
  // probed even after a failure.
  int sum = 0;
  for (unsigned h = 1; h <= 16; ++h) {
    pause(FirmwareTiming().headProbePauseMs);
    sum += ProbeHeadUnit(h);
  }
  if (sum < 0) {
    abortWith(-4000 + sum);
    if (ap) {
      ReturnUnitsToApplication();
    } else {
      SwitchUnitMode(0, 0);
      WaitForUnitMode(0, 0, 0);
    }
    endBlock(fw + QStringLiteral(" is NOT suitable for RedeRada50 of this Printer."),
             fw + QStringLiteral(" ist NICHT geeignet für RedeRada50 dieses Druckers."), false);
    ui_.ShowLogFailed();
    return -4000 + sum;
  }
  // The mask leaves out bit 0, the main unit: PresentUnits 0x0B stands for the main unit and heads
  // 1 and 3, and gives 2.
  log(QStringLiteral("%1 RedeRada50 found...").arg(std::popcount(PresentUnits & 0x1FFFEu)));

  log(QStringLiteral("Activate FirmwareLoader on RedeRada50..."));
  // Only an application install needs the heads in their loader. For a loader install they stay as
  // they are until the main unit is done.
  if (ap) {
    sum = 0;
    for (unsigned h = 1; h <= 16; ++h) sum += SwitchUnitMode(h, 1);
    if (sum < 0) return failF(-5000 + sum);
    sum = 0;
    for (unsigned h = 1; h <= 16; ++h) sum += WaitForUnitMode(h, 1, 11);
    if (sum < 0) return failF(-5100 + sum);
  }

  // Bases of the later steps differ between the two procedures.
  const int baseTransfer = ap ? -7000 : -6000;
  log(QStringLiteral("Check %1 on Printer...").arg(fw));
  UpdateUnits = 0;
  std::uint32_t mainCrc = 0, headCrc = 0;
  // The first check dropped the CRC values; here they are kept for the comparison. Reading again
  // also catches an image that was changed on the disk in the meantime.
  if (int i = ReadImageCrc(MainImagePc, mainCrc)) return failF(baseImage + i);
  if (int i = ReadImageCrc(HeadImagePc, headCrc)) return failF(baseImage - 100 + i);
  std::uint32_t c1 = 0, c2 = 0;
  int r = QueryInstalledCrc(0, c1, c2);
  // Result 1 means the unit is absent and is no error, so it falls through without an update bit.
  if (r == 0) {
    if (mainCrc != c1 || mainCrc != c2) UpdateUnits |= 1u;
  } else if (r != 1) {
    return failF(baseImage - 200 + r);
  }
  for (unsigned h = 1; h <= 16; ++h) {
    r = QueryInstalledCrc(h, c1, c2);
    if (r == 1) continue;
    if (r != 0) return failF(baseImage - 300 + r);
    if (headCrc != c1 || headCrc != c2) UpdateUnits |= 1u << h;
  }
  if (ui_.ForceMainUnit()) UpdateUnits |= PresentUnits & 1u;
  // Forcing adds only units that were found: with PresentUnits 0x0B, removing bit 0 leaves 0x0A,
  // which is heads 1 and 3.
  if (ui_.ForceHeadUnits()) UpdateUnits |= PresentUnits & ~1u;

  if (UpdateUnits & 1u) {
    if (int t = transfer(MainImagePc, MainImagePrinter, QStringLiteral("Transfere %1 for ViveZuru50...").arg(fw)))
      return failF(baseTransfer + t);
  }
  // Any head bit makes the mask at least 2, whatever bit 0 is. One transfer serves all heads,
  // since they install from the same file on the printer.
  if (UpdateUnits > 1u) {
    if (int t = transfer(HeadImagePc, HeadImagePrinter, QStringLiteral("Transfere %1 for RedeRada50...").arg(fw)))
      return failF(baseTransfer - 100 + t);
  }

  // After an install the unit is asked for its CRC again, in the mode it was
  // asked in before: a different CRC is a failure; no answer leaves the
  // install unconfirmed, which the result says.
  bool unconfirmed = false;
  auto confirm = [&](unsigned unit, std::uint32_t expected, int base) {
    std::uint32_t a = 0, b = 0;
    const int q = QueryInstalledCrc(unit, a, b);
    if (q != 0) {
      unconfirmed = true;
      log(unit == 0 ? QStringLiteral("CRC on ViveZuru50 not confirmed...")
                    : QStringLiteral("CRC on RedeRada50 [%1] not confirmed...").arg(unit));
      return 0;
    }
    // The install command itself uses -1 to -3 below the base, so -4 is free for a wrong CRC:
    // -8004 for the main unit's application.
    if (a != expected || b != expected) return failF(base - 4);
    return 0;
  };
  auto installMain = [&](int base) {
    if (!(UpdateUnits & 1u)) return 0;
    const QString text = QStringLiteral("Install %1 on ViveZuru50...").arg(fw);
    log(text);
    ui_.StartProgress(90, text, 2, 1000);
    if (int i = InstallImage(0, MainImagePrinter, FirmwareTiming().installTimeoutMs)) return failF(base + i);
    fillInstallBar();
    return confirm(0, mainCrc, base);
  };
  auto installHeads = [&](int base) {
    // Heads are installed one after another and the first failure ends the loop, so the heads
    // after it keep what they had.
    for (unsigned h = 1; h <= 16; ++h) {
      if (!(UpdateUnits & (1u << h))) continue;
      const QString text = QStringLiteral("Install %1 on RedeRada50 [%2]...").arg(fw).arg(h);
      log(text);
      ui_.StartProgress(90, text, 2, 1000);
      if (int i = InstallImage(h, HeadImagePrinter, FirmwareTiming().installTimeoutMs)) return failF(base + i);
      fillInstallBar();
      if (int c = confirm(h, headCrc, base)) return c;
    }
    return 0;
  };

  if (ap) {
    // The lambdas have already gone through failF. Their code is returned as it is, because a
    // second failF would log and switch back twice.
    if (int e = installMain(-8000)) return e;
    if (int e = installHeads(-8100)) return e;
    log(QStringLiteral("Activate Application on RedeRada50..."));
    sum = 0;
    // As in ReturnUnitsToApplication, all heads get the command before the first wait, and the
    // main unit follows only when every present head reports its application.
    for (unsigned h = 1; h <= 16; ++h) sum += SwitchUnitMode(h, 0);
    if (sum < 0) return failF(-9000 + sum);
    sum = 0;
    for (unsigned h = 1; h <= 16; ++h) sum += WaitForUnitMode(h, 0, 0);
    if (sum < 0) return failF(-9100 + sum);
    log(QStringLiteral("Activate Application on ViveZuru50..."));
    if (int s = SwitchUnitMode(0, 0)) return failF(-10000 + s);
    if (int s = WaitForUnitMode(0, 0, 0)) return failF(-10100 + s);
  } else {
    if (int e = installMain(-7000)) return e;
    // The heads take their loader image while their application runs.
    sum = 0;
    for (unsigned h = 1; h <= 16; ++h) sum += SwitchUnitMode(h, 0);
    if (sum < 0) return failF(-8000 + sum);
    sum = 0;
    for (unsigned h = 1; h <= 16; ++h) sum += WaitForUnitMode(h, 0, 0);
    if (sum < 0) return failF(-8100 + sum);
    if (int e = installHeads(-9000)) return e;
    log(QStringLiteral("Activate Application on RedeRada50..."));
    log(QStringLiteral("Activate Application on ViveZuru50..."));
    if (int s = SwitchUnitMode(0, 0)) return failF(-10000 + s);
  }

  // The unconfirmed flag is set only after an install. This ending still counts as a success with
  // result 0; only the text tells the user. An UpdateUnits of 0 means that nothing was sent or
  // installed.
  if (UpdateUnits != 0 && unconfirmed) {
    endBlock(fw + QStringLiteral(" was installed on Printer; its CRC was NOT confirmed by every unit."),
             fw + QStringLiteral(" wurde auf dem Drucker installiert; die CRC wurde NICHT von jeder Einheit bestätigt."),
             false);
  } else if (UpdateUnits != 0)
    endBlock(fw + QStringLiteral(" was successfully installed on Printer :-)"),
             fw + QStringLiteral(" wurde erfolgreich auf dem Drucker installiert :-)"), false);
  else
    endBlock(fw + QStringLiteral(" is already installed on Printer :-)"),
             fw + QStringLiteral(" ist bereits auf dem Drucker installiert :-)"), false);
  ui_.ShowLogSucceeded();
  return 0;
}

// ---- threads ------------------------------------------------------------------

// Carries every window call over to the GUI thread and waits for it.
class FirmwareInstallerThread::Forwarder : public FirmwareInstallerUi {
 public:
  Forwarder(platform::WorkerThread& t, FirmwareInstallerUi& ui) : t_(t), ui_(ui) {}
  void AppendLog(const QString& line) override {
    // Capturing by reference works only because Synchronize returns after the call has run; with a
    // queued call the line could be gone by then.
    sync([&] { ui_.AppendLog(line); });
  }
  void ShowLogSucceeded() override {
    sync([&] { ui_.ShowLogSucceeded(); });
  }
  void ShowLogFailed() override {
    sync([&] { ui_.ShowLogFailed(); });
  }
  void StartProgress(std::int32_t maximum, const QString& text, int mode, int intervalMs) override {
    sync([&] { ui_.StartProgress(maximum, text, mode, intervalMs); });
  }
  void SetProgressInterval(int intervalMs) override {
    sync([&] { ui_.SetProgressInterval(intervalMs); });
  }
  int ProgressBarPosition() override {
    // Remains 0 when the thread has been told to stop. The loop that waits for 90 checks for the
    // stop itself and so does not hang on it.
    int p = 0;
    sync([&] { p = ui_.ProgressBarPosition(); });
    return p;
  }
  void StopProgress() override {
    sync([&] { ui_.StopProgress(); });
  }
  // The one word written from this thread: the window reads it whole.
  std::int32_t* ProgressCounter() override { return ui_.ProgressCounter(); }
  bool ForceMainUnit() override {
    // After a stop request the answer is false, so nothing is forced.
    bool b = false;
    sync([&] { b = ui_.ForceMainUnit(); });
    return b;
  }
  bool ForceHeadUnits() override {
    bool b = false;
    sync([&] { b = ui_.ForceHeadUnits(); });
    return b;
  }
  void FinishInstallation() override {
    sync([&] { ui_.FinishInstallation(); });
  }

 private:
  // Once the program asks the thread to stop, the window may be gone before
  // the thread ends: it is not touched any more.
  void sync(const std::function<void()>& fn) {
    if (!t_.Terminated()) t_.Synchronize(fn);
  }
  platform::WorkerThread& t_;
  FirmwareInstallerUi& ui_;
};

// The window is held by reference only and must outlive the thread's calls into it.
FirmwareInstallerThread::FirmwareInstallerThread(FirmwareKind kind, const QString& name, FirmwareInstallerUi& ui)
    : platform::WorkerThread(name), kind_(kind), ui_(ui) {
  platform::RegisterForShutdown(this);
}

FirmwareInstallerThread::~FirmwareInstallerThread() = default;

void FirmwareInstallerThread::Execute() {
  // Declared before the procedure, which keeps a reference to it, and therefore destroyed after
  // it.
  Forwarder forward(*this, ui_);
  FirmwareProcedure procedure(kind_, forward);
  // A stop request (program end) shortens the pauses and sends nothing more.
  procedure.StopCheck = [this] { return Terminated(); };
  // Called after StopCheck is set, so a stop is noticed from the first command on. The result is
  // not kept: the user learns it from the log in the window.
  procedure.Run();
}

// Both thread classes differ only in the kind they pass on, which selects images, command names,
// loader modes and code bases.
Thread_FirmwareInstallerAP::Thread_FirmwareInstallerAP(FirmwareInstallerUi& ui)
    : FirmwareInstallerThread(FirmwareKind::Application, QStringLiteral("FirmwareInstallerAP"), ui) {}

Thread_FirmwareInstallerFL::Thread_FirmwareInstallerFL(FirmwareInstallerUi& ui)
    : FirmwareInstallerThread(FirmwareKind::Loader, QStringLiteral("FirmwareInstallerFL"), ui) {}
