// Writing pages as image files. PGM: "P5\n<width> <height>\n255\n" (for a page exactly "P5\n320 200\n255\n") and one
// byte per pixel, the colour number. PNG: indexed, with the mode's palette, so colour numbers survive as palette
// indices.
//
// Files are written through WriteFileAtomically (tools/files/FileAccess.h): nothing half-written is ever
// left under the final name.
//
// Failures (thrown as Failure):
//   5  a malformed image (size does not match its pixels, a colour number above 15 for PNG), a
//      scale below 1 or an image past kLargestImagePixels
//   76 writing into a directory that does not exist (also a part of the path that is a file)
//   and the system's other errors as FailureCodeForErrno maps them (70 permission, 57 I/O, ...).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "display/Surface.h"
#include "tools/commands/Commands.h"

namespace vorn {

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // colour numbers, row-major
};

// The largest image the tools make or read: 8192 x 8192, a 25-times-scaled room view with room
// to spare; it bounds what a hostile file can make us allocate.
inline constexpr std::size_t kLargestImagePixels = std::size_t{1} << 26;

IndexedImage PageImage(const PageColours& page);
// What the user sees on the surface, with the palette it is shown in: the shown page in a graphics
// mode, the text screen's picture (640 x 400, TextPicture.h) in Text80.
struct ScreenImage {
  IndexedImage image;
  DisplayMode paletteMode = DisplayMode::Ega16;
};
ScreenImage CaptureScreen(const Surface& surface);
// Each pixel becomes a factor x factor square.
IndexedImage ScaleImage(const IndexedImage& image, int factor);
// Each pixel becomes a rectangle of xFactor x yFactor.
IndexedImage ScaleImage(const IndexedImage& image, int xFactor, int yFactor);
// The PNG palette holds the first 4 entries of `palette` when every colour number is below 4 (the
// Cga4 colours; an Ega16 picture of colours 0 ... 3 shows the same), else all 16; `paletteEntries`
// other than 0 fixes the count (16 for a tile of the 16-colour mode, whatever colours it uses).
void WriteImage(const std::filesystem::path& path, const IndexedImage& image, std::span<const Rgb, 16> palette,
                ImageFormat format, std::size_t paletteEntries = 0);
// The bytes of the image file WriteImage writes.
std::vector<std::uint8_t> EncodeImage(const IndexedImage& image, std::span<const Rgb, 16> palette, ImageFormat format,
                                      std::size_t paletteEntries = 0);
// Writes image file bytes to `path`, or to standard output for kStandardStream ("-").
void WriteImageBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// The image formats: what the command line calls them, the extension of the files written, what
// they may hold, and their writer. A new format is a row here (and a word of ImageFormat).
struct ImageFormatEntry {
  ImageFormat format;
  std::string_view name;         // the word of --format
  std::string_view extension;    // of the files export names itself
  std::string_view description;  // for --help
  bool tallPixels;               // may hold pictures of tall pixels (export's --aspect 4:3)
  std::vector<std::uint8_t> (*encode)(const IndexedImage& image, std::span<const Rgb, 16> palette,
                                      std::size_t paletteEntries);
};
// One row per format, in the order of ImageFormat.
extern const std::array<ImageFormatEntry, 2> ImageFormatTable;
const ImageFormatEntry& FindImageFormat(ImageFormat format);
std::optional<ImageFormat> FindImageFormatNamed(std::string_view name);

}  // namespace vorn
