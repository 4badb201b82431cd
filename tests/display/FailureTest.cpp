// The failure codes users see, written out by hand from the failure-code table.
#include "display/Failure.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(FailureTest, KnownCodesAreExactlyTheTablesCodes) {
  for (const int code : {5, 7, 52, 53, 54, 55, 57, 62, 63, 64, 67, 68, 70, 71, 72, 75, 76}) {
    EXPECT_TRUE(IsKnownFailureCode(code)) << code;
  }
  for (const int code : {-5, 0, 1, 6, 51, 56, 58, 61, 65, 66, 69, 73, 74, 77, 255}) {
    EXPECT_FALSE(IsKnownFailureCode(code)) << code;
  }
}

}  // namespace
}  // namespace vorn
