// What an operator meets on first use, each figure from a fresh process (this
// program run again as a child, on a data root of its own): the first open
// of a group of 96 print texts with 30 elements each in a freshly started
// main window (target: under 0.3 s), and the group report of that group to a
// PDF file at 300 and 600 dpi (target: 600 dpi under 5 s and no more than 4.5
// times the 300 dpi time, a peak memory rise under 120 MB). The warm
// figures, repeated in one process, follow each. Run on an idle machine:
// every figure is a median of fresh runs, and the spread is reported too.
//
// To profile one fresh run by hand:
//   bench_firstuse --write-group HOME
//   RIVEZU50_HOME=HOME bench_firstuse --child-open        (or --child-report DPI)
#include "common/MainWindowAccess.h"
#include "BenchProcess.h"
#include "BenchTexts.h"
#include "app/group/UnitAuswahl.h"
#include "app/reports/PrintTarget.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

constexpr int kTexts = 96;

// The group's folder below a data root, and its file.
QString groupFolder(const QString& home) { return home + QStringLiteral("/GROUPS/Rivezu50"); }
QString groupFile(const QString& home) { return groupFolder(home) + QStringLiteral("/LINE1.gw5"); }

// The group written once; every child gets a copy in its own data root.
const QString& writtenGroup() {
  static QTemporaryDir dir;
  static const QString folder = [] {
    const QString path = benchtexts::writeGroup(groupFolder(dir.path()), QStringLiteral("LINE1"), 0, kTexts);
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
  }();
  return folder;
}

// A fresh data root holding a copy of the group.
std::unique_ptr<QTemporaryDir> freshHome() {
  auto home = std::make_unique<QTemporaryDir>();
  const QString from = writtenGroup();
  if (from.isEmpty() || !QDir().mkpath(groupFolder(home->path()))) return nullptr;
  for (const QString& name : QDir(from).entryList(QDir::Files))
    if (!QFile::copy(from + QLatin1Char('/') + name, groupFolder(home->path()) + QLatin1Char('/') + name)) return nullptr;
  return home;
}

void installPdfPrinter(const QString& pdf, int dpi) {
  mainWindow().ReportClosePauseMs() = 0;
  mainWindow().PrintDialog() = [pdf, dpi](int& copies) {
    copies = 1;
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setResolution(dpi);
    return std::static_pointer_cast<reports::PrintTarget>(std::make_shared<reports::QPrinterTarget>(printer));
  };
}

// The group page with the group open, as the operator has it before Ctrl+Q.
bool openForReport(const QString& home) {
  if (mainWindow().OpenGroupFile(groupFile(home), 1, 1) != 0) return false;
  mainWindow().SpeedButton_GruppenClick(Form_Main);
  return mainWindow().FrameAuswahl()->CountUsedSlots() == kTexts;
}

int errorBoxes(const platform::MessageRecorder& r) {
  int n = 0;
  for (const auto& b : r.boxes()) n += b.kind == platform::MessageKind::Error;
  return n;
}

// ------------------------------------------------------------ child modes

// Prints: open ms, resident MB before the open, after it, peak MB.
int childOpen() {
  const QString home = qEnvironmentVariable("RIVEZU50_HOME");
  platform::ScopedMessageRecorder recorder;
  if (!benchproc::startMainWindow()) return 2;
  const double before = benchproc::statusMB("VmRSS");
  QElapsedTimer t;
  t.start();
  const int result = mainWindow().OpenGroupFile(groupFile(home), 1, 1);
  const double ms = t.nsecsElapsed() / 1e6;
  if (result != 0 || mainWindow().FrameAuswahl()->CountUsedSlots() != kTexts || errorBoxes(recorder) != 0) return 3;
  std::printf("%.3f %.1f %.1f %.1f\n", ms, before, benchproc::statusMB("VmRSS"), benchproc::statusMB("VmHWM"));
  benchproc::endMainWindow();
  return 0;
}

// Prints: report ms, resident MB before it, peak MB during it, pages' PDF MB.
int childReport(int dpi) {
  const QString home = qEnvironmentVariable("RIVEZU50_HOME");
  platform::ScopedMessageRecorder recorder;
  if (!benchproc::startMainWindow() || !openForReport(home)) return 2;
  const QString pdf = home + QStringLiteral("/report.pdf");
  installPdfPrinter(pdf, dpi);
  const double before = benchproc::statusMB("VmRSS");
  if (!benchproc::resetPeak()) return 4;
  QElapsedTimer t;
  t.start();
  mainWindow().PrintGroupReport(false, true, true, false);
  const double ms = t.nsecsElapsed() / 1e6;
  const double peak = benchproc::statusMB("VmHWM");
  if (errorBoxes(recorder) != 0 || !QFileInfo::exists(pdf)) return 3;
  std::printf("%.3f %.1f %.1f %.2f\n", ms, before, peak, QFileInfo(pdf).size() / 1048576.0);
  benchproc::endMainWindow();
  return 0;
}

