/*
 * Prepares the surroundings that the exchange code works in and removes them after each test.
 * SetUp makes the folders and the zip service, writeGroup then fills the group folder, and ui
 * bundles the panel, folder and paths for the exchange. A test sets archive and groupPath itself,
 * and entryNames lets it check what an archive holds.
 */
#pragma once
// A data root with a group folder, the zip service, a recorder for beeps and
// a stand-in busy panel for the exchange threads.
#include "common/TempDir.h"
#include "files/GroupExchange.h"
#include "model/UnitZipUnzip.h"
#include "platform/GuiDispatch.h"
#include "platform/MessageService.h"
#include "platform/TextList.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>
#include <zip.h>

#include <memory>

namespace exchangetest {

// Entry names of an archive in their stored order.
inline QStringList entryNames(const QString& archive) {
  QStringList names;
  int err = 0;
  zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
  if (!z) return names;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) names << QString::fromUtf8(zip_get_name(z, i, 0));
  // Closes the archive without writing anything back.
  zip_discard(z);
  return names;
}

class ExchangeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removes the waiting time from the tests; TearDown sets it to 500 again, because the value is
    // global.
    groupexchange::PauseMs = 0;
    // An existing service is used as it is. TearDown clears the global pointer only if this
    // fixture set it, before ownZip deletes the object.
    if (!Form_ZipUnzip) {
      ownZip = std::make_unique<TForm_ZipUnzip>();
      Form_ZipUnzip = ownZip.get();
    }
    groups = root.path() + QStringLiteral("/GROUPS/");
    tmp = root.path() + QStringLiteral("/TMP/");
    QDir().mkpath(groups);
    QDir().mkpath(tmp);
    panel.hide();
  }
  void TearDown() override {
    if (ownZip) Form_ZipUnzip = nullptr;
    groupexchange::PauseMs = 500;
  }

  // A group file of the given version naming the print texts <name>_k.w56,
  // which are written with distinct contents; lines as the version lays them out.
  QString writeGroup(const QString& version, const QString& name, int count, int extraLinesDelta = 0,
                     bool writeTexts = true) {
    QStringList lines{version};
    int nameLine = 2, countLine = 3, firstFile = 4, extra = 5;
    // This version has no count line and a fixed 32 files, so the count passed in is ignored.
    if (version == QLatin1String("V02.00")) countLine = -1, count = 32;
    if (version == QLatin1String("V04.00")) extra = 7;
    if (version == QLatin1String("V05.00")) nameLine = 3, countLine = 4, firstFile = 9, extra = 10;
    if (version == QLatin1String("V06.00")) nameLine = 3, countLine = 4, firstFile = 10, extra = 11;
    // V05.00 with 3 files gives 13 lines, with the names at index 9 to 11. A negative delta makes
    // the file too short on purpose.
    const int total = count + extra + extraLinesDelta;
    while (lines.size() < total) lines << QStringLiteral("x");
    lines[nameLine] = name;
    if (countLine >= 0) lines[countLine] = QString::number(count);
    // The second condition stops at the end of a shortened list, so names that no longer fit are
    // left out along with their text files.
    for (int k = 0; k < count && firstFile + k < lines.size(); ++k) {
      const QString text = QStringLiteral("%1_%2.w56").arg(name).arg(k + 1);
      lines[firstFile + k] = text;
      if (writeTexts) testsupport::writeFile(groups + text, "text " + text.toUtf8());
    }
    const QString path = groups + name + QStringLiteral(".gw5");
    platform::saveTextList(path, lines);
    return path;
  }

  GroupExchangeUi ui(const QString& caption = QStringLiteral("Exportieren Daten")) {
    GroupExchangeUi u;
    u.MainWindow = &panel;
    u.Panel = &panel;
    u.Label = &label;
    u.Progress = &progress;
    u.Caption = caption;
    u.TmpFolder = tmp;
    // The paths are read when the function is called, so a test may set them after building the
    // ui. The fixture must outlive it.
    u.ArchivePath = [this] { return archive; };
    u.GroupFilePath = [this] { return groupPath; };
    return u;
  }

  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder recorder;
  std::unique_ptr<TForm_ZipUnzip> ownZip;
  QString groups;
  QString tmp;
  QString archive;
  QString groupPath;
  QFrame panel;
  QLabel label;
  QProgressBar progress;
};

}  // namespace exchangetest
