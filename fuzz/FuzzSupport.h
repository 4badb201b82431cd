// What the harnesses share: a byte reader over the fuzzer's input and the checks that must hold
// whatever the input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "display/Failure.h"
#include "display/Surface.h"

namespace vorn::fuzz {

// Takes values off the front of the input; past its end every value is 0.
class InputReader {
 public:
  explicit InputReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t Byte() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
  std::uint16_t Word() {
    const std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | (Byte() << 8));
  }
  // The next `length` bytes, or fewer at the end.
  std::span<const std::uint8_t> Take(std::size_t length) {
    const std::size_t n = std::min(length, bytes_.size() - at_);
    auto part = bytes_.subspan(at_, n);
    at_ += n;
    return part;
  }
  std::span<const std::uint8_t> Rest() { return Take(bytes_.size() - at_); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

[[noreturn]] inline void Violated(const char* what) {
  std::fprintf(stderr, "invariant violated: %s\n", what);
  std::abort();
}

// Failures must carry one of the viewer's codes.
inline void CheckFailure(const Failure& failure) {
  if (!IsKnownFailureCode(failure.code())) Violated("failure with a code outside the table");
}

// The bytes of the CGA memory that show nothing (8000 ... 8191 and 16192 ... 16383) are never
// drawn on: a write there means a pixel was placed off the screen.
inline bool CgaGapsClear(const Surface& surface) {
  for (std::size_t i = 8000; i < 8192; ++i) {
    if (surface.cgaMemory[i] != 0 || surface.cgaMemory[i + 8192] != 0) return false;
  }
  return true;
}

}  // namespace vorn::fuzz
