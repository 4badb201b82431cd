// Names compared as DOS compared them: ASCII letters in either case are the same, every other byte
// only itself (a byte of a UTF-8 sequence is never folded).
#pragma once

#include <algorithm>
#include <string_view>

namespace vorn {

constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace vorn
