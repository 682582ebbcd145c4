// Composing print texts. Target: under 5 ms for a print text of 30 text
// elements, so that a group of 96 such texts renders in under half a second.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <memory>
#include <vector>

#include "model/DrucktextUnit.h"

namespace {

// Lays the 30 texts out in three rows of ten, with every seventh turned. For n = 14, Left is 13 %
// 10 * 115 = 345, Top is 13 / 10 * 32 = 32, the escapement is 900 and the last argument is 10 + 14
// % 8 = 16.
void fillThirtyTexts(TFrame_Drucktext& f, int seed) {
  for (int n = 1; n <= 30; ++n) {
    // SetTextElement takes no element number, so image and parameter of the same n must be
    // selected before it.
    f.SelectedImage = f.GetElementImage(n);
    f.SelectedParameter = f.GetElementParameter(n);
    TImage* im = f.SelectedImage;
    im->Left = (n - 1) % 10 * 115;
    im->Top = (n - 1) / 10 * 32;
    const int escapement = n % 7 == 0 ? 900 : 0;
    f.SetTextElement(QStringLiteral("Ei %1-%2").arg(seed).arg(n), escapement, -1, 10 + n % 8);
    f.Deselect();
  }
  f.SetPrintParameters(-1, 1500, -1, -1, -1, 255, -1, -1, -1, -1, -1, -1, -1);
}

void BM_PrintTextOfThirtyTexts(benchmark::State& state) {
  TFrame_Drucktext f;
  fillThirtyTexts(f, 1);
  TImage image;
  for (auto _ : state) {
    f.RenderToImage(image, 0);
    benchmark::DoNotOptimize(image.Picture.constBits());
  }
}
BENCHMARK(BM_PrintTextOfThirtyTexts)->Unit(benchmark::kMillisecond);

void BM_GroupOfNinetySixTexts(benchmark::State& state) {
  std::vector<std::unique_ptr<TFrame_Drucktext>> group;
  // The seed i goes into the wording, so no two of the 96 texts have the same content.
  for (int i = 0; i < 96; ++i) {
    group.push_back(std::make_unique<TFrame_Drucktext>());
    fillThirtyTexts(*group.back(), i);
  }
  TImage image;
  for (auto _ : state) {
    // One iteration renders the whole group, so the reported time compares directly with the half
    // second, not with the 5 ms per text.
    for (auto& f : group) {
      f->RenderToImage(image, 0);
      benchmark::DoNotOptimize(image.Picture.constBits());
    }
  }
}
BENCHMARK(BM_GroupOfNinetySixTexts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the QGuiApplication, which picks its platform plugin when constructed; a
  // value set by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
