#include "common/FileMode.h"
#include "common/FileSizeLimit.h"
#include "common/UnreadableFiles.h"
#include "common/TempDir.h"
#include "platform/MessageService.h"
#include "platform/Settings.h"
#include "platform/SingleInstance.h"
#include "platform/TextList.h"
#include "platform/WorkerThread.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace platform;

TEST(MessageService, RecorderSeesBoxesFromWorkerThreads) {
  ScopedMessageRecorder rec;
  rec.setAnswer(MessageAnswer::No);
  class Asker : public WorkerThread {
   public:
    Asker() : WorkerThread("Asker") {}
    MessageAnswer answer = MessageAnswer::Ok;
   protected:
    void Execute() override {
      answer = ShowMessage(MessageKind::Question, "Fortfahren?");
      Beep(BeepKind::Error);
    }
  } t;
  t.Resume();
  ASSERT_TRUE(t.WaitFor(5000));
  EXPECT_EQ(t.answer, MessageAnswer::No);
  ASSERT_EQ(rec.boxes().size(), 1u);
  EXPECT_EQ(rec.boxes()[0].caption, "Rivezu50 - Redad AG");
  EXPECT_EQ(rec.boxes()[0].kind, MessageKind::Question);
  ASSERT_EQ(rec.beeps().size(), 1u);
  EXPECT_EQ(rec.beeps()[0], BeepKind::Error);
}

// Enter answers a question with its default: Yes, but No where Yes would
// lose data; an unattended run takes the same default.
TEST(MessageService, EnterTakesTheDefaultAnswer) {
  const struct {
    MessageKind kind;
    MessageAnswer answer;
  } cases[] = {{MessageKind::Question, MessageAnswer::Yes}, {MessageKind::QuestionDefaultNo, MessageAnswer::No}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.kind));
    QTimer enter;
    QObject::connect(&enter, &QTimer::timeout, [&enter] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        enter.stop();
      }
    });
    enter.start(10);
    EXPECT_EQ(ShowMessage(c.kind, QStringLiteral("Ersetzen?")), c.answer);
    EXPECT_EQ(defaultAnswer(c.kind), c.answer);
  }
}

TEST(Settings, DefaultsSecretsAndFile) {
  Settings s;
  EXPECT_EQ(s.serviceWord().size(), 6);
  EXPECT_TRUE(s.serviceWord().toUpper() == s.serviceWord());
  EXPECT_EQ(s.archivePassword().size(), 6);
  // The master password checks against its hash; nothing keeps it in clear
  // except the archive key, which must be the same word.
  EXPECT_TRUE(s.checkSecret(SettingKey::MasterPassword, s.archivePassword()));
  EXPECT_FALSE(s.checkSecret(SettingKey::MasterPassword, "wrong"));
  EXPECT_FALSE(s.value(SettingKey::MasterPassword).contains(s.archivePassword()));
  EXPECT_FALSE(s.internetHosts().isEmpty());

  QTemporaryDir dir;
  const QString path = dir.filePath("Settings.ini");
  s.setSecret(SettingKey::MasterCode, "0123456789");
  s.setValue(SettingKey::ServiceWord, "ABCDEF");
  ASSERT_TRUE(s.save(path));
  EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
  EXPECT_FALSE(testsupport::readFile(path).contains("0123456789"));
  Settings t;
  ASSERT_TRUE(t.load(path));
  EXPECT_EQ(t.serviceWord(), "ABCDEF");
  EXPECT_TRUE(t.checkSecret(SettingKey::MasterCode, "0123456789"));
  EXPECT_FALSE(t.checkSecret(SettingKey::MasterCode, "0123456788"));
}

// A settings file that cannot be written whole (a full disk; here a file-size
// limit) is reported, and the site's old values stay on disk for the next
// start instead of an empty file that brings back the defaults.
TEST(Settings, AFailedSaveKeepsTheOldFile) {
  struct Case {
    int passwordSize;  // makes the file about this large
    rlim_t limit;
  };
  const Case cases[] = {{40, 0}, {40, 30}, {5000, 0}, {5000, 4096}, {5000, 4900}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "password " << c.passwordSize << " limit " << c.limit);
    QTemporaryDir dir;
    const QString path = dir.filePath("Settings.ini");
    Settings s;
    s.setValue(SettingKey::FtpPassword, "alt");
    s.setValue(SettingKey::ServiceWord, "ABCDEF");
    ASSERT_TRUE(s.save(path));
    const QByteArray old = testsupport::readFile(path);
    s.setValue(SettingKey::FtpPassword, QString(c.passwordSize, 'p'));
    bool saved = true;
    {
      testsupport::ScopedFileSizeLimit limit(c.limit);
      ASSERT_TRUE(limit.active());
      saved = s.save(path);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(testsupport::readFile(path), old);
    Settings t;
    ASSERT_TRUE(t.load(path));
    EXPECT_EQ(t.value(SettingKey::FtpPassword), "alt");
    EXPECT_EQ(t.serviceWord(), "ABCDEF");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Settings.ini"}));
  }
}

