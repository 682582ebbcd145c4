// The idle program as an operator meets it: the real binary, started fresh
// under its own X server (Xvfb), left alone on its printer page, and its CPU
// time over 10 seconds read from /proc. Once with no printer (the start-up
// search wizard closed with Esc, as an operator does), once with 20 network
// printers saved in its settings (10 on each network), each a simulated
// printer on its own loopback address that answers at once.
// Goals: under 1 % of a core with no printer, under 5 % with 20 printers,
// with the poll's pace unchanged (reported as printer polls per second).
// Needs Xvfb and xdotool; skipped without them.
#include "PrinterSim.h"
#include "SimPrinterState.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <csignal>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

#ifndef RIVEZU50_BINARY
#define RIVEZU50_BINARY ""
#endif

namespace {

constexpr int kMeasureMs = 10000;
const char* const kMainTitle = "^Rivezu50 - Redad AG$";

bool waitUntil(const std::function<bool()>& condition, int timeoutMs, int intervalMs = 50) {
  QElapsedTimer t;
  t.start();
  for (;;) {
    if (condition()) return true;
    if (t.elapsed() > timeoutMs) return false;
    QThread::msleep(intervalMs);
  }
}

// Ends a started process: terminated first, killed when it does not go.
void endProcess(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.terminate();
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished(5000);
  }
}

class XServer {
 public:
  ~XServer() { endProcess(proc_); }
  bool start() {
    for (int attempt = 0; attempt < 20; ++attempt) {
      const int n = 200 + static_cast<int>(QRandomGenerator::global()->bounded(700));
      if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
        continue;
      proc_.setStandardOutputFile(QProcess::nullDevice());
      proc_.setStandardErrorFile(QProcess::nullDevice());
      proc_.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(n), "-screen", "0", "1280x1024x24", "-nolisten",
                                           "tcp", "-dpi", "96", "-noreset"});
      if (!proc_.waitForStarted(5000)) return false;
      display_ = QStringLiteral(":%1").arg(n);
      if (waitUntil([&] { return proc_.state() != QProcess::Running || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)); }, 10000) &&
          proc_.state() == QProcess::Running)
        return true;
      endProcess(proc_);
    }
    return false;
  }
  const QString& display() const { return display_; }

 private:
  QProcess proc_;
  QString display_;
};

QByteArray runX(const QString& display, const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), display);
  p.setProcessEnvironment(env);
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForFinished(15000)) {
    p.kill();
    p.waitForFinished();
    return QByteArray();
  }
  return p.readAllStandardOutput();
}

QList<QByteArray> windows(const QString& display, const char* titleRegex) {
  return runX(display, {"search", "--onlyvisible", "--name", titleRegex}).split('\n');
}

bool hasWindow(const QString& display, const char* titleRegex) {
  for (const QByteArray& w : windows(display, titleRegex))
    if (!w.trimmed().isEmpty()) return true;
  return false;
}

