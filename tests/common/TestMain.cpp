// Every test program runs with a Qt application on the offscreen platform, a
// fresh data root of its own, a desktop trash of its own and a print system
// that is not there (unless the run names one), so no test ever touches a
// user's data, trash or paper.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("RIVEZU50_HOME", home.path().toLocal8Bit());
  // What a test moves to the trash lands there, not in the user's.
  QTemporaryDir userData;
  qputenv("XDG_DATA_HOME", userData.path().toLocal8Bit());
  // A socket in the empty data root: no CUPS server answers there. Tests that
  // print to a queue start a scheduler of their own.
  if (qEnvironmentVariableIsEmpty("CUPS_SERVER"))
    qputenv("CUPS_SERVER", (home.path() + QStringLiteral("/no-cups.sock")).toLocal8Bit());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
