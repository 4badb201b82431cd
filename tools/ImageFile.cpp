#include "tools/ImageFile.h"

namespace vorn {
IndexedImage PageImage(const PageColours& page) { return {320, 200, {page.begin(), page.end()}}; }
IndexedImage ScaleImage(const IndexedImage& image, int) { return image; }
void WriteImage(const std::filesystem::path&, const IndexedImage&, std::span<const Rgb, 16>, ImageFormat) {}
IndexedImage ReadImage(const std::filesystem::path&) { return {}; }
}  // namespace vorn
