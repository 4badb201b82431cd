// SHA-256 against the examples of FIPS 180-4 and the well-known empty and long messages, with the
// message added in odd pieces so that block boundaries fall inside an Add.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "data/Sha256.h"

namespace vorn {
namespace {

std::string Hex(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Sha256Test, GivesTheStandardsDigests) {
  struct Case {
    std::string message;
    std::string_view digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // 55, 56 and 64 bytes: the length fits after the padding bit in the same block, no longer does, and a whole
      // block.
      {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
      {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(ComputeSha256(Bytes(c.message))), c.digest) << c.message.size() << " bytes";
    Sha256 pieces;
    for (std::size_t at = 0; at < c.message.size(); at += 37)
      pieces.Add(Bytes(c.message).subspan(at, std::min<std::size_t>(37, c.message.size() - at)));
    EXPECT_EQ(Hex(pieces.Finish()), c.digest) << c.message.size() << " bytes in pieces";
  }
}

}  // namespace
}  // namespace vorn
