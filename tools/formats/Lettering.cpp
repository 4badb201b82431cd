/*
 * Draws text onto an image by setting single pixels from the 8-byte glyphs of the font table,
 * clipping each pixel to the image.
 */
#include "tools/formats/Lettering.h"

#include "display/Cp437Font.h"

namespace vorn {

void WriteLettering(IndexedImage& image, int x, int y, std::string_view text, std::uint8_t colour, int pitch) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The unsigned cast keeps characters above 127 from giving a negative index; 'A' (65) starts
    // at byte 520.
    const auto glyph = static_cast<std::size_t>(static_cast<unsigned char>(text[i])) * 8;
    const int left = x + static_cast<int>(i) * pitch;
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        const int px = left + column;
        const int py = y + row;
        if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
        // The top bit is the leftmost column.
        if (kCp437Font8x8[glyph + static_cast<std::size_t>(row)] & (0x80 >> column)) {
          image.pixels[static_cast<std::size_t>(py * image.width + px)] = colour;
        }
      }
    }
  }
}

}  // namespace vorn
