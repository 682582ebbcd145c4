// The program itself, started on a data root whose settings file names a
// network printer: it finds and polls that printer with no clicks, and it
// leaves the settings file as it was.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include "PrinterSim.h"
#include "SimPrinterState.h"
#include "app/service/ProgramSettingsFile.h"
#include "common/TempDir.h"
#include "platform/Settings.h"
#include "platform/TextList.h"

namespace {

TEST(StartWithSavedPrinter, ThePrinterIsPolledAndTheFileStaysUnchanged) {
  printersim::PrinterSim sim;
  printersim::SimPrinterState state{sim};
  ASSERT_TRUE(sim.startTcp());
  QTemporaryDir home;
  servicepage::ProgramSettings s;
  s.Connection.Lan1.Active = 1;
  s.Connection.Lan1.Names[0] = "127.0.0.1";
  s.Connection.Lan1.Locations[0] = "Packstelle";
  s.Connection.Lan1.Port = QString::number(sim.tcpPort());
  const QString ini = home.path() + "/CONFIG/Rivezu50.ini";
  QDir().mkpath(home.path() + "/CONFIG");
  ASSERT_TRUE(platform::saveTextList(ini, servicepage::ProgramSettingsLines(s)));
  const QByteArray before = testsupport::readFile(ini);

  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("RIVEZU50_HOME", home.path());
  env.insert("RIVEZU50_NONINTERACTIVE", "1");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(RIVEZU50_BINARY), {});
  ASSERT_TRUE(p.waitForStarted(10000));
  // The search asks who is there, then the status poller keeps asking.
  QDeadlineTimer deadline(30000);
  auto statusQueries = [&] {
    int n = 0;
    for (const QByteArray& line : sim.commandLog()) n += line.startsWith("STATUS");
    return n;
  };
  while (statusQueries() < 5 && !deadline.hasExpired() && p.state() == QProcess::Running) QThread::msleep(20);
  EXPECT_GE(statusQueries(), 5) << "commands seen: " << sim.commandLog().join(" / ").toStdString();
  p.terminate();
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished();
  }
  EXPECT_EQ(testsupport::readFile(ini), before);
  sim.stop();
}

}  // namespace
