// OK of the editor page on a disk without room: the box says why in the
// group save's words, the files stay whole, the editor stays open with the
// user's edits, and the room the box names is enough for the next OK.
#include "app/FullDiskFixture.h"
#include "app/editors/page/EditorPageFixture.h"
#include "common/SmallDisk.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using editorpage::EditorPageTest;

class WriteBackFullDisk : public apptest::FullDiskFixture<EditorPageTest> {
 protected:
  // A file that cannot be opened reads as empty, so a lost text shows up as a difference from its
  // earlier content.
  static QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The editor is opened and its text drawn beforehand.
  void runOnDisk(const std::function<void(QDataStream&)>& work) {
    // The work runs in a child process, where a failed expectation would not reach this test. It
    // therefore writes its findings to the stream, and the parent reads them back in the same
    // order.
    runOnSmallDisk(1 << 20, testsupport::DiskKind::Memory, 90, work);
  }
};

// The box's heading and file, then a full disk's cause with the folder and
// the room.
const QRegularExpression kFullDiskBox(QStringLiteral(
    "^Die Daten können nicht gespeichert werden \\(Fehler (\\d+)\\):\n(.+)\n\n(?:.|\n)*"
    "Nicht genug freier Speicherplatz in \"(.+)\": (\\d+) Bytes nötig\\."));

// Each case presses OK twice in the child: first with no room left, then with exactly the number
// of bytes the first box named. The parent judges both results afterwards.
TEST_F(WriteBackFullDisk, OkOnAFullDiskSaysWhyKeepsTheFilesAndTheEditsAndTheRoomNamedIsEnough) {
  struct Case {
    const char* what;
    int type;
    int edited;
  };
  const Case cases[] = {
      {"single text", 0, 0},
      {"pair, the second edited", 30, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    labelledGroup(c.type);
    const int unit = g->GetCount();
    open(c.edited);
    putText(*d(), QStringLiteral("E"));
    e()->Redraw();
    const QString folder = mount.path() + QStringLiteral("/Texte");
    QStringList paths;
    for (int i = 0; i < unit; ++i) paths << folder + QStringLiteral("/T%1.w56").arg(i);

    runOnDisk([&](QDataStream& out) {
      for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
      QDir().mkpath(folder);
      // The texts live on the small disk.
      for (int i = 0; i < unit; ++i)
        if (!QFile::copy(g->GetPrintTextPath(i), paths.at(i))) return;
      // A single text is saved by the designer's own frame, whereas a pair or set is saved through
      // one partner frame per slot, so the new paths have to go there.
      if (unit == 1) d()->SetFilePath(paths.at(0));
      else
        for (int i = 0; i < unit; ++i) e()->PartnerFrames[std::size_t(i)]->SetFilePath(paths.at(i));
      QList<QByteArray> before;
      for (const QString& p : paths) before << read(p);
      // Hidden files are listed too, so that a temporary file with a leading dot counts as a
      // leftover. The list is taken before the disk is filled.
      const QStringList namesBefore = QDir(folder).entryList(QDir::Files | QDir::Hidden);
      // Every early return leaves the report short, which the parent notices by the status of its
      // stream.
      if (!leaveFree(0)) return;

      recorder.clear();
      e()->SpeedButton_OKClick(e());
      QList<QByteArray> after;
      for (const QString& p : paths) after << read(p);
      out << boxTexts() << e()->isHidden() << (after == before)
          << (QDir(folder).entryList(QDir::Files | QDir::Hidden) == namesBefore) << *d()->GetElementParameter(1)
          << saveMarked();

      const QRegularExpressionMatch m = kFullDiskBox.match(boxTexts().value(0));
      // The fourth capture is the room in bytes. Without a match it becomes -1 and the child stops
      // before the second OK.
      const qint64 room = m.hasMatch() ? m.captured(4).toLongLong() : -1;
      if (room <= 0 || !leaveFree(room)) return;
      recorder.clear();
      e()->SpeedButton_OKClick(e());
      // A fresh frame loads the file, so the text reported is the one on the disk and not the one
      // still in the editor.
      TFrame_Drucktext f;
      const QString edited = f.LoadFromFile(paths.at(c.edited)) == 0 && f.GetElementImage(1)->Visible
                                 ? *f.GetElementParameter(1)
                                 : QString();
      out << boxTexts() << e()->isHidden() << edited;
    });
    // The parent's editor is still open: the OK happened in the child.
    e()->SpeedButton_AbbrechenClick(e());
    if (HasFatalFailure() || IsSkipped()) return;

    QDataStream in(report);
    QStringList boxes, boxesAfter;
    // Each flag starts with the opposite of what is expected, so a value that was never read
    // cannot pass a check.
    bool hidden = true, filesKept = false, namesKept = false, marked = true, hiddenAfter = false;
    QString shown, edited;
    in >> boxes >> hidden >> filesKept >> namesKept >> shown >> marked;
    ASSERT_EQ(in.status(), QDataStream::Ok) << "the child stopped early";
    ASSERT_EQ(boxes.size(), 1) << boxes.join("\n----\n").toStdString();
    const QRegularExpressionMatch match = kFullDiskBox.match(boxes[0]);
    ASSERT_TRUE(match.hasMatch()) << boxes[0].toStdString();
    EXPECT_EQ(match.captured(1).toInt(), ENOSPC);
    // Any file of the group may be the one that ran out of room, so the box only has to name one
    // of them.
    EXPECT_TRUE(paths.contains(QDir::fromNativeSeparators(match.captured(2)))) << boxes[0].toStdString();
    EXPECT_EQ(QDir::fromNativeSeparators(match.captured(3)), folder);
    EXPECT_FALSE(hidden) << "the editor stays open";
    EXPECT_EQ(shown, QStringLiteral("E")) << "with the user's edit";
    EXPECT_TRUE(filesKept) << "every file as it was";
    EXPECT_TRUE(namesKept) << "nothing of ours left beside them";
    EXPECT_FALSE(marked);

    in >> boxesAfter >> hiddenAfter >> edited;
    ASSERT_EQ(in.status(), QDataStream::Ok) << "the child stopped before the second OK";
    EXPECT_TRUE(boxesAfter.isEmpty()) << boxesAfter.join("\n----\n").toStdString();
    EXPECT_TRUE(hiddenAfter);
    EXPECT_EQ(edited, QStringLiteral("E"));
  }
}

}  // namespace
