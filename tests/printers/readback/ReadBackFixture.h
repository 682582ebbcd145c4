#pragma once
// A printer served by the simulator, read back by the read-back thread as
// the read-back machine starts it, and helpers that put a group onto the
// printer the way a download (or older software) leaves it.
#include "printers/download/DownloadFixture.h"
#include "model/RasterFile.h"
#include "model/UnitZipUnzip.h"
#include "platform/GuiDispatch.h"
#include "printers/Thread_DownloadRestore.h"

#include <QElapsedTimer>
#include <QPair>

#include <zip.h>

namespace readbacktest {

// A zip archive of the given entries, without password.
inline QByteArray zipOf(const QList<QPair<QByteArray, QByteArray>>& entries) {
  QTemporaryDir dir;
  const QByteArray path = QFile::encodeName(dir.filePath("a.zip"));
  int err = 0;
  zip_t* z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return {};
  std::vector<QByteArray> keep;
  for (const auto& [name, data] : entries) {
    keep.push_back(data);
    zip_source_t* src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
    zip_file_add(z, name.constData(), src, ZIP_FL_OVERWRITE);
  }
  if (zip_close(z) != 0) return {};
  return testsupport::readFile(dir.filePath("a.zip"));
}

// A packed raster file (as older software left print texts) of the bytes.
inline QByteArray packedOf(const QByteArray& data) {
  QTemporaryDir dir;
  testsupport::writeFile(dir.filePath("plain"), data);
  if (PackStored(kPackReal, dir.filePath("plain"), dir.filePath("packed")) < 0) return {};
  return testsupport::readFile(dir.filePath("packed"));
}

// A "V06.00" group file naming the print texts.
inline QByteArray groupFile(const QString& name, const QStringList& texts, int type = 0) {
  QStringList lines = {"V06.00", "-", QString::number(type), name, QString::number(texts.size()), "490", "0", "0",
                       "", "-"};
  lines += texts;
  lines << "-";
  return lines.join("\r\n").toLatin1() + "\r\n";
}

class ReadBackTest : public DownloadTest {
 protected:
  // Runs a read-back of the printer of `slot`, as the read-back machine
  // starts it (printer marked and current, link closed); the state text.
  QString readBack(int connectPauseMs = 0) {
    const auto th = startReadBack(connectPauseMs);
    EXPECT_TRUE(th->WaitFor(60000));
    PrinterLockGuard lock(t);
    return t.Printers[slot].OpenStateText;
  }
  // Starts a read-back of the printer of `slot` as the read-back machine
  // does (printer marked and current, link closed); the caller ends it.
  std::unique_ptr<Thread_DownloadRestore> startReadBack(int connectPauseMs = 0) {
    {
      PrinterLockGuard lock(t);
      t.Printers[slot].Marked = 1;
    }
    t.SetCurrentPrinter(slot);
    t.DisconnectPrinter();
    sim.clearLog();
    t.openStates.clear();
    t.OpenResult = 0;
    auto th = std::make_unique<Thread_DownloadRestore>(t);
    th->StatusPauseMs = 5;
    th->ConnectPauseMs = connectPauseMs;
    th->Resume();
    return th;
  }
  QString restore() const { return t.TmpFolder() + QStringLiteral("RESTORE/"); }
  // A logged command that names the printer file.
  int fetches(const QByteArray& name) const {
    int c = 0;
    for (const auto& line : log()) c += line.startsWith("UPLOAD") && line.split(' ').value(1) == name ? 1 : 0;
    return c;
  }
  // A stop while a print text's data comes (slowly): the text is no longer
  // waited for, and the printer still gets its state back. On the network
  // the connection that still carries the file is closed, and a new one
  // carries the closing state; on the serial line the rest of the file is
  // taken off the line first.
  void stopDuringATextsData(const QByteArray& folder, const QByteArray& dataPoint) {
    QByteArray noise;
    std::uint32_t x = 12345;
    for (int i = 0; i < 20000; ++i) noise.append(char((x = x * 1103515245u + 12345u) >> 24));
    sim.setFile(folder + "GROUP.ZIP", groupFile("Gruppe", {"A.w56"}));
    sim.setFile(folder + "DT001.ZIP", zipOf({{"A.w56", noise}}));
    // The group file's data first, then the print text's.
    sim.addFault({dataPoint, printersim::FaultAction::SlowBytes, 2, 1, "", 0, 1});
    const auto started = startReadBack();
    Thread_DownloadRestore& th = *started;
    QElapsedTimer waited;
    waited.start();
    // The thread's first steps run on this thread, which serves them here.
    const auto waitMs = [&](qint64 ms, const std::function<bool()>& done) {
      waited.restart();
      while (!done() && waited.elapsed() < ms) {
        platform::serveGuiJobs();
        QThread::msleep(2);
      }
    };
    waitMs(20000, [&] { return fetches(folder + "DT001.ZIP") > 0; });
    ASSERT_GT(fetches(folder + "DT001.ZIP"), 0) << "the print text was not fetched: " << log().join(" | ").toStdString();
    waitMs(300, [] { return false; });
    ASSERT_TRUE(th.isRunning()) << "the text's data came before the stop";
    QElapsedTimer clock;
    clock.start();
    th.Terminate();
    ASSERT_TRUE(th.WaitFor(20000));
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_EQ(t.OpenResult.load(), -1);
    expectStoppedAfterwards();
    EXPECT_EQ(state.get().state, 60) << "the printer was left in its PC state";
  }
  void expectStoppedAfterwards() {
    ASSERT_FALSE(log().isEmpty());
    EXPECT_EQ(log().last().toStdString(), ("STATUS 0 60 " + word).toStdString()) << log().join(" | ").toStdString();
    EXPECT_EQ(count("DEL"), 0) << "a read-back never changes the printer's files";
    EXPECT_EQ(count("DOWNLOAD"), 0);
  }
};

}  // namespace readbacktest
