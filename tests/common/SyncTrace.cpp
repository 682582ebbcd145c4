/*
 * Starts the running test a second time in a child process under strace and turns the log into an
 * ordered list of sync and rename steps, which can then be checked for a durable file replacement.
 * An environment variable marks the child, and a test has to look at it first, or the child would
 * start a trace of its own. A second path runs a helper test with strace injecting signals or
 * errors into chosen calls, and reports how the helper ended. A short probe tells beforehand
 * whether strace can work here at all.
 */
#include "common/SyncTrace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testsupport {

namespace {

const char* const kTracedRun = "RIVEZU50_TRACED_RUN";

// strace shows a path as the program gave it, or (for a descriptor) as the
// kernel resolves it; both compare once cleaned.
QString cleanTracePath(const QString& dir, const QString& name) {
  // An absolute name ignores the folder, as the kernel does for renameat: folder "/d" with "b"
  // gives "/d/b", but with "/x" gives "/x". The folder is empty when the trace showed none for the
  // descriptor.
  if (name.startsWith(QLatin1Char('/')) || dir.isEmpty()) return QDir::cleanPath(name);
  return QDir::cleanPath(dir + QLatin1Char('/') + name);
}

// Each line is tried against the three patterns in turn and lines matching none are dropped, so
// the steps keep the order of the log. Only the start of a call is matched, which is why a call
// cut short by another thread still counts once: its "resumed" line matches nothing.
std::vector<FileStep> parseTrace(const QByteArray& log) {
  // "1234 fsync(5</a/b>) = 0", "1234 rename("/a/b", "/a/c") = 0",
  // "1234 renameat2(AT_FDCWD</d>, "b", AT_FDCWD</d>, "c", RENAME_NOREPLACE) = 0";
  // a call cut by another thread's starts the same and ends "<unfinished ...>".
  static const QRegularExpression sync(QString::fromLatin1(R"re(^\d+\s+(fsync|fdatasync)\(\d+<([^>]*)>)re"));
  // The bracket straight after the name keeps this pattern off renameat and renameat2, whose
  // arguments are laid out differently.
  static const QRegularExpression rename(QString::fromLatin1(R"re(^\d+\s+rename\("([^"]*)", "([^"]*)")re"));
  static const QRegularExpression renameAt(QString::fromLatin1(
      R"re(^\d+\s+renameat2?\((?:AT_FDCWD|\d+)(?:<([^>]*)>)?, "([^"]*)", (?:AT_FDCWD|\d+)(?:<([^>]*)>)?, "([^"]*)")re"));
  std::vector<FileStep> steps;
  for (const QByteArray& raw : log.split('\n')) {
    const QString line = QString::fromUtf8(raw);
    if (const auto m = sync.match(line); m.hasMatch()) {
      steps.push_back({m.captured(1), QDir::cleanPath(m.captured(2)), QString()});
    } else if (const auto r = rename.match(line); r.hasMatch()) {
      steps.push_back({QStringLiteral("rename"), QDir::cleanPath(r.captured(1)), QDir::cleanPath(r.captured(2))});
    } else if (const auto a = renameAt.match(line); a.hasMatch()) {
      steps.push_back({QStringLiteral("rename"), cleanTracePath(a.captured(1), a.captured(2)),
                       cleanTracePath(a.captured(3), a.captured(4))});
    }
  }
  return steps;
}

}  // namespace

// Only the variable's presence counts, not its value.
bool inTracedRun() { return qEnvironmentVariableIsSet(kTracedRun); }

std::vector<FileStep> traceFileSteps() {
  const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
  if (strace.isEmpty()) {
    ADD_FAILURE() << "strace is needed to see the order of syncs and renames";
    return {};
  }
  // Null outside a running test, so this must be called from a test's body. Suite and name joined
  // by a dot make a filter that picks just this test in the child.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString name = QString::fromLatin1(test->test_suite_name()) + QLatin1Char('.') +
                       QString::fromLatin1(test->name());
  // Holds the log until the function returns; the folder is deleted with this object, so the log
  // has to be read before that.
  QTemporaryDir logDir;
  const QString log = logDir.filePath(QStringLiteral("trace"));
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kTracedRun), QStringLiteral("1"));
  // The leak check of a sanitizer build cannot run under a tracer.
  const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
  // Added after the options already there, since the last setting of a flag wins: "a=1" becomes
  // "a=1:detect_leaks=0".
  env.insert(QStringLiteral("ASAN_OPTIONS"), asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // With -f other threads are followed and each line starts with a process number, and -y prints
  // the path behind a descriptor; the patterns of parseTrace need both. --seccomp-bpf stops the
  // child only at the listed calls, so the rest of the test runs at nearly full speed.
  child.start(strace, {QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-qq"),
                       QStringLiteral("--seccomp-bpf"), QStringLiteral("-e"),
                       QStringLiteral("trace=fsync,fdatasync,rename,renameat,renameat2"), QStringLiteral("-o"), log,
                       QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                       QStringLiteral("--gtest_filter=") + name});
  const bool ended = child.waitForFinished(180000);
  if (!ended) child.kill();
  // After a kill this collects the dead process; after a normal end it returns at once.
  child.waitForFinished(5000);
  // strace passes on the exit code of the program it runs, so a failed check in the child shows
  // here as a code other than 0.
  if (!ended || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
    ADD_FAILURE() << "the traced run of " << name.toStdString() << " failed:\n"
                  << child.readAll().right(4000).toStdString();
    return {};
  }
  QFile f(log);
  if (!f.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "no trace of " << name.toStdString();
    return {};
  }
  return parseTrace(f.readAll());
}

