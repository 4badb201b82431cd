// Tile and title pictures as sources: images read by their colours, and the edges of the tile
// records that pack writes and unpack reads. ImageMagick re-saves them in
// tests/clients/image_editors.py.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "ImageReading.h"
#include "display/Failure.h"
#include "support/TestSupport.h"
#include "tools/commands/Commands.h"
#include "tools/formats/ImageFile.h"
#include "tools/formats/TileImages.h"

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
      {"all but transparent",
       DisplayMode::Cga4,
       16,
       {0xFF, 0xFF, 0x55, 1},
       "pixel (5,3) is #ffff55 at opacity 1 of 255"},
      {"just under half",
       DisplayMode::Ega16,
       16,
       {0x55, 0x55, 0x55, 127},
       "pixel (5,3) is #555555 at opacity 127 of 255"},
      {"all but opaque",
       DisplayMode::Ega16,
       16,
       {0x55, 0x55, 0x55, 254},
       "pixel (5,3) is #555555 at opacity 254 of 255"},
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

// A PNG of `colours` (x, y: colours[(x + y) mod size]) in the given colour type and bit depth, each
// sample as the file stores it (16-bit: the 8-bit value twice, as image editors widen it).
// Palette files carry `colours` as their palette; grey files need grey colours.
void WritePng(const fs::path& path, int colourType, int bitDepth, std::span<const Rgb> colours,
              std::optional<std::array<std::uint16_t, 4>> pixelFiveThree = std::nullopt) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, 16, 16, bitDepth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (const Rgb& c : colours) palette.push_back({c.r, c.g, c.b});
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  const std::uint32_t most = (1u << bitDepth) - 1;
  for (int y = 0; y < 16; ++y) {
    std::vector<std::uint8_t> row(png_get_rowbytes(png, info));
    for (int x = 0; x < 16; ++x) {
      const std::size_t index = static_cast<std::size_t>(x + y) % colours.size();
      const Rgb& c = colours[index];
      std::array<std::uint32_t, 4> rgba{c.r * most / 255, c.g * most / 255, c.b * most / 255, most};
      if (pixelFiveThree && x == 5 && y == 3) {
        for (std::size_t i = 0; i < 4; ++i) rgba[i] = (*pixelFiveThree)[i];
      }
      std::vector<std::uint32_t> samples;
      if (colourType == PNG_COLOR_TYPE_PALETTE) samples = {static_cast<std::uint32_t>(index)};
      if (colourType & PNG_COLOR_MASK_COLOR && colourType != PNG_COLOR_TYPE_PALETTE)
        samples = {rgba[0], rgba[1], rgba[2]};
      if (!(colourType & PNG_COLOR_MASK_COLOR)) samples = {rgba[0]};
      if (colourType & PNG_COLOR_MASK_ALPHA) samples.push_back(rgba[3]);
      ASSERT_EQ(samples.size(), static_cast<std::size_t>(channels));
      for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t bit = (static_cast<std::size_t>(x) * samples.size() + i) * static_cast<std::size_t>(bitDepth);
        if (bitDepth == 16) {
          row[bit / 8] = static_cast<std::uint8_t>(samples[i] >> 8);
          row[bit / 8 + 1] = static_cast<std::uint8_t>(samples[i]);
        } else {
          row[bit / 8] |= static_cast<std::uint8_t>(samples[i] << (8 - bitDepth - bit % 8));
        }
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// Every colour type at every bit depth PNG allows: samples are read as stored, never through a
// gamma curve, so a tile of exactly the mode's colours is taken and an off-palette 16-bit colour
// is refused under its own name.
TEST(TileImagesTest, EveryBitDepthAndColourTypeIsReadAsStored) {
  const std::span<const Rgb> ega = ModeColoursOf(DisplayMode::Ega16);
  const std::vector<Rgb> greys{ega[0], ega[8], ega[7], ega[15]};
  struct Depth {
    int type;
    int bits;
  };
  const Depth depths[] = {
      {PNG_COLOR_TYPE_GRAY, 1},        {PNG_COLOR_TYPE_GRAY, 2},      {PNG_COLOR_TYPE_GRAY, 4},
      {PNG_COLOR_TYPE_GRAY, 8},        {PNG_COLOR_TYPE_GRAY, 16},     {PNG_COLOR_TYPE_RGB, 8},
      {PNG_COLOR_TYPE_RGB, 16},        {PNG_COLOR_TYPE_PALETTE, 1},   {PNG_COLOR_TYPE_PALETTE, 2},
      {PNG_COLOR_TYPE_PALETTE, 4},     {PNG_COLOR_TYPE_PALETTE, 8},   {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
      {PNG_COLOR_TYPE_GRAY_ALPHA, 16}, {PNG_COLOR_TYPE_RGB_ALPHA, 8}, {PNG_COLOR_TYPE_RGB_ALPHA, 16},
  };
  for (const Depth& depth : depths) {
    SCOPED_TRACE("colour type " + std::to_string(depth.type) + ", " + std::to_string(depth.bits) + " bits");
    ScratchDir dir;
    const bool grey = !(depth.type & PNG_COLOR_MASK_COLOR);
    std::vector<Rgb> colours = grey ? greys : std::vector<Rgb>(ega.begin(), ega.end());
    if (depth.type == PNG_COLOR_TYPE_PALETTE && depth.bits < 4) colours.resize(std::size_t{1} << depth.bits);
    if (grey && depth.bits == 1) colours = {ega[0], ega[15]};
    WritePng(dir / "tile.png", depth.type, depth.bits, colours);
    IndexedImage expected{16, 16, std::vector<std::uint8_t>(256)};
    for (int i = 0; i < 256; ++i) {
      const Rgb& c = colours[static_cast<std::size_t>(i % 16 + i / 16) % colours.size()];
      for (std::size_t n = 0; n < ega.size(); ++n)
        if (ega[n].r == c.r && ega[n].g == c.g && ega[n].b == c.b)
          expected.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n);
    }
    EXPECT_EQ(ReadImageByColour(dir / "tile.png", DisplayMode::Ega16, 16, 16).pixels, expected.pixels);
    if (depth.bits != 16) continue;
    // Off the palette by its high bytes; half transparent by its alpha's high byte.
    const bool alpha = depth.type & PNG_COLOR_MASK_ALPHA;
    WritePng(dir / "off.png", depth.type, 16, colours,
             std::array<std::uint16_t, 4>{0x1234, static_cast<std::uint16_t>(grey ? 0x1234 : 0x3456),
                                          static_cast<std::uint16_t>(grey ? 0x1234 : 0x5678), 0xffff});
    const std::string off = FailureTextOf([&] { ReadImageByColour(dir / "off.png", DisplayMode::Ega16, 16, 16); });
    EXPECT_NE(off.find(grey ? "pixel (5,3) is #121212, " : "pixel (5,3) is #123456, "), std::string::npos) << off;
    if (!alpha) continue;
    WritePng(dir / "half.png", depth.type, 16, colours, std::array<std::uint16_t, 4>{0xffff, 0xffff, 0xffff, 0x80ff});
    const std::string half = FailureTextOf([&] { ReadImageByColour(dir / "half.png", DisplayMode::Ega16, 16, 16); });
    EXPECT_NE(half.find("pixel (5,3) is #ffffff at opacity 128 of 255"), std::string::npos) << half;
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
