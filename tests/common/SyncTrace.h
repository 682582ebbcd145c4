#pragma once
// Whether a file was on the disk before it replaced an older one shows
// neither in the files nor after a kill (the page cache outlives the
// process), only in the order of the calls. These run the current test once
// more in a child process under strace and read its syncs and renames.
//
//   TEST_F(Export, ...) {
//     ...set-up...
//     if (testsupport::inTracedRun()) return (void)doTheStep();
//     EXPECT_EQ(testsupport::missingSyncs(testsupport::traceFileSteps(), "G.zgw5"), "");
//   }
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// True in the child run: the test then does its step and checks nothing.
bool inTracedRun();

struct FileStep {
  QString call;  // "fsync", "fdatasync" or "rename"
  QString path;  // the synced file or folder; the renamed file
  QString to;    // where it was renamed to
};

// The syncs and renames of the current test run again under strace, in
// their order. Fails the test (and returns nothing) when strace is missing
// or the child run fails.
std::vector<FileStep> traceFileSteps();

// What the steps lack for a durable replacement of a file whose path ends
// in "/" + targetName: a sync of the file before its (last) rename onto that
// name and a sync of the target's folder after it. Empty when nothing lacks.
std::string missingSyncs(const std::vector<FileStep>& steps, const QString& targetName);

// Whether strace is there and may trace this program's children.
bool straceUsable();

// This test program run again as a helper (a disabled test of its own,
// named by gtestFilter) under strace, which traces `calls` and injects
// `injection` ("CALLS:signal=KILL:when=K", say). The leak check of a
// sanitizer build cannot run under a tracer, so the helper runs without it.
struct InjectedRun {
  bool killed = false;  // ended by a signal
  int code = -1;        // its exit status otherwise
  QByteArray errors;    // what it wrote to standard error
};
InjectedRun runSelfUnderStrace(const QString& gtestFilter, const QString& calls, const QString& injection,
                               QProcessEnvironment env, int timeoutMs);

// The test program run again as the (disabled) helper test `helper` under
// strace, which applies `injection` ("CALLS:signal=KILL:when=K" and the
// like) to the calls it names; `vars` are added to the helper's environment.
InjectedRun runHelperUnderStrace(const QString& helper, const QString& injection,
                                 const std::vector<std::pair<QString, QString>>& vars, int timeoutMs = 120000);

}  // namespace testsupport
