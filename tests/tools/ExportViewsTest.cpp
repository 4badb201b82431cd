// export for the author's eyes: pictures at the window's 4:3 aspect, and the labelled atlas.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ImageReading.h"
#include "display/Cp437Font.h"
#include "support/TestSupport.h"
#include "tools/formats/ImageFile.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

// The game folder read by each export here. Nothing in these tests builds it, so it has to stand
// in the build directory before they run.
const fs::path kDemoGame = fs::path(VORN_BINARY_DIR) / "demo-game";

// Standard error joins standard output, so `output` holds the failure line as well. `arguments`
// goes to the shell as it stands: callers quote their own paths.
CommandResult Export(const std::string& arguments) {
  return RunCommand(std::string(VORN_TOOL) + " export --game '" + kDemoGame.string() + "' " + arguments + " 2>&1");
}

// Pixels lie row by row, one palette index each: at a width of 320, (5, 2) is element 645. There
// is no range check, so x and y must lie inside the picture.
std::uint8_t At(const IndexedImage& image, int x, int y) {
  return image.pixels[static_cast<std::size_t>(y * image.width + x)];
}

// Every pixel of `big` is the pixel of `small` it enlarges, `across` x `down` times.
void ExpectEnlarged(const IndexedImage& small, const IndexedImage& big, int across, int down) {
  // The sizes come first because they keep x / across and y / down inside `small`. A failed ASSERT
  // leaves this helper, not the test that called it.
  ASSERT_EQ(big.width, small.width * across);
  ASSERT_EQ(big.height, small.height * down);
  for (int y = 0; y < big.height; ++y) {
    for (int x = 0; x < big.width; ++x) {
      // Integer division finds the source pixel: at 5 x 6, (9, 11) comes from (1, 1) and (10, 12)
      // from (2, 2). FAIL returns, so a wrong picture gives one message, not one for each pixel.
      if (At(big, x, y) != At(small, x / across, y / down)) {
        FAIL() << "pixel (" << x << "," << y << ")";
      }
    }
  }
}

TEST(ExportViewsTest, FourToThreeMakesEachPixelFiveWideAndSixTall) {
  ScratchDir out;
  ASSERT_EQ(Export("--room 18 --out '" + (out / "plain.png").string() + "'").status, 0);
  ASSERT_EQ(Export("--room 18 --aspect 4:3 --out '" + (out / "tall.png").string() + "'").status, 0);
  const IndexedImage plain = ReadImage(out / "plain.png");
  ExpectEnlarged(plain, ReadImage(out / "tall.png"), 5, 6);  // 1600 x 1200
  // Every scale: a height of scale * 5 / 4 agrees with scale * 6 / 5 up to 15, so 20 and 25 tell.
  for (const int scale : {10, 15, 20, 25}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    const fs::path taller = out / ("taller-" + std::to_string(scale) + ".png");
    ASSERT_EQ(
        Export("--room 18 --aspect 4:3 --scale " + std::to_string(scale) + " --out '" + taller.string() + "'").status,
        0);
    // At 20 the height factor is 24 where scale * 5 / 4 would give 25; at 25 it is 30 against 31.
    // At 10 and 15 both formulas give 12 and 18.
    ExpectEnlarged(plain, ReadImage(taller), scale, scale * 6 / 5);
    // At scale 25 the picture is 8000 x 6000, so each one goes before the next is made.
    fs::remove(taller);
  }

  // With `--room all`, `--out` names a folder, and the atlas is the file atlas.png in it.
  ASSERT_EQ(Export("--room all --aspect 4:3 --out '" + (out / "all").string() + "'").status, 0);
  ASSERT_EQ(Export("--room all --out '" + (out / "plain-all").string() + "'").status, 0);
  ExpectEnlarged(ReadImage(out / "plain-all" / "atlas.png"), ReadImage(out / "all" / "atlas.png"), 5, 6);
}

