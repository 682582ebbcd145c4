// Print-text files and printer download files of a 30-element text (24
// texts, 4 dates, a bitmap and a barcode picture). Target: every download
// file of a 96-text group, each text loaded from its file first as the
// download does, in under 1 s on one core.
//
// The download writes into the TMP folder of the data root, whose files are
// renamed into place without a sync; the print texts beside the group are
// synced. TMPDIR chooses the disk the data root lies on.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "BenchTexts.h"
#include "model/DrucktextUnit.h"

namespace {

using benchtexts::fillThirtyElements;

void writeDownloadFiles(TFrame_Drucktext& f, const QString& folder, int number) {
  const auto name = [&](const char* pattern) { return folder + QString::asprintf(pattern, number); };
  const auto four = [&](const char* pattern) {
    std::array<QString, 4> out;
    for (int k = 0; k < 4; ++k) out[k] = folder + QString::asprintf(pattern, number, k);
    return out;
  };
  f.WriteIdentFile(name("/DT%03d.CRC"));
  f.WriteParameterFileX(name("/DT%03d.PAM"));
  f.WriteDateElementFiles(four("/DT%03dD%d.DAM"));
  f.WriteElementBitmapFiles(four("/DT%03dD%d.D56"), four("/DT%03dD%d.ZP1"));
  f.WritePrintImageFiles(name("/DT%03d.R56"), name("/DT%03d.ZP1"));
  f.WritePrintImageFilesStatic(name("/BDT%03d.B56"), name("/BDT%03d.ZP1"));
}

void BM_SaveThirtyElements(benchmark::State& state) {
  QTemporaryDir dir;
  TFrame_Drucktext f;
  fillThirtyElements(f, 1);
  for (auto _ : state) benchmark::DoNotOptimize(f.SaveToFile(dir.filePath("t.w56")));
}
BENCHMARK(BM_SaveThirtyElements)->Unit(benchmark::kMillisecond);

void BM_LoadThirtyElements(benchmark::State& state) {
  QTemporaryDir dir;
  TFrame_Drucktext f;
  fillThirtyElements(f, 1);
  f.SaveToFile(dir.filePath("t.w56"));
  TFrame_Drucktext g;
  for (auto _ : state) benchmark::DoNotOptimize(g.LoadFromFile(dir.filePath("t.w56")));
}
BENCHMARK(BM_LoadThirtyElements)->Unit(benchmark::kMillisecond);

void BM_DownloadFilesOfThirtyElements(benchmark::State& state) {
  QTemporaryDir dir;
  TFrame_Drucktext f;
  fillThirtyElements(f, 1);
  for (auto _ : state) writeDownloadFiles(f, dir.path(), 1);
}
BENCHMARK(BM_DownloadFilesOfThirtyElements)->Unit(benchmark::kMillisecond);

void BM_DownloadFilesOfNinetySixTexts(benchmark::State& state) {
  QTemporaryDir dir;
  const QByteArray oldHome = qgetenv("RIVEZU50_HOME");
  qputenv("RIVEZU50_HOME", dir.path().toLocal8Bit());
  QDir(dir.path()).mkpath(QStringLiteral("TMP"));
  QDir(dir.path()).mkpath(QStringLiteral("GROUPS"));
  const QString tmp = dir.filePath(QStringLiteral("TMP"));
  for (int i = 1; i <= 96; ++i) {
    TFrame_Drucktext f;
    fillThirtyElements(f, i);
    f.SaveToFile(dir.filePath(QString::asprintf("GROUPS/G_%d.w56", i)));
  }
  TFrame_Drucktext own;  // the download's own print text
  for (auto _ : state)
    for (int i = 1; i <= 96; ++i) {
      own.LoadFromFile(dir.filePath(QString::asprintf("GROUPS/G_%d.w56", i)));
      writeDownloadFiles(own, tmp, i);
    }
  qputenv("RIVEZU50_HOME", oldHome);
}
BENCHMARK(BM_DownloadFilesOfNinetySixTexts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
