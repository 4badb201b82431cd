// Writing pages as image files. PGM: exactly "P5\n320 200\n255\n" and one byte per pixel, the
// colour number. PNG: indexed, with the mode's palette, so colour numbers survive. Files are
// written under a temporary name in the same directory and renamed, so nothing half-written is
// left under the final name. Failures throw Failure with the code of the system error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "display/Surface.h"
#include "tools/Commands.h"

namespace vorn {

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // colour numbers, row-major
};

IndexedImage PageImage(const PageColours& page);
IndexedImage ScaleImage(const IndexedImage& image, int factor);
void WriteImage(const std::filesystem::path& path, const IndexedImage& image, std::span<const Rgb, 16> palette,
                ImageFormat format);
// Reads an indexed PNG (palette indices kept) or a P5 PGM; for tests and the pack tool.
IndexedImage ReadImage(const std::filesystem::path& path);

}  // namespace vorn
