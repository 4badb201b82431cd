/*
 * Compares two pages and returns rectangles that cover every differing pixel, rounded out to a
 * grid of cells. Each cell row is reduced to one flag per column, and neighbouring flags are
 * joined into runs. A run with the same left edge and width as one directly above lengthens that
 * rectangle instead of adding another. The results do not overlap.
 */
#include "platform/sdl/ChangedParts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace vorn {
namespace {

constexpr int kCellColumns = kScreenWidth / kChangeCellSize;  // 320 is a whole number of cells
static_assert(kScreenWidth % kChangeCellSize == 0);
static_assert(kChangeCellSize % 8 == 0, "a cell's row is compared in 8-byte words");

// Marks the cells of one pixel row that differ: the row is compared a word at a time.
void MarkChangedCells(const std::uint8_t* before, const std::uint8_t* after, std::array<bool, kCellColumns>& changed) {
  for (int cell = 0; cell < kCellColumns; ++cell) {
    // Already marked by an earlier pixel row of the same cell row.
    if (changed[static_cast<std::size_t>(cell)]) continue;
    const std::size_t at = static_cast<std::size_t>(cell) * kChangeCellSize;
    for (int word = 0; word < kChangeCellSize / 8; ++word) {
      std::uint64_t a = 0;
      std::uint64_t b = 0;
      // memcpy reads the words without asking for aligned pixels.
      std::memcpy(&a, before + at + static_cast<std::size_t>(word) * 8, 8);
      std::memcpy(&b, after + at + static_cast<std::size_t>(word) * 8, 8);
      if (a != b) {
        changed[static_cast<std::size_t>(cell)] = true;
        break;
      }
    }
  }
}

}  // namespace

std::vector<PixelRect> FindChangedParts(const PageColours& before, const PageColours& after) {
  std::vector<PixelRect> parts;
  // The runs of the cell row above, as indexes into `parts`, which may grow downward.
  std::vector<std::size_t> above;
  // Indexes rather than pointers, because push_back may move the elements of `parts`.
  std::vector<std::size_t> current;
  for (int top = 0; top < kScreenHeight; top += kChangeCellSize) {
    // The last cell row is cut off at the bottom edge if the height is no multiple of the cell
    // size.
    const int height = std::min(kChangeCellSize, kScreenHeight - top);
    std::array<bool, kCellColumns> changed{};
    for (int y = top; y < top + height; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * kScreenWidth;
      // Equal rows are passed over before any cell is looked at.
      if (std::memcmp(before.data() + row, after.data() + row, kScreenWidth) == 0) continue;
      MarkChangedCells(before.data() + row, after.data() + row, changed);
    }
    current.clear();
    for (int cell = 0; cell < kCellColumns;) {
      if (!changed[static_cast<std::size_t>(cell)]) {
        ++cell;
        continue;
      }
      const int first = cell;
      while (cell < kCellColumns && changed[static_cast<std::size_t>(cell)]) ++cell;
      const PixelRect run{first * kChangeCellSize, top, (cell - first) * kChangeCellSize, height};
      // Only an exact match in x and width joins: cells 3 to 5 under cells 3 to 5 make one
      // rectangle, cells 3 to 6 start a new one.
      const auto same = std::find_if(above.begin(), above.end(),
                                     [&](std::size_t k) { return parts[k].x == run.x && parts[k].width == run.width; });
      if (same != above.end()) {
        // Stays one solid rectangle, since `above` holds only parts that end at `top`.
        parts[*same].height += height;
        current.push_back(*same);
      } else {
        current.push_back(parts.size());
        parts.push_back(run);
      }
    }
    // A cell row without changes leaves `above` empty, so nothing is joined across the gap.
    // Swapping keeps both buffers for reuse.
    above.swap(current);
  }
  return parts;
}

}  // namespace vorn
