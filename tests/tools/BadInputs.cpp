// The real program, headless, on a game directory with one thing wrong: what the user sees on the
// terminal and the exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "support/TestSupport.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

// What the run leaves behind: a graphics picture with nothing on standard output, or one of two
// text screens that are printed as well as written as a picture.
enum class Screen { Picture, MissingFile, Failure };

struct BadInputCase {
  const char* name;
  // Called with the directory of a freshly written, complete game, in which it makes the one
  // change under test.
  std::function<void(const fs::path&)> breakGame;
  const char* keys;
  Screen screen;
  int status;                   // also the code on the failure screen
  const char* names = nullptr;  // the file the failure line names, when it is one file's fault
};

// GoogleTest finds this overload by its name and prints the case's name; without it a failing
// parameter would be shown as raw bytes.
void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

// fs::remove returns false for a file that is not there and does not throw, so a misspelt name
// would leave the game whole. The names differ in case: "vorn.dat" is lower case, the others
// upper.
void Remove(const fs::path& dir, const char* name) { fs::remove(dir / name); }

// Keeps the first `length` bytes of a file.
void Truncate(const fs::path& path, std::size_t length) {
  auto bytes = ReadBytes(path);
  // A length beyond the file's size would pad it with zeros instead of cutting it.
  bytes.resize(length);
  WriteBytes(path, bytes);
}

std::vector<std::uint8_t> RoomFileEndingAt(std::size_t imageBytes) {
  std::vector<std::uint8_t> image(imageBytes, 0);
  // Sets the low byte of each 16-bit word, so each word reads as 1. The bound i + 1 leaves the
  // last byte of an odd length at 0.
  for (std::size_t i = 0; i + 1 < image.size(); i += 2) image[i] = 1;  // all walls
  return MemoryImageBytes(0x1000, 0, image);
}

// The second key picks the picture sheet: without VORN.EGA, "a,1" fails while "a,2" still shows
// its picture. Codes and screens go together: 53 brings the missing-file screen, the other nonzero
// codes the failure screen. A room file that is cut short or empty is no failure and still ends in
// a picture. For the short one, 386 * 20 + 100 = 7820 bytes hold 20 whole records of 386 bytes and
// 100 bytes of the next.
const BadInputCase kCases[] = {
    {"RoomFileMissing", [](const fs::path& d) { Remove(d, "VORN.ROO"); }, "a,1", Screen::MissingFile, 53, "VORN.ROO"},
    {"GlyphFileMissing", [](const fs::path& d) { Remove(d, "vorn.dat"); }, "a,1", Screen::MissingFile, 53},
    {"TitleMissing", [](const fs::path& d) { Remove(d, "VORN.TIT"); }, "a,1", Screen::MissingFile, 53, "VORN.TIT"},
    {"EgaSheetMissingAfterChoice", [](const fs::path& d) { Remove(d, "VORN.EGA"); }, "a,1", Screen::MissingFile, 53},
    {"EgaSheetMissingUnused", [](const fs::path& d) { Remove(d, "VORN.EGA"); }, "a,2", Screen::Picture, 0},
    {"CgaSheetMissingAfterChoice", [](const fs::path& d) { Remove(d, "VORN.CGA"); }, "a,2", Screen::MissingFile, 53},
    {"RoomFileIsDirectory",
     [](const fs::path& d) {
       Remove(d, "VORN.ROO");
       fs::create_directory(d / "VORN.ROO");
     },
     "a,1", Screen::Failure, 75, "VORN.ROO"},
    {"GlyphFileIsAFifo",
     [](const fs::path& d) {
       Remove(d, "vorn.dat");
       // Opening a FIFO for reading normally blocks until a writer appears, and none ever does
       // here, so the program has to refuse the file instead of waiting. A failed ASSERT_EQ
       // returns only from this lambda, not from the test.
       ASSERT_EQ(::mkfifo((d / "vorn.dat").c_str(), 0600), 0);
     },
     "a,1", Screen::Failure, 75},
    {"GlyphFileIsAnEndlessDevice",
     [](const fs::path& d) {
       Remove(d, "vorn.dat");
       // /dev/zero delivers bytes without end, so reading it up to its end would never finish.
       fs::create_symlink("/dev/zero", d / "vorn.dat");
     },
     "a,1", Screen::Failure, 75},
    {"TitleShorterThanHeader", [](const fs::path& d) { Truncate(d / "VORN.TIT", 7 + 9000); }, "a,1", Screen::Failure,
     54, "VORN.TIT"},
    {"TitleShorterThanHeaderItself", [](const fs::path& d) { Truncate(d / "VORN.TIT", 5); }, "a,1", Screen::Failure,
     54},
    {"SheetShorterThanUsedRecords",
     [](const fs::path& d) { WriteBytes(d / "VORN.EGA", MemoryImageBytes(0x2000, 0, std::vector<std::uint8_t>(600))); },
     "a,1", Screen::Failure, 5},
    {"TileRecordWithHugeHeader",
     [](const fs::path& d) {
       auto bytes = ReadBytes(d / "VORN.EGA");
       // Records of 138 bytes follow 7 leading bytes, so record 13, counted from 0, starts at 7 +
       // 1794 = 1801. Its first four bytes are then set to their largest value.
       const std::size_t record13 = 7 + 138 * 13;
       bytes[record13] = 0xFF, bytes[record13 + 1] = 0xFF, bytes[record13 + 2] = 0xFF, bytes[record13 + 3] = 0xFF;
       WriteBytes(d / "VORN.EGA", bytes);
     },
     "a,1", Screen::Failure, 5},
    {"GlyphFileWith25Items",
     [](const fs::path& d) {
       std::string glyphs;
       // One item short of the 26 that a glyph file needs.
       for (int i = 0; i < 25; ++i) glyphs += "r4d4l4u4br6\r\n";
       WriteText(d / "vorn.dat", glyphs);
     },
     "a,1", Screen::Failure, 62, "vorn.dat"},
    {"LetterGlyphNotAStrokeString",
     [](const fs::path& d) {
       std::string glyphs;
       // Only the glyph at index 15, the letter p, is broken: "r4" is valid, then x is no stroke
       // command. Glyphs are stored without a test, so the fault shows only when that letter is
       // drawn.
       for (int i = 0; i < 26; ++i) glyphs += (i == 'p' - 'a' ? "r4x9\r\n" : "r4d4l4u4br6\r\n");
       WriteText(d / "vorn.dat", glyphs);
     },
     "a,1", Screen::Failure, 5},
    {"RoomFileEndsInsideRoom20",
     [](const fs::path& d) { WriteBytes(d / "VORN.ROO", RoomFileEndingAt(386 * 20 + 100)); },
     "a,1,left,left,left,left,left,left", Screen::Picture, 0},
    {"RoomFileEmpty", [](const fs::path& d) { WriteBytes(d / "VORN.ROO", {}); }, "a,1,right", Screen::Picture, 0},
    {"TitleFromAnotherSegment",
     [](const fs::path& d) {
       WriteBytes(d / "VORN.TIT", MemoryImageBytes(0xA000, 0, std::vector<std::uint8_t>(16384, 0x55)));
     },
     "a", Screen::Picture, 0},
    {"TitleOffsetNearEndOfDisplayMemory",
     [](const fs::path& d) {
       // The offset 16380 lies 4 bytes below 16384, so nearly the whole image would fall past a
       // display memory of that size. The run must still end normally.
       WriteBytes(d / "VORN.TIT", MemoryImageBytes(0xB800, 16380, std::vector<std::uint8_t>(16384, 0xFF)));
     },
     "a", Screen::Picture, 0},
};

