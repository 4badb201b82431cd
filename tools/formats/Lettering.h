// Lettering on tool pictures in the viewer's 8 x 8 character shapes (code page 437), for labels
// that are no part of any screen: room numbers on the atlas, code numbers on tileset tiles.
#pragma once

#include <cstdint>
#include <string_view>

#include "tools/formats/ImageFile.h"

namespace vorn {

// Sets the lit pixels of each character's 8 x 8 cell to `colour`, the first cell's top-left
// corner at (x, y) and each next one `pitch` pixels to the right; the cells' unlit pixels and the
// parts off the image are left alone.
void WriteLettering(IndexedImage& image, int x, int y, std::string_view text, std::uint8_t colour, int pitch = 8);

}  // namespace vorn
