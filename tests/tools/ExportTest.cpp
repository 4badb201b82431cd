// vornlens-tool export, run from outside as a user runs it, against the viewer run in-process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ImageReading.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/TestSupport.h"
#include "tools/ViewerRun.h"
#include "tools/formats/ImageFile.h"
#include "viewer/Flow.h"
#include "viewer/RoomFixture.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

// Compares two routes to the same picture: the tool started as a separate process, and the viewer
// run in-process on the same game folder. gtest builds a new fixture object for each test, so
// every test starts with a freshly written game and an empty output folder.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RoomFile rooms;
    // Rooms count from 1, as --room does, so index 0 keeps its default contents.
    for (int room = 1; room <= kRoomCount; ++room) {
      RoomGrid grid = SampleGrid();
      Cell(grid, room % kGridColumns, 3) = 4;  // no two rooms alike
      rooms.rooms[room] = grid;
    }
    WriteFixtureGame(game.path(), rooms);
  }

  // Standard error is folded into the output, so a failure line can be read from the result. The
  // arguments reach the shell as they stand, which splits them at blanks; callers must quote paths
  // themselves.
  CommandResult Export(const std::string& arguments) {
    return RunCommand(std::string(VORN_TOOL) + " export --game '" + game.path().string() + "' " + arguments + " 2>&1");
  }

  // The page the viewer shows after the title key, the mode key and then `keys`.
  PageColours ViewerShows(const std::string& modeKey, const std::string& keys) {
    // The keys must be empty or begin with a comma: mode key 2 and ",right,right" give
    // "space,2,right,right".
    return test::ShownPageAfterKeys(game.path(), "space," + modeKey + keys);
  }

  ScratchDir game;
  ScratchDir out;
};

// False when the picture is not exactly one unscaled page. The four-iterator form of std::equal
// also returns false, rather than reading past the end, if the pixel count differs from the page.
bool SamePixels(const IndexedImage& image, const PageColours& page) {
  return image.width == kScreenWidth && image.height == kScreenHeight &&
         std::equal(page.begin(), page.end(), image.pixels.begin(), image.pixels.end());
}

struct ViewCase {
  const char* mode;
  int room;
  bool showHiddenWalls;
  bool hideWalkThroughWalls;
};

// Each case is asked for twice, as key presses in the viewer and as options of the tool, and both
// must give the same pixels.
TEST_F(ExportTest, OneRoomIsWhatTheViewerShows) {
  const ViewCase cases[] = {
      {"ega", 1, false, false}, {"ega", 18, true, false}, {"ega", 25, true, true},
      {"cga", 1, false, false}, {"cga", 7, false, true},  {"cga", 18, true, true},
  };
  for (const ViewCase& c : cases) {
    const std::string label = std::string(c.mode) + " room " + std::to_string(c.room);
    SCOPED_TRACE(label);
    std::string keys;
    // The viewer opens on room 1, so room 18 takes 17 presses.
    for (int r = 1; r < c.room; ++r) keys += ",right";
    // The meaning of 1 depends on its place: right after the title key it picks EGA, later it
    // shows hidden walls. Room 18 in EGA with hidden walls is thus space, 1, 17 times right, 1.
    if (c.showHiddenWalls) keys += ",1";
    if (c.hideWalkThroughWalls) keys += ",2";
    const PageColours expected = ViewerShows(std::string(c.mode) == "ega" ? "1" : "2", keys);

    const fs::path file = out / "room.pgm";
    std::string arguments = std::string("--mode ") + c.mode + " --room " + std::to_string(c.room) +
                            " --format pgm --out '" + file.string() + "'";
    if (c.showHiddenWalls) arguments += " --show-hidden-walls";
    if (c.hideWalkThroughWalls) arguments += " --hide-walk-through-walls";
    const CommandResult result = Export(arguments);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(SamePixels(ReadImage(file), expected));
  }
}

TEST_F(ExportTest, DefaultsToRoomOneInEgaAsPng) {
  const fs::path file = out / "room.png";
  const CommandResult result = Export("--out '" + file.string() + "'");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(SamePixels(ReadImage(file), ViewerShows("1", "")));
  const std::vector<std::uint8_t> bytes = ReadBytes(file);
  ASSERT_GE(bytes.size(), 8u);
  // A PNG starts with byte 0x89 and then the letters PNG, while a PGM has its P at byte 0 and a 5
  // here, so this one byte tells the formats apart.
  EXPECT_EQ(bytes[1], 'P');
}

