#include "display/Lines.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vorn {
namespace {

// Coordinates arrive as int; their differences and the error term (four times a difference) need
// more than 32 bits once points lie far outside the 16-bit range.
using Wide = std::int64_t;

constexpr Wide kLastX = kScreenWidth - 1;
constexpr Wide kLastY = kScreenHeight - 1;

// Products of a difference and a step number: beyond 64 bits for points far outside the 16-bit
// range (ints up to 2^31), so they are formed in 128 bits.
using Product = __int128;

template <typename Int>
Wide FloorDiv(Int a, Int b) {  // b > 0; the quotient is a step count and fits
  const Int q = a / b;
  return static_cast<Wide>((a % b != 0 && a < 0) ? q - 1 : q);
}

// Writes on-screen pixels of the drawing page; the caller touches the surface once at the end.
struct EgaWriter {
  std::uint8_t* page;
  std::uint8_t colour;
  void operator()(Wide x, Wide y) const { page[y * kScreenWidth + x] = colour; }
  void Row(int x1, int x2, int y) const {  // x1 <= x2
    // Eight pixels a store, the last store overlapping: the strokes of lettering are a few pixels
    // long, too short for what a memset of unknown length sets up.
    std::uint8_t* const at = page + y * kScreenWidth + x1;
    const auto n = static_cast<std::size_t>(x2 - x1 + 1);
    const std::uint8_t c = colour;
    if (n < 8) {
      for (std::size_t i = 0; i < n; ++i) at[i] = c;
      return;
    }
    const std::uint64_t eight = c * 0x0101010101010101ULL;
    for (std::size_t i = 0; i + 8 < n; i += 8) std::memcpy(at + i, &eight, 8);
    std::memcpy(at + n - 8, &eight, 8);
  }
  void Column(int x, int y1, int y2) const {  // y1 <= y2
    const std::uint8_t c = colour;
    for (std::uint8_t* at = page + y1 * kScreenWidth + x; y1 <= y2; ++y1, at += kScreenWidth) *at = c;
  }
};

struct CgaWriter {
  std::uint8_t* memory;
  std::uint8_t fourPixels;  // the colour in all four pixel positions of a byte
  void operator()(Wide x, Wide y) const {
    std::uint8_t& byte = memory[CgaByteOffset(static_cast<int>(x), static_cast<int>(y))];
    const auto mask = static_cast<std::uint8_t>(0xC0 >> (2 * (x & 3)));
    byte = static_cast<std::uint8_t>((byte & ~mask) | (fourPixels & mask));
  }
  void Blend(std::uint8_t& byte, std::uint8_t mask) const {
    byte = static_cast<std::uint8_t>((byte & ~mask) | (fourPixels & mask));
  }
  void Row(int x1, int x2, int y) const {  // x1 <= x2
    std::uint8_t* row = memory + CgaByteOffset(0, y);
    const int first = x1 >> 2;
    const int last = x2 >> 2;
    const auto headMask = static_cast<std::uint8_t>(0xFF >> (2 * (x1 & 3)));
    const auto tailMask = static_cast<std::uint8_t>(0xFF << CgaPixelShift(x2));
    if (first == last) {
      Blend(row[first], static_cast<std::uint8_t>(headMask & tailMask));
      return;
    }
    Blend(row[first], headMask);
    std::memset(row + first + 1, fourPixels, static_cast<std::size_t>(last - first - 1));
    Blend(row[last], tailMask);
  }
  void Column(int x, int y1, int y2) const {  // y1 <= y2
    const auto mask = static_cast<std::uint8_t>(0xC0 >> (2 * (x & 3)));
    for (; y1 <= y2; ++y1) Blend(memory[CgaByteOffset(x, y1)], mask);
  }
};

// One segment traced from (x0, y0), the endpoint with the smaller x, to the other end. Pixel k of
// the trace (k = 0 ... major) lies k steps along the major axis and q(k) steps along the minor one,
// where q(k) = floor((4 minor k - major) / (4 major)) + 1 is what the error term 4 minor - major,
// stepped pixel by pixel, yields. The closed form lets a clipped trace start at its first on-screen
// pixel with the error it would have had there, so a segment spanning the whole 16-bit range costs
// no more than its visible part.
struct Trace {
  Wide x0, y0;
  Wide xEnd, yEnd;
  Wide ySign;         // +1 or -1: the direction of y steps
  Wide major, minor;  // the larger and the smaller of dx and dy
  bool xMajor;        // dy < dx: one pixel per column

