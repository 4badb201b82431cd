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

}  // namespace
}  // namespace vorn
