// Tile and title pictures as sources: images read by their colours, and the edges of the tile
// records that pack writes and unpack reads. ImageMagick re-saves them in
// tests/clients/image_editors.py.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <string>

#include "ImageReading.h"
#include "display/Failure.h"
#include "support/TestSupport.h"
#include "tools/Commands.h"
#include "tools/ImageFile.h"
#include "tools/TileImages.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

const fs::path kDemo = fs::path(VORN_SOURCE_DIR) / "demo";

using test::FailureTextOf;

// A 16 x 16 tile of colour numbers: colour (x + y) mod `colours`.
IndexedImage Diagonals(int colours) {
  IndexedImage image{16, 16, std::vector<std::uint8_t>(256)};
  for (int i = 0; i < 256; ++i)
    image.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i % 16 + i / 16) % colours);
  return image;
}

// An RGBA PNG of `image`'s colours in `mode`, with pixel (x, y) given its own RGBA.
void WriteRgba(const fs::path& path, const IndexedImage& image, DisplayMode mode, int x, int y,
               std::array<std::uint8_t, 4> special) {
  std::vector<std::uint8_t> rgba;
  for (const std::uint8_t c : image.pixels) {
    const Rgb colour = ModePalette(mode)[c];
    rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, 255});
  }
  std::copy(special.begin(), special.end(), rgba.begin() + 4 * (y * image.width + x));
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, rgba.data(), 0, nullptr));
}

TEST(TileImagesTest, PixelsAreReadByTheirColoursWhateverThePaletteOrder) {
  ScratchDir dir;
  const IndexedImage tile = Diagonals(16);
  // The mode's palette backwards, and the pixels written as indices into it.
  std::array<Rgb, 16> reversed{};
  IndexedImage indices = tile;
  for (int i = 0; i < 16; ++i)
    reversed[static_cast<std::size_t>(i)] = ModePalette(DisplayMode::Ega16)[static_cast<std::size_t>(15 - i)];
  for (std::uint8_t& p : indices.pixels) p = static_cast<std::uint8_t>(15 - p);
  WriteImage(dir / "reversed.png", indices, reversed, ImageFormat::Png);
  EXPECT_EQ(ReadImageByColour(dir / "reversed.png", DisplayMode::Ega16, 16, 16).pixels, tile.pixels);

  // True colour with a wholly transparent pixel: black.
  IndexedImage withHole = tile;
  WriteRgba(dir / "rgba.png", withHole, DisplayMode::Ega16, 4, 2, {1, 2, 3, 0});
  withHole.pixels[2 * 16 + 4] = 0;
  EXPECT_EQ(ReadImageByColour(dir / "rgba.png", DisplayMode::Ega16, 16, 16).pixels, withHole.pixels);
}

struct Refusal {
  const char* what;
  DisplayMode mode;
  int width;
  std::array<std::uint8_t, 4> pixel;  // RGBA of pixel (5, 3)
  const char* message;
};

TEST(TileImagesTest, PicturesOffTheModeOrOfAnotherSizeAreRefusedNamingPixelAndColour) {
  const std::vector<Refusal> cases{
      {"a colour of no mode",
       DisplayMode::Ega16,
       16,
       {0x12, 0x34, 0x56, 255},
       "pixel (5,3) is #123456, not one of the colours of the 16-colour mode; the nearest is #555555 (colour 8)"},
      {"a 16-colour blue in 4 colours",
       DisplayMode::Cga4,
       16,
       {0x00, 0x00, 0xAA, 255},
       "pixel (5,3) is #0000aa, not one of the colours of the 4-colour mode; the nearest is #000000 (colour 0)"},
      {"half transparent",
       DisplayMode::Cga4,
       16,
       {0xFF, 0xFF, 0x55, 128},
       "pixel (5,3) is #ffff55 at opacity 128 of 255"},
      {"17 x 16, size before colour",
       DisplayMode::Ega16,
       17,
       {0x12, 0x34, 0x56, 255},
       "the picture is 17 x 16 pixels; it must be 16 x 16"},
  };
  for (const Refusal& refusal : cases) {
    ScratchDir dir;
    IndexedImage image = Diagonals(refusal.mode == DisplayMode::Ega16 ? 16 : 4);
    if (refusal.width == 17) {
      image.width = 17;
      image.pixels.resize(17 * 16);
    }
    WriteRgba(dir / "tile.png", image, refusal.mode, 5, 3, refusal.pixel);
    const std::string message = FailureTextOf([&] { ReadImageByColour(dir / "tile.png", refusal.mode, 16, 16); });
    EXPECT_EQ(message.find("5: " + (dir / "tile.png").string() + ": "), 0u) << refusal.what << ": " << message;
    EXPECT_NE(message.find(refusal.message), std::string::npos) << refusal.what << ": " << message;
  }
}

