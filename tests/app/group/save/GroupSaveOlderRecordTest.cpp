// A group save of the older version (its record "RIVEZU50 GROUP SAVE 1",
// without a process or checksums) cut off by a kill or a power loss, met
// after the upgrade: the group opens whole, as the version before or after
// that save, with no hand work, and saves; no print text is lost.
//
// The older save's files are laid out here step by step as that save wrote
// them: the new group file, the record, each new print text under ".~NAME",
// each former one set aside as ".~old~NAME", each new one placed, the group
// file renamed, then its clean-up (the set-aside texts, the texts the new
// version no longer lists, the record). The folder is cut after every step
// (and in the middle of each write) and then opened by this version.
#include <gtest/gtest.h>

#include "GroupSaveFiles.h"
#include "app/group/UnitAuswahl.h"
#include "common/TempDir.h"
#include "model/GroupFile.h"
#include "model/GroupSaveJournal.h"
#include "platform/MessageService.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using groupsave::lengths;
using groupsave::setLength;

// Every file of the folder by name, with the SHA-256 of what it holds.
using Files = std::map<std::string, std::string>;

std::string sha256(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

Files filesIn(const QString& folder) {
  Files out;
  for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
    out[f.fileName().toStdString()] = sha256(testsupport::readFile(f.filePath()));
  return out;
}

std::string joined(const QStringList& list) { return list.join(QLatin1Char(' ')).toStdString(); }

int modeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

void put(const QString& path, const QByteArray& bytes) { ASSERT_TRUE(testsupport::writeFile(path, bytes)); }

// The older version's save of the group G, one file step at a time, as its
// code took them.
class OlderSave {
 public:
  OlderSave(const QString& folder, const Files& formerFiles, const QByteArray& newGroup,
            const std::vector<std::pair<QString, QByteArray>>& newTexts)
      : folder_(folder), newGroup_(newGroup), texts_(newTexts) {
    for (const auto& [name, bytes] : texts_) had_.push_back(formerFiles.count(name.toStdString()) == 1);
    QStringList listed;
    for (const auto& t : texts_) listed << t.first;
    // Texts of the group the new version does not list: its clean-up
    // removed them.
    for (const auto& [name, sum] : formerFiles) {
      const QString n = QString::fromStdString(name);
      if (n != "G.gw5" && !listed.contains(n)) swept_ << n;
    }
  }

  // The steps, each with what it does; a "cut write" leaves what a kill
  // in the middle of a write leaves.
  std::vector<std::pair<std::string, std::function<void()>>> steps() const {
    std::vector<std::pair<std::string, std::function<void()>>> out;
    const QString newGroupFile = folder_ + ".~G.gw5", record = folder_ + ".~journal~G.gw5";
    // The new group file is written whole under a scratch name and renamed.
    out.push_back({"the new group file's write cut",
                   [=, this] { put(newGroupFile + ".~4242-1", newGroup_.left(newGroup_.size() / 2)); }});
    out.push_back({"the new group file written", [=, this] {
                     QFile::remove(newGroupFile + ".~4242-1");
                     put(newGroupFile, newGroup_);
                     // It takes the permissions of the group file it replaces.
                     if (const int m = modeOf(folder_ + "G.gw5"); m >= 0) ::chmod(QFile::encodeName(newGroupFile), m);
                   }});
    QByteArray text = "RIVEZU50 GROUP SAVE 1\nG\n" + QByteArray::number(qsizetype(texts_.size())) + "\n";
    for (size_t i = 0; i < texts_.size(); ++i) text += (had_[i] ? "1 " : "0 ") + texts_[i].first.toUtf8() + "\n";
    text += "-\n";
    out.push_back({"the record's write cut", [=] { put(record + ".~4242-2", text.left(text.size() / 2)); }});
    out.push_back({"the record written", [=] {
                     QFile::remove(record + ".~4242-2");
                     put(record, text);
                   }});
    // Each print text copied straight under its working name.
    for (size_t i = 0; i < texts_.size(); ++i) {
      const QString name = texts_[i].first, temp = folder_ + ".~" + name;
      const QByteArray bytes = texts_[i].second;
      out.push_back({"the copy of " + name.toStdString() + " cut", [=] { put(temp, bytes.left(bytes.size() / 2)); }});
      out.push_back({"the copy of " + name.toStdString() + " written", [=, this] {
                       put(temp, bytes);
                       if (const int m = modeOf(folder_ + name); m >= 0) ::chmod(QFile::encodeName(temp), m);
                     }});
    }
    for (size_t i = 0; i < texts_.size(); ++i) {
      if (!had_[i]) continue;
      const QString name = texts_[i].first;
      out.push_back({name.toStdString() + " set aside", [=, this] { move(name, ".~old~" + name); }});
    }
    for (const auto& t : texts_) {
      const QString name = t.first;
      out.push_back({name.toStdString() + " placed", [=, this] { move(".~" + name, name); }});
    }
    out.push_back({"the group file renamed", [=, this] { move(".~G.gw5", "G.gw5"); }});
    for (size_t i = 0; i < texts_.size(); ++i) {
      if (!had_[i]) continue;
      const QString name = texts_[i].first;
      out.push_back({".~old~" + name.toStdString() + " removed", [=, this] { QFile::remove(folder_ + ".~old~" + name); }});
    }
    for (const QString& name : swept_)
      out.push_back({name.toStdString() + " swept", [=, this] { QFile::remove(folder_ + name); }});
    out.push_back({"the record removed", [=] { QFile::remove(record); }});
    return out;
  }

 private:
  void move(const QString& from, const QString& to) const {
    ASSERT_EQ(std::rename(QFile::encodeName(folder_ + from).constData(), QFile::encodeName(folder_ + to).constData()),
              0)
        << from.toStdString();
  }

  QString folder_;
  QByteArray newGroup_;
  std::vector<std::pair<QString, QByteArray>> texts_;
  std::vector<bool> had_;
  QStringList swept_;
};

class GroupSaveOlderRecord : public groupsave::GroupFolderTest {
 protected:
  // The former version of G in the folder, texts 500, 501, ...; returns its files.
  Files saveFormer(int count) {
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
      QFile::remove(f.filePath());
    auto g = panel();
    g->SetView(-1, 0, -1, -1);
    EXPECT_EQ(g->AppendEmptyPrintTexts(count), 0);
    for (int i = 0; i < count; ++i) setLength(*g, i, 500 + i);
    EXPECT_EQ(g->SaveGroup(folder + "G.gw5", 0, 0), 0);
    return filesIn(folder);
  }
  // The new version, as the user made it from the former: `change` on the
  // opened group, then texts 700, 701, ... Saved apart, in NEW, for its bytes.
  Files makeNew(const std::function<void(TFrame_Auswahl&)>& change) {
    auto g = panel();
    EXPECT_EQ(g->LoadGroup(folder + "G.gw5", 0, 0), 0);
    change(*g);
    for (int i = 0; i < g->CountUsedSlots(); ++i) setLength(*g, i, 700 + i);
    const QString apart = root.path() + "/NEW/";
    QDir(apart).removeRecursively();
    QDir().mkpath(apart);
    EXPECT_EQ(g->SaveGroup(apart + "G.gw5", 0, 0), 0);
    return filesIn(apart);
  }
  static std::string numbered(int first, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << QString::number(first + i);
    return joined(out);
  }
};

// Every file of the version is there as it was written, and no working file
// of a save; any other file is a print text of the group holding a text of
// either version (a new text placed where there was none, or a former one
// the new version no longer lists): nothing of either version is lost.
void expectWhole(const Files& now, const Files& version, const Files& other, const std::string& when) {
  SCOPED_TRACE(when);
  for (const auto& [name, sum] : version) {
    ASSERT_EQ(now.count(name), 1u) << name << " is gone";
    EXPECT_EQ(now.at(name), sum) << name << " holds another text";
  }
  for (const auto& [name, sum] : now) {
    if (version.count(name)) continue;
    EXPECT_FALSE(QString::fromStdString(name).startsWith(".~")) << "a working file is left: " << name;
    bool known = false;
    for (const Files* of : {&version, &other})
      for (const auto& [n, s] : *of) known = known || (s == sum && n != "G.gw5");
    EXPECT_TRUE(known) << name << " holds a text of neither version";
  }
}

// Older saves of three texts to four (a text inserted as the second), of
// three to two, and of twenty texts, cut after every step, settled at the
// start or when the group is opened: the group opens as the version before
// the save until the group file took its name, as the new one after; it then
// saves, and holds that version's texts, each file as it was written.
TEST_F(GroupSaveOlderRecord, AnOlderVersionsCutSaveOpensWholeAndSaves) {
  struct Case {
    const char* what;
    int former;
    std::function<void(TFrame_Auswahl&)> change;
    int count;  // texts of the new version
    size_t every;  // cut after every step, or after every n-th and around the group file's rename
  } cases[] = {
      {"three texts, one inserted", 3, [](TFrame_Auswahl& g) { EXPECT_EQ(g.InsertEmptyPrintTextAt(1), 0); }, 4, 1},
      {"three texts, the last removed", 3,
       [](TFrame_Auswahl& g) {
         g.SelectPrintText(2);
         EXPECT_EQ(g.RemoveCurrent(), 0);
       },
       2, 1},
      {"twenty texts", 20, [](TFrame_Auswahl&) {}, 20, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Files former = saveFormer(c.former);
    const Files fresh = makeNew(c.change);
    ASSERT_EQ(int(fresh.size()), c.count + 1);
    const QString apart = root.path() + "/NEW/";
    std::vector<std::pair<QString, QByteArray>> texts;
    for (int i = 1; i <= c.count; ++i) {
      const QString name = QStringLiteral("G_%1.w56").arg(i);
      texts.push_back({name, testsupport::readFile(apart + name)});
    }
    const OlderSave save(folder, former, testsupport::readFile(apart + "G.gw5"), texts);
    const auto steps = save.steps();
    size_t rename = 0;
    while (steps[rename].first != "the group file renamed") ++rename;
    for (size_t cut = 0; cut < steps.size(); ++cut) {
      if (cut % c.every != 0 && cut + 1 != rename && cut != rename && cut + 1 != steps.size()) continue;
      for (const bool atStart : {true, false}) {
        SCOPED_TRACE(testing::Message() << "cut after: " << steps[cut].first << (atStart ? ", at the start" : ", at the open"));
        saveFormer(c.former);
        for (size_t k = 0; k <= cut; ++k) steps[k].second();
        const bool renamed = cut >= rename;
        const Files& version = renamed ? fresh : former;
        const Files& other = renamed ? former : fresh;
        const std::string opened = renamed ? numbered(700, c.count) : numbered(500, c.former);

        recorder.clear();
        if (atStart) {
          groupsave::SettleGroupSavesAtStart({root.path() + "/GROUPS"});
          expectWhole(filesIn(folder), version, other, "after the start");
        }
        auto g = panel();
        ASSERT_EQ(g->LoadGroup(folder + "G.gw5", 1, 0), 0);
        EXPECT_EQ(joined(lengths(*g)), opened);
        EXPECT_TRUE(recorder.boxes().empty()) << recorder.boxes().front().text.toStdString();
        expectWhole(filesIn(folder), version, other, "after the open");

        ASSERT_EQ(g->SaveGroup(folder + "G.gw5", 0, 0), 0) << g->SaveFailure().toStdString();
        // Saved as it opened: the version's texts and nothing else.
        Files saved = filesIn(folder);
        groupfile::GroupFile written;
        ASSERT_EQ(groupfile::Read(folder + "G.gw5", written), groupfile::Status::Ok);
        QStringList names;
        for (const auto& [name, sum] : version)
          if (name != "G.gw5") names << QString::fromStdString(name);
        QStringList writtenNames = written.texts;
        writtenNames.sort();
        EXPECT_EQ(joined(writtenNames), joined(names));
        saved.erase("G.gw5");
        Files texts = version;
        texts.erase("G.gw5");
        EXPECT_EQ(saved, texts);
        auto reader = panel();
        ASSERT_EQ(reader->LoadGroup(folder + "G.gw5", 0, 0), 0);
        EXPECT_EQ(joined(lengths(*reader)), opened);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Records of the older form whose files are not as such a save leaves them
// are left alone, and nothing beside them changes: a former text neither
// under its name nor aside, one aside that had none, a waiting text beside
// both its former one and a text under its name, a finished save whose
// text is nowhere, and files of the record's names that are links.
TEST_F(GroupSaveOlderRecord, AnOlderRecordWhoseFilesAreNotItsSavesChangesNothing) {
  struct Case {
    const char* what;
    QByteArray record;
    std::map<QString, QByteArray> files;  // beside G.gw5 (two texts) and its texts
    bool newGroupThere;                   // ".~G.gw5" listing G_1.w56, G_2.w56
    std::function<void()> more;
  } cases[] = {
      {"a former text gone", "1 G_1.w56\n1 G_2.w56\n", {{".~G_1.w56", "new"}}, true,
       [this] { QFile::remove(folder + "G_1.w56"); }},
      {"a text aside that had no former one", "0 G_1.w56\n1 G_2.w56\n", {{".~old~G_1.w56", "x"}}, true, {}},
      {"a waiting text beside its former one aside and a text under its name", "1 G_1.w56\n1 G_2.w56\n",
       {{".~old~G_1.w56", "former"}, {".~G_1.w56", "new"}}, true, {}},
      {"finished, a new text nowhere", "1 G_1.w56\n1 G_2.w56\n", {}, false,
       [this] { QFile::remove(folder + "G_2.w56"); }},
      {"a set-aside text that is a link", "1 G_1.w56\n1 G_2.w56\n", {}, true,
       [this] {
         ASSERT_TRUE(QFile::rename(folder + "G_1.w56", root.path() + "/elsewhere.w56"));
         ASSERT_TRUE(QFile::link(root.path() + "/elsewhere.w56", folder + ".~old~G_1.w56"));
       }},
      {"a new group file that is a link", "1 G_1.w56\n1 G_2.w56\n", {}, false,
       [this] { ASSERT_TRUE(QFile::link(root.path() + "/NEW/G.gw5", folder + ".~G.gw5")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saveFormer(2);
    makeNew([](TFrame_Auswahl&) {});
    QFile::remove(root.path() + "/elsewhere.w56");
    ASSERT_TRUE(testsupport::writeFile(folder + ".~journal~G.gw5", "RIVEZU50 GROUP SAVE 1\nG\n2\n" + c.record + "-\n"));
    for (const auto& [name, bytes] : c.files) ASSERT_TRUE(testsupport::writeFile(folder + name, bytes));
    if (c.newGroupThere) ASSERT_TRUE(QFile::copy(root.path() + "/NEW/G.gw5", folder + ".~G.gw5"));
    if (c.more) c.more();
    const Files before = filesIn(folder);
    EXPECT_EQ(groupsave::RecoverGroupSave(folder + "G.gw5"), groupsave::Recovery::Refused);
    EXPECT_EQ(filesIn(folder), before);
    EXPECT_EQ(joined(groupsave::RecoverGroupSavesBelow(root.path() + "/GROUPS")), (folder + ".~journal~G.gw5").toStdString());
    EXPECT_EQ(filesIn(folder), before);
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
      QFile::remove(f.filePath());
  }
}

}  // namespace
