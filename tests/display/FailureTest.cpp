// The failure codes users see against the statuses the programs end with otherwise.
#include "display/Failure.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// A run ends with 0 when it went well, unpack with 1 when some file was unreadable, the tool with 2
// for a command line it cannot run: none of them may be taken for a failure code, and every code a
// failure carries is one.
TEST(FailureTest, TheOtherExitStatusesAreNoFailureCodes) {
  for (const int status : {0, 1, 2}) EXPECT_FALSE(IsKnownFailureCode(status)) << status;
  for (const int code : {-1, 256, 1000}) EXPECT_FALSE(IsKnownFailureCode(code)) << code;
  try {
    Fail(kFileNotFound, "x");
  } catch (const Failure& failure) {
    EXPECT_TRUE(IsKnownFailureCode(failure.code()));
  }
}

TEST(FailureTest, OutsideTextIsMadePrintableAndBounded) {
  struct Case {
    std::string text;
    std::size_t longest;
    std::string shown;
  };
  const Case cases[] = {
      {"rooms/room-01.txt", 100, "rooms/room-01.txt"},
      {"caf\xc3\xa9 \xe2\x80\x94 ok", 100, "caf\xc3\xa9 \xe2\x80\x94 ok"},  // UTF-8 stays
      {"a\x1b[2K\rfake", 100, "a\\x1b[2K\\x0dfake"},                        // a terminal escape, a return
      {"one\ntwo", 100, "one\\x0atwo"},                                     // one line stays one line
      {"\x9b"
       "2K \xc2\x9b \xff",
       100, "\\x9b2K \\u009b \\xff"},  // C1 controls, not UTF-8
      {"\xe2\x80\xae"
       "gnp.exe",
       100, "\\u202egnp.exe"},         // a direction override
      {"abcdefghij", 6, "abc...hij"},  // both ends stay
      {"ab\x01"
       "defgh",
       6, "ab...fgh"},                                                 // an escape is never cut
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 5, "\xc3\xa9...\xc3\xa9"},  // nor a character
  };
  for (const Case& c : cases) EXPECT_EQ(PrintableText(c.text, c.longest), c.shown) << c.text;
  const std::string huge(1 << 20, 'A');
  EXPECT_EQ(PrintableText(huge, kLongestMessage).size(), kLongestMessage + 3);
}

}  // namespace
}  // namespace vorn