std::string missingSyncs(const std::vector<FileStep>& steps, const QString& targetName) {
  // The slash makes the whole file name match: "/d/G.zgw5" fits "G.zgw5", "/d/XG.zgw5" does not.
  const QString suffix = QLatin1Char('/') + targetName;
  int renamed = -1;
  // No early exit: the last rename onto the name wins, as that one put the final content in place.
  for (int i = 0; i < int(steps.size()); ++i)
    if (steps[std::size_t(i)].call == QLatin1String("rename") && steps[std::size_t(i)].to.endsWith(suffix))
      renamed = i;
  if (renamed < 0) return "no rename onto " + targetName.toStdString();
  const FileStep& r = steps[std::size_t(renamed)];
  const QString folder = r.to.left(r.to.lastIndexOf(QLatin1Char('/')));
  // Looks in the steps from `from` up to but not including `to`. For fsync /d/t, rename /d/t to
  // /d/G, fsync /d, the rename is step 1, so the file is sought in step 0 and the folder in step
  // 2, and nothing is missing.
  auto synced = [&](int from, int to, const QString& path) {
    for (int i = from; i < to; ++i)
      if (steps[std::size_t(i)].call != QLatin1String("rename") && steps[std::size_t(i)].path == path) return true;
    return false;
  };
  QString missing;
  if (!synced(0, renamed, r.path)) missing += QStringLiteral("no sync of ") + r.path + QStringLiteral(" before its rename; ");
  // A target directly under the root leaves an empty folder name, while the trace shows that
  // folder as "/".
  if (!synced(renamed + 1, int(steps.size()), folder.isEmpty() ? QStringLiteral("/") : folder))
    missing += QStringLiteral("no sync of the folder ") + folder + QStringLiteral(" after the rename");
  return missing.toStdString();
}

bool straceUsable() {
  if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty()) return false;
  QProcess p;
  // Finding the program is not enough, as the system may forbid tracing; so it really traces the
  // harmless command `true` and expects its exit code 0.
  p.start(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                                     QStringLiteral("/dev/null"), QStringLiteral("-e"), QStringLiteral("trace=none"),
                                     QStringLiteral("true")});
  return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

InjectedRun runSelfUnderStrace(const QString& gtestFilter, const QString& calls, const QString& injection,
                               QProcessEnvironment env, int timeoutMs) {
  const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
  env.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral(":detect_leaks=0"));
  QProcess p;
  p.setProcessEnvironment(env);
  p.setStandardOutputFile(QProcess::nullDevice());
  // strace's own log is thrown away, so standard error is left for what the helper writes and for
  // strace's complaints. The helper is a disabled test, which the filter alone would not run.
  p.start(QStringLiteral("strace"),
          {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
           QStringLiteral("-e"), QStringLiteral("trace=") + calls, QStringLiteral("-e"), QStringLiteral("inject=") + injection,
           QStringLiteral("--"), QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_also_run_disabled_tests"),
           QStringLiteral("--gtest_filter=") + gtestFilter});
  EXPECT_TRUE(p.waitForFinished(timeoutMs));
  InjectedRun r;
  r.errors = p.readAllStandardError();
  r.code = p.exitCode();
  // strace ends itself with the signal that killed its program, so a helper killed by an injected
  // signal shows as a crash of strace.
  r.killed = p.exitStatus() == QProcess::CrashExit;
  return r;
}

InjectedRun runHelperUnderStrace(const QString& helper, const QString& injection,
                                 const std::vector<std::pair<QString, QString>>& vars, int timeoutMs) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : vars) env.insert(name, value);
  // The part before the first colon names the calls, and these must be traced for the injection to
  // reach them: "fsync:signal=KILL:when=2" traces "fsync".
  return runSelfUnderStrace(helper, injection.section(QLatin1Char(':'), 0, 0), injection, env, timeoutMs);
}

}  // namespace testsupport