// ------------------------------------------------------------ fresh runs

void BM_FirstOpenOfGroup96_FreshProcess(benchmark::State& state) {
  std::vector<double> ms, after, rise;
  for (auto _ : state) {
    const auto home = freshHome();
    if (!home) {
      state.SkipWithError("group not written");
      break;
    }
    const std::vector<double> r = benchproc::runChild({QStringLiteral("--child-open")}, home->path());
    if (r.size() < 4) {
      state.SkipWithError("child failed");
      break;
    }
    state.SetIterationTime(r[0] / 1000);
    ms.push_back(r[0]);
    after.push_back(r[2]);
    rise.push_back(r[2] - r[1]);
  }
  if (ms.empty()) return;
  state.counters["median_ms"] = benchproc::median(ms);
  state.counters["max_ms"] = *std::max_element(ms.begin(), ms.end());
  state.counters["rss_after_MB"] = benchproc::median(after);
  state.counters["rss_rise_MB"] = benchproc::median(rise);
}
BENCHMARK(BM_FirstOpenOfGroup96_FreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

std::map<int, double> gReportMedianMs;

void BM_GroupReportToPdf_FreshProcess(benchmark::State& state) {
  const int dpi = int(state.range(0));
  std::vector<double> ms, rise, size;
  for (auto _ : state) {
    const auto home = freshHome();
    if (!home) {
      state.SkipWithError("group not written");
      break;
    }
    const std::vector<double> r =
        benchproc::runChild({QStringLiteral("--child-report"), QString::number(dpi)}, home->path());
    if (r.size() < 4) {
      state.SkipWithError("child failed");
      break;
    }
    state.SetIterationTime(r[0] / 1000);
    ms.push_back(r[0]);
    rise.push_back(r[2] - r[1]);
    size.push_back(r[3]);
  }
  if (ms.empty()) return;
  const double med = benchproc::median(ms);
  gReportMedianMs[dpi] = med;
  state.counters["median_s"] = med / 1000;
  state.counters["max_s"] = *std::max_element(ms.begin(), ms.end()) / 1000;
  state.counters["peak_rise_MB"] = *std::max_element(rise.begin(), rise.end());
  state.counters["pdf_MB"] = benchproc::median(size);
  if (dpi == 600 && gReportMedianMs.count(300) && gReportMedianMs[300] > 0)
    state.counters["x_300dpi"] = med / gReportMedianMs[300];
}
BENCHMARK(BM_GroupReportToPdf_FreshProcess)
    ->Arg(300)
    ->Arg(600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// ------------------------------------------------------------- warm runs

// One main window for the warm runs, with the group open on its page.
struct WarmWindow {
  std::unique_ptr<QTemporaryDir> home = freshHome();
  QByteArray old = qgetenv("RIVEZU50_HOME");
  platform::ScopedMessageRecorder recorder;
  bool ready = false;
  WarmWindow() {
    if (!home) return;
    qputenv("RIVEZU50_HOME", home->path().toLocal8Bit());
    ready = benchproc::startMainWindow() && openForReport(home->path());
  }
  ~WarmWindow() {
    benchproc::endMainWindow();
    qputenv("RIVEZU50_HOME", old);
  }
};

void BM_OpenGroupOf96_Warm(benchmark::State& state) {
  WarmWindow w;
  if (!w.ready) state.SkipWithError("no window");
  for (auto _ : state)
    if (mainWindow().OpenGroupFile(groupFile(w.home->path()), 1, 1) != 0) state.SkipWithError("load failed");
}
BENCHMARK(BM_OpenGroupOf96_Warm)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GroupReportToPdf_Warm(benchmark::State& state) {
  const int dpi = int(state.range(0));
  WarmWindow w;
  if (!w.ready) state.SkipWithError("no window");
  const QString pdf = w.home->path() + QStringLiteral("/report.pdf");
  installPdfPrinter(pdf, dpi);
  mainWindow().PrintGroupReport(false, true, true, false);  // the first, not counted
  for (auto _ : state) mainWindow().PrintGroupReport(false, true, true, false);
  if (errorBoxes(w.recorder) != 0) state.SkipWithError("report failed");
}
BENCHMARK(BM_GroupReportToPdf_Warm)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc >= 3 && std::strcmp(argv[1], "--write-group") == 0)
    return benchtexts::writeGroup(groupFolder(QString::fromLocal8Bit(argv[2])), QStringLiteral("LINE1"), 0, kTexts)
                   .isEmpty();
  if (argc >= 2 && std::strcmp(argv[1], "--child-open") == 0) return childOpen();
  if (argc >= 3 && std::strcmp(argv[1], "--child-report") == 0) return childReport(std::atoi(argv[2]));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
