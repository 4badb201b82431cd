/*
 * Checks, scales and encodes pictures of colour numbers, then writes the bytes to a file or
 * standard output. WriteImage runs the whole path: EncodeImage checks the size against the pixels,
 * picks a row of ImageFormatTable and calls its encoder, and WriteImageBytes delivers the result.
 * The encoders do not repeat the size check, so they are reached through EncodeImage. Nothing is
 * written until encoding has succeeded.
 */
#include "tools/formats/ImageFile.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <system_error>

#include "data/Files.h"
#include "display/Failure.h"
#include "display/TextPicture.h"
#include "tools/files/FileAccess.h"

namespace vorn {

namespace {

namespace fs = std::filesystem;

std::string SystemMessage(int error) { return std::generic_category().message(error); }

void CheckImage(const IndexedImage& image) {
  // Zero and negative sizes are refused first, which keeps the casts from turning a negative width
  // into a huge one; a 2 x 3 image must hold exactly 6 pixels.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    Fail(kBadRequest, "an image of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                          " cannot hold " + std::to_string(image.pixels.size()) + " pixels");
  }
}

// The palette and entry count are unnamed because a PGM stores the colour numbers themselves; the
// parameters are there to match the encode pointer of the table.
std::vector<std::uint8_t> EncodePgm(const IndexedImage& image, std::span<const Rgb, 16>, std::size_t) {
  const std::string header = "P5\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
  std::vector<std::uint8_t> bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), image.pixels.begin(), image.pixels.end());
  return bytes;
}