TEST_F(ExportTest, ScaleEnlargesPngAndPgmPixelsAlike) {
  const fs::path plain = out / "plain.png";
  const fs::path big = out / "big.png";
  const fs::path pgm = out / "big.pgm";
  ASSERT_EQ(Export("--room 18 --out '" + plain.string() + "'").status, 0);
  ASSERT_EQ(Export("--room 18 --scale 3 --out '" + big.string() + "'").status, 0);
  ASSERT_EQ(Export("--room 18 --scale 4 --format pgm --out '" + pgm.string() + "'").status, 0);
  const IndexedImage small = ReadImage(plain);
  const IndexedImage large = ReadImage(big);
  // The size has to hold before the loops run, because the index into the small picture is derived
  // from it: at scale 3 the last pixel (959, 599) maps to (319, 199).
  ASSERT_EQ(large.width, 960);
  ASSERT_EQ(large.height, 600);
  for (int y = 0; y < large.height; ++y) {
    for (int x = 0; x < large.width; ++x) {
      // ASSERT ends the test at the first wrong pixel; EXPECT could report up to 576000 of them.
      ASSERT_EQ(large.pixels[static_cast<std::size_t>(y * large.width + x)],
                small.pixels[static_cast<std::size_t>((y / 3) * small.width + x / 3)])
          << "(" << x << ", " << y << ")";
    }
  }
  // The enlarged PGM is held against the unscaled PNG, so this also shows that both formats store
  // the same colour numbers.
  const IndexedImage grey = ReadImage(pgm);
  ASSERT_EQ(grey.width, 4 * kScreenWidth);
  ASSERT_EQ(grey.height, 4 * kScreenHeight);
  for (int y = 0; y < grey.height; ++y) {
    for (int x = 0; x < grey.width; ++x) {
      ASSERT_EQ(grey.pixels[static_cast<std::size_t>(y * grey.width + x)],
                small.pixels[static_cast<std::size_t>((y / 4) * small.width + x / 4)])
          << "(" << x << ", " << y << ")";
    }
  }
}

TEST_F(ExportTest, AllRoomsGivesTwentyFiveRoomsAndTheAtlas) {
  for (const std::string format : {"pgm", "png"}) {
    SCOPED_TRACE(format);
    const fs::path directory = out / format / "nested";  // missing: created
    const CommandResult result =
        Export("--mode cga --room all --format " + format + " --out '" + directory.string() + "'");
    ASSERT_EQ(result.status, 0) << result.output;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    // A directory iterator gives names in no fixed order. Once sorted, atlas comes before room,
    // and the two-digit numbers put room-01 to room-25 in room order.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 26u);
    EXPECT_EQ(names.front(), "atlas." + format);
    EXPECT_EQ(names[1], "room-01." + format);
    EXPECT_EQ(names.back(), "room-25." + format);

    const IndexedImage atlas = ReadImage(directory / ("atlas." + format));
    ASSERT_EQ(atlas.width, 5 * 256);
    ASSERT_EQ(atlas.height, 5 * 192);
    // The corners of the 5 by 5 atlas at rooms 1 and 25, the step from one row to the next at 5
    // and 6, and one room inside.
    for (const int room : {1, 5, 6, 18, 25}) {
      SCOPED_TRACE("room " + std::to_string(room));
      const std::string number = (room < 10 ? "0" : "") + std::to_string(room);
      const IndexedImage picture = ReadImage(directory / ("room-" + number + "." + format));
      const fs::path single = out / ("single." + format);
      ASSERT_EQ(Export("--mode cga --room " + std::to_string(room) + " --format " + format + " --out '" +
                       single.string() + "'")
                    .status,
                0);
      EXPECT_EQ(picture.pixels, ReadImage(single).pixels);
      // Rooms fill the atlas row by row: room 18 gives 17 % 5 = 2 and 17 / 5 = 3, so its top left
      // corner is at (512, 576).
      const int left = ((room - 1) % 5) * 256;
      const int top = ((room - 1) / 5) * 192;
      for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < 256; ++x) {
          // The atlas takes only the 256 x 192 grid part of each page, from kGridLeft across and
          // from row 0 down; the rest of the page is not in it.
          ASSERT_EQ(atlas.pixels[static_cast<std::size_t>((top + y) * atlas.width + left + x)],
                    picture.pixels[static_cast<std::size_t>(y * kScreenWidth + kGridLeft + x)])
              << "grid pixel (" << x << ", " << y << ")";
        }
      }
    }
  }
}

