// Listing a folder in the file dialog. Target: a folder of 5000 files is
// listed, filtered and sorted in under 100 ms; the details (icon, type, size,
// time) are fetched only for the rows that are drawn, so showing a screenful
// of rows costs well under 10 ms whatever the folder's size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>

#include "files/TForm_FileDialog.h"

namespace {

QString makeFolder(QTemporaryDir& dir, int files) {
  for (int i = 0; i < files; ++i) {
    QFile f(dir.path() + QStringLiteral("/Datei %1.%2").arg(i).arg(i % 3 == 0 ? "gw5" : "txt"));
    if (f.open(QIODevice::WriteOnly)) f.write("x");
  }
  return dir.path();
}

void setUp(TForm_FileDialog& d, const QString& folder) {
  FileDialogRequest request;
  request.Title = QStringLiteral("Bench");
  request.Places = {FileDialogPlace(QStringLiteral("Daten"), folder)};
  request.DefaultExtension = QStringLiteral("gw5");
  request.Extensions = {QStringLiteral("*")};
  request.HiddenExtensions = {QStringLiteral("w57")};
  request.ViewStyle = 3;
  d.Prepare(request);
}

void BM_ListFolder(benchmark::State& state) {
  QTemporaryDir dir;
  const QString folder = makeFolder(dir, int(state.range(0)));
  TForm_FileDialog d;
  setUp(d, folder);
  for (auto _ : state) {
    d.ListFolder(folder);
    benchmark::DoNotOptimize(d.ItemCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListFolder)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_DetailsOfAScreenful(benchmark::State& state) {
  QTemporaryDir dir;
  const QString folder = makeFolder(dir, 5000);
  TForm_FileDialog d;
  setUp(d, folder);
  for (auto _ : state) {
    state.PauseTiming();
    d.ListFolder(folder);
    state.ResumeTiming();
    const QAbstractItemModel* m = d.DetailsView->model();
    for (int row = 0; row < 40; ++row)
      for (int col = 0; col < 5; ++col) benchmark::DoNotOptimize(m->index(row, col).data());
  }
}
BENCHMARK(BM_DetailsOfAScreenful)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
