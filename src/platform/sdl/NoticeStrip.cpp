/*
 * Converts a UTF-8 notice to code page 437 bytes, wraps it and paints it into a 32-bit canvas.
 * Conversion comes first, so that one byte is one column and WrapNotice can count in bytes.
 * NoticeStripHeight and DrawNoticeStrip both take their scale from NoticeScale, so both must be
 * given the same output size, or the reserved space and the drawn strip differ.
 */
#include "platform/sdl/NoticeStrip.h"

#include <algorithm>
#include <optional>

#include "display/Cp437Font8x16.h"
#include "display/TextPicture.h"
#include "display/Utf8.h"

namespace vorn {
namespace {

constexpr int kLargestScale = 4;
constexpr std::uint32_t kNoticeColour = 0xFFFFFF55u;  // the palette's yellow
constexpr std::uint32_t kBlack = 0xFF000000u;

// The code page 437 character for a character of the text; '?' for one without a shape.
char Cp437Of(char32_t c) {
  if (c < 0x20 || c == 0x7F) return ' ';
  if (c < 0x7F) return static_cast<char>(c);
  switch (c) {
    case U'\u2013':
    case U'\u2014':
    case U'\u2212':
      return '-';
    case U'\u00d7':
      return 'x';
    case U'\u2018':
    case U'\u2019':
      return '\'';
    case U'\u201c':
    case U'\u201d':
      return '"';
    case U'\u00e9':
      return static_cast<char>(0x82);
    case U'\u00e8':
      return static_cast<char>(0x8A);
    case U'\u00e4':
      return static_cast<char>(0x84);
    case U'\u00f6':
      return static_cast<char>(0x94);
    case U'\u00fc':
      return static_cast<char>(0x81);
    default:
      return '?';
  }
}

std::string Cp437Text(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    // The loop has no step of its own and relies on NextCodePoint to move `at` on, also where it
    // yields no character.
    const std::optional<char32_t> c = NextCodePoint(text, at);
    if (c && *c == U'\u2026') {
      out += "...";
    } else {
      out += c ? Cp437Of(*c) : '?';
    }
  }
  return out;
}

}  // namespace

int NoticeScale(int outputWidth, int outputHeight) {
  const int scale = std::min(outputWidth / kTextPictureWidth, outputHeight / 480);
  return std::clamp(scale, 1, kLargestScale);
}

int NoticeStripHeight(int outputWidth, int outputHeight) {
  // At 1280 x 960 the scale is 2, which makes the strip (3 + 1) * 16 * 2 = 128 rows high.
  return (kNoticeLines + 1) * kTextCellHeight * NoticeScale(outputWidth, outputHeight);
}

std::vector<std::string> WrapNotice(std::string_view text, int columns) {
  const std::size_t width = static_cast<std::size_t>(std::max(columns, 1));
  std::string rest = Cp437Text(text);
  std::vector<std::string> lines;
  while (!rest.empty() && lines.size() < kNoticeLines) {
    if (rest.size() <= width) {
      lines.push_back(rest);
      rest.clear();
      break;
    }
    // The search includes position `width`, so a word that exactly fills the line stays whole:
    // "abc def" at 3 columns splits into "abc" and "def". A blank at 0 would give an empty line,
    // so the text is cut at full width instead.
    std::size_t cut = rest.rfind(' ', width);
    if (cut == std::string::npos || cut == 0) cut = width;
    lines.push_back(rest.substr(0, cut));
    rest.erase(0, cut);
    if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  }
  if (!rest.empty() && !lines.empty()) {
    std::string& last = lines.back();
    // With 20 columns, a last line of 19 is shortened to 17 so that the dots end at column 20.
    if (last.size() + 3 > width) last.resize(width >= 3 ? width - 3 : 0);
    last += "...";
  }
  return lines;
}

void DrawNoticeStrip(std::string_view text, int width, int outputHeight, int top, std::uint32_t* canvas, int pitch) {
  const int scale = NoticeScale(width, outputHeight);
  const int bottom = std::min(top + NoticeStripHeight(width, outputHeight), outputHeight);
  if (top < 0 || width <= 0) return;
  for (int y = top; y < bottom; ++y) std::fill_n(canvas + static_cast<std::ptrdiff_t>(y) * pitch, width, kBlack);
  const int cellWidth = kTextCellWidth * scale;
  const int cellHeight = kTextCellHeight * scale;
  const int margin = cellWidth;
  const std::vector<std::string> lines = WrapNotice(text, (width - 2 * margin) / cellWidth);
  // Centred down the strip: half a cell of space above the first line and below the last.
  int lineTop = top + cellHeight / 2;
  for (const std::string& line : lines) {
    for (std::size_t column = 0; column < line.size(); ++column) {
      // Codes from 0x80 up are negative in a signed char and would index before the font table.
      const auto code = static_cast<unsigned char>(line[column]);
      const int left = margin + static_cast<int>(column) * cellWidth;
      if (left + cellWidth > width) break;
      for (int row = 0; row < kTextCellHeight && lineTop + (row + 1) * scale <= bottom; ++row) {
        const std::uint8_t bits = kCp437Font8x16[static_cast<std::size_t>(code) * kTextCellHeight + row];
        if (bits == 0) continue;
        for (int dy = 0; dy < scale; ++dy) {
          std::uint32_t* out = canvas + static_cast<std::ptrdiff_t>(lineTop + row * scale + dy) * pitch + left;
          for (int bit = 0; bit < kTextCellWidth; ++bit) {
            // The high bit is the leftmost pixel; at scale 2, bit 3 fills pixels 6 and 7 of the
            // cell.
            if ((bits & (0x80 >> bit)) != 0) std::fill_n(out + bit * scale, scale, kNoticeColour);
          }
        }
      }
    }
    lineTop += cellHeight;
  }
}

}  // namespace vorn