  Wide MinorAt(Wide k) const {
    if (major == 0) return 0;
    // 64-bit division whenever the product fits (always for 16-bit points); 128 bits otherwise.
    if (major <= kNarrow) return FloorDiv(4 * minor * k - major, 4 * major) + 1;
    return FloorDiv(Product{4} * minor * k - major, Product{4} * major) + 1;
  }
  // The error term before the decision after pixel k, given q = q(k).
  Wide ErrorAt(Wide k, Wide q) const {
    return static_cast<Wide>(Product{4} * minor * (k + 1) - major - Product{4} * major * q);
  }
  static constexpr Wide kNarrow = Wide{1} << 28;  // 4 * 2^28 * 2^28 < 2^63
  Wide XAt(Wide k, Wide q) const { return x0 + (xMajor ? k : q); }
  Wide YAt(Wide k, Wide q) const { return y0 + ySign * (xMajor ? q : k); }
};

Trace MakeTrace(Wide x1, Wide y1, Wide x2, Wide y2) {
  const bool firstStarts = x1 <= x2;
  Trace t{};
  t.x0 = firstStarts ? x1 : x2;
  t.y0 = firstStarts ? y1 : y2;
  t.xEnd = firstStarts ? x2 : x1;
  t.yEnd = firstStarts ? y2 : y1;
  const Wide dx = t.xEnd - t.x0;
  const Wide dy = t.yEnd >= t.y0 ? t.yEnd - t.y0 : t.y0 - t.yEnd;
  t.ySign = t.yEnd >= t.y0 ? 1 : -1;
  t.xMajor = dy < dx;
  t.major = t.xMajor ? dx : dy;
  t.minor = t.xMajor ? dy : dx;
  return t;
}

// The on-screen pixels of the trace are those with k in [first, last]: the major coordinate is
// linear in k and the minor offset q(k) never decreases, so the visible part is one run of k.
// Returns false when nothing of the segment is on the screen.
bool VisibleRange(const Trace& t, Wide& first, Wide& last) {
  const Wide majorLast = t.xMajor ? kLastX : kLastY;
  const Wide minorLast = t.xMajor ? kLastY : kLastX;
  const Wide majorStart = t.xMajor ? t.x0 : t.y0;
  const Wide majorSign = t.xMajor ? 1 : t.ySign;
  const Wide minorStart = t.xMajor ? t.y0 : t.x0;
  const Wide minorSign = t.xMajor ? t.ySign : 1;

  // Along the major axis: 0 <= majorStart + majorSign * k <= majorLast.
  Wide lo = 0;
  Wide hi = t.major;
  if (majorSign > 0) {
    lo = std::max(lo, -majorStart);
    hi = std::min(hi, majorLast - majorStart);
  } else {
    lo = std::max(lo, majorStart - majorLast);
    hi = std::min(hi, majorStart);
  }
  if (lo > hi) return false;

  // Along the minor axis: q(k) within [qLow, qHigh].
  const Wide qLow = minorSign > 0 ? -minorStart : minorStart - minorLast;
  const Wide qHigh = minorSign > 0 ? minorLast - minorStart : minorStart;
  if (t.major == 0) {  // one pixel
    if (0 < qLow || 0 > qHigh) return false;
    first = last = 0;
    return true;
  }
  // First k in [lo, hi] with q(k) >= qLow, and last k with q(k) <= qHigh, by bisection.
  Wide a = lo;
  Wide b = hi + 1;
  while (a < b) {
    const Wide mid = a + (b - a) / 2;
    if (t.MinorAt(mid) >= qLow)
      b = mid;
    else
      a = mid + 1;
  }
  first = a;
  a = lo - 1;
  b = hi;
  while (a < b) {
    const Wide mid = b - (b - a) / 2;
    if (t.MinorAt(mid) <= qHigh)
      a = mid;
    else
      b = mid - 1;
  }
  last = a;
  return first <= last;
}

// The stepped error term from pixel k on, lighting the pixels k ... last; (x, y) is pixel k and
// `error` the term before the decision after it.
template <bool kSolid, typename Writer>
void StepTrace(const Writer& write, const Trace& t, Wide k, Wide last, Wide x, Wide y, Wide error,
               std::uint16_t pattern) {
  // Every pixel takes a major step; a minor step comes with it when the error is 0 or more.
  const Wide majorX = t.xMajor ? 1 : 0;
  const Wide majorY = t.xMajor ? 0 : t.ySign;
  const Wide minorX = 1 - majorX;
  const Wide minorY = t.xMajor ? t.ySign : 0;
  const Wide majorStepError = 4 * t.minor;
  const Wide minorStepError = 4 * (t.minor - t.major);
  for (Wide remaining = last - k;; --remaining) {
    if constexpr (kSolid) {
      write(x, y);
    } else {
      if ((pattern & 0x8000) != 0) write(x, y);
      pattern = std::rotl(pattern, 1);
    }
    if (remaining == 0) break;
    if (error >= 0) {
      x += minorX;
      y += minorY;
      error += minorStepError;
    } else {
      error += majorStepError;
    }
    x += majorX;
    y += majorY;
  }
}

template <typename Writer>
void StepTrace(const Writer& write, const Trace& t, Wide k, Wide last, Wide x, Wide y, Wide error,
               std::uint16_t pattern, bool solid) {
  if (solid) {
    StepTrace<true>(write, t, k, last, x, y, error, pattern);
  } else {
    StepTrace<false>(write, t, k, last, x, y, error, pattern);
  }
}

// A solid segment along a row or a column is one run of pixels; cut at the screen's edges it is
// still one run, so it needs neither the search nor the stepped error. False for any other segment.
template <typename Writer>
bool TraceSolidRun(const Writer& write, const Trace& t) {
  if (t.minor != 0) return false;
  const Wide yLow = std::min(t.y0, t.yEnd);
  const Wide yHigh = std::max(t.y0, t.yEnd);
  const Wide left = std::max<Wide>(t.x0, 0);
  const Wide right = std::min(t.xEnd, kLastX);
  const Wide top = std::max<Wide>(yLow, 0);
  const Wide bottom = std::min(yHigh, kLastY);
  if (left > right || top > bottom) return true;  // wholly off the screen
  if (t.xMajor) {
    write.Row(static_cast<int>(left), static_cast<int>(right), static_cast<int>(t.y0));
  } else {
    write.Column(static_cast<int>(t.x0), static_cast<int>(top), static_cast<int>(bottom));
  }
  return true;
}

// Traces one segment from the first point to the second with `style` (rotated on by the length of
// the whole, unclipped trace, so a following segment carries on in phase).
template <typename Writer>
void TraceStyled(const Writer& write, Wide x1, Wide y1, Wide x2, Wide y2, std::uint16_t& style) {
  const Trace t = MakeTrace(x1, y1, x2, y2);
  const auto length = static_cast<int>((t.major + 1) % 16);
  const bool solid = style == kSolidStyle;
  if (solid && TraceSolidRun(write, t)) return;  // a solid style rotates into itself
  // The trace stays within the box of its endpoints, so one wholly on screen needs no search.
  if (t.x0 >= 0 && t.xEnd <= kLastX && std::min(t.y0, t.yEnd) >= 0 && std::max(t.y0, t.yEnd) <= kLastY) {
    // Wholly on screen: the trace from its first pixel, where q(0) = 0 and the error is 4 minor - major.
    StepTrace(write, t, 0, t.major, t.x0, t.y0, 4 * t.minor - t.major, style, solid);
  } else {
    Wide k = 0;
    Wide last = 0;
    if (VisibleRange(t, k, last)) {
      const Wide q = t.MinorAt(k);
      StepTrace(write, t, k, last, t.XAt(k, q), t.YAt(k, q), t.ErrorAt(k, q),
                std::rotl(style, static_cast<int>(k % 16)), solid);
    }
  }
  style = std::rotl(style, length);
}

// Runs `body` with the writer of the drawing page in the drawing colour; Text80 has no pixels.
template <typename Body>
void WithWriter(Surface& surface, Body body) {
  if (surface.mode == DisplayMode::Ega16) {
    body(EgaWriter{EgaPage(surface, surface.drawPage).data(), surface.pen.colour});
  } else if (surface.mode == DisplayMode::Cga4) {
    body(CgaWriter{surface.cgaMemory.data(), static_cast<std::uint8_t>((surface.pen.colour & 3) * 0x55)});
  } else {
    return;
  }
  Touch(surface);
}

void MovePen(Surface& surface, int x, int y) {
  surface.pen.x = static_cast<std::int16_t>(x);
  surface.pen.y = static_cast<std::int16_t>(y);
}

}  // namespace

