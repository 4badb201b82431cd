// The innermost loops of every picture: tile puts, whole-screen boxes and lines.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "display/ImageBlock.h"
#include "display/Lines.h"
#include "display/Surface.h"

namespace vorn {
namespace {

std::unique_ptr<Surface> BenchSurface(DisplayMode mode) {
  auto surface = std::make_unique<Surface>();
  if (mode == DisplayMode::Ega16) {
    SetDisplayMode(*surface, mode, 1, 0);
  } else {
    SetDisplayMode(*surface, mode);
  }
  return surface;
}

// A 16 x 16 tile stored from a drawn page, put with exclusive-or at an unaligned column, as the room
// grid puts its tiles (x = 51 + 16 column is never a multiple of 4).
void BM_PutImage16x16ExclusiveOr(benchmark::State& state, DisplayMode mode) {
  auto surface = BenchSurface(mode);
  DrawFrame(*surface, 0, 0, 15, 15, 1);
  DrawLine(*surface, 0, 15, 15, 0, 2);
  std::vector<std::uint8_t> tile(ImageBlockSize(mode, 16, 16));
  StoreImage(*surface, 0, 0, 15, 15, tile);
  for (auto _ : state) {
    PutImage(*surface, 51, 20, tile, PutAction::ExclusiveOr);
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_PutImage16x16ExclusiveOr, Cga4, DisplayMode::Cga4);
BENCHMARK_CAPTURE(BM_PutImage16x16ExclusiveOr, Ega16, DisplayMode::Ega16);

void BM_FillBoxFullScreen(benchmark::State& state, DisplayMode mode) {
  auto surface = BenchSurface(mode);
  int colour = 0;
  for (auto _ : state) {
    FillBox(*surface, 0, 0, 319, 199, colour++ & 3);
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_FillBoxFullScreen, Cga4, DisplayMode::Cga4);
BENCHMARK_CAPTURE(BM_FillBoxFullScreen, Ega16, DisplayMode::Ega16);

// 100 pixels along a shallow slope that takes both kinds of step.
void BM_DrawLineDiagonal100(benchmark::State& state, DisplayMode mode) {
  auto surface = BenchSurface(mode);
  for (auto _ : state) {
    DrawLine(*surface, 100, 50, 199, 110, 2);
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_DrawLineDiagonal100, Cga4, DisplayMode::Cga4);
BENCHMARK_CAPTURE(BM_DrawLineDiagonal100, Ega16, DisplayMode::Ega16);

// The room panel's frame: two rows of 51 pixels and two columns of 191, solid.
void BM_DrawFramePanel(benchmark::State& state, DisplayMode mode) {
  auto surface = BenchSurface(mode);
  for (auto _ : state) {
    DrawFrame(*surface, 0, 0, 50, 190, 3);
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_DrawFramePanel, Cga4, DisplayMode::Cga4);
BENCHMARK_CAPTURE(BM_DrawFramePanel, Ega16, DisplayMode::Ega16);

// The segments of lettering: 64 short strokes of 1 ... 9 pixels in all eight directions, on screen.
void BM_TraceShortSegments(benchmark::State& state, DisplayMode mode) {
  auto surface = BenchSurface(mode);
  constexpr int kSteps[8][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i) {
      const int n = 1 + i % 9;
      const int x = 40 + 4 * (i % 16);
      const int y = 40 + 12 * (i / 16);
      TraceSolidSegment(*surface, x + kSteps[i % 8][0] * n, y + kSteps[i % 8][1] * n, x, y);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK_CAPTURE(BM_TraceShortSegments, Cga4, DisplayMode::Cga4);
BENCHMARK_CAPTURE(BM_TraceShortSegments, Ega16, DisplayMode::Ega16);

// A line across the whole 16-bit plane: the clipped trace starts at its first visible pixel.
void BM_DrawLineAcrossTheSixteenBitPlane(benchmark::State& state) {
  auto surface = BenchSurface(DisplayMode::Ega16);
  for (auto _ : state) {
    DrawLine(*surface, -32768, -16000, 32767, 16300, 2);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawLineAcrossTheSixteenBitPlane);

}  // namespace
}  // namespace vorn
