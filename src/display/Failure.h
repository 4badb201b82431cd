// The one failure type of the program. Every operation that cannot do what it is asked throws a
// Failure carrying the viewer's failure code where the fault is found; the program catches it once,
// at its top, and shows the failure screen. Nothing else catches or retries; the failure screen
// itself only guards against a failure of its own, so that it cannot come back to itself.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vorn {

// Failure codes shown to the user; the numbers are fixed because users report them.
enum FailureCode : int {
  kBadRequest = 5,        // malformed stroke string, block off screen, bad page or text position
  kFillOverflow = 7,      // the area fill's work list ran out of room
  kOutOfMemory = 7,       // the same code for memory exhausted anywhere: DOS's "out of memory"
  kFileNotOpen = 52,      // no open file with that number
  kFileNotFound = 53,     // a data file is missing
  kFileTooShort = 54,     // a memory image shorter than its header says
  kFileAlreadyOpen = 55,  // file number already open
  kDeviceIo = 57,         // device input/output error
  kInputPastEnd = 62,     // text item past the end of a file
  kBadPosition = 63,      // byte position of 0 or less
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccess = 75,
  kPathNotFound = 76,
};

class Failure : public std::runtime_error {
 public:
  Failure(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const noexcept { return code_; }

 private:
  int code_;
};

[[noreturn]] inline void Fail(int code, const std::string& what) { throw Failure(code, what); }

// A short quoted stretch of `text` around byte `at` for a message: at most kWindowBefore bytes
// before it and kWindowAfter from it, "..." where the text goes on, bytes that are not printable
// ASCII shown as '?'. Messages name a place in a long input without printing the input.
inline constexpr std::size_t kWindowBefore = 24;
inline constexpr std::size_t kWindowAfter = 24;
std::string TextWindow(std::string_view text, std::size_t at);

// Text from outside (file names, attribute values, a whole message holding them) as a terminal may
// be given it: control characters, the C1 controls, the line and paragraph separators, the
// direction overrides and bytes that are not UTF-8 shown as escapes ("\x1b", "\u202e"), the rest
// kept. Longer than `longest` bytes, its middle gives way to "...": both ends stay, so a long name
// still shows where it starts and the reason after it still shows. The result is at most
// `longest` + 3 bytes.
std::string PrintableText(std::string_view text, std::size_t longest);
// The bound of a failure's message on standard error: a path at the system's longest fits with
// room for the reason.
inline constexpr std::size_t kLongestMessage = 600;

// True for the codes of the failure-code table; a harness uses it to check that nothing else escapes.
bool IsKnownFailureCode(int code);

}  // namespace vorn