void DrawLine(Surface& surface, int x1, int y1, int x2, int y2, int colour, std::uint16_t style) {
  SetDrawingColour(surface, colour);
  WithWriter(surface, [&](const auto& write) { TraceStyled(write, x1, y1, x2, y2, style); });
  MovePen(surface, x2, y2);
}

void DrawFrame(Surface& surface, int x1, int y1, int x2, int y2, int colour, std::uint16_t style) {
  SetDrawingColour(surface, colour);
  WithWriter(surface, [&](const auto& write) {
    TraceStyled(write, x1, y2, x2, y2, style);
    TraceStyled(write, x1, y1, x2, y1, style);
    TraceStyled(write, x2, y1, x2, y2, style);
    TraceStyled(write, x1, y1, x1, y2, style);
  });
  MovePen(surface, x2, y2);
}

void FillBox(Surface& surface, int x1, int y1, int x2, int y2, int colour) {
  SetDrawingColour(surface, colour);
  MovePen(surface, x2, y2);
  if (!IsGraphicsMode(surface.mode)) return;
  const int left = std::max(std::min(x1, x2), 0);
  const int right = std::min(std::max(x1, x2), kScreenWidth - 1);
  const int top = std::max(std::min(y1, y2), 0);
  const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
  if (left > right || top > bottom) return;
  const std::uint8_t drawn = surface.pen.colour;
  if (left == 0 && right == kScreenWidth - 1) {
    // Whole rows are contiguous: one run per page in Ega16, one per bank of the CGA interleave.
    if (surface.mode == DisplayMode::Ega16) {
      std::memset(EgaPage(surface, surface.drawPage).data() + top * kScreenWidth, drawn,
                  static_cast<std::size_t>(bottom - top + 1) * kScreenWidth);
    } else {
      const auto fourPixels = static_cast<std::uint8_t>((drawn & 3) * 0x55);
      for (int bank = 0; bank < 2; ++bank) {
        const int first = top + ((top & 1) != bank ? 1 : 0);
        const int last = bottom - ((bottom & 1) != bank ? 1 : 0);
        if (first > last) continue;
        std::memset(surface.cgaMemory.data() + CgaByteOffset(0, first), fourPixels,
                    static_cast<std::size_t>((last - first) / 2 + 1) * kCgaRowBytes);
      }
    }
    Touch(surface);
    return;
  }
  for (int y = top; y <= bottom; ++y) FillRun(surface, left, right, y, drawn);
}

void TraceSolidSegment(Surface& surface, int x1, int y1, int x2, int y2) {
  std::uint16_t style = kSolidStyle;
  WithWriter(surface, [&](const auto& write) { TraceStyled(write, x1, y1, x2, y2, style); });
}

}  // namespace vorn
