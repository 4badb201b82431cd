// Image files of the tools: exact PGM bytes, indexed PNG with colour numbers kept, scaling, and
// writes that never leave a half-written or temporary file.
#include "tools/formats/ImageFile.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ImageReading.h"
#include "display/Failure.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using test::FailureCodeOf;

namespace fs = std::filesystem;

// Sorted because directory_iterator gives no fixed order and the callers compare whole lists.
// Names that begin with a dot are listed too, so a hidden temporary file would show up.
std::vector<std::string> EntriesOf(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The data of the PNG's PLTE chunk (3 bytes an entry); empty when it has none.
std::vector<std::uint8_t> PaletteChunk(const std::vector<std::uint8_t>& png) {
  std::size_t at = 8;  // past the signature
  // A chunk begins with 8 bytes of length and type, and the condition makes sure both lie inside
  // the file before they are read.
  while (at + 8 <= png.size()) {
    // The length is big-endian: 00 00 00 30 gives 48, the data of 16 palette entries. Widening to
    // size_t before the shift keeps a high first byte out of the sign bit of an int.
    const std::size_t length =
        (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) | (std::size_t{png[at + 2]} << 8) | png[at + 3];
    const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    if (type == "PLTE") {
      return {png.begin() + static_cast<std::ptrdiff_t>(at + 8),
              png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length)};
    }
    // The length field counts the data alone, so the other 12 bytes are added. An IHDR of 13 data
    // bytes at 8 leads to the next chunk at 33.
    at += 12 + length;  // length, type, data, CRC
  }
  return {};
}

// A page with every colour number 0 ... colours - 1, in stripes that differ on every row.
IndexedImage StripedPage(int colours) {
  PageColours page{};
  for (int i = 0; i < kScreenPixels; ++i) {
    // Stripes are 7 pixels wide and each row starts one number further on. Pixel 327 is column 7
    // of row 1, so it gets (1 + 1) % colours. A picture written with rows swapped or shifted by a
    // pixel would therefore not compare equal.
    page[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i % kScreenWidth / 7 + i / kScreenWidth) % colours);
  }
  return PageImage(page);
}

class ImageFileTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so no test sees the files of another.
  test::ScratchDir dir;
};

TEST_F(ImageFileTest, PgmIsTheHeaderAndOneBytePerPixel) {
  const IndexedImage page = StripedPage(16);
  // The palette is passed for PGM as well, but the expected bytes are the bare colour numbers: the
  // header's 15 bytes and then 64000 values from 0 to 15, not stretched to the 255 that the header
  // names.
  WriteImage(dir / "room.pgm", page, ModePalette(DisplayMode::Ega16), ImageFormat::Pgm);
  const std::string header = "P5\n320 200\n255\n";
  std::vector<std::uint8_t> expected(header.begin(), header.end());
  expected.insert(expected.end(), page.pixels.begin(), page.pixels.end());
  EXPECT_EQ(test::ReadBytes(dir / "room.pgm"), expected);

  // An image smaller than the screen shows that the header takes its numbers from the image and
  // not from the screen's size.
  const IndexedImage small{.width = 3, .height = 2, .pixels = {0, 1, 2, 3, 4, 5}};
  WriteImage(dir / "small.pgm", small, ModePalette(DisplayMode::Ega16), ImageFormat::Pgm);
  EXPECT_EQ(test::ReadBytes(dir / "small.pgm"),
            (std::vector<std::uint8_t>{'P', '5', '\n', '3', ' ', '2', '\n', '2', '5', '5', '\n', 0, 1, 2, 3, 4, 5}));
}

struct PngCase {
  const char* label;
  DisplayMode mode;
  int colours;          // the page uses 0 ... colours - 1
  // Depends on the colours used as well as on the mode: the same Ega16 palette is expected with 16
  // entries for a full page but with 4 for a page of colours 0 and 1.
  std::size_t entries;  // expected PLTE entries
};

const PngCase kPngCases[] = {
    {"Cga4 page: its 4 colours", DisplayMode::Cga4, 4, 4},
    {"Ega16 page: 16 colours", DisplayMode::Ega16, 16, 16},
    {"Ega16 page of colours 0 and 1", DisplayMode::Ega16, 2, 4},
};

