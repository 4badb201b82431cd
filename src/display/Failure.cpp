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
  // No default: the compiler names any code of FailureCode missing here.
  switch (static_cast<FailureCode>(code)) {
    case kBadRequest:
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
