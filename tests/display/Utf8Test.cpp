// UTF-8 against byte sequences written out by hand.
#include "display/Utf8.h"

#include <gtest/gtest.h>

#include <string_view>

namespace vorn {
namespace {

using namespace std::string_view_literals;

TEST(Utf8Test, DecodesEachLengthAndRejectsBrokenSequencesByTheirFirstByte) {
  struct Case {
    std::string_view bytes;
    std::optional<char32_t> decoded;
    std::size_t next;  // where the following character starts
  };
  const Case cases[] = {
      {"A"sv, U'A', 1},
      {"\xC3\xA9x"sv, U'\u00E9', 2},
      {"\xE2\x82\xAC"sv, U'\u20AC', 3},
      {"\xF0\x9F\x98\x80"sv, U'\U0001F600', 4},
      {"\x80"sv, std::nullopt, 1},                  // a continuation byte starts nothing
      {"\xF8\x88\x80\x80\x80"sv, std::nullopt, 1},  // no five-byte sequences
      {"\xC3"sv, std::nullopt, 1},                  // cut off
      {"\xE2\x82"sv, std::nullopt, 1},
      {"\xE2\x82G"sv, std::nullopt, 1},  // broken: "G" is read again as a character
  };
  for (const Case& c : cases) {
    std::size_t at = 0;
    EXPECT_EQ(NextCodePoint(c.bytes, at), c.decoded) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(at, c.next);
    if (c.decoded) {
      EXPECT_EQ(EncodeUtf8(*c.decoded), c.bytes.substr(0, c.next));
    }
  }
}

}  // namespace
}  // namespace vorn