TEST_F(ImageFileTest, PngKeepsColourNumbersAsIndices) {
  for (const PngCase& c : kPngCases) {
    SCOPED_TRACE(c.label);
    const IndexedImage page = StripedPage(c.colours);
    WriteImage(dir / "room.png", page, ModePalette(c.mode), ImageFormat::Png);
    const IndexedImage back = ReadImage(dir / "room.png");
    EXPECT_EQ(back.width, 320);
    EXPECT_EQ(back.height, 200);
    // Equal indices alone would not show that the colours are right, and a right palette would not
    // show that the indices are, so the pixels and the PLTE chunk are checked apart.
    EXPECT_EQ(back.pixels, page.pixels);
    std::vector<std::uint8_t> expected;
    // PLTE holds red, green and blue in that order, so 4 entries make 12 expected bytes. The
    // comparison covers the length too, and one entry too many fails it.
    for (const Rgb& rgb : ModePalette(c.mode).first(c.entries)) expected.insert(expected.end(), {rgb.r, rgb.g, rgb.b});
    EXPECT_EQ(PaletteChunk(test::ReadBytes(dir / "room.png")), expected);
  }
}

TEST_F(ImageFileTest, PngIndicesSurviveAPaletteOfOneColour) {
  // Every entry the same colour: anything that goes through colours instead of indices loses them.
  std::array<Rgb, 16> grey;
  grey.fill({0x80, 0x80, 0x80});
  // Each of the 16 numbers occurs once. If the writer or the reader looked a pixel up by its
  // colour, several of them would come back as the same number.
  const IndexedImage image{.width = 16, .height = 1, .pixels = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
  WriteImage(dir / "grey.png", image, grey, ImageFormat::Png);
  EXPECT_EQ(ReadImage(dir / "grey.png").pixels, image.pixels);
}

// Every row of the format table: its name finds it, its files are read back as the format that
// wrote them, whatever extension the file has.
TEST_F(ImageFileTest, EveryFormatOfTheTableReadsBackWhatItWrote) {
  const IndexedImage page = StripedPage(16);
  for (const ImageFormatEntry& entry : ImageFormatTable) {
    SCOPED_TRACE(std::string(entry.name));
    EXPECT_EQ(FindImageFormatNamed(entry.name), entry.format);
    // Compares addresses: the lookup has to return the row of the table itself, not a copy or
    // another row with equal fields.
    EXPECT_EQ(&FindImageFormat(entry.format), &entry);
    EXPECT_EQ(entry.extension, "." + std::string(entry.name));
    // The same name, with an extension that belongs to no format, is written over on each turn, so
    // the reader can go by the contents alone.
    WriteImage(dir / "picture.img", page, ModePalette(DisplayMode::Ega16), entry.format);
    EXPECT_EQ(ReadImage(dir / "picture.img").pixels, page.pixels);
  }
  // An unknown name gives an empty optional instead of a failure, which leaves the message to the
  // caller.
  EXPECT_EQ(FindImageFormatNamed("gif"), std::nullopt);
  EXPECT_EQ(FindImageFormatNamed("PNG"), std::nullopt);  // the command line lowers the word first
}

TEST(ScaleImageTest, EachPixelBecomesASquare) {
  const IndexedImage image{.width = 2, .height = 2, .pixels = {1, 2, 3, 4}};
  // The factor applies to both directions: 2 x 2 at factor 2 becomes 4 x 4, with each source row
  // repeated as well as each pixel.
  const IndexedImage scaled = ScaleImage(image, 2);
  EXPECT_EQ(scaled.width, 4);
  EXPECT_EQ(scaled.height, 4);
  EXPECT_EQ(scaled.pixels, (std::vector<std::uint8_t>{1, 1, 2, 2,  //
                                                      1, 1, 2, 2,  //
                                                      3, 3, 4, 4,  //
                                                      3, 3, 4, 4}));
  // With unequal sides, 3 x 1 becoming 9 x 3, a mix-up of width and height shows, which the square
  // image above would hide.
  const IndexedImage wide{.width = 3, .height = 1, .pixels = {5, 6, 7}};
  EXPECT_EQ(ScaleImage(wide, 3).pixels, (std::vector<std::uint8_t>{5, 5, 5, 6, 6, 6, 7, 7, 7,  //
                                                                   5, 5, 5, 6, 6, 6, 7, 7, 7,  //
                                                                   5, 5, 5, 6, 6, 6, 7, 7, 7}));
  EXPECT_EQ(ScaleImage(image, 1).pixels, image.pixels);
}

TEST(ScaleImageTest, RefusesWhatItCannotMake) {
  const IndexedImage page = PageImage(PageColours{});
  EXPECT_EQ(FailureCodeOf([&] { ScaleImage(page, 0); }), kBadRequest);
  EXPECT_EQ(FailureCodeOf([&] { ScaleImage(page, -2); }), kBadRequest);
  // The sides would be 320 000 000 and 200 000 000, which still fit an int, but their product of
  // 6.4e16 does not. The size has to be checked in wider arithmetic before anything is allocated.
  EXPECT_EQ(FailureCodeOf([&] { ScaleImage(page, 1'000'000); }), kBadRequest);
  // One pixel for a size that needs four: the pixel count must match width times height before the
  // rows are copied.
  EXPECT_EQ(FailureCodeOf([&] { ScaleImage(IndexedImage{.width = 2, .height = 2, .pixels = {1}}, 2); }), kBadRequest);
}

TEST_F(ImageFileTest, WritesLeaveOnlyTheFinishedFile) {
  const IndexedImage page = StripedPage(4);
  // The name is taken by something that is not a picture, so the first turn replaces a foreign
  // file and the second replaces the PNG of the first.
  test::WriteText(dir / "room.png", "an older picture");
  for (const ImageFormat format : {ImageFormat::Png, ImageFormat::Pgm}) {
    WriteImage(dir / "room.png", page, ModePalette(DisplayMode::Cga4), format);
    // The whole listing is compared, so a temporary file of whatever name would fail the test.
    EXPECT_EQ(EntriesOf(dir.path()), std::vector<std::string>{"room.png"}) << "replaced, no temporary left";
    EXPECT_EQ(ReadImage(dir / "room.png").pixels, page.pixels);
  }
}

TEST_F(ImageFileTest, WriteFailures) {
  const IndexedImage page = StripedPage(4);
  // The folder and the plain file are the two obstacles that the cases below run into. They are
  // also all that may be left in the directory at the end.
  fs::create_directory(dir / "taken");
  test::WriteText(dir / "plain", "");
  struct Case {
    const char* label;
    fs::path path;
    IndexedImage image;
    int code;
    bool pngOnly;
  };
  // The first three cases pair a good page with a bad path, the others a good path with a bad
  // image, so each expected code has one cause.
  const Case cases[] = {
      {"directory does not exist", dir / "missing" / "room.png", page, kPathNotFound, false},
      {"a file where a directory should be", dir / "plain" / "room.png", page, kPathNotFound, false},
      {"name is a directory", dir / "taken", page, kPathFileAccess, false},
      {"pixels do not fill the size",
       dir / "room.png",
       {.width = 320, .height = 200, .pixels = {1, 2}},
       kBadRequest,
       false},
      {"empty image", dir / "room.png", {}, kBadRequest, false},
      // A PGM holds any byte; a PNG has 16 palette entries.
      {"colour number above 15", dir / "room.png", {.width = 1, .height = 1, .pixels = {16}}, kBadRequest, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const ImageFormat format : {ImageFormat::Png, ImageFormat::Pgm}) {
      // As PGM this image is valid and would be written, leaving a room.png that the listing after
      // the loop does not allow.
      if (c.pngOnly && format == ImageFormat::Pgm) continue;
      EXPECT_EQ(FailureCodeOf([&] { WriteImage(c.path, c.image, ModePalette(DisplayMode::Ega16), format); }), c.code);
    }
  }
  // Checked once after all the cases, so room.png must not have appeared in any of them, not even
  // for the images refused because of their pixels.
  EXPECT_EQ(EntriesOf(dir.path()), (std::vector<std::string>{"plain", "taken"})) << "no temporary left behind";
  // A writer that put its temporary file inside the folder it was told to replace would leave it
  // here, out of sight of the listing above.
  EXPECT_TRUE(fs::is_empty(dir / "taken"));
}

TEST_F(ImageFileTest, WriteIntoReadOnlyDirectoryIsPermissionDenied) {
  fs::create_directory(dir / "locked");
  // Nobody may write, but others keep read and execute: without execute the unprivileged user
  // could not reach a name in the folder, and the test would not be about writing.
  fs::permissions(dir / "locked",
                  fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
  // Root is not held back by permission bits, so the write has to run as another user for the
  // denial to occur.
  test::AsUnprivilegedUser([&] {
    EXPECT_EQ(FailureCodeOf([&] {
                WriteImage(dir / "locked" / "room.png", StripedPage(4), ModePalette(DisplayMode::Cga4),
                           ImageFormat::Png);
              }),
              kPermissionDenied);
  });
}

// A grey PNG made with libpng itself: valid, but without a palette.
void WriteGreyPng(const fs::path& path) {
  png_image png{};
  // libpng's simplified interface rejects a png_image whose version is not set, so it is filled in
  // right after the zeroing.
  png.version = PNG_IMAGE_VERSION;
  png.width = 2;
  png.height = 1;
  png.format = PNG_FORMAT_GRAY;
  const std::uint8_t pixels[] = {3, 200};
  // The stride is 2 because a row is two grey pixels of one byte each. ASSERT_TRUE can be used
  // here because the function returns void.
  ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, pixels, 2, nullptr)) << png.message;
}

