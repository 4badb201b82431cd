/*
 * Turns a surface into one flat array of colour numbers, with the size and palette to show it in.
 * The mode picks the source: the shown page in a graphics mode, otherwise glyphs drawn from the
 * text cells.
 */
#include "display/TextPicture.h"

#include <cstddef>

#include "display/Cp437Font8x16.h"

namespace vorn {

void DrawTextPicture(const Surface& surface, TextPicture& out) {
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const std::size_t c = surface.textCells[static_cast<std::size_t>(row * kTextColumns + column)];
      // Top left pixel of the cell: row 1, column 2 starts at 1 * 16 * 640 + 2 * 8 = 10256.
      std::uint8_t* cell = out.data() + (row * kTextCellHeight) * kTextPictureWidth + column * kTextCellWidth;
      for (int y = 0; y < kTextCellHeight; ++y) {
        const std::uint8_t bits = kCp437Font8x16[kTextCellHeight * c + static_cast<std::size_t>(y)];
        for (int x = 0; x < kTextCellWidth; ++x) {
          // Bit 7 is the leftmost pixel.
          cell[y * kTextPictureWidth + x] = (bits & (0x80 >> x)) ? kTextForeground : kTextBackground;
        }
      }
    }
  }
}

std::span<const Rgb, 16> ShownPalette(const Surface& surface) {
  return ModePalette(IsGraphicsMode(surface.mode) ? surface.mode : DisplayMode::Ega16);
}

void TakeShownPicture(const Surface& surface, ShownPicture& out) {
  out.palette = ShownPalette(surface);
  if (IsGraphicsMode(surface.mode)) {
    ShownPageColours(surface, out.page);
    // A view into `out` itself: a copy of the struct would still point at the original's pixels.
    out.colours = out.page;
    out.width = kScreenWidth;
    out.height = kScreenHeight;
  } else {
    DrawTextPicture(surface, out.text);
    out.colours = out.text;
    out.width = kTextPictureWidth;
    out.height = kTextPictureHeight;
  }
}

}  // namespace vorn
