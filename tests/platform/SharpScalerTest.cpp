// The enlargement of the picture to the window: where it goes, and its pixels against a plain
// reference of the same two steps (whole-factor nearest enlargement, then linear filtering).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/sdl/SharpScaler.h"

namespace vorn {
namespace {

struct FitCase {
  int outputWidth, outputHeight;
  Viewport expected;
};

class FitPictureTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitPictureTest, PlacesThePicture) {
  const FitCase& c = GetParam();
  EXPECT_EQ(FitPicture(c.outputWidth, c.outputHeight), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FitPictureTest,
    testing::Values(
        // The default window: exactly 320 x 240 three times.
        FitCase{960, 720, {0, 0, 960, 720, 3, 3}}, FitCase{320, 240, {0, 0, 320, 240, 1, 1}},
        // Wider than 4:3: full height, centred across.
        FitCase{1920, 1080, {240, 0, 1440, 1080, 4, 5}}, FitCase{1001, 720, {20, 0, 960, 720, 3, 3}},
        // Taller than 4:3: full width, centred down.
        FitCase{1280, 1024, {0, 32, 1280, 960, 4, 4}}, FitCase{960, 1001, {0, 140, 960, 720, 3, 3}},
        // HiDPI, twice the default window.
        FitCase{1920, 1440, {0, 0, 1920, 1440, 6, 7}}, FitCase{3840, 2160, {480, 0, 2880, 2160, 9, 10}},
        // Smaller than the picture: one whole factor, the rest filtered down.
        FitCase{160, 120, {0, 0, 160, 120, 1, 1}}, FitCase{0, 0, {0, 0, 1, 1, 1, 1}}));

TEST(FitPictureTest, KeepsTheAspectAndFits) {
  for (int width = 200; width <= 2600; width += 37) {
    for (int height = 150; height <= 2000; height += 41) {
      const Viewport v = FitPicture(width, height);
      ASSERT_LE(v.width, width);
      ASSERT_LE(v.height, height);
      ASSERT_TRUE(v.width == width || v.height == height) << width << "x" << height;
      // 4:3 within the rounding of one pixel: each pixel 1.2 times as tall as wide.
      ASSERT_LE(std::abs(v.width * 3 - v.height * 4), 4) << width << "x" << height;
      ASSERT_EQ(v.x, (width - v.width) / 2);
      ASSERT_EQ(v.y, (height - v.height) / 2);
      ASSERT_EQ(v.scaleX, std::max(1, v.width / kScreenWidth));
      ASSERT_EQ(v.scaleY, std::max(1, v.height / kScreenHeight));
    }
  }
}

// --- pixels ---------------------------------------------------------------------------------

ArgbPalette TestPalette() {
  ArgbPalette palette{};
  std::mt19937 random(7);
  for (std::uint32_t& colour : palette) colour = 0xFF000000u | (random() & 0x00FFFFFFu);
  palette[0] = 0xFF000000u;
  palette[15] = 0xFFFFFFFFu;
  return palette;
}

PageColours RandomPage(unsigned seed) {
  PageColours page{};
  std::mt19937 random(seed);
  // Runs of one colour as well as single pixels, so that both plain and seam samples show.
  for (std::size_t k = 0; k < page.size();) {
    const std::uint8_t colour = static_cast<std::uint8_t>(random() % 16);
    const std::size_t run = random() % 4 == 0 ? 1 + random() % 12 : 1;
    for (std::size_t n = 0; n < run && k < page.size(); ++n) page[k++] = colour;
  }
  return page;
}

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int weightB) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFF);
    const int cb = static_cast<int>((b >> shift) & 0xFF);
    out |= static_cast<std::uint32_t>((ca * (256 - weightB) + cb * weightB) >> 8) << shift;
  }
  return out;
}

// The texel to the left of an output pixel's centre in an enlarged axis and the weight of the one
// right of it, in 256ths.
void Locate(int output, int outputLength, int enlarged, int& left, int& right, int& weight) {
  const double at = (output + 0.5) * enlarged / outputLength - 0.5;
  left = std::clamp(static_cast<int>(std::floor(at)), 0, enlarged - 1);
  right = std::min(left + 1, enlarged - 1);
  weight = static_cast<int>(std::lround(std::clamp(at - left, 0.0, 1.0) * 256));
}