// "P5\n640 400\n255\n" and a byte per pixel.
constexpr std::size_t kTextPictureFileSize = 15u + 640u * 400u;

class BadInputTest : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInputTest, ShowsTheRightScreenAndStatus) {
  const BadInputCase& c = GetParam();
  ScratchDir scratch;
  const fs::path game = scratch / "game";
  WriteMinimalGame(game);
  c.breakGame(game);
  const fs::path picture = scratch / "shown.pgm";
  const fs::path errors = scratch / "errors.txt";
  // Standard error goes to a file of its own, so `output` holds standard output alone and the two
  // can be checked separately.
  const CommandResult result =
      RunCommand(std::string(VORN_TOOL) + " replay --game '" + game.string() + "' --keys '" + c.keys +
                 "' --format pgm --out '" + picture.string() + "' 2>'" + errors.string() + "'");
  EXPECT_EQ(result.status, c.status);
  const auto errorBytes = ReadBytes(errors);
  const std::string errorText(errorBytes.begin(), errorBytes.end());
  if (c.status == 0) {
    EXPECT_EQ(errorText, "");
  } else {
    // Beside the screen, which shows only the code, one line says what failed and where.
    EXPECT_TRUE(IsOneFailureLine(errorText, c.status));
    if (c.names) {
      // The line has to carry the full path of the file, not just its name.
      EXPECT_NE(errorText.find(game.string() + "/" + c.names), std::string::npos) << errorText;
    }
  }
  switch (c.screen) {
    case Screen::Picture:
      EXPECT_EQ(result.output, "");
      // 15 bytes of header, "P5\n320 200\n255\n", and one byte for each of the 320 x 200 pixels.
      EXPECT_EQ(ReadBytes(picture).size(), 15u + 64000u);
      break;
    case Screen::MissingFile:
      EXPECT_EQ(result.output, MissingFileScreenText());
      EXPECT_EQ(ReadBytes(picture).size(), kTextPictureFileSize) << "the text screen's picture";
      break;
    case Screen::Failure:
      // The code on the screen is the same number as the exit status.
      EXPECT_EQ(result.output, FailureScreenText(c.status));
      EXPECT_EQ(ReadBytes(picture).size(), kTextPictureFileSize) << "the text screen's picture";
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Replay, BadInputTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadInputTest, UnreadableFileIsPermissionDenied) {
  ScratchDir scratch;
  const fs::path game = scratch / "game";
  WriteMinimalGame(game);
  // The mode is taken away before the switch of user, and the switch is needed because root can
  // read a file whatever its permission bits say.
  fs::permissions(game / "vorn.dat", fs::perms::none);
  AsUnprivilegedUser([&] {
    const CommandResult result = RunCommand(std::string(VORN_TOOL) + " replay --game '" + game.string() +
                                            "' --keys a --format pgm --out '" + (scratch / "x.pgm").string() + "'");
    EXPECT_EQ(result.status, 70);
    EXPECT_EQ(result.output, FailureScreenText(70));
  });
}

}  // namespace
}  // namespace vorn::test