// A 16-colour picture whose largest colour is 4, just past the 4-colour palette, keeps all 16
// palette entries, so colour 4 is not lost.
TEST(TileImagesTest, ASixteenColourPictureWithLargestColourFourKeepsItsColours) {
  ScratchDir dir;
  const IndexedImage tile = Diagonals(5);
  WriteImage(dir / "tile.png", tile, ModePalette(DisplayMode::Ega16), ImageFormat::Png);
  EXPECT_EQ(ReadImageByColour(dir / "tile.png", DisplayMode::Ega16, 16, 16).pixels, tile.pixels);
  EXPECT_EQ(ReadImage(dir / "tile.png").pixels, tile.pixels);
}

std::string Quiet(const std::function<int()>& action) {
  testing::internal::CaptureStdout();
  const int status = action();
  testing::internal::GetCapturedStdout();
  return std::to_string(status);
}

// Records past the 17 the room view uses, with no kept.txt: the sheet is 138 x (highest + 1)
// bytes, and unpack gives the records back with nothing kept.
TEST(TileSourcesTest, RecordsPastSixteenPackWithoutKeptBytesAndComeBack) {
  for (const int highest : {17, 67}) {
    ScratchDir dir;
    fs::copy(kDemo, dir / "src", fs::copy_options::recursive);
    std::string rows;
    for (int r = 0; r < 16; ++r) rows += ".123456789abcdef\n";  // as unpack writes it
    test::WriteText(dir / "src" / "tiles" / "ega" / ("record-" + std::to_string(highest) + ".txt"), rows);
    ASSERT_EQ(Quiet([&] { return RunPack({dir / "src", dir / "game"}); }), "0");
    const auto ega = test::ReadBytes(dir / "game" / "VORN.EGA");
    EXPECT_EQ(ega.size(), 7 + 138u * static_cast<std::size_t>(highest + 1)) << highest;
    EXPECT_EQ(ega[5] | ega[6] << 8, 138 * (highest + 1)) << highest;
    ASSERT_EQ(Quiet([&] { return RunUnpack({dir / "game", dir / "again"}); }), "0");
    EXPECT_FALSE(fs::exists(dir / "again" / "kept.txt")) << highest;
    EXPECT_EQ(test::ReadBytes(dir / "again" / "tiles" / "ega" / ("record-" + std::to_string(highest) + ".txt")),
              test::ReadBytes(dir / "src" / "tiles" / "ega" / ("record-" + std::to_string(highest) + ".txt")));
  }
}

// Unpacked as PNG, a tile edited in place takes effect in the game file.
TEST(TileSourcesTest, ATileEditedAfterUnpackTakesEffect) {
  ScratchDir dir;
  ASSERT_EQ(Quiet([&] { return RunPack({kDemo, dir / "game"}); }), "0");
  UnpackOptions unpack{dir / "game", dir / "src"};
  unpack.tilesAsPng = true;
  ASSERT_EQ(Quiet([&] { return RunUnpack(unpack); }), "0");
  const fs::path tile = dir / "src" / "tiles" / "cga" / "record-13.png";
  IndexedImage image = ReadImageByColour(tile, DisplayMode::Cga4, 16, 16);
  image.pixels[0] = image.pixels[0] == 3 ? 1 : 3;
  WriteImage(tile, image, ModePalette(DisplayMode::Cga4), ImageFormat::Png);
  ASSERT_EQ(Quiet([&] { return RunPack({dir / "src", dir / "edited"}); }), "0");
  const auto before = test::ReadBytes(dir / "game" / "VORN.CGA");
  const auto after = test::ReadBytes(dir / "edited" / "VORN.CGA");
  ASSERT_EQ(before.size(), after.size());
  // Pixel (0, 0) of record 13: the top two bits of the first pixel byte, after the 7-byte header
  // and the block's 4-byte header.
  const std::size_t at = 7 + 138 * 13 + 4;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i == at) {
      EXPECT_EQ(after[i] >> 6, image.pixels[0]);
      EXPECT_EQ(after[i] & 0x3F, before[i] & 0x3F);
    } else {
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
}

}  // namespace
}  // namespace vorn