// The tests' own reader of image files (ImageReading.h), on which the checks of what the tools
// write rest.
TEST_F(ImageFileTest, ReadsPgmWithCommentsAndExactLength) {
  // The pixels are appended as single chars since a zero byte inside the literal would end the
  // string. The largest value of 15 must not cause scaling: 1, 15 and 0 come back as they are, and
  // the text after the third pixel is ignored.
  test::WriteText(dir / "a.pgm", std::string("P5\n# made by hand\n3 1\n15\n") + '\x01' + '\x0F' + '\x00' + "trailing");
  const IndexedImage image = ReadImage(dir / "a.pgm");
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 1);
  EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{1, 15, 0}));
}

TEST_F(ImageFileTest, ReadFailures) {
  // The grey PNG and the folder must exist before the loop, because their cases have empty
  // contents and are not written there.
  WriteGreyPng(dir / "grey.png");
  fs::create_directory(dir / "folder.png");
  struct Case {
    const char* label;
    std::string name;
    std::string contents;  // written unless empty
    int code;
  };
  // The cases fail at different stages: opening the file, telling its format, reading the header,
  // checking the size and reading the pixels. For example, short.pgm promises 16 pixels and holds
  // 3, and in joined.pgm the byte after P5 is a digit where a blank must stand.
  const Case cases[] = {
      {"missing", "none.png", "", kFileNotFound},
      {"missing directory", "none/room.png", "", kPathNotFound},
      {"a directory", "folder.png", "", kPathFileAccess},
      {"grey PNG", "grey.png", "", kBadRequest},
      {"neither format", "text.png", "hello", kBadRequest},
      {"P2 text PGM", "ascii.pgm", "P2\n1 1\n255\n7\n", kBadRequest},
      {"PGM of two bytes a pixel", "deep.pgm", "P5\n1 1\n65535\nab", kBadRequest},
      {"PGM shorter than its size", "short.pgm", "P5\n4 4\n255\nabc", kBadRequest},
      {"PGM far too large", "huge.pgm", "P5\n100000 100000\n255\nabc", kBadRequest},
      {"PGM with a number run into the magic", "joined.pgm", "P51 1\n255\na", kBadRequest},
      {"PNG signature only", "cut.png", "\x89PNG\r\n\x1A\n", kBadRequest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (!c.contents.empty()) test::WriteText(dir / c.name, c.contents);
    EXPECT_EQ(FailureCodeOf([&] { ReadImage(dir / c.name); }), c.code);
  }
}

}  // namespace
}  // namespace vorn