std::vector<std::uint8_t> EncodePng(const IndexedImage& image, std::span<const Rgb, 16> palette,
                                    std::size_t paletteEntries) {
  const std::uint8_t largest = *std::max_element(image.pixels.begin(), image.pixels.end());
  if (largest >= palette.size()) {
    Fail(kBadRequest, "colour number " + std::to_string(largest) + " has no palette entry");
  }
  // A count from the caller wins, capped at 16. Without one, a largest colour of 3 gives 4 entries
  // and a largest of 5 gives 16. The second check is needed because a fixed count can be too
  // small: 4 entries cannot show colour 5.
  const std::size_t entries = paletteEntries != 0 ? std::min(paletteEntries, palette.size())
                              : largest < 4       ? 4
                                                  : palette.size();
  if (largest >= entries) Fail(kBadRequest, "colour number " + std::to_string(largest) + " has no palette entry");
  std::array<std::uint8_t, 3 * 16> colourMap{};
  for (std::size_t i = 0; i < entries; ++i) {
    colourMap[3 * i] = palette[i].r;
    colourMap[3 * i + 1] = palette[i].g;
    colourMap[3 * i + 2] = palette[i].b;
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB_COLORMAP;
  png.colormap_entries = static_cast<png_uint_32>(entries);
  png_alloc_size_t size = 0;
  std::vector<std::uint8_t> bytes;
  // The first call only measures, filling size; the second writes into a buffer of that size and
  // stores the real length. Either failure leaves size at 0, which the test below takes as the
  // error.
  if (png_image_write_get_memory_size(png, size, 0, image.pixels.data(), image.width, colourMap.data())) {
    bytes.resize(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), image.width, colourMap.data())) {
      size = 0;
    }
  }
  if (size == 0) {
    const std::string message = png.message;
    png_image_free(&png);
    Fail(kBadRequest, "cannot encode a PNG: " + message);
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace

IndexedImage PageImage(const PageColours& page) { return {kScreenWidth, kScreenHeight, {page.begin(), page.end()}}; }

ScreenImage CaptureScreen(const Surface& surface) {
  const auto shown = std::make_unique<ShownPicture>();
  TakeShownPicture(surface, *shown);
  // A surface that is not in a graphics mode has its picture shown with the Ega16 palette.
  return {{shown->width, shown->height, {shown->colours.begin(), shown->colours.end()}},
          IsGraphicsMode(surface.mode) ? surface.mode : DisplayMode::Ega16};
}

IndexedImage ScaleImage(const IndexedImage& image, int factor) { return ScaleImage(image, factor, factor); }

IndexedImage ScaleImage(const IndexedImage& image, int xFactor, int yFactor) {
  CheckImage(image);
  if (xFactor < 1 || yFactor < 1) {
    Fail(kBadRequest, "scale " + std::to_string(std::min(xFactor, yFactor)) + " is not 1 or more");
  }
  // The sides are computed in 64 bits and tested one by one before they are multiplied: two ints
  // give less than 2^62, and two sides of at most 2^26 give at most 2^52, so no product wraps.
  const auto width = static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(xFactor);
  const auto height = static_cast<std::uint64_t>(image.height) * static_cast<std::uint64_t>(yFactor);
  if (width > kLargestImagePixels || height > kLargestImagePixels || width * height > kLargestImagePixels) {
    Fail(kBadRequest, "scale " + std::to_string(xFactor) + " makes an image larger than the tools handle");
  }
  IndexedImage scaled{.width = static_cast<int>(width), .height = static_cast<int>(height), .pixels = {}};
  scaled.pixels.reserve(width * height);
  const auto factorSize = static_cast<std::size_t>(xFactor);
  // Each source row is widened once and then copied yFactor - 1 times. A row 1 2 with factors 2
  // and 3 becomes 1 1 2 2, followed by two copies of it.
  for (int y = 0; y < image.height; ++y) {
    const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
    const std::size_t rowStart = scaled.pixels.size();
    for (auto pixel = row; pixel != row + image.width; ++pixel)
      scaled.pixels.insert(scaled.pixels.end(), factorSize, *pixel);
    for (int copy = 1; copy < yFactor; ++copy) {
      scaled.pixels.insert(scaled.pixels.end(), scaled.pixels.begin() + static_cast<std::ptrdiff_t>(rowStart),
                           scaled.pixels.begin() + static_cast<std::ptrdiff_t>(rowStart + width));
    }
  }
  return scaled;
}

std::vector<std::uint8_t> EncodeImage(const IndexedImage& image, std::span<const Rgb, 16> palette, ImageFormat format,
                                      std::size_t paletteEntries) {
  CheckImage(image);
  return FindImageFormat(format).encode(image, palette, paletteEntries);
}

void WriteImageBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  if (path != kStandardStream) {
    WriteFileAtomically(path, bytes);
    return;
  }
  // fflush is part of the test because fwrite may only fill the buffer, and a full disk would show
  // up later. errno is saved before the message is built.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
    const int error = errno;
    Fail(kDeviceIo, "standard output: " + SystemMessage(error));
  }
}

void WriteImage(const std::filesystem::path& path, const IndexedImage& image, std::span<const Rgb, 16> palette,
                ImageFormat format, std::size_t paletteEntries) {
  WriteImageBytes(path, EncodeImage(image, palette, format, paletteEntries));
}

const std::array<ImageFormatEntry, 2> ImageFormatTable{{
    {ImageFormat::Png, "png", ".png", "indexed, the mode's palette", true, EncodePng},
    // A PGM holds colour numbers one to a pixel, for comparing pictures pixel by pixel.
    {ImageFormat::Pgm, "pgm", ".pgm", "colour numbers", false, EncodePgm},
}};

const ImageFormatEntry& FindImageFormat(ImageFormat format) {
  for (const ImageFormatEntry& entry : ImageFormatTable) {
    if (entry.format == format) return entry;
  }
  Fail(kBadRequest, "no image format " + std::to_string(static_cast<int>(format)));
}

// The match is exact, so PNG in capitals finds nothing; nullopt leaves the message to the caller.
std::optional<ImageFormat> FindImageFormatNamed(std::string_view name) {
  for (const ImageFormatEntry& entry : ImageFormatTable) {
    if (entry.name == name) return entry.format;
  }
  return std::nullopt;
}

}  // namespace vorn