// The file holds the archive key and the FTP password: however it came to be
// readable by others (an editor, a copy with the usual umask), the program
// takes that back when it reads the file and when it writes it.
TEST(Settings, TheFileIsLeftReadableByItsOwnerOnly) {
  struct Case {
    int before, after;
  };
  const Case cases[] = {{0644, 0600}, {0666, 0600}, {0640, 0600}, {0604, 0600}, {0755, 0700}, {0600, 0600}, {0400, 0400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.before);
    QTemporaryDir dir;
    const QString path = dir.filePath("Settings.ini");
    ASSERT_TRUE(testsupport::writeFile(path, "FtpPassword=geheim\r\n"));
    ASSERT_TRUE(testsupport::setFileMode(path, c.before));
    Settings s;
    ASSERT_TRUE(s.load(path));
    EXPECT_EQ(s.value(SettingKey::FtpPassword), "geheim");
    EXPECT_EQ(testsupport::fileMode(path), c.after);

    ASSERT_TRUE(testsupport::setFileMode(path, c.before | 0600));
    ASSERT_TRUE(s.save(path));
    EXPECT_EQ(testsupport::fileMode(path), 0600);
  }
  // A link is read through but not changed, nor is the file it names.
  QTemporaryDir dir;
  const QString file = dir.filePath("elsewhere.ini");
  const QString link = dir.filePath("Settings.ini");
  ASSERT_TRUE(testsupport::writeFile(file, "FtpPassword=geheim\r\n"));
  ASSERT_TRUE(testsupport::setFileMode(file, 0644));
  ASSERT_TRUE(QFile::link(file, link));
  Settings s;
  ASSERT_TRUE(s.load(link));
  EXPECT_EQ(s.value(SettingKey::FtpPassword), "geheim");
  EXPECT_EQ(testsupport::fileMode(file), 0644);
}

// A file that is there but cannot be read leaves its values unknown until it
// can be read again; a missing file simply means the defaults.
TEST(Settings, AFileThatCannotBeReadLeavesItsValuesUnknownUntilItCanBe) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Settings.ini");
  Settings s;
  ASSERT_TRUE(s.load(path));
  EXPECT_TRUE(s.fileValuesKnown());
  for (const auto& c : testsupport::unreadableCases()) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.place(path, "ArchivePassword=standort\r\n", platform::kTextListMaxBytes));
    EXPECT_FALSE(s.load(path));
    EXPECT_FALSE(s.fileValuesKnown());
    EXPECT_FALSE(s.fileValuesKnown());
    QFile::remove(path);
    ASSERT_TRUE(testsupport::writeFile(path, "ArchivePassword=standort\r\n"));
    EXPECT_TRUE(s.fileValuesKnown());
    EXPECT_EQ(s.archivePassword(), "standort");
    EXPECT_TRUE(s.fileValuesKnown());
    s.reset();
  }
  // A link that leads nowhere is there, but cannot be read.
  QFile::remove(path);
  ASSERT_TRUE(QFile::link(dir.filePath("fehlt.ini"), path));
  EXPECT_FALSE(s.load(path));
  EXPECT_FALSE(s.fileValuesKnown());
}

TEST(SingleInstance, SecondHolderIsRefused) {
  QTemporaryDir dir;
  SingleInstance a, b;
  ASSERT_TRUE(a.acquire(dir.path()));
  EXPECT_FALSE(b.acquire(dir.path()));
  a.release();
  EXPECT_TRUE(b.acquire(dir.path()));
}

// The lock ends with its holder: a program the holder started (a sound
// player, the update installer) must not keep the data root locked.
TEST(SingleInstance, AProgramTheHolderStartedDoesNotKeepTheLock) {
  QTemporaryDir dir;
  SingleInstance a, b;
  ASSERT_TRUE(a.acquire(dir.path()));
  QProcess child;
  child.start("sleep", {"5"});
  ASSERT_TRUE(child.waitForStarted(5000));
  a.release();
  EXPECT_TRUE(b.acquire(dir.path()));
  child.kill();
  child.waitForFinished(5000);
}

// A data root the program cannot write is not "already running": the user
// is told what is wrong and where, and the program ends with -1.
TEST(SingleInstance, UnwritableDataRootIsNamed) {
  QTemporaryDir dir;
  QFile blocker(dir.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString root = dir.filePath("file/Rivezu50");  // below a plain file: cannot be created

  SingleInstance lock;
  EXPECT_FALSE(lock.acquire(root));
  EXPECT_TRUE(lock.refusal().contains(root)) << lock.refusal().toStdString();
  EXPECT_FALSE(lock.refusal().contains("bereits"));

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("RIVEZU50_HOME", root);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("RIVEZU50_NONINTERACTIVE", "1");
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(RIVEZU50_BINARY, {});
  ASSERT_TRUE(program.waitForFinished(20000));
  EXPECT_EQ(program.exitCode(), 255);
  const QString said = QString::fromUtf8(program.readAllStandardError());
  EXPECT_TRUE(said.contains("kann nicht angelegt oder beschrieben werden") && said.contains(root)) << said.toStdString();
  EXPECT_FALSE(said.contains("bereits ausgeführt")) << said.toStdString();
}

TEST(SingleInstance, SecondProgramExitsWith255) {
  QTemporaryDir dir;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("RIVEZU50_HOME", dir.path());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("RIVEZU50_NONINTERACTIVE", "1");
  QProcess first, second;
  first.setProcessEnvironment(env);
  second.setProcessEnvironment(env);
  first.start(RIVEZU50_BINARY, {});
  ASSERT_TRUE(first.waitForStarted(10000));
  // Wait until the first one holds the lock.
  for (int i = 0; i < 200 && !QFileInfo::exists(SingleInstance::lockPath(dir.path())); ++i) QThread::msleep(25);
  ASSERT_TRUE(QFileInfo::exists(SingleInstance::lockPath(dir.path())));
  second.start(RIVEZU50_BINARY, {});
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitCode(), 255);
  EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError()).contains("wird bereits ausgeführt"));
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  first.waitForFinished(10000);
}
