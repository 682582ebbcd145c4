/*
 * Starts the built program as a child process and checks two refusals at startup: a data root
 * already held by another instance, and a screen that is not at 96 DPI. Both must end with 255, a
 * message on standard error and no CONFIG folder.
 */
#include "common/TempDir.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Result {
  int exitCode;
  QString stderrText;
};

// Runs the program unattended on the given data root; it must end by itself.
Result runProgram(const QString& home, const QString& platform = QStringLiteral("offscreen"),
                  const QStringList& extraEnv = {}) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("RIVEZU50_HOME", home);
  env.insert("RIVEZU50_NONINTERACTIVE", "1");
  env.insert("QT_QPA_PLATFORM", platform);
  // Inserted last, so an extra entry overrides the ones above. Only the first equals sign splits:
  // "A=b=c" sets A to "b=c".
  for (const QString& e : extraEnv) env.insert(e.section('=', 0, 0), e.section('=', 1));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(RIVEZU50_BINARY), {});
  // A child that does not finish in 15 seconds is killed and reaped, and -1000 cannot be mistaken
  // for the expected 255.
  if (!p.waitForFinished(15000)) {
    p.kill();
    p.waitForFinished();
    return {-1000, QString()};
  }
  return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
}

}  // namespace

TEST(ProcessTest, SecondStartOnTheSameDataRootIsRefusedWith255) {
  QTemporaryDir home;
  platform::SingleInstance first;
  ASSERT_TRUE(first.acquire(home.path()));
  const Result r = runProgram(home.path());
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_TRUE(r.stderrText.contains("Das Programm 'Rivezu50' wird bereits ausgeführt...")) << r.stderrText.toStdString();
  // Refused before any folder is made.
  EXPECT_FALSE(QDir(home.path() + "/CONFIG").exists());
  EXPECT_TRUE(first.held());
}

TEST(ProcessTest, ScreenNotAt96DpiIsRefusedBeforeAnyFolderIsMade) {
  QTemporaryDir home;
  QTemporaryDir cfg;
  const QString json = cfg.filePath("screen.json");
  ASSERT_TRUE(testsupport::writeFile(
      json, R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 120,)"
            R"( "logicalBaseDpi": 96, "dpr": 1}]})"));
  // With scaling on, Qt would turn 120 over the base of 96 into a factor of 1.25 and report 96
  // DPI.
  const Result r = runProgram(home.path(), "offscreen:configfile=" + json, {"QT_ENABLE_HIGHDPI_SCALING=0"});
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_TRUE(r.stderrText.contains("For 'Rivezu50' a screen setting of 96 DPI is required...")) << r.stderrText.toStdString();
  EXPECT_FALSE(QDir(home.path() + "/CONFIG").exists());
}