// CPU seconds (user and system, all threads) of a process so far.
double processCpuSeconds(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray stat = f.readAll();
  // Fields after the command name in parentheses, which may hold spaces.
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return -1;
  const double ticks = fields[11].toDouble() + fields[12].toDouble();  // utime, stime
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The printers saved as the service page's port settings store them.
QByteArray printerSettings(int portLan1, int portLan2) {
  QStringList names1, names2, places1, places2;
  for (int i = 1; i <= 10; ++i) {
    names1 << QStringLiteral("127.0.0.%1").arg(i);
    names2 << QStringLiteral("127.0.0.%1").arg(10 + i);
    places1 << QStringLiteral("Halle %1").arg(i);
    places2 << QStringLiteral("Stall %1").arg(i);
  }
  const QStringList comments(1, QString(26, QLatin1Char('.')));
  const QList<std::pair<QString, QStringList>> blocks = {
      {"[Form_Sprachen->PfadFileName]", {""}},
      {"[FormServiceViveZuru50->Edit_ViveZuru50_X2_Kommentar->Text]", comments},
      {"[FormServiceViveZuru50->Edit_ViveZuru50_X3_Kommentar->Text]", comments},
      {"[FormServiceViveZuru50->Edit_ViveZuru50_X4_Kommentar->Text]", comments},
      {"[FormServiceViveZuru50->Edit_ViveZuru50_X5_Kommentar->Text]", comments},
      {"[FormServiceRedeRada50->Edit_RedeRada50_X4_Kommentar->Text]", comments},
      {"[FormServiceComPort->CheckBox_OnRS232->Checked]", {"0"}},
      {"[FormServiceComPort->CheckBox_OnLAN1->Checked]", {"1"}},
      {"[FormServiceComPort->Edit_DruckerNameLAN1[10]->Text]", names1},
      {"[FormServiceComPort->Edit_DruckerStandortLAN1[10]->Text]", places1},
      {"[FormServiceComPort->Edit_PortLAN1->Text]", {QString::number(portLan1)}},
      {"[FormServiceComPort->CheckBox_OnLAN2->Checked]", {"1"}},
      {"[FormServiceComPort->Edit_DruckerNameLAN2[10]->Text]", names2},
      {"[FormServiceComPort->Edit_DruckerStandortLAN2[10]->Text]", places2},
      {"[FormServiceComPort->Edit_PortLAN2->Text]", {QString::number(portLan2)}},
  };
  QStringList lines;
  for (const auto& [key, values] : blocks) lines << key << values << QString();
  return lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

struct Printer {
  std::unique_ptr<printersim::PrinterSim> sim = std::make_unique<printersim::PrinterSim>();
  std::unique_ptr<printersim::SimPrinterState> state = std::make_unique<printersim::SimPrinterState>(*sim);
};

int countStatusQueries(const std::vector<Printer>& printers) {
  int n = 0;
  for (const Printer& p : printers)
    for (const QByteArray& line : p.sim->commandLog()) n += line == "STATUS 0" ? 1 : 0;
  return n;
}

void runIdle(benchmark::State& state, int printerCount) {
  // RIVEZU50_BENCH_BINARY measures another build (an older one, say) the same way.
  const QString binary = qEnvironmentVariableIsEmpty("RIVEZU50_BENCH_BINARY")
                             ? QString::fromLocal8Bit(RIVEZU50_BINARY)
                             : qEnvironmentVariable("RIVEZU50_BENCH_BINARY");
  if (binary.isEmpty() || !QFile::exists(binary)) return state.SkipWithError("the program is not built");
  if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
    return state.SkipWithError("Xvfb or xdotool missing");

  for (auto _ : state) {
    QTemporaryDir tmp;
    const QString home = tmp.path() + "/home";
    qputenv("RIVEZU50_HOME", home.toLocal8Bit());
    QDir().mkpath(home + "/CONFIG");
    QDir().mkpath(tmp.path() + "/runtime");
    QFile::setPermissions(tmp.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
      // The online services talk only to this machine (a closed port).
      QFile settings(home + "/CONFIG/Settings.ini");
      settings.open(QIODevice::WriteOnly);
      settings.write("FtpHost=127.0.0.1\r\nFtpPort=9\r\nInternetHosts=127.0.0.1:9\r\n");
    }

    std::vector<Printer> printers(printerCount);
    int ports[2] = {0, 0};
    for (int i = 0; i < printerCount; ++i) {
      Printer& p = printers[i];
      p.state->edit([](printersim::SimPrinterState::Values& v) {
        v.word = platform::Settings::instance().serviceWord().toLatin1();
        v.state = 70;
        v.enable = 1;
      });
      p.sim->setFile("BACKUP0\\GROUP.ZIP", "V06.00\r\n-\r\n0\r\nEier\r\n");
      // Printers 1..10 share the first network's port, 11..20 the second's.
      int& port = ports[i / 10];
      if (!p.sim->startTcp(QByteArray("127.0.0.") + QByteArray::number(i + 1), port))
        return state.SkipWithError("a loopback address or port is taken");
      port = p.sim->tcpPort();
    }
    if (printerCount > 0) {
      QFile ini(home + "/CONFIG/Rivezu50.ini");
      ini.open(QIODevice::WriteOnly);
      ini.write(printerSettings(ports[0], ports[1] ? ports[1] : ports[0]));
    }

    XServer x;
    if (!x.start()) return state.SkipWithError("no X display could be started");
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display());
    env.remove("WAYLAND_DISPLAY");
    env.insert("RIVEZU50_HOME", home);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("LANG", "de_DE.UTF-8");
    env.insert("XDG_RUNTIME_DIR", tmp.path() + "/runtime");
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(tmp.path());
    app.setStandardOutputFile(tmp.path() + "/program.log");
    app.setStandardErrorFile(tmp.path() + "/program.log", QIODevice::Append);
    app.start(binary, {});
    if (!app.waitForStarted(10000)) return state.SkipWithError("the program did not start");
    const auto fail = [&](const char* why) {
      endProcess(app);
      for (Printer& p : printers) p.sim->stop();
      state.SkipWithError(why);
    };
    if (!waitUntil([&] { return hasWindow(x.display(), kMainTitle); }, 60000, 100))
      return fail("no main window");

    if (printerCount == 0) {
      // The search finds nothing and opens its wizard; Esc closes it.
      if (!waitUntil([&] { return hasWindow(x.display(), "^Assistent"); }, 60000, 100))
        return fail("the search wizard did not open");
      const bool closed = waitUntil(
          [&] {
            const QList<QByteArray> ids = windows(x.display(), "^Assistent");
            if (ids.isEmpty() || ids.first().trimmed().isEmpty()) return true;
            runX(x.display(), {"windowfocus", QString::fromLatin1(ids.first().trimmed()), "key", "Escape"});
            return false;
          },
          30000, 500);
      if (!closed) return fail("the search wizard stayed open");
    } else {
      // Every printer polled at least once: the page shows them all.
      const bool polled = waitUntil(
          [&] {
            for (const Printer& p : printers)
              if (!p.sim->commandLog().contains("ENABLE")) return false;
            return true;
          },
          60000, 100);
      if (!polled) return fail("not every printer was polled");
    }
    // The rest of the start-up (its steps, the first paint) settles first.
    QThread::msleep(3000);

    const int queries0 = countStatusQueries(printers);
    const double cpu0 = processCpuSeconds(app.processId());
    QElapsedTimer wall;
    wall.start();
    QThread::msleep(kMeasureMs);
    const double cpu1 = processCpuSeconds(app.processId());
    const double seconds = wall.nsecsElapsed() / 1e9;
    const int queries = countStatusQueries(printers) - queries0;
    if (app.state() != QProcess::Running || cpu0 < 0 || cpu1 < 0) return fail("the program ended while measured");

    endProcess(app);
    for (Printer& p : printers) p.sim->stop();
    state.SetIterationTime(seconds);
    state.counters["cpu_pct_of_core"] = 100.0 * (cpu1 - cpu0) / seconds;
    if (printerCount > 0) {
      // Two state queries per printer visit.
      state.counters["printer_polls_per_s"] = queries / 2.0 / seconds;
      state.counters["passes_per_s"] = queries / 2.0 / printerCount / seconds;
    }
  }
}

void BM_IdleNoPrinter(benchmark::State& state) { runIdle(state, 0); }
void BM_IdleTwentyNetworkPrinters(benchmark::State& state) { runIdle(state, 20); }

BENCHMARK(BM_IdleNoPrinter)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleTwentyNetworkPrinters)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
