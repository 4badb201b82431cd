// The picture's enlargement to the window: 320 x 200 pixels at the 4:3 aspect of the monitors the
// game was made for (each pixel 1.2 times as tall as wide), as large as fits, centred, with black
// borders.
//
// Sharp: the result is that of enlarging by whole factors with nearest sampling first and then
// filtering linearly to the final size, so every row and column comes out equally thick and only
// the seams between them are blended. Blends are in 8-bit fixed point per channel, the horizontal
// one first: channel = (near × (256 − w) + far × w) >> 8, w the far weight in 256ths.
//
// Computed on the processor, separably, for the changed part of the picture alone: each source
// row of the part is enlarged across once (palette, repeat, horizontal blend), and each output row
// is then a copy of one enlarged row or a blend of two. The per-column and per-row samples are
// worked out once per output size.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "display/Surface.h"
#include "platform/sdl/ChangedParts.h"

namespace vorn {

// Where the picture goes in an output of the given size, and the whole factors of the first step.
struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
  int scaleX = 1, scaleY = 1;
  bool operator==(const Viewport&) const = default;
};
// Output sizes below 1 count as 1.
Viewport FitPicture(int outputWidth, int outputHeight);

// What one output column (or row) of the picture shows: source pixel `near`, blended with `far`
// by `farWeight` / 256 at a seam. `farWeight` is 0 … 255; 0 means `near` alone.
struct AxisSample {
  std::uint16_t near = 0;
  std::uint16_t far = 0;
  std::uint16_t farWeight = 0;
};
// Linear sampling, at output pixel centres, of the source enlarged `scale` times (edges clamped).
std::vector<AxisSample> SampleAxis(int sourceLength, int scale, int outputLength);

using ArgbPalette = std::array<std::uint32_t, 16>;  // 0xAARRGGBB by colour number

// The same two steps for a picture of any size, drawn whole and plainly, one output pixel after
// another: for the text screen's picture (640 x 400, in the same 4:3 place as the graphics modes),
// which changes too seldom to need the partial drawing below. The whole factors are the picture's
// own (the fitted width and height divided by its size, at least 1). `colours` holds
// sourceWidth x sourceHeight colour numbers, taken modulo 16; borders are black.
void DrawWholePicture(std::span<const std::uint8_t> colours, int sourceWidth, int sourceHeight,
                      const ArgbPalette& palette, int outputWidth, int outputHeight, std::uint32_t* canvas, int pitch);

class SharpScaler {
 public:
  // Fits the picture to an output of this size (pixels of the output, not window units).
  void Fit(int outputWidth, int outputHeight);
  const Viewport& viewport() const { return viewport_; }

  // Writes into `canvas` (ARGB8888, `pitch` pixels a row, the fitted output's size) the output
  // pixels that show the source rectangle `part`, and returns where they are (empty when `part`
  // is). Colour numbers are taken modulo 16. Output pixels outside the returned rectangle are
  // left alone.
  PixelRect Draw(const PageColours& colours, const ArgbPalette& palette, const PixelRect& part, std::uint32_t* canvas,
                 int pitch);
  // Writes the whole output: the picture and the black borders around it.
  void DrawWhole(const PageColours& colours, const ArgbPalette& palette, std::uint32_t* canvas, int pitch);

 private:
  struct OutputSpan {
    int first = 0, last = -1;  // empty when first > last
  };
  struct Axis {
    std::vector<AxisSample> samples;
    // For each source index, the output indexes whose samples use it.
    std::vector<OutputSpan> users;
    OutputSpan UsersOf(int low, int high) const;
  };
  static Axis MakeAxis(int sourceLength, int scale, int outputLength);

  // The source row enlarged across the output columns of this Draw, in a row as wide as the
  // viewport; made once per Draw and row (the rows a Draw needs come in order, at most two at a
  // time).
  const std::uint32_t* EnlargedRow(int sourceRow);

  // The output columns whose `near` is one source column: `repeats` copies of it, then `seams`
  // columns that blend it with the next.
  struct ColumnBlock {
    int first = 0;
    int repeats = 0;
    int seams = 0;
  };

  Viewport viewport_;
  int outputWidth_ = 0;
  int outputHeight_ = 0;
  Axis columns_;
  Axis rows_;
  std::array<ColumnBlock, kScreenWidth> blocks_{};
  bool repeatsOnly_ = false;  // every block is scaleX repeats, no seams: the output is 320 × scaleX

  // The state of one Draw.
  const PageColours* colours_ = nullptr;
  const ArgbPalette* palette_ = nullptr;
  int firstSource_ = 0;  // the source columns whose blocks the Draw's output columns lie in
  int lastSource_ = -1;
  std::array<std::vector<std::uint32_t>, 2> enlarged_;  // by source row parity
  std::array<int, 2> enlargedRow_{-1, -1};
};

}  // namespace vorn
