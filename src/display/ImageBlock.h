// Image blocks: stored pixel rectangles in the layout of the mode in force.
// Header: width in bits (pixels x bits per pixel of one plane: 2 in Cga4, 1 in Ega16), height,
// both 16-bit little-endian; then the rows, top first, each one plane row (Cga4) or four plane rows
// (Ega16, plane 0 first) of B = (width in bits + 7) / 8 bytes, with no padding.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "display/ByteLayout.h"
#include "display/Surface.h"

namespace vorn {

enum class PutAction : std::uint8_t { Or = 0, And = 1, InvertedCopy = 2, Copy = 3, ExclusiveOr = 4 };

// The header at the start of every block.
inline constexpr ByteField kBlockWidthBits{"width in bits", 0, 2};
inline constexpr ByteField kBlockHeight{"height", 2, 2};
inline constexpr std::size_t kImageBlockHeaderSize = 4;

// The layout of a mode's rows: 2 bits a pixel in one plane (Cga4), 1 bit in four planes (Ega16).
inline int BitsPerPixel(DisplayMode mode) { return mode == DisplayMode::Cga4 ? 2 : 1; }
inline int PlaneCount(DisplayMode mode) { return mode == DisplayMode::Ega16 ? 4 : 1; }
// The header's first word for a block w pixels wide.
inline std::uint16_t BlockWidthBits(DisplayMode mode, int width) {
  return static_cast<std::uint16_t>(width * BitsPerPixel(mode));
}
// B, the bytes of one plane row of a block w pixels wide.
inline std::size_t BlockRowBytes(DisplayMode mode, int width) {
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(BitsPerPixel(mode)) + 7) / 8;
}

// Bytes a block of w x h pixels takes in a graphics mode: 4 + h * planes * B.
std::size_t ImageBlockSize(DisplayMode mode, int width, int height);

// Pixel (x, y) of a block's rows (the bytes after its header, B = rowBytes bytes a plane row),
// for readers and writers of whole blocks; the caller keeps (x, y) inside the block. Ega16 keeps
// bit p of a colour in plane p, the leftmost pixel in a byte's top bit.
std::uint8_t BlockPixel(DisplayMode mode, std::span<const std::uint8_t> rows, std::size_t rowBytes, std::size_t x,
                        std::size_t y);
// Ors the colour's bits (the low 2 in Cga4, 4 in Ega16) into pixel (x, y): rows start zeroed.
void OrBlockPixel(DisplayMode mode, std::span<std::uint8_t> rows, std::size_t rowBytes, std::size_t x, std::size_t y,
                  std::uint8_t colour);
// Sets pixel (x, y) to the colour (its low 2 bits in Cga4, 4 in Ega16), changing no other bit.
void SetBlockPixel(DisplayMode mode, std::span<std::uint8_t> rows, std::size_t rowBytes, std::size_t x, std::size_t y,
                   std::uint8_t colour);

// Puts the block (its bytes from the header on; the span ends where the block's storage ends) with
// its top-left pixel at (x, y). The width in pixels is the header's width in bits divided by the
// bits per pixel, rounded down; rows are B bytes apart whatever that leaves over, and the unused
// bits of a row are never drawn. Fails with code 5, drawing nothing and leaving the cursor, when
// the span is shorter than the header, the block does not lie wholly on the screen, its rows reach
// past the end of the span, the action is none of the five, or the mode is Text80. Reads nothing
// outside the span. The graphics cursor becomes (x, y).
void PutImage(Surface& surface, int x, int y, std::span<const std::uint8_t> block, PutAction action);

// A 16 x 16 block decoded for putting many times (the room's tiles): Ega16 colour numbers, or the
// Cga4 rows shifted into the page's byte grid for one pixel position within a byte. The memo keeps
// the bytes, the mode and the shift it was decoded for and compares them on every put, decoding
// afresh when any differs, so it never goes stale whoever writes the block's storage.
inline constexpr int kMemoBlockSize = 16;
struct BlockMemo {
  std::array<std::uint8_t, kImageBlockHeaderSize + kMemoBlockSize * 4 * 2> source{};
  bool filled = false;
  DisplayMode mode = DisplayMode::Text80;
  int shift = 0;
  std::array<std::uint8_t, kMemoBlockSize * kMemoBlockSize> colours{};  // Ega16, row-major
  // Cga4: eight page bytes a row from the block's first, in memory order, with the block's pixels
  // and zero elsewhere, and which of their bits are the block's.
  std::array<std::uint64_t, kMemoBlockSize> cgaRows{};
  std::uint64_t cgaMask = 0;
  std::uint64_t checkedRun = 0;  // the run of puts it was last compared in (0: none)
};
// PutImage, with the same results and failures; a 16 x 16 block goes through the memo.
//
// `run` lets a caller that puts the same blocks many times (the cells of one room picture) skip
// the comparison: a memo compared with its block under a nonzero run number is not compared again
// under the same number. The caller passes one number only for puts between which nothing writes
// the blocks' bytes, each memo always with the same block, and a new number for the next such
// stretch; 0 compares on every put.
void PutImage(Surface& surface, int x, int y, std::span<const std::uint8_t> block, PutAction action, BlockMemo& memo,
              std::uint64_t run = 0);

// Stores the rectangle between the two corners (in either order) into `destination`. Fails with
// code 5, writing nothing, when the block does not fit in the destination, when its width in bits
// or its height does not fit the header's 16-bit words, or in Text80. Pixels off the screen are
// stored as colour 0; the page is not changed. The graphics cursor becomes (x2, y2), the second
// corner as given.
void StoreImage(Surface& surface, int x1, int y1, int x2, int y2, std::span<std::uint8_t> destination);

}  // namespace vorn
