/*
 * Converts between UTF-8 bytes and code points, one character per call.
 */
#include "display/Utf8.h"

namespace vorn {

// `at` must be below text.size(), since the first byte is read unchecked.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
  // `at` is already past the lead byte, so the subtraction cannot wrap and a failed caller resumes
  // at the next byte.
  if (extra < 0 || text.size() - at < static_cast<std::size_t>(extra)) return std::nullopt;
  // The mask keeps the lead's payload bits: for C3 A9 it gives 3, and the loop makes (3 << 6) |
  // 0x29 = 0xE9.
  char32_t c = extra == 0 ? lead : static_cast<char32_t>(lead & (0x3F >> extra));
  for (std::size_t k = 0; k < static_cast<std::size_t>(extra); ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  // Moved only now, so that a broken sequence costs one byte.
  at += static_cast<std::size_t>(extra);
  return c;
}

std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace vorn
