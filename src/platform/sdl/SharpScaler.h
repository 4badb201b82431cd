// The picture's enlargement to the window: 320 x 200 pixels at the 4:3 aspect of the monitors the
// game was made for (each pixel 1.2 times as tall as wide), as large as fits, centred.
//
// Sharp: the result is that of enlarging by whole factors with nearest sampling first and then
// filtering linearly to the final size, so every row and column comes out equally thick and only
// the seams between them are blended. Computed on the processor for the changed part of the
// picture alone, so a blinking dot costs a few output pixels, not a whole frame.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "display/Surface.h"

namespace vorn {

// Where the picture goes in an output of the given size, and the whole factors of the first step.
struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
  int scaleX = 1, scaleY = 1;
};
Viewport FitPicture(int outputWidth, int outputHeight);

// What one output column (or row) of the picture shows: source pixel `near`, blended with `far`
// by `farWeight` / 256 at a seam.
struct AxisSample {
  std::uint16_t near = 0;
  std::uint16_t far = 0;
  std::uint16_t farWeight = 0;
};
// Linear sampling, at output pixel centres, of the source enlarged `scale` times (edges clamped).
std::vector<AxisSample> SampleAxis(int sourceLength, int scale, int outputLength);

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};

using ArgbPalette = std::array<std::uint32_t, 16>;

class SharpScaler {
 public:
  // Fits the picture to an output of this size (pixels of the output, not window units).
  void Fit(int outputWidth, int outputHeight);
  const Viewport& viewport() const { return viewport_; }

  // Writes into `canvas` (ARGB8888, `pitch` pixels a row, the output's size) the output pixels that
  // show the source rectangle `changed`, and returns where they are.
  PixelRect Draw(const PageColours& colours, const ArgbPalette& palette, const PixelRect& changed,
                 std::uint32_t* canvas, int pitch) const;

 private:
  Viewport viewport_;
  std::vector<AxisSample> columns_;
  std::vector<AxisSample> rows_;
};

}  // namespace vorn
