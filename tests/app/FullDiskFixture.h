#pragma once
// A test of the running program on a small disk of its own: a child mounts
// the disk over `mount` and does the test's work there, and what the work
// writes into its stream comes back in `report`.
#include "common/SmallDisk.h"

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace apptest {

template <class Base>
class FullDiskFixture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    ASSERT_TRUE(mount.isValid());
  }
  QStringList boxTexts() const {
    QStringList texts;
    for (const auto& b : this->recorder.boxes()) texts << b.text;
    return texts;
  }
  // Frees what the filler took and leaves `bytes` free (in the child).
  bool leaveFree(qint64 bytes) {
    if (!filler.isEmpty() && !QFile::remove(filler)) return false;
    filler.clear();
    return testsupport::leaveFreeOn(mount.path(), bytes, &filler);
  }
  // The child has none of the parent's threads: what needs them (drawing,
  // the printer page's threads) is done or stopped beforehand.
  void runOnSmallDisk(qint64 size, testsupport::DiskKind kind, int limitSeconds,
                      const std::function<void(QDataStream&)>& work) {
    ASSERT_NO_FATAL_FAILURE(this->stopPrinterThreads());
    const testsupport::SmallDiskRun run = testsupport::onSmallDisk(
        mount.path(), size,
        [&] {
          QByteArray out;
          QDataStream stream(&out, QIODevice::WriteOnly);
          work(stream);
          return out;
        },
        kind, limitSeconds);
    if (!run.skipped.isEmpty()) GTEST_SKIP() << run.skipped.toStdString();
    ASSERT_TRUE(run.failed.isEmpty()) << run.failed.toStdString();
    report = run.report;
  }

  QTemporaryDir mount;
  QString filler;
  QByteArray report;
};

}  // namespace apptest
