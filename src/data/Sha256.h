// SHA-256 (FIPS 180-4), for the digest that names a base game in a share link. Written out here
// because the core uses the standard library only; the tests check it against the standard's own
// examples.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vorn {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Bytes are added in any number of pieces; Finish pads, returns the digest and leaves the state spent
// (a new Sha256 starts the next message).
class Sha256 {
 public:
  void Add(std::span<const std::uint8_t> bytes);
  Sha256Digest Finish();

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<std::uint8_t, 64> block_{};
  std::size_t blockFill_ = 0;
  std::uint64_t length_ = 0;  // bytes added
};

Sha256Digest ComputeSha256(std::span<const std::uint8_t> bytes);

}  // namespace vorn