TEST(ExportViewsTest, ScalesThatAreNoMultipleOfFiveAndOtherMisfitsAreRefusedWithStatusTwo) {
  ScratchDir out;
  const fs::path target = out / "room.png";
  // 30 is a multiple of five but past the largest scale accepted above, 25. A scale of 10 is good
  // with 4:3 and refused without it, and labels are refused when no atlas is asked for.
  for (const std::string arguments : {"--aspect 4:3 --scale 6", "--aspect 4:3 --scale 1", "--aspect 4:3 --scale 30",
                                      "--aspect 4:3 --format pgm", "--aspect 16:9", "--scale 10", "--atlas-labels"}) {
    SCOPED_TRACE(arguments);
    const CommandResult result = Export(arguments + " --out '" + target.string() + "'");
    EXPECT_EQ(result.status, 2) << result.output;
    EXPECT_TRUE(IsOneFailureLine(result.output, 2));
    // All cases share one target, so this also needs every earlier case to have left nothing
    // there.
    EXPECT_FALSE(fs::exists(target));
  }
}

// With --atlas-labels the grids are those of the plain atlas, 4 pixels apart, each under a band of
// 10 rows that holds "Room N" in the 8 x 8 font one row down, in the text colour (15 in 16 colours).
TEST(ExportViewsTest, TheLabelledAtlasSpacesTheGridsAndNamesEachRoom) {
  ScratchDir out;
  ASSERT_EQ(Export("--room all --out '" + (out / "plain").string() + "'").status, 0);
  ASSERT_EQ(Export("--room all --atlas-labels --out '" + (out / "labelled").string() + "'").status, 0);
  const IndexedImage plain = ReadImage(out / "plain" / "atlas.png");
  const IndexedImage labelled = ReadImage(out / "labelled" / "atlas.png");
  ASSERT_EQ(plain.width, 1280);
  // Gaps lie between the grids only, not around them: four gaps for five grids, which makes 1296 x
  // 1026.
  ASSERT_EQ(labelled.width, 5 * 256 + 4 * 4);
  ASSERT_EQ(labelled.height, 5 * (10 + 192) + 4 * 4);
  for (int room = 1; room <= 25; ++room) {
    SCOPED_TRACE(room);
    const int column = (room - 1) % 5;
    const int row = (room - 1) / 5;
    // The steps are 256 + 4 across and 10 + 192 + 4 down, and `top` is the grid's first row, below
    // its band. Room 7 has column 1 and row 1, so left is 260, top is 216 and its band starts at
    // 206.
    const int left = column * 260;
    const int top = row * 206 + 10;
    // `same` stops both loops at the first difference, so a shifted grid is reported once for its
    // room.
    bool same = true;
    for (int y = 0; y < 192 && same; ++y) {
      for (int x = 0; x < 256 && same; ++x)
        same = At(labelled, left + x, top + y) == At(plain, column * 256 + x, row * 192 + y);
    }
    EXPECT_TRUE(same);
    const std::string label = "Room " + std::to_string(room);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 256; ++x) {
        const std::size_t character = static_cast<std::size_t>(x / 8);
        // The font holds 8 bytes a character, one for each row, with the leftmost pixel in the
        // highest bit. The tests on y and `character` must stand before the lookup, as they keep y
        // - 1 and the label index in range; "Room 7" can light only x 0 to 47.
        const bool lit =
            y >= 1 && y <= 8 && character < label.size() &&
            (kCp437Font8x8[static_cast<unsigned char>(label[character]) * 8u + static_cast<std::size_t>(y - 1)] &
             (0x80 >> (x % 8)));
        ASSERT_EQ(At(labelled, left + x, top - 10 + y), lit ? 15 : 0) << "band pixel (" << x << "," << y << ")";
      }
    }
    // The last column has no gap to its right. The others are sampled on one row, the grid's row
    // 100.
    if (column < 4) {
      for (int x = 256; x < 260; ++x) EXPECT_EQ(At(labelled, left + x, top + 100), 0) << "gap column " << x;
    }
  }
}

}  // namespace
}  // namespace vorn::test
