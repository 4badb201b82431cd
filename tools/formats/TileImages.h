// Tiles and the title read from image files by their colours, as image editors save them: a pixel
// is the mode's colour number whose colour it has, whatever the file's palette order, palette
// length or pixel format (indexed, grey, true colour, with or without alpha; a wholly transparent
// pixel is black).
//
// Failures, all code 5 naming the file: a picture of another size (the size found and the size
// wanted, before anything else is looked at), a file that is no readable PNG, and the first pixel
// (x, y) whose colour is none of the mode's, with that colour and the nearest of the mode's.
#pragma once

#include <filesystem>

#include "display/Surface.h"
#include "tools/formats/ImageFile.h"

namespace vorn {

// The colours of the mode: 16 in Ega16, the 4 of palette 0 in Cga4.
std::span<const Rgb> ModeColoursOf(DisplayMode mode);

IndexedImage ReadImageByColour(const std::filesystem::path& path, DisplayMode mode, int width, int height);

}  // namespace vorn
