/*
 * Reads a PNG of a required size and turns its colours into the colour numbers of a display mode.
 * Each pixel must be wholly transparent or match a mode colour exactly; the first that does
 * neither ends the read with a message naming its place and the nearest colour.
 */
#include "tools/TileImages.h"

#include <png.h>

#include <cstdio>
#include <string>

#include "display/Failure.h"
#include "tools/FileAccess.h"

namespace vorn {
namespace {

std::string ColourText(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Holds the hash sign, six digits and the closing null.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", r, g, b);
  return text;
}

// No root is taken: callers only compare distances or test for 0, and the largest, 3 x 255 x 255 =
// 195075, fits an int.
int SquaredDistance(const Rgb& a, int r, int g, int b) {
  return (a.r - r) * (a.r - r) + (a.g - g) * (a.g - g) + (a.b - b) * (a.b - b);
}

// Frees libpng's state on a normal return and on a thrown Failure alike.
struct PngImageFree {
  png_image* png;
  ~PngImageFree() { png_image_free(png); }
};

}  // namespace

std::span<const Rgb> ModeColoursOf(DisplayMode mode) {
  // Colour numbers start at 0, so a largest colour of 3 means 4 entries.
  return ModePalette(mode).first(static_cast<std::size_t>(LargestColour(mode) + 1));
}

IndexedImage ReadImageByColour(const std::filesystem::path& path, DisplayMode mode, int width, int height) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  const PngImageFree release{&png};
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    Fail(kBadRequest, path.string() + ": not a readable PNG: " + png.message);
  }
  if (png.width != static_cast<png_uint_32>(width) || png.height != static_cast<png_uint_32>(height)) {
    Fail(kBadRequest, path.string() + ": the picture is " + std::to_string(png.width) + " x " +
                          std::to_string(png.height) + " pixels; it must be " + std::to_string(width) + " x " +
                          std::to_string(height));
  }
  // Eight-bit colours as the file gives them; the size is checked, so this buffer is small.
  png.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
    Fail(kBadRequest, path.string() + ": damaged PNG: " + png.message);
  }
  const std::span<const Rgb> colours = ModeColoursOf(mode);
  // The pixels start as 0, which is what the transparent ones skipped below keep.
  IndexedImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height))};
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint8_t r = rgba[4 * i], g = rgba[4 * i + 1], b = rgba[4 * i + 2], a = rgba[4 * i + 3];
    if (a == 0) continue;  // wholly transparent: black, colour 0
    std::size_t nearest = 0;
    for (std::size_t c = 0; c < colours.size(); ++c) {
      // The strict comparison keeps the lowest number when two palette entries are equally near.
      if (SquaredDistance(colours[c], r, g, b) < SquaredDistance(colours[nearest], r, g, b)) nearest = c;
    }
    // A partly transparent pixel is refused even if its colour matches.
    if (a == 255 && SquaredDistance(colours[nearest], r, g, b) == 0) {
      image.pixels[i] = static_cast<std::uint8_t>(nearest);
      continue;
    }
    const Rgb& best = colours[nearest];
    // Pixels run row by row: at width 16, index 35 is pixel (3,2).
    Fail(kBadRequest, path.string() + ": pixel (" + std::to_string(i % static_cast<std::size_t>(width)) + "," +
                          std::to_string(i / static_cast<std::size_t>(width)) + ") is " + ColourText(r, g, b) +
                          (a == 255 ? "" : " at opacity " + std::to_string(a) + " of 255") +
                          ", not one of the colours of the " + std::to_string(colours.size()) +
                          "-colour mode; the nearest is " + ColourText(best.r, best.g, best.b) + " (colour " +
                          std::to_string(nearest) + ")");
  }
  return image;
}

}  // namespace vorn