// Failures end with the viewer's code, on standard error as "failure N: ..." and as the exit
// status, and leave nothing under the name asked for.
struct FailureCase {
  const char* name;
  const char* removeFile;      // from the game, or ""
  std::size_t tileImageBytes;  // of VORN.EGA; 0 keeps the fixture's
  const char* arguments;
  int code;
};

TEST_F(ExportTest, FailuresGiveTheViewersCodes) {
  const FailureCase cases[] = {
      {"no tile sheet", "VORN.EGA", 0, "--room 3", 53},
      {"no room file", "VORN.ROO", 0, "--room 3", 53},
      {"no glyph file", "vorn.dat", 0, "--mode cga --room 3", 53},
      {"short tile sheet", "", 10 * 138, "--room 3", 5},
      {"short tile sheet, all rooms", "", 10 * 138, "--room all", 5},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages its own copy of the game, so the damage cannot reach the next case.
    ScratchDir dir;
    RoomFile rooms;
    WriteFixtureGame(dir.path(), rooms);
    if (*c.removeFile != '\0') fs::remove(dir / c.removeFile);
    if (c.tileImageBytes != 0) {
      std::vector<std::uint8_t> image = TileSheetImage(DisplayMode::Ega16);
      // The image is cut to 1380 bytes before it is wrapped, so the wrapper is built around the
      // short image instead of the finished file being truncated.
      image.resize(c.tileImageBytes);
      WriteBytes(dir / "VORN.EGA", MemoryImageBytes(0x3000, 0, image));
    }
    // The name serves as a file for one room and as a folder for all rooms; neither may exist
    // after a failure.
    const fs::path target = out / "target";
    const CommandResult result = RunCommand(std::string(VORN_TOOL) + " export --game '" + dir.path().string() + "' " +
                                            c.arguments + " --out '" + target.string() + "' 2>&1");
    EXPECT_EQ(result.status, c.code) << result.output;
    // Searching backwards from position 0 can only match at the very start, so nothing may be
    // printed before the failure line.
    EXPECT_EQ(result.output.rfind("failure " + std::to_string(c.code) + ": ", 0), 0u) << result.output;
    EXPECT_FALSE(fs::exists(target));
  }
}

TEST_F(ExportTest, AnOutputFolderThatIsMissingFailsWithoutAFile) {
  const fs::path target = out / "missing" / "room.png";
  const CommandResult result = Export("--room 2 --out '" + target.string() + "'");
  // The code itself is left open, but the message must carry the same number as the exit status.
  EXPECT_NE(result.status, 0);
  EXPECT_EQ(result.output.rfind("failure " + std::to_string(result.status) + ": ", 0), 0u) << result.output;
  // A single room does not create its folder, unlike --room all, which does.
  EXPECT_FALSE(fs::exists(out / "missing"));
}

TEST_F(ExportTest, BadArgumentsAreRefusedWithStatusTwo) {
  const fs::path target = out / "room.png";
  // Rooms 0 and 26 lie just outside 1 to 25, and --mode 1 shows that the viewer's mode key is not
  // taken as a mode word.
  for (const std::string arguments : {"--room 0", "--room 26", "--room x", "--room -1", "--scale 0", "--scale 9",
                                      "--mode vga", "--mode 1", "--format gif", "--format 0"}) {
    SCOPED_TRACE(arguments);
    const CommandResult result = Export(arguments + " --out '" + target.string() + "'");
    EXPECT_EQ(result.status, 2) << result.output;
    EXPECT_TRUE(IsOneFailureLine(result.output, 2));
    EXPECT_FALSE(fs::exists(target));
  }
  EXPECT_EQ(Export("--room 3").status, 2);  // --out is required
}

TEST_F(ExportTest, ModeAndFormatWordsTakeAnyCase) {
  const fs::path target = out / "room.pgm";
  ASSERT_EQ(Export("--mode CGA --format PGM --out '" + target.string() + "'").status, 0);
  const auto bytes = ReadBytes(target);
  // The header is 3 + 8 + 4 = 15 bytes, followed by one byte for each of the 320 x 200 pixels. The
  // size is asserted first because the lines below step 15 bytes in and read a maximum.
  ASSERT_EQ(bytes.size(), 15u + 64000u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 15), "P5\n320 200\n255\n");
  EXPECT_LE(*std::max_element(bytes.begin() + 15, bytes.end()), 3);  // four colours
}

}  // namespace
}  // namespace vorn::test
