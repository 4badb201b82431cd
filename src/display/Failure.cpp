/*
 * Makes text fit for failure messages and tells which numbers are failure codes. PrintableText
 * decodes UTF-8, escapes what IsPrintable refuses and shortens between characters; TextWindow
 * works on single bytes instead. No function here keeps state between calls.
 */
#include "display/Failure.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "display/Utf8.h"

namespace vorn {
namespace {

bool IsPrintable(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c < 0xa0)) return false;
  if (c == 0x2028 || c == 0x2029) return false;                                    // line breaks
  if ((c >= 0x200e && c <= 0x200f) || (c >= 0x202a && c <= 0x202e)) return false;  // direction marks
  if ((c >= 0x2066 && c <= 0x2069) || c == 0xfeff) return false;
  return true;
}

}  // namespace

std::string PrintableText(std::string_view text, std::size_t longest) {
  std::string shown;
  std::vector<std::size_t> ends;  // where each character's form ends: the text is cut only there
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    // The loop relies on this call to move `at` forward, also when it returns nothing.
    const std::optional<char32_t> c = NextCodePoint(text, at);
    char escape[12];
    if (!c) {
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[start]));
      shown += escape;
    } else if (!IsPrintable(*c)) {
      std::snprintf(escape, sizeof escape, *c < 0x80 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(*c));
      shown += escape;
    } else {
      shown.append(text.substr(start, at - start));
    }
    ends.push_back(shown.size());
  }
  if (shown.size() <= longest) return shown;
  // With `longest` 9 the head gets at most 4 bytes and the tail 5. They cannot overlap, since
  // `shown` is longer than `longest` here.
  std::size_t head = 0;
  for (const std::size_t end : ends) {
    if (end > longest / 2) break;
    head = end;
  }
  std::size_t tail = shown.size();
  for (auto end = ends.rbegin(); end != ends.rend() && shown.size() - *end <= longest - longest / 2; ++end) tail = *end;
  return shown.substr(0, head) + "..." + shown.substr(tail);
}

std::string TextWindow(std::string_view text, std::size_t at) {
  // Without this clamp the unsigned text.size() - at below would wrap round.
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
  // No default: the compiler names any code of FailureCode missing here.
  switch (static_cast<FailureCode>(code)) {
    case kBadRequest:
    // Also answers for kOutOfMemory, which is 7 too; a second label with that value would not
    // compile.
    case kFillOverflow:
    case kFileNotOpen:
    case kFileNotFound:
    case kFileTooShort:
    case kFileAlreadyOpen:
    case kDeviceIo:
    case kInputPastEnd:
    case kBadPosition:
    case kBadFileName:
    case kTooManyFiles:
    case kDeviceUnavailable:
    case kPermissionDenied:
    case kDiskNotReady:
    case kDiskMediaError:
    case kPathFileAccess:
    case kPathNotFound:
      return true;
  }
  return false;
}

}  // namespace vorn
