// Packing must never show beside the printer link (11.5 KB/s): a full
// 1800-column raster should pack in well under 1 ms.
#include "model/ProgramCrc.h"
#include "model/RasterFile.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

namespace {

// A raster that looks like print: lines of glyph-sized blots with gaps.
QImage printLikeImage(int columns) {
  QImage image(columns, kRasterDots, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  // The fixed seed gives the same picture for the same width on every run of a build, so timings
  // stay comparable.
  std::mt19937 rng(42);
  for (int line = 0; line < 3; ++line) {
    // The lines start at dots 4, 37 and 70. A blot begins at most 23 dots lower and is at most 9
    // high, so the last line reaches dot 101.
    const int top = 4 + line * 33;
    // The step is taken at the end of the body: 8 to 19 columns for the blot plus 3 to 8 for the
    // gap. Blots near the right edge may run past it, where the painter clips them.
    for (int x = 2; x < columns - 20;) {
      const int w = 8 + int(rng() % 12);
      for (int k = 0; k < 4; ++k) {
        painter.drawRect(x + int(rng() % w), top + int(rng() % 24), 2 + int(rng() % 5), 2 + int(rng() % 8));
      }
      x += w + 3 + int(rng() % 6);
    }
  }
  return image;
}

// The input files of the benchmarks, built once, and one output path that the packing, unpacking
// and writing runs overwrite in turn. dir is declared first, so it exists before the paths are
// formed and removes the folder last.
struct Files {
  QTemporaryDir dir;
  QString raster, strip, packedRaster, packedStrip, out;
  Files() {
    raster = dir.filePath("full.R56");
    strip = dir.filePath("strip.D56");
    packedRaster = dir.filePath("full.ZP1");
    packedStrip = dir.filePath("strip.ZP1");
    out = dir.filePath("out.bin");
    RasterFileWrite(printLikeImage(1800), 1800, raster);
    // A date strip: 12000 columns (156000 bytes) of characters.
    RasterFileWrite(printLikeImage(12000), 12000, strip);
    // Packing reads the raw files from disk, so both must have been written before this.
    RasterFilePack(raster, packedRaster);
    RasterFilePack(strip, packedStrip);
  }
};

// Built on the first call, which each benchmark makes before its timed loop, so the set-up never
// counts as measured time.
Files& files() {
  static Files f;
  return f;
}

void BM_PackFullRaster(benchmark::State& state) {
  Files& f = files();
  for (auto _ : state) benchmark::DoNotOptimize(RasterFilePack(f.raster, f.out));
  // 1800 columns of 13 bytes each make 23400 raw bytes.
  state.SetBytesProcessed(state.iterations() * 23400);
}
BENCHMARK(BM_PackFullRaster)->Unit(benchmark::kMicrosecond);

void BM_UnpackFullRaster(benchmark::State& state) {
  Files& f = files();
  for (auto _ : state) benchmark::DoNotOptimize(RasterFileUnpack(f.packedRaster, f.out));
  // Counts the unpacked size, not that of the packed input, so the rate compares directly with
  // packing.
  state.SetBytesProcessed(state.iterations() * 23400);
}
BENCHMARK(BM_UnpackFullRaster)->Unit(benchmark::kMicrosecond);

void BM_PackDateStrip(benchmark::State& state) {
  Files& f = files();
  for (auto _ : state) benchmark::DoNotOptimize(RasterFilePack(f.strip, f.out));
  state.SetBytesProcessed(state.iterations() * 156000);
}
BENCHMARK(BM_PackDateStrip)->Unit(benchmark::kMicrosecond);

void BM_UnpackDateStrip(benchmark::State& state) {
  Files& f = files();
  for (auto _ : state) benchmark::DoNotOptimize(RasterFileUnpack(f.packedStrip, f.out));
  state.SetBytesProcessed(state.iterations() * 156000);
}
BENCHMARK(BM_UnpackDateStrip)->Unit(benchmark::kMicrosecond);

void BM_WriteDateStripRaster(benchmark::State& state) {
  Files& f = files();
  // Drawn ahead of the loop, so that only the conversion and the file writing are timed.
  const QImage image = printLikeImage(12000);
  for (auto _ : state) benchmark::DoNotOptimize(RasterFileWrite(image, 12000, f.out));
  state.SetBytesProcessed(state.iterations() * 156000);
}
BENCHMARK(BM_WriteDateStripRaster)->Unit(benchmark::kMicrosecond);

void BM_Crc32Block(benchmark::State& state) {
  std::vector<std::uint8_t> bytes(static_cast<size_t>(state.range(0)));
  std::mt19937 rng(1);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  for (auto _ : state) benchmark::DoNotOptimize(Crc32Block(0, bytes.data(), bytes.size()));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
// The two sizes are the raw bytes of the full raster and of the date strip. The second, set
// against BM_Crc32File, shows what reading the file adds.
BENCHMARK(BM_Crc32Block)->Arg(23400)->Arg(156000);

void BM_Crc32File(benchmark::State& state) {
  Files& f = files();
  std::uint32_t crc = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Crc32File(f.strip, crc));
  state.SetBytesProcessed(state.iterations() * 156000);
}
BENCHMARK(BM_Crc32File)->Unit(benchmark::kMicrosecond);

}  // namespace

// No application object is created here: filling rectangles on a QImage works without one, while
// drawing real text would need a QGuiApplication for its fonts.
BENCHMARK_MAIN();
