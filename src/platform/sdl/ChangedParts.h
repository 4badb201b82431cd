// Which parts of the picture differ between two presents, as a few rectangles of source pixels.
//
// The window draws and hands to the display only these parts, so their total area is what a
// present costs. Differences are found per cell of 16 x 16 pixels, the size of a room tile, so a
// new room sends its changed tiles rather than the bounding box of all of them.
#pragma once

#include <vector>

#include "display/Surface.h"

namespace vorn {

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

inline constexpr int kChangeCellSize = 16;

// Rectangles that together cover every pixel where `before` and `after` differ and lie within
// the 320 x 200 picture; they do not overlap. Each is a horizontal run of changed cells, joined
// with the runs of the same columns in the cell rows below. None when the pages are equal.
std::vector<PixelRect> FindChangedParts(const PageColours& before, const PageColours& after);

}  // namespace vorn