// The output as the two steps define it, done plainly: the enlarged picture first, then each output
// pixel filtered from it, across and then down. The picture is sourceWidth x sourceHeight colours.
std::vector<std::uint32_t> ReferenceOutput(const std::uint8_t* page, int sourceWidth, int sourceHeight,
                                           const ArgbPalette& palette, int width, int height) {
  Viewport v = FitPicture(width, height);
  v.scaleX = std::max(1, v.width / sourceWidth);
  v.scaleY = std::max(1, v.height / sourceHeight);
  const int enlargedWidth = sourceWidth * v.scaleX;
  const int enlargedHeight = sourceHeight * v.scaleY;
  std::vector<std::uint32_t> enlarged(static_cast<std::size_t>(enlargedWidth) * enlargedHeight);
  for (int y = 0; y < enlargedHeight; ++y) {
    for (int x = 0; x < enlargedWidth; ++x) {
      const std::uint8_t colour = page[static_cast<std::size_t>(y / v.scaleY) * sourceWidth + x / v.scaleX];
      enlarged[static_cast<std::size_t>(y) * enlargedWidth + x] = palette[colour & 0x0F];
    }
  }
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height, 0xFF000000u);
  for (int j = 0; j < v.height; ++j) {
    int top = 0, bottom = 0, down = 0;
    Locate(j, v.height, enlargedHeight, top, bottom, down);
    for (int i = 0; i < v.width; ++i) {
      int left = 0, right = 0, across = 0;
      Locate(i, v.width, enlargedWidth, left, right, across);
      const auto at = [&](int y, int x) { return enlarged[static_cast<std::size_t>(y) * enlargedWidth + x]; };
      const std::uint32_t upper = Mix(at(top, left), at(top, right), across);
      const std::uint32_t lower = Mix(at(bottom, left), at(bottom, right), across);
      out[static_cast<std::size_t>(v.y + j) * width + v.x + i] = Mix(upper, lower, down);
    }
  }
  return out;
}

std::vector<std::uint32_t> ReferenceOutput(const PageColours& page, const ArgbPalette& palette, int width, int height) {
  return ReferenceOutput(page.data(), kScreenWidth, kScreenHeight, palette, width, height);
}

// The first output pixel where two outputs differ, for a readable failure.
::testing::AssertionResult SameOutput(const std::vector<std::uint32_t>& expected,
                                      const std::vector<std::uint32_t>& actual, int width) {
  for (std::size_t k = 0; k < expected.size(); ++k) {
    if (expected[k] != actual[k]) {
      return ::testing::AssertionFailure() << "first difference at (" << k % width << ", " << k / width
                                           << "): expected " << std::hex << expected[k] << ", got " << actual[k];
    }
  }
  return ::testing::AssertionSuccess();
}

struct OutputSize {
  int width, height;
};

class ScalerPixelsTest : public testing::TestWithParam<OutputSize> {};

TEST_P(ScalerPixelsTest, WholeDrawMatchesTheReference) {
  const auto [width, height] = GetParam();
  const ArgbPalette palette = TestPalette();
  SharpScaler scaler;
  scaler.Fit(width, height);
  for (unsigned seed : {1u}) {
    const PageColours page = RandomPage(seed);
    // Garbage first: the borders must come out black.
    std::vector<std::uint32_t> canvas(static_cast<std::size_t>(width) * height, 0x12345678u);
    scaler.DrawWhole(page, palette, canvas.data(), width);
    ASSERT_TRUE(SameOutput(ReferenceOutput(page, palette, width, height), canvas, width)) << width << "x" << height;
  }
}

