#include "display/Failure.h"

namespace vorn {

std::string TextWindow(std::string_view text, std::size_t at) {
  if (at > text.size()) at = text.size();
  const std::size_t first = at > kWindowBefore ? at - kWindowBefore : 0;
  const std::size_t last = text.size() - at > kWindowAfter ? at + kWindowAfter : text.size();
  std::string window = "\"";
  if (first > 0) window += "...";
  for (std::size_t i = first; i < last; ++i) {
    const char c = text[i];
    window += (c >= ' ' && c <= '~') ? c : '?';
  }
  if (last < text.size()) window += "...";
  return window + "\"";
}

bool IsKnownFailureCode(int code) {
  switch (code) {
    case 5: case 7: case 52: case 53: case 54: case 55: case 57: case 62: case 63:
    case 64: case 67: case 68: case 70: case 71: case 72: case 75: case 76:
      return true;
    default:
      return false;
  }
}

}  // namespace vorn
