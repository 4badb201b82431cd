// The stroke font and the interpreter: a line of lettering, one pass of the title prompt, fills.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "display/Surface.h"
#include "text/Font.h"
#include "text/Strokes.h"

namespace vorn {
namespace {

// Letter glyphs of the length and kind of a real font: 5 x 5 cells, relative commands only, with
// blank moves between strokes and a final move to the next cell.
GlyphTable BenchGlyphs() {
  GlyphTable glyphs;
  for (std::size_t i = 0; i < glyphs.letters.size(); ++i) glyphs.letters[i] = "bd4u4r4d4bu2l4bu2br6";
  glyphs.letters['e' - 'a'] = "r4bd2bl4r3bd2bl3r4bu4br2";
  glyphs.letters['s' - 'a'] = "r4bl4d2r4d2l4bu4br6";
  glyphs.letters['r' - 'a'] = "d4bu4r4d2l4f2bu4br2";
  glyphs.letters['y' - 'a'] = "f2e2bg2d2bu4br4";
  return glyphs;
}

struct Bench {
  explicit Bench(DisplayMode mode) : surface(std::make_unique<Surface>()) {
    AttachStrokeState(*surface, state);
    if (mode == DisplayMode::Ega16) {
      SetDisplayMode(*surface, mode, 1, 0);
    } else {
      SetDisplayMode(*surface, mode);
    }
  }
  std::unique_ptr<Surface> surface;
  StrokeState state;
  GlyphTable glyphs = BenchGlyphs();
};

void BM_DrawTextLine30(benchmark::State& state, DisplayMode mode) {
  Bench bench(mode);
  const std::string line = "room 25  show hidden walls: on";  // 30 characters
  for (auto _ : state) {
    DrawText(*bench.surface, bench.state, bench.glyphs, 8, 9, line, 3);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK_CAPTURE(BM_DrawTextLine30, Cga4, DisplayMode::Cga4);
BENCHMARK_CAPTURE(BM_DrawTextLine30, Ega16, DisplayMode::Ega16);

// A name in lettering at scale 8 (two pixels a unit), as the room panel draws its decoration four
// times over: one string of about 90 characters each.
void BM_DrawStrokesScaledName(benchmark::State& state, DisplayMode mode) {
  Bench bench(mode);
  std::string strokes = "bm2,145c1s8";
  for (const char c : std::string("vorn")) strokes += bench.glyphs.letters[static_cast<std::size_t>(c - 'a')];
  strokes += "s4";
  for (auto _ : state) {
    DrawStrokes(*bench.surface, bench.state, strokes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(strokes.size()));
}
BENCHMARK_CAPTURE(BM_DrawStrokesScaledName, Cga4, DisplayMode::Cga4);
BENCHMARK_CAPTURE(BM_DrawStrokesScaledName, Ega16, DisplayMode::Ega16);

// One draw pass of the title screen: positions 1 ... 30 of the 28-character prompt, one DrawText
// each (the last two with an empty text), in the three prompt colours.
void BM_TitlePromptPass(benchmark::State& state) {
  Bench bench(DisplayMode::Cga4);
  const std::string prompt = "press any key for illegality";
  for (auto _ : state) {
    for (int j = 0; j <= static_cast<int>(prompt.size()); j += 3) {
      for (int i = 1; i <= 3; ++i) {
        const int p = j + i;
        const std::string_view text = p <= static_cast<int>(prompt.size())
                                          ? std::string_view(prompt).substr(static_cast<std::size_t>(p - 1), 1)
                                          : std::string_view();
        DrawText(*bench.surface, bench.state, bench.glyphs, 6 * p + 72, 105, text, i);
      }
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TitlePromptPass);

// The whole empty page filled from its centre, the largest region a fill can meet.
void BM_FillFullScreen(benchmark::State& state, DisplayMode mode) {
  Bench bench(mode);
  int colour = 1;
  for (auto _ : state) {
    // Alternate the colour so that every pass repaints every pixel.
    DrawStrokes(*bench.surface, bench.state, colour == 1 ? "bm160,100p1,1" : "bm160,100p2,2");
    colour = 3 - colour;
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_FillFullScreen, Cga4, DisplayMode::Cga4);
BENCHMARK_CAPTURE(BM_FillFullScreen, Ega16, DisplayMode::Ega16);

// A small enclosed area of the artwork kind: the inside of a 40 x 30 box.
void BM_FillSmallBox(benchmark::State& state) {
  Bench bench(DisplayMode::Cga4);
  DrawStrokes(*bench.surface, bench.state, "c1bm100,80r40d30l40u30");
  int colour = 2;
  for (auto _ : state) {
    // Alternately 2 and 0 inside the colour-1 outline, so every pass repaints the inside.
    DrawStrokes(*bench.surface, bench.state, colour == 2 ? "bm120,95p2,1" : "bm120,95p0,1");
    colour = 2 - colour;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillSmallBox);

}  // namespace
}  // namespace vorn
