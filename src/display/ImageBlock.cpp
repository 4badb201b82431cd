#include "display/ImageBlock.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <type_traits>

#include "display/Failure.h"

namespace vorn {
namespace {

using Wide = std::int64_t;

constexpr std::size_t kHeaderBytes = kImageBlockHeaderSize;

void RequireGraphics(const Surface& surface, const char* operation) {
  if (!IsGraphicsMode(surface.mode)) Fail(kBadRequest, std::string(operation) + " in text mode");
}

// The action is a template argument so that the row loops carry no switch.
template <PutAction action>
std::uint8_t Combine(std::uint8_t d, std::uint8_t s) {
  switch (action) {
    case PutAction::Or:
      return static_cast<std::uint8_t>(d | s);
    case PutAction::And:
      return static_cast<std::uint8_t>(d & s);
    case PutAction::InvertedCopy:
      return static_cast<std::uint8_t>(~s);
    case PutAction::Copy:
      return s;
    case PutAction::ExclusiveOr:
      return static_cast<std::uint8_t>(d ^ s);
  }
  return d;
}

// Calls `put` with the action as a compile-time constant (std::integral_constant), so that each
// action gets row loops of its own.
template <typename Put>
void WithAction(PutAction action, Put&& put) {
  switch (action) {
    case PutAction::Or:
      return put(std::integral_constant<PutAction, PutAction::Or>{});
    case PutAction::And:
      return put(std::integral_constant<PutAction, PutAction::And>{});
    case PutAction::InvertedCopy:
      return put(std::integral_constant<PutAction, PutAction::InvertedCopy>{});
    case PutAction::Copy:
      return put(std::integral_constant<PutAction, PutAction::Copy>{});
    case PutAction::ExclusiveOr:
      return put(std::integral_constant<PutAction, PutAction::ExclusiveOr>{});
  }
}

// The same on a word of pixels: eight Ega16 colour bytes (inverting the low 4 bits of each), or
// up to 32 Cga4 pixels (inverting every bit).
template <PutAction action, std::uint64_t kInverted = 0x0F0F0F0F0F0F0F0FULL>
std::uint64_t Combine8(std::uint64_t d, std::uint64_t s) {
  switch (action) {
    case PutAction::Or:
      return d | s;
    case PutAction::And:
      return d & s;
    case PutAction::InvertedCopy:
      return s ^ kInverted;
    case PutAction::Copy:
      return s;
    case PutAction::ExclusiveOr:
      return d ^ s;
  }
  return d;
}

// A plane byte spread over eight pixel bytes, one table per plane: byte i (in memory order) of
// entry v of table p holds bit 7 - i of v (the leftmost pixel first) at bit p, so the four tables'
// entries for the plane bytes of a byte column or together into its eight colour numbers.
using PlaneSpread = std::array<std::array<std::uint64_t, 256>, 4>;
constexpr PlaneSpread MakePlaneSpread() {
  PlaneSpread tables{};
  for (int p = 0; p < 4; ++p) {
    for (int v = 0; v < 256; ++v) {
      // The word whose memory bytes are the eight pixels, built with shifts: the browser build's
      // library has no std::bit_cast.
      std::uint64_t word = 0;
      for (int i = 0; i < 8; ++i) {
        const int shift = std::endian::native == std::endian::little ? 8 * i : 8 * (7 - i);
        word |= static_cast<std::uint64_t>(((v >> (7 - i)) & 1) << p) << shift;
      }
      tables[static_cast<std::size_t>(p)][static_cast<std::size_t>(v)] = word;
    }
  }
  return tables;
}
constexpr PlaneSpread kPlaneSpread = MakePlaneSpread();

// A big-endian word's value as the word whose memory bytes are its bytes, most significant first.
std::uint64_t ToMemoryOrder(std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

// Cga4: each block row is shifted into the page's byte grid and combined a byte at a time; the
// masks keep the page pixels left of x, right of the block's last column, and under a row's unused
// low bits.
template <PutAction action>
void PutCgaRows(Surface& surface, int x, int y, int w, int h, std::size_t rowBytes, const std::uint8_t* rows) {
  const int shift = 2 * (x & 3);
  const int firstByte = x >> 2;
  const int lastByte = (x + w - 1) >> 2;
  const int count = lastByte - firstByte + 1;
  const auto headMask = static_cast<std::uint8_t>(0xFF >> shift);
  const auto tailMask = static_cast<std::uint8_t>(0xFF << CgaPixelShift(x + w - 1));
  const int rowBits = shift + 2 * w;
  if (rowBits <= 64) {
    // Narrow blocks (tiles are 16 wide): the row and the page bytes under it as one big-endian word.
    const std::size_t used = (2 * static_cast<std::size_t>(w) + 7) / 8;  // <= rowBytes
    const std::uint64_t mask =
        (~std::uint64_t{0} >> shift) & (rowBits == 64 ? ~std::uint64_t{0} : ~(~std::uint64_t{0} >> rowBits));
    // Eight page bytes from dst on always lie inside the 16384 (the last visible byte is 16191);
    // the bytes past the block's are written back unchanged. The combining works on the page
    // bytes in memory order, so only the block row is turned around.
    const std::uint64_t memoryMask = ToMemoryOrder(mask);
    const auto putRow = [&](int r, std::uint64_t s) {
      std::uint8_t* dst = surface.cgaMemory.data() + CgaByteOffset(x, y + r);
      std::uint64_t d;
      std::memcpy(&d, dst, 8);
      const std::uint64_t m = ToMemoryOrder(s >> shift);
      d = (d & ~memoryMask) | (Combine8<action, ~std::uint64_t{0}>(d, m) & memoryMask);
      std::memcpy(dst, &d, 8);
    };
    if (used == 4) {
      // Blocks 13 ... 16 pixels wide, as every tile is: each row one 32-bit load.
      for (int r = 0; r < h; ++r) {
        std::uint32_t word;
        std::memcpy(&word, rows + static_cast<std::size_t>(r) * rowBytes, 4);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
        putRow(r, std::uint64_t{word} << 32);
      }
      return;
    }
    for (int r = 0; r < h; ++r) {
      const std::uint8_t* src = rows + static_cast<std::size_t>(r) * rowBytes;
      std::uint64_t s = 0;
      for (std::size_t j = 0; j < used; ++j) s |= std::uint64_t{src[j]} << (56 - 8 * j);
      putRow(r, s);
    }
    return;
  }
  for (int r = 0; r < h; ++r) {
    const std::uint8_t* src = rows + static_cast<std::size_t>(r) * rowBytes;
    std::uint8_t* dst = surface.cgaMemory.data() + CgaByteOffset(x, y + r);
    // Source bits for page byte j: the tail of block byte j - 1 and the head of block byte j. Only
    // block bytes 0 ... count - 1 with index < rowBytes exist; the rest count as 0 and are masked.
    unsigned carry = 0;
    for (int j = 0; j < count; ++j) {
      const unsigned cur = static_cast<std::size_t>(j) < rowBytes ? src[j] : 0u;
      const auto s = static_cast<std::uint8_t>(((carry << 8 | cur) >> shift) & 0xFF);
      carry = cur;
      std::uint8_t mask = 0xFF;
      if (j == 0) mask &= headMask;
      if (j == count - 1) mask &= tailMask;
      const std::uint8_t d = dst[j];
      dst[j] = static_cast<std::uint8_t>((d & ~mask) | (Combine<action>(d, s) & mask));
    }
  }
}

// Ega16: eight pixels at a time from the four plane bytes of one byte column, combined with the
// page as one 64-bit word; the pixels of a last, partial column are stored one by one.
template <PutAction action>
void PutEgaRows(Surface& surface, int x, int y, int w, int h, std::size_t rowBytes, const std::uint8_t* rows) {
  std::uint8_t* page = EgaPage(surface, surface.drawPage).data();
  const auto whole = static_cast<std::size_t>(w / 8);
  const auto partial = static_cast<std::size_t>(w % 8);
  const auto column = [&](const std::uint8_t* planes, std::size_t b) {
    return kPlaneSpread[0][planes[b]] | kPlaneSpread[1][planes[rowBytes + b]] |
           kPlaneSpread[2][planes[2 * rowBytes + b]] | kPlaneSpread[3][planes[3 * rowBytes + b]];
  };
  std::uint8_t* dst = page + static_cast<std::size_t>(y * kScreenWidth + x);
  if (rowBytes == 2 && whole == 2) {
    // Sixteen pixels a row, as every tile has: both columns straight from the row's eight bytes.
    for (int r = 0; r < h; ++r, rows += 8, dst += kScreenWidth) {
      const std::uint64_t left =
          kPlaneSpread[0][rows[0]] | kPlaneSpread[1][rows[2]] | kPlaneSpread[2][rows[4]] | kPlaneSpread[3][rows[6]];
      const std::uint64_t right =
          kPlaneSpread[0][rows[1]] | kPlaneSpread[1][rows[3]] | kPlaneSpread[2][rows[5]] | kPlaneSpread[3][rows[7]];
      std::uint64_t d[2];
      std::memcpy(d, dst, 16);
      d[0] = Combine8<action>(d[0], left);
      d[1] = Combine8<action>(d[1], right);
      std::memcpy(dst, d, 16);
    }
    return;
  }
  for (int r = 0; r < h; ++r, dst += kScreenWidth - 8 * static_cast<int>(whole)) {
    const std::uint8_t* planes = rows + static_cast<std::size_t>(r) * 4 * rowBytes;
    for (std::size_t b = 0; b < whole; ++b, dst += 8) {
      std::uint64_t d;
      std::memcpy(&d, dst, 8);
      d = Combine8<action>(d, column(planes, b));
      std::memcpy(dst, &d, 8);
    }
    if (partial != 0) {
      std::uint64_t d = 0;
      for (std::size_t i = 0; i < partial; ++i) d |= std::uint64_t{dst[i]} << (8 * i);
      d = Combine8<action>(d, column(planes, whole));
      for (std::size_t i = 0; i < partial; ++i) dst[i] = static_cast<std::uint8_t>(d >> (8 * i));
    }
  }
}

template <PutAction action>
void PutRows(Surface& surface, int x, int y, int w, int h, std::size_t rowBytes, const std::uint8_t* rows) {
  if (surface.mode == DisplayMode::Cga4) {
    PutCgaRows<action>(surface, x, y, w, h, rowBytes, rows);
  } else {
    PutEgaRows<action>(surface, x, y, w, h, rowBytes, rows);
  }
}

}  // namespace

std::size_t ImageBlockSize(DisplayMode mode, int width, int height) {
  const std::size_t rowBytes = BlockRowBytes(mode, width);
  return kHeaderBytes + static_cast<std::size_t>(height) * static_cast<std::size_t>(PlaneCount(mode)) * rowBytes;
}

namespace {

struct BlockShape {
  int w;
  int h;
  std::size_t rowBytes;
};

// The failures of a put, kept out of line: the checks run for every tile of every room picture.
[[noreturn, gnu::cold, gnu::noinline]] void FailOffScreen(int x, int y, int w, int h) {
  Fail(kBadRequest, "image block of " + std::to_string(w) + " x " + std::to_string(h) + " at (" + std::to_string(x) +
                        ", " + std::to_string(y) + ") leaves the screen");
}
[[noreturn, gnu::cold, gnu::noinline]] void FailShortBlock(std::size_t needed, std::size_t size) {
  Fail(kBadRequest, "image block of " + std::to_string(needed) + " bytes with only " + std::to_string(size) + " left");
}
[[noreturn, gnu::cold, gnu::noinline]] void FailAction(PutAction action) {
  Fail(kBadRequest, "image put action " + std::to_string(static_cast<int>(action)));
}
[[noreturn, gnu::cold, gnu::noinline]] void FailPut(const char* why) { Fail(kBadRequest, why); }

// The checks every put makes before it draws anything.
BlockShape CheckedShape(const Surface& surface, int x, int y, std::span<const std::uint8_t> block, PutAction action) {
  if (!IsGraphicsMode(surface.mode)) FailPut("image put in text mode");
  if (block.size() < kHeaderBytes) FailPut("image block shorter than its header");
  const std::uint16_t widthBits = ReadWord(block, kBlockWidthBits.offset);
  const int h = ReadWord(block, kBlockHeight.offset);
  const int w = widthBits / BitsPerPixel(surface.mode);
  if (x < 0 || y < 0 || Wide{x} + w - 1 > kScreenWidth - 1 || Wide{y} + h - 1 > kScreenHeight - 1) {
    FailOffScreen(x, y, w, h);
  }
  const std::size_t rowBytes = (std::size_t{widthBits} + 7) / 8;
  const std::size_t needed = kHeaderBytes + static_cast<std::size_t>(h) * PlaneCount(surface.mode) * rowBytes;
  if (needed > block.size()) FailShortBlock(needed, block.size());
  if (w > 0 && h > 0 && static_cast<std::uint8_t>(action) > static_cast<std::uint8_t>(PutAction::ExclusiveOr)) {
    FailAction(action);
  }
  return {w, h, rowBytes};
}

void EndPut(Surface& surface, int x, int y, const BlockShape& shape) {
  if (shape.w > 0 && shape.h > 0) Touch(surface);
  surface.pen.x = static_cast<std::int16_t>(x);
  surface.pen.y = static_cast<std::int16_t>(y);
}

template <PutAction action>
void PutColourRows(Surface& surface, int x, int y, const std::uint8_t* colours) {
  std::uint8_t* dst = EgaPage(surface, surface.drawPage).data() + static_cast<std::size_t>(y * kScreenWidth + x);
  for (int r = 0; r < kMemoBlockSize; ++r, colours += kMemoBlockSize, dst += kScreenWidth) {
    std::uint64_t d[2];
    std::uint64_t s[2];
    std::memcpy(d, dst, 16);
    std::memcpy(s, colours, 16);
    d[0] = Combine8<action>(d[0], s[0]);
    d[1] = Combine8<action>(d[1], s[1]);
    std::memcpy(dst, d, 16);
  }
}

}  // namespace

void PutImage(Surface& surface, int x, int y, std::span<const std::uint8_t> block, PutAction action) {
  const BlockShape shape = CheckedShape(surface, x, y, block, action);
  if (shape.w > 0 && shape.h > 0) {
    const std::uint8_t* rows = block.data() + kHeaderBytes;
    WithAction(action,
               [&](auto act) { PutRows<decltype(act)::value>(surface, x, y, shape.w, shape.h, shape.rowBytes, rows); });
  }
  EndPut(surface, x, y, shape);
}

namespace {

template <PutAction action>
void PutMemoColours(Surface& surface, int x, int y, const BlockMemo& memo) {
  PutColourRows<action>(surface, x, y, memo.colours.data());
}

template <PutAction action>
void PutMemoCgaRows(Surface& surface, int x, int y, const BlockMemo& memo) {
  // The rows are pre-masked, so or and exclusive-or need no mask; eight page bytes from the block's
  // first always lie inside the 16384, as in PutCgaRows.
  std::uint8_t* const memory = surface.cgaMemory.data();
  std::size_t offset = CgaByteOffset(x, y);
  for (int r = 0; r < kMemoBlockSize; ++r) {
    std::uint64_t d;
    std::memcpy(&d, memory + offset, 8);
    const std::uint64_t s = memo.cgaRows[static_cast<std::size_t>(r)];
    if constexpr (action == PutAction::Or || action == PutAction::ExclusiveOr) {
      d = Combine8<action, ~std::uint64_t{0}>(d, s);
    } else {
      d = (d & ~memo.cgaMask) | (Combine8<action, ~std::uint64_t{0}>(d, s) & memo.cgaMask);
    }
    std::memcpy(memory + offset, &d, 8);
    offset = ((y + r) & 1) != 0 ? offset - kCgaOddBank + kCgaRowBytes : offset + kCgaOddBank;
  }
}

// The memo's rows at (x, y), the memo made for the surface's mode.
void PutMemoRows(Surface& surface, int x, int y, PutAction action, const BlockMemo& memo) {
  if (surface.mode == DisplayMode::Ega16) {
    WithAction(action, [&](auto act) { PutMemoColours<decltype(act)::value>(surface, x, y, memo); });
  } else {
    WithAction(action, [&](auto act) { PutMemoCgaRows<decltype(act)::value>(surface, x, y, memo); });
  }
}

void DecodeMemo(BlockMemo& memo, DisplayMode mode, int shift, std::span<const std::uint8_t> source) {
  std::copy(source.begin(), source.end(), memo.source.begin());
  memo.mode = mode;
  memo.shift = shift;
  memo.filled = true;
  const std::span<const std::uint8_t> rows = source.subspan(kHeaderBytes);
  if (mode == DisplayMode::Ega16) {
    for (std::size_t r = 0; r < kMemoBlockSize; ++r) {
      for (std::size_t c = 0; c < kMemoBlockSize; ++c) {
        memo.colours[r * kMemoBlockSize + c] = BlockPixel(mode, rows, 2, c, r);
      }
    }
    return;
  }
  const std::uint64_t mask = (~std::uint64_t{0} >> shift) & ~(~std::uint64_t{0} >> (shift + 2 * kMemoBlockSize));
  memo.cgaMask = ToMemoryOrder(mask);
  for (std::size_t r = 0; r < kMemoBlockSize; ++r) {
    std::uint64_t s = 0;
    for (std::size_t j = 0; j < 4; ++j) s |= std::uint64_t{rows[4 * r + j]} << (56 - 8 * j);
    memo.cgaRows[r] = ToMemoryOrder((s >> shift) & mask);
  }
}

}  // namespace

namespace {

// A put through a memo not yet compared in this run: every check of PutImage, and the memo made
// again when its block, mode or shift changed.
[[gnu::noinline]] void PutComparingMemo(Surface& surface, int x, int y, std::span<const std::uint8_t> block,
                                        PutAction action, BlockMemo& memo, std::uint64_t run) {
  const BlockShape shape = CheckedShape(surface, x, y, block, action);
  const std::size_t planeBytes = surface.mode == DisplayMode::Ega16 ? 2 : 4;
  if (shape.w != kMemoBlockSize || shape.h != kMemoBlockSize || shape.rowBytes != planeBytes) {
    PutImage(surface, x, y, block, action);
    return;
  }
  const int shift = surface.mode == DisplayMode::Cga4 ? 2 * (x & 3) : 0;
  const std::span<const std::uint8_t> source =
      block.first(kHeaderBytes + kMemoBlockSize * static_cast<std::size_t>(PlaneCount(surface.mode)) * planeBytes);
  if (!memo.filled || memo.mode != surface.mode || memo.shift != shift ||
      !std::equal(source.begin(), source.end(), memo.source.begin())) {
    DecodeMemo(memo, surface.mode, shift, source);
  }
  memo.checkedRun = run;
  PutMemoRows(surface, x, y, action, memo);
  EndPut(surface, x, y, shape);
}

}  // namespace

void PutImage(Surface& surface, int x, int y, std::span<const std::uint8_t> block, PutAction action, BlockMemo& memo,
              std::uint64_t run) {
  const int shift = surface.mode == DisplayMode::Cga4 ? 2 * (x & 3) : 0;
  if (run == 0 || memo.checkedRun != run || memo.mode != surface.mode || memo.shift != shift) {
    PutComparingMemo(surface, x, y, block, action, memo, run);
    return;
  }
  // The block passed every check of its shape at this run's first put and is unchanged since: only
  // the place and the action are new.
  if (x < 0 || y < 0 || x > kScreenWidth - kMemoBlockSize || y > kScreenHeight - kMemoBlockSize) {
    FailOffScreen(x, y, kMemoBlockSize, kMemoBlockSize);
  }
  if (static_cast<std::uint8_t>(action) > static_cast<std::uint8_t>(PutAction::ExclusiveOr)) FailAction(action);
  PutMemoRows(surface, x, y, action, memo);
  EndPut(surface, x, y, {kMemoBlockSize, kMemoBlockSize, 0});
}

std::uint8_t BlockPixel(DisplayMode mode, std::span<const std::uint8_t> rows, std::size_t rowBytes, std::size_t x,
                        std::size_t y) {
  const std::size_t rowStart = y * static_cast<std::size_t>(PlaneCount(mode)) * rowBytes;
  if (mode == DisplayMode::Cga4) {
    return static_cast<std::uint8_t>((rows[rowStart + x / 4] >> CgaPixelShift(static_cast<int>(x & 3))) & 3);
  }
  int colour = 0;
  for (std::size_t p = 0; p < 4; ++p) colour |= ((rows[rowStart + p * rowBytes + x / 8] >> (7 - x % 8)) & 1) << p;
  return static_cast<std::uint8_t>(colour);
}

void OrBlockPixel(DisplayMode mode, std::span<std::uint8_t> rows, std::size_t rowBytes, std::size_t x, std::size_t y,
                  std::uint8_t colour) {
  const std::size_t rowStart = y * static_cast<std::size_t>(PlaneCount(mode)) * rowBytes;
  if (mode == DisplayMode::Cga4) {
    rows[rowStart + x / 4] |= static_cast<std::uint8_t>((colour & 3) << CgaPixelShift(static_cast<int>(x & 3)));
    return;
  }
  for (std::size_t p = 0; p < 4; ++p) {
    if ((colour >> p) & 1) rows[rowStart + p * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
}

void SetBlockPixel(DisplayMode mode, std::span<std::uint8_t> rows, std::size_t rowBytes, std::size_t x, std::size_t y,
                   std::uint8_t colour) {
  const std::size_t rowStart = y * static_cast<std::size_t>(PlaneCount(mode)) * rowBytes;
  if (mode == DisplayMode::Cga4) {
    const int shift = CgaPixelShift(static_cast<int>(x & 3));
    std::uint8_t& byte = rows[rowStart + x / 4];
    byte = static_cast<std::uint8_t>((byte & ~(3 << shift)) | ((colour & 3) << shift));
    return;
  }
  const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
  for (std::size_t p = 0; p < 4; ++p) {
    std::uint8_t& byte = rows[rowStart + p * rowBytes + x / 8];
    byte = static_cast<std::uint8_t>(((colour >> p) & 1) ? (byte | bit) : (byte & ~bit));
  }
}

void StoreImage(Surface& surface, int x1, int y1, int x2, int y2, std::span<std::uint8_t> destination) {
  RequireGraphics(surface, "image store");
  const Wide left = std::min(x1, x2);
  const Wide top = std::min(y1, y2);
  const Wide w = Wide{std::max(x1, x2)} - left + 1;
  const Wide h = Wide{std::max(y1, y2)} - top + 1;
  const int bitsPerPixel = BitsPerPixel(surface.mode);
  const int planes = PlaneCount(surface.mode);
  // The header keeps width in bits and height in 16 bits each; a wider or taller rectangle has no
  // block to go into.
  if (w * bitsPerPixel > 0xFFFF || h > 0xFFFF) {
    Fail(kBadRequest, "rectangle of " + std::to_string(w) + " x " + std::to_string(h) + " too large for a block");
  }
  const auto rowBytes = static_cast<std::size_t>((w * bitsPerPixel + 7) / 8);
  const std::size_t needed = kHeaderBytes + static_cast<std::size_t>(h) * static_cast<std::size_t>(planes) * rowBytes;
  if (needed > destination.size()) {
    Fail(kBadRequest, "stored rectangle needs " + std::to_string(needed) + " bytes, " +
                          std::to_string(destination.size()) + " available");
  }
  WriteField(destination, 0, kBlockWidthBits, static_cast<std::uint16_t>(w * bitsPerPixel));
  WriteField(destination, 0, kBlockHeight, static_cast<std::uint16_t>(h));
  const std::span<std::uint8_t> rows = destination.subspan(kHeaderBytes, needed - kHeaderBytes);
  std::fill(rows.begin(), rows.end(), std::uint8_t{0});
  // Only the on-screen part of the rectangle is read; everything else stays colour 0.
  const Wide xFrom = std::max<Wide>(left, 0);
  const Wide xTo = std::min<Wide>(left + w - 1, kScreenWidth - 1);
  const Wide yFrom = std::max<Wide>(top, 0);
  const Wide yTo = std::min<Wide>(top + h - 1, kScreenHeight - 1);
  for (Wide py = yFrom; py <= yTo; ++py) {
    for (Wide px = xFrom; px <= xTo; ++px) {
      const std::uint8_t colour = GetPixel(surface, static_cast<int>(px), static_cast<int>(py));
      OrBlockPixel(surface.mode, rows, rowBytes, static_cast<std::size_t>(px - left),
                   static_cast<std::size_t>(py - top), colour);
    }
  }
  surface.pen.x = static_cast<std::int16_t>(x2);
  surface.pen.y = static_cast<std::int16_t>(y2);
}

}  // namespace vorn
