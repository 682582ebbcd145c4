// The start's work on the register of saves under way: entries naming a
// folder of many files (an export folder on a large disk), each a save cut
// off before its record, in the register's current and earlier forms. The
// start waits for this before the main window opens.
#include "app/main/SavesAtStart.h"
#include "model/FileSetSave.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void BM_RegisterNamingABigFolder(benchmark::State& state) {
  const int entries = int(state.range(0)), files = int(state.range(1));
  const bool earlierForm = state.range(2) != 0;
  QTemporaryDir root;
  const QString folder = root.path() + "/Export", config = root.path() + "/CONFIG";
  QDir().mkpath(folder);
  QDir().mkpath(config);
  QDir().mkpath(root.path() + "/LAYOUT");
  for (int i = 0; i < files; ++i)
    if (!writeFile(folder + QString("/Datei%1.txt").arg(i), "x")) state.SkipWithError("folder not filled");
  QByteArray list;
  for (int i = 0; i < entries; ++i) {
    const QString lead = folder + QString("/Export%1.ly5").arg(i);
    // Each save left its layout, so that the start finds it settled.
    writeFile(lead, "layout");
    list += "LAYOUT\t" + (earlierForm ? QByteArray() : QByteArray::number(999999000 + i) + "\t") + lead.toUtf8() + "\n";
  }
  const QString registerFile = config + "/" + mainwindow::SaveRegisterName();
  for (auto _ : state) {
    state.PauseTiming();
    writeFile(registerFile, list);
    state.ResumeTiming();
    mainwindow::SettleSavesAtStart(root.path() + "/LAYOUT", config);
  }
  fileset::SetRegister(QString());
}
BENCHMARK(BM_RegisterNamingABigFolder)
    ->Args({200, 20000, 0})
    ->Args({200, 20000, 1})
    ->Args({1000, 20000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
