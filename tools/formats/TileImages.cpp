#include "tools/formats/TileImages.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "display/Failure.h"
#include "tools/files/FileAccess.h"

namespace vorn {
namespace {

std::string ColourText(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", r, g, b);
  return text;
}

int SquaredDistance(const Rgb& a, int r, int g, int b) {
  return (a.r - r) * (a.r - r) + (a.g - g) * (a.g - g) + (a.b - b) * (a.b - b);
}

// libpng reports its errors by a long jump: what it says is kept here, and the frames it jumps
// over hold nothing that needs destroying.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[256] = "";
  ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

void KeepPngError(png_structp png, png_const_charp message) {
  auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
  std::snprintf(reader->message, sizeof reader->message, "%s", message);
  png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp) {}

struct PngBytes {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngBytes*>(png_get_io_ptr(png));
  if (count > source->bytes.size() - source->at) png_error(png, "the file ends early");
  std::memcpy(out, source->bytes.data() + source->at, count);
  source->at += count;
}

// The header: false (and the reason in `reader`) when the file is no PNG libpng can start on.
bool ReadPngHeader(PngReader& reader, PngBytes& source, png_uint_32& width, png_uint_32& height) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  png_set_read_fn(reader.png, &source, ReadPngBytes);
  png_read_info(reader.png, reader.info);
  width = png_get_image_width(reader.png, reader.info);
  height = png_get_image_height(reader.png, reader.info);
  return true;
}

// Every pixel as 8-bit RGBA into `rgba` (width x height x 4 bytes), the samples as the file stores
// them: no gamma is applied, and a 16-bit sample gives its high byte, its 8-bit value. Palette
// and grey pixels are expanded, tRNS becomes alpha and a file without alpha is opaque.
bool ReadPngPixels(PngReader& reader, std::uint8_t* rgba, png_uint_32 width, png_uint_32 height) {
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = rgba + std::size_t{y} * width * 4;
  if (setjmp(png_jmpbuf(reader.png))) return false;
  png_structp png = reader.png;
  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
  png_set_strip_16(png);
  const png_byte type = png_get_color_type(png, reader.info);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);  // no effect where there is alpha
  png_set_interlace_handling(png);
  png_read_update_info(png, reader.info);
  if (png_get_rowbytes(png, reader.info) != std::size_t{width} * 4) png_error(png, "unexpected pixel layout");
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

std::span<const Rgb> ModeColoursOf(DisplayMode mode) {
  return ModePalette(mode).first(static_cast<std::size_t>(LargestColour(mode) + 1));
}

IndexedImage ReadImageByColour(const std::filesystem::path& path, DisplayMode mode, int width, int height) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  PngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, KeepPngError, IgnorePngWarning);
  if (reader.png != nullptr) reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) Fail(kOutOfMemory, path.string() + ": out of memory");
  PngBytes source{bytes};
  png_uint_32 pngWidth = 0, pngHeight = 0;
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    Fail(kBadRequest, path.string() + ": not a readable PNG: not a PNG file");
  }
  if (!ReadPngHeader(reader, source, pngWidth, pngHeight)) {
    Fail(kBadRequest, path.string() + ": not a readable PNG: " + reader.message);
  }
  if (pngWidth != static_cast<png_uint_32>(width) || pngHeight != static_cast<png_uint_32>(height)) {
    Fail(kBadRequest, path.string() + ": the picture is " + std::to_string(pngWidth) + " x " +
                          std::to_string(pngHeight) + " pixels; it must be " + std::to_string(width) + " x " +
                          std::to_string(height));
  }
  // The size is checked, so this buffer is small.
  std::vector<std::uint8_t> rgba(std::size_t{pngWidth} * pngHeight * 4);
  if (!ReadPngPixels(reader, rgba.data(), pngWidth, pngHeight)) {
    Fail(kBadRequest, path.string() + ": damaged PNG: " + reader.message);
  }
  const std::span<const Rgb> colours = ModeColoursOf(mode);
  IndexedImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height))};
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint8_t r = rgba[4 * i], g = rgba[4 * i + 1], b = rgba[4 * i + 2], a = rgba[4 * i + 3];
    if (a == 0) continue;  // wholly transparent: black, colour 0
    std::size_t nearest = 0;
    for (std::size_t c = 0; c < colours.size(); ++c) {
      if (SquaredDistance(colours[c], r, g, b) < SquaredDistance(colours[nearest], r, g, b)) nearest = c;
    }
    if (a == 255 && SquaredDistance(colours[nearest], r, g, b) == 0) {
      image.pixels[i] = static_cast<std::uint8_t>(nearest);
      continue;
    }
    const Rgb& best = colours[nearest];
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
