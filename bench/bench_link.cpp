// A 64 KB file through the block version of the serial transfer, against the
// simulated printer on a pseudo-terminal paced like a 115200-baud 8N1 line.
// Goals: at least 95 % of the character-pair payload rate (5760 bytes/s) once
// the blocks have grown, and PC-side CPU time under 2 % of the wall time.
#include "PrinterSim.h"
#include "platform/PortMap.h"
#include "printers/PrinterFileTransfer.h"
#include "printers/PrinterLink.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <vector>

namespace {

double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_BlockSendPaced(benchmark::State& state) {
  QTemporaryDir root;
  qputenv("RIVEZU50_HOME", root.path().toLocal8Bit());
  const int size = static_cast<int>(state.range(0));
  QByteArray data(size, Qt::Uninitialized);
  for (int i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  const QString local = root.path() + "/payload.bin";
  {
    QFile f(local);
    f.open(QIODevice::WriteOnly);
    f.write(data);
  }
  LinkLockCreate();

  for (auto _ : state) {
    printersim::PrinterSim sim;
    sim.setPaced(true);
    if (!sim.startPty() || !sim.linkAsComPort(platform::portLinkFolder(), 1)) {
      state.SkipWithError("no pseudo-terminal");
      return;
    }
    const std::int32_t h = ComPortOpen(1);
    if (h <= 0 || ComPortConfigure(h, 115200) != 0) {
      state.SkipWithError("cannot open the port");
      return;
    }
    LinkHandle = h;
    LinkKind = 0;

    // Progress of accepted blocks: when each ended and how large it was.
    struct Mark {
      double at;
      std::int64_t bytes;
      int blockChars;
    };
    std::vector<Mark> marks;
    int lastBlock = 2048;
    LinkHooks hooks;
    hooks.blockSize = [&](int chars) { lastBlock = chars; };
    hooks.amount = [&](std::int64_t bytes) { marks.push_back({wallSeconds(), bytes, lastBlock}); };
    LinkSetHooks(hooks);

    const double wall0 = wallSeconds();
    const double cpu0 = threadCpuSeconds();
    std::int32_t result;
    {
      LinkLockGuard lock;
      result = LinkSendFile(local, "BENCH.BIN", 1);
    }
    const double cpu = threadCpuSeconds() - cpu0;
    const double wall = wallSeconds() - wall0;
    LinkSetHooks({});
    ComPortClose(h);
    LinkKind = -1;
    LinkHandle = 0;
    sim.stop();
    if (result != 0 || sim.file("BENCH.BIN").value_or(QByteArray()) != data) {
      state.SkipWithError("the transfer failed");
      return;
    }
    state.SetIterationTime(wall);

    // The rate once the blocks have grown: over the blocks sent at 8192
    // characters or more.
    double grownRate = 0;
    for (std::size_t i = 1; i < marks.size(); ++i) {
      if (marks[i - 1].blockChars < 8192) continue;
      const double span = marks.back().at - marks[i - 1].at;
      if (span > 0) grownRate = (marks.back().bytes - marks[i - 1].bytes) / span;
      break;
    }
    state.counters["payload_Bps"] = size / wall;
    state.counters["grown_Bps"] = grownRate;
    state.counters["grown_of_5760_pct"] = 100.0 * grownRate / 5760.0;
    state.counters["pc_cpu_pct"] = 100.0 * cpu / wall;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}

BENCHMARK(BM_BlockSendPaced)->Arg(64 * 1024)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// A 64 KiB file fetched from the simulated printer on a paced
// pseudo-terminal, as blocks (printer level 3) or as character pairs (level
// 0): the CPU time the fetching thread spends on it. Goal: under 0.1 s of
// CPU per 64 KiB, at the line's rate.
void BM_FetchPaced(benchmark::State& state) {
  QTemporaryDir root;
  qputenv("RIVEZU50_HOME", root.path().toLocal8Bit());
  const int size = 64 * 1024;
  QByteArray data(size, Qt::Uninitialized);
  for (int i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  const QString local = root.path() + "/fetched.bin";
  LinkLockCreate();

  for (auto _ : state) {
    printersim::PrinterSim sim;
    sim.setPaced(true);
    sim.setCliLevel(static_cast<int>(state.range(0)));
    sim.setFile("BENCH.BIN", data);
    if (!sim.startPty() || !sim.linkAsComPort(platform::portLinkFolder(), 1)) {
      state.SkipWithError("no pseudo-terminal");
      return;
    }
    const std::int32_t h = ComPortOpen(1);
    if (h <= 0 || ComPortConfigure(h, 115200) != 0) {
      state.SkipWithError("cannot open the port");
      return;
    }
    LinkHandle = h;
    LinkKind = 0;
    QFile::remove(local);

    const double wall0 = wallSeconds();
    const double cpu0 = threadCpuSeconds();
    std::int32_t result;
    {
      LinkLockGuard lock;
      result = LinkFetchFile(local, "BENCH.BIN", 1, 1 << 30);
    }
    const double cpu = threadCpuSeconds() - cpu0;
    const double wall = wallSeconds() - wall0;
    ComPortClose(h);
    LinkKind = -1;
    LinkHandle = 0;
    sim.stop();
    QFile f(local);
    if (result != 0 || !f.open(QIODevice::ReadOnly) || f.readAll() != data) {
      state.SkipWithError("the fetch failed");
      return;
    }
    state.SetIterationTime(wall);
    state.counters["cpu_s_per_64KiB"] = cpu * (64.0 * 1024) / size;
    state.counters["payload_Bps"] = size / wall;
  }
}

BENCHMARK(BM_FetchPaced)->ArgName("cli_level")->Arg(3)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
