// The parts of the picture a present draws again.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/ChangedParts.h"

namespace vorn {
namespace {

struct ChangeCase {
  const char* name;
  std::vector<std::pair<int, int>> changedPixels;  // (x, y)
  std::vector<PixelRect> parts;
};

class ChangedPartsTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedPartsTest, CoverTheChangedCells) {
  const ChangeCase& c = GetParam();
  PageColours before{};
  PageColours after{};
  for (const auto& [x, y] : c.changedPixels) after[static_cast<std::size_t>(y) * kScreenWidth + x] = 9;
  EXPECT_EQ(FindChangedParts(before, after), c.parts);
}

const ChangeCase kChangeCases[] = {
    {"NoChange", {}, {}},
    {"OnePixel", {{20, 5}}, {{16, 0, 16, 16}}},
    {"FirstAndLastPixel", {{0, 0}, {319, 199}}, {{0, 0, 16, 16}, {304, 192, 16, 8}}},
    // Neighbouring cells of a row make one run; cells of one column in rows below join it.
    {"RunAcross", {{17, 3}, {40, 3}, {63, 3}}, {{16, 0, 48, 16}}},
    {"RunDown", {{17, 3}, {17, 20}, {17, 40}}, {{16, 0, 16, 48}}},
    {"Gap", {{17, 3}, {17, 40}}, {{16, 0, 16, 16}, {16, 32, 16, 16}}},
    {"TwoRunsInARow", {{0, 0}, {100, 0}}, {{0, 0, 16, 16}, {96, 0, 16, 16}}},
    // A run below of other columns starts a part of its own.
    {"Staircase", {{0, 0}, {0, 16}, {16, 16}}, {{0, 0, 16, 16}, {0, 16, 32, 16}}},
    {"LastCellRowIsEightHigh", {{5, 199}}, {{0, 192, 16, 8}}},
};

INSTANTIATE_TEST_SUITE_P(Changes, ChangedPartsTest, testing::ValuesIn(kChangeCases),
                         [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST(ChangedPartsTest, AWholeNewPageIsOnePart) {
  PageColours before{};
  PageColours after{};
  after.fill(1);
  EXPECT_EQ(FindChangedParts(before, after), (std::vector<PixelRect>{{0, 0, kScreenWidth, kScreenHeight}}));
}

}  // namespace
}  // namespace vorn
