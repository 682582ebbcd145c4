#pragma once
// What the first-use benchmarks share: the process's own memory figures, a
// main window started as the program starts it, and runs of this benchmark
// program as a fresh child process that prints its figures on one line.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <vector>

#include "common/MainWindowAccess.h"
#include "app/main/ProcessEntry.h"
#include "app/main/UnitMain.h"
#include "app/main/UnitStartup.h"
#include "platform/GuiDispatch.h"

namespace benchproc {

// A line of /proc/self/status in MB ("VmRSS", "VmHWM"); -1 when unreadable.
inline double statusMB(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray prefix = QByteArray(key) + ':';
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024;
  return -1;
}

// Sets the peak resident size back to the present one, so that VmHWM then
// tells the peak of what follows.
inline bool resetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// Creates the windows and runs the start-up sequence to the opaque main
// window. No printer answers here: the start-up search ends in its wizard,
// which is answered at once instead of waiting in its loop; modals, when
// given, counts the windows answered so.
inline bool startMainWindow(int* modals = nullptr) {
  CreateWindows();
  mainWindow().ShowModal() = [modals](QWidget*) {
    if (modals) ++*modals;
    return 0;
  };
  QPointer<Thread_Startup> startup = mainWindow().StartupThread();
  Form_Main->show();
  while (!startup.isNull() && !startup->isFinished()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    platform::serveGuiJobs();
    QThread::usleep(200);
  }
  return Form_Main->windowOpacity() == 1.0;
}

inline void endMainWindow() {
  DestroyWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs this program again with the arguments and the data root, and returns
// the numbers of the last line it printed (empty when it failed).
inline std::vector<double> runChild(const QStringList& args, const QString& home, int timeoutMs = 600000) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("RIVEZU50_HOME"), home);
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QCoreApplication::applicationFilePath(), args);
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished(5000);
    return {};
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
  const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
  std::vector<double> out;
  for (const QByteArray& v : lines.value(lines.size() - 1).split(' ')) {
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok) out.push_back(d);
  }
  return out;
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace benchproc