TEST_P(ScalerPixelsTest, ChangedPartsDrawnOverTheOldPictureGiveTheNewOne) {
  const auto [width, height] = GetParam();
  const ArgbPalette palette = TestPalette();
  SharpScaler scaler;
  scaler.Fit(width, height);
  const PageColours before = RandomPage(3);
  // A few changed patches, one at each edge of the picture and one inside it.
  PageColours after = before;
  const PixelRect patches[] = {{0, 0, 5, 3}, {300, 190, 20, 10}, {100, 60, 33, 17}, {0, 120, 1, 1}, {319, 40, 1, 9}};
  std::mt19937 random(4);
  for (const PixelRect& patch : patches) {
    for (int y = patch.y; y < patch.y + patch.height; ++y) {
      for (int x = patch.x; x < patch.x + patch.width; ++x) {
        after[static_cast<std::size_t>(y) * kScreenWidth + x] = static_cast<std::uint8_t>(random() % 16);
      }
    }
  }
  std::vector<std::uint32_t> canvas(static_cast<std::size_t>(width) * height);
  scaler.DrawWhole(before, palette, canvas.data(), width);
  const std::vector<std::uint32_t> old = canvas;
  for (const PixelRect& part : FindChangedParts(before, after)) {
    const PixelRect drawn = scaler.Draw(after, palette, part, canvas.data(), width);
    ASSERT_GE(drawn.x, 0);
    ASSERT_GE(drawn.y, 0);
    ASSERT_LE(drawn.x + drawn.width, width);
    ASSERT_LE(drawn.y + drawn.height, height);
  }
  ASSERT_TRUE(SameOutput(ReferenceOutput(after, palette, width, height), canvas, width)) << width << "x" << height;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScalerPixelsTest,
                         testing::Values(OutputSize{960, 720},    // whole factors only
                                         OutputSize{320, 240},    // the smallest window
                                         OutputSize{1000, 750},   // seams across and down
                                         OutputSize{1280, 1024},  // bordered above and below
                                         OutputSize{1366, 768},   // bordered at the sides
                                         OutputSize{1920, 1440},  // HiDPI: twice the default
                                         OutputSize{2560, 1600},  // HiDPI laptop
                                         OutputSize{641, 479},    // odd sizes
                                         OutputSize{200, 150}),   // smaller than the picture
                         [](const testing::TestParamInfo<OutputSize>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_P(ScalerPixelsTest, APictureOfAnotherSizeMatchesTheReference) {
  // The text screen's picture: 640 x 400 in the same 4:3 place.
  const auto [width, height] = GetParam();
  constexpr int kTextWidth = 640;
  constexpr int kTextHeight = 400;
  std::vector<std::uint8_t> picture(kTextWidth * kTextHeight);
  std::mt19937 random(8);
  for (std::uint8_t& colour : picture) colour = random() % 3 == 0 ? 7 : static_cast<std::uint8_t>(random() % 16);
  const ArgbPalette palette = TestPalette();
  std::vector<std::uint32_t> canvas(static_cast<std::size_t>(width) * height, 0x12345678u);
  DrawWholePicture(picture, kTextWidth, kTextHeight, palette, width, height, canvas.data(), width);
  ASSERT_TRUE(
      SameOutput(ReferenceOutput(picture.data(), kTextWidth, kTextHeight, palette, width, height), canvas, width))
      << width << "x" << height;
}

TEST(ScalerDrawTest, AnEmptyPartDrawsNothing) {
  SharpScaler scaler;
  scaler.Fit(960, 720);
  std::vector<std::uint32_t> canvas(960 * 720, 0x12345678u);
  const PixelRect drawn = scaler.Draw(RandomPage(5), TestPalette(), {10, 10, 0, 5}, canvas.data(), 960);
  EXPECT_EQ(drawn, PixelRect{});
  EXPECT_EQ(std::count(canvas.begin(), canvas.end(), 0x12345678u), 960 * 720);
}

TEST(ScalerDrawTest, APartTouchesOnlyTheOutputPixelsItReturns) {
  constexpr int kWidth = 1000;
  constexpr int kHeight = 750;
  SharpScaler scaler;
  scaler.Fit(kWidth, kHeight);
  std::vector<std::uint32_t> canvas(kWidth * kHeight, 0x12345678u);
  const PixelRect drawn = scaler.Draw(RandomPage(6), TestPalette(), {16, 32, 16, 16}, canvas.data(), kWidth);
  ASSERT_GT(drawn.width, 0);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool inside = x >= drawn.x && x < drawn.x + drawn.width && y >= drawn.y && y < drawn.y + drawn.height;
      const std::uint32_t pixel = canvas[static_cast<std::size_t>(y) * kWidth + x];
      ASSERT_EQ(pixel == 0x12345678u, !inside) << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace vorn
