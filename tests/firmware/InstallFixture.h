#pragma once
// A printer with firmware units on a pseudo-terminal, the installation
// procedure run on the test's thread with a window that records what it is
// told, and image files in the installer's work folder.
#include "SimFirmware.h"
#include "SimPrinterState.h"
#include "firmware/FirmwareInstallation.h"
#include "model/ProgramCrc.h"
#include "platform/DataRoot.h"
#include "platform/Settings.h"
#include "printers/link/LinkFixture.h"

#include <QElapsedTimer>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace fwtest {

// The window as the procedure sees it, recording every call.
class RecordingUi : public FirmwareInstallerUi {
 public:
  void AppendLog(const QString& line) override { log << line; }
  void ShowLogSucceeded() override { colour = "green"; }
  void ShowLogFailed() override { colour = "red"; }
  void StartProgress(std::int32_t maximum, const QString& text, int mode, int) override {
    counter = 0;
    progress << QStringLiteral("%1|%2|%3").arg(maximum).arg(mode).arg(text);
    max = maximum;
  }
  void SetProgressInterval(int) override {}
  int ProgressBarPosition() override { return 90; }
  void StopProgress() override { countsAtStop.push_back(counter); }
  std::int32_t* ProgressCounter() override { return &counter; }
  bool ForceMainUnit() override { return forceMain; }
  bool ForceHeadUnits() override { return forceHeads; }
  void FinishInstallation() override { ++finished; }

  // The log lines without their time stamps.
  QStringList steps() const {
    QStringList out;
    for (const QString& l : log) out << (l.size() > 7 && l.at(2) == QLatin1Char(':') ? l.mid(7) : l);
    return out;
  }
  QString text() const { return log.join(QLatin1Char('\n')); }

  QStringList log;
  QStringList progress;
  QString colour = "none";
  std::int32_t counter = 0;
  std::int32_t max = 0;
  bool forceMain = false;
  bool forceHeads = false;
  int finished = 0;
  std::vector<std::int32_t> countsAtStop;
};

// Sets the last four bytes of `body` so that its program CRC is `crc`. The
// CRC is linear in those 32 bits, so one elimination over their columns
// finds them.
inline void forceCrc(QByteArray& body, std::uint32_t crc) {
  const qsizetype n = body.size();
  std::uint32_t head = Crc32Init(0);
  for (qsizetype i = 0; i < n - 4; ++i) head = Crc32Update(head, static_cast<std::uint8_t>(body[i]));
  auto tail = [head](std::uint32_t bits) {
    std::uint32_t r = head;
    for (int k = 0; k < 4; ++k) r = Crc32Update(r, static_cast<std::uint8_t>(bits >> (8 * k)));
    return r;
  };
  const std::uint32_t base = tail(0);
  // Each row: the CRC change of a set of tail bits, and that set.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rows;
  for (int k = 0; k < 32; ++k) rows.push_back({tail(1u << k) ^ base, 1u << k});
  std::uint32_t want = crc ^ base, chosen = 0;
  for (int bit = 0, rank = 0; bit < 32; ++bit) {
    int pivot = -1;
    for (int j = rank; j < 32 && pivot < 0; ++j)
      if (rows[j].first >> bit & 1u) pivot = j;
    if (pivot < 0) continue;
    std::swap(rows[rank], rows[pivot]);
    for (int j = 0; j < 32; ++j)
      if (j != rank && (rows[j].first >> bit & 1u)) {
        rows[j].first ^= rows[rank].first;
        rows[j].second ^= rows[rank].second;
      }
    ++rank;
  }
  for (const auto& [value, set] : rows)
    if (value != 0 && (want & (value & (~value + 1u)))) {
      want ^= value;
      chosen ^= set;
    }
  for (int k = 0; k < 4; ++k) body[n - 4 + k] = static_cast<char>(chosen >> (8 * k));
}

// An image of the given size whose trailer says `crc`, the CRC of its body.
inline QByteArray makeImage(int size, std::uint32_t crc, char fill = 'x') {
  QByteArray b(size - 8, fill);
  for (int i = 0; i < b.size(); i += 97) b[i] = char(i * 31);
  forceCrc(b, crc);
  return b + printersim::hex8(crc);
}

class InstallFixture : public ::testing::Test {
 public:
  void SetUp() override {
    savedTimings = FirmwareTiming();
    FirmwareTimings& t = FirmwareTiming();
    t.commandTimeoutMs = 300;
    t.pollTimeoutMs = 60;
    t.installTimeoutMs = 600;
    t.pollPauseMs = 1;
    t.headSearchPauseMs = 1;
    t.headProbePauseMs = 1;
    t.afterTransferPauseMs = 1;
    t.fillStepPauseMs = 1;
    t.afterInstallPauseMs = 1;
    link.open(Transport::Serial);
    state.edit([](printersim::SimPrinterState::Values& v) {
      v.word = platform::Settings::instance().serviceWord().toLatin1();
      v.state = 60;
    });
  }
  void TearDown() override {
    link.close();
    FirmwareTiming() = savedTimings;
  }

  QString workFolder() const { return link.root.path() + QStringLiteral("/TMP/HEX/"); }
  void putImages(FirmwareKind kind, std::uint32_t mainCrc, std::uint32_t headCrc) {
    const bool ap = kind == FirmwareKind::Application;
    const int size = ap ? kApplicationImageSize : kLoaderImageSize;
    ASSERT_TRUE(testsupport::writeFile(workFolder() + (ap ? "MAP.BIN" : "MFL.BIN"), makeImage(size, mainCrc, 'm')));
    ASSERT_TRUE(testsupport::writeFile(workFolder() + (ap ? "HAP.BIN" : "HFL.BIN"), makeImage(size, headCrc, 'h')));
  }
  void addHeads(int n, unsigned flags = 0x21) {
    fw.edit([&](printersim::SimFirmware::Values& v) {
      for (int h = 1; h <= n; ++h) {
        v.units[h].present = true;
        v.units[h].flags = flags;
      }
    });
  }
  int run(FirmwareKind kind) {
    FirmwareProcedure p(kind, ui);
    const int r = p.Run();
    present = p.PresentUnits;
    update = p.UpdateUnits;
    return r;
  }
  // The commands the printer received, in order.
  QStringList commands() const {
    QStringList out;
    for (const QByteArray& c : link.sim.commandLog()) out << QString::fromLatin1(c);
    return out;
  }
  // Position of the first command equal to `c` (or beginning with it when
  // `prefix`), -1 when none.
  int indexOf(const QString& c, bool prefix = false) const {
    const QStringList all = commands();
    for (int i = 0; i < all.size(); ++i)
      if (prefix ? all[i].startsWith(c) : all[i] == c) return i;
    return -1;
  }

  LinkFixture link;
  printersim::SimPrinterState state{link.sim};
  printersim::SimFirmware fw{link.sim, state};
  RecordingUi ui;
  std::uint32_t present = 0, update = 0;
  FirmwareTimings savedTimings;
};

}  // namespace fwtest
