#include "display/ImageBlock.h"

namespace vorn {
std::size_t ImageBlockSize(DisplayMode, int, int) { return 0; }
void PutImage(Surface&, int, int, std::span<const std::uint8_t>, PutAction) {}
void StoreImage(Surface&, int, int, int, int, std::span<std::uint8_t>) {}
}  // namespace vorn
