// vornlens-tool replay, run from outside as a user runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ImageReading.h"
#include "display/Cp437Font8x16.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/TestSupport.h"
#include "tools/ViewerRun.h"
#include "tools/formats/ImageFile.h"
#include "viewer/Flow.h"
#include "viewer/Viewer.h"

namespace vorn {
namespace {

using test::RunCommand;
using test::ScratchDir;

// Starts the replay command as a separate process on a small generated game and checks its exit
// status, its printed output and the picture it leaves. Two endings are covered: a key script that
// is used up, where the picture is the shown page, and a flow that ends first, where it is a 640 x
// 400 text screen. The page is compared with an in-process run of the same keys, the text screen
// by reading its characters back from the pixels.
const std::string kPgmHeader = "P5\n320 200\n255\n";

// The text a 640 x 400 text screen picture shows: each 8 x 16 cell read back as the printable
// character of that shape, a line per row up to the last row that is not blank.
std::string TextOfPicture(const IndexedImage& picture) {
  std::vector<std::string> rows;
  for (int r = 0; r < 25; ++r) {
    std::string row;
    for (int k = 0; k < 80; ++k) {
      // Stays '?' when no glyph matches, so a damaged cell shows up in the comparison; a real
      // question mark reads the same.
      char shown = '?';
      for (int c = ' '; c <= '~' && shown == '?'; ++c) {
        bool same = true;
        for (int y = 0; y < 16 && same; ++y) {
          const std::uint8_t bits = kCp437Font8x16[static_cast<std::size_t>(16 * c + y)];
          for (int x = 0; x < 8 && same; ++x) {
            const std::uint8_t colour = picture.pixels[static_cast<std::size_t>((16 * r + y) * 640 + 8 * k + x)];
            // The highest bit of a glyph byte is its leftmost pixel. Only colour 7 on colour 0
            // matches.
            same = colour == ((bits & (0x80 >> x)) ? 7 : 0);
          }
        }
        if (same) shown = static_cast<char>(c);
      }
      row += shown;
    }
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased
    // and counts as empty below.
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteMinimalGame(game.path()); }

  // The last argument joins the shell command unquoted, so a caller can add a redirection. Keys
  // and paths stand in single quotes and must not contain one; the quotes also keep an empty key
  // list as an argument.
  test::CommandResult Replay(const std::string& keys, const std::string& format, const std::string& extra = {}) {
    return RunCommand(std::string(VORN_TOOL) + " replay --game '" + game.path().string() + "' --keys '" + keys +
                      "' --format " + format + " --out '" + out().string() + "'" + extra);
  }
  std::filesystem::path out() const { return game / "shot.img"; }

  // The shown page an in-process run has when its script is used up.
  PageColours ShownWhenDone(const std::string& keys) { return test::ShownPageAfterKeys(game.path(), keys); }

  ScratchDir game;
};

TEST_F(ReplayTest, WritesTheShownPageWhenTheKeysAreUsedUp) {
  // The title as it first shows, the mode choice animating, a room in each mode.
  for (const char* keys : {"", "space,wait:1", "space,1,right,1", "space,2,left,2"}) {
    SCOPED_TRACE(keys);
    const auto result = Replay(keys, "pgm");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "") << "the walk to the end after the capture is muted";
    const auto bytes = test::ReadBytes(out());
    // A wrong size has to stop the test, since the iterators below step past the header.
    ASSERT_EQ(bytes.size(), kPgmHeader.size() + kScreenPixels);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(kPgmHeader.size())), kPgmHeader);
    const PageColours expected = ShownWhenDone(keys);
    // The pixel bytes are the page's colour numbers themselves, not scaled to the header's 255.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + static_cast<long>(kPgmHeader.size())));
  }
}

TEST_F(ReplayTest, WritesAnIndexedPng) {
  const auto result = Replay("space,1", "png");
  EXPECT_EQ(result.status, 0);
  const auto bytes = test::ReadBytes(out());
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8),
            (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
}

TEST_F(ReplayTest, AFlowThatEndsFirstPrintsItsScreenAndWritesItsTextPicture) {
  struct Case {
    const char* name;
    const char* removed;  // data file taken away first, or null
    const char* keys;
    int status;
    std::string screen;
  };
  const Case cases[] = {
      {"Esc on the mode choice", nullptr, "space,esc", 0, test::ExitScreenText()},
      {"Esc in a room", nullptr, "space,2,right,esc,right", 0, test::ExitScreenText()},
      {"missing room file", "VORN.ROO", "space,2", 53, test::MissingFileScreenText()},
      {"missing tile sheet", "VORN.EGA", "space,1", 53, test::MissingFileScreenText()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Some cases remove a data file, so each gets its own folder instead of the fixture's.
    ScratchDir fresh;
    test::WriteMinimalGame(fresh.path());
    if (c.removed) std::filesystem::remove(fresh / c.removed);
    const auto result = RunCommand(std::string(VORN_TOOL) + " replay --game '" + fresh.path().string() + "' --keys '" +
                                   c.keys + "' --out '" + (fresh / "shot.png").string() + "'");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.output, c.screen);
    const IndexedImage shot = ReadImage(fresh / "shot.png");
    // TextOfPicture indexes by these fixed sizes, so another size must stop the test first.
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 400);
    EXPECT_EQ(TextOfPicture(shot), c.screen);
  }
}

TEST_F(ReplayTest, ABadKeyListIsOneLineNamingTheEntryAndStatusTwo) {
  for (const char* keys : {"space,bogus", "right*0", "wait:x"}) {
    SCOPED_TRACE(keys);
    const auto result = Replay(keys, "pgm", " 2>&1");
    EXPECT_EQ(result.status, 2);
    // The bad entry is the last of its list: in space,bogus the comma is at 5 and substr(6) gives
    // bogus. Without a comma npos + 1 wraps to 0 and the whole list is the entry.
    const std::string entry = std::string(keys).substr(std::string(keys).rfind(',') + 1);
    EXPECT_NE(result.output.find("\"" + entry + "\""), std::string::npos) << result.output;
    EXPECT_TRUE(test::IsOneFailureLine(result.output, 2));
    EXPECT_FALSE(std::filesystem::exists(out()));
  }
}

TEST_F(ReplayTest, RunsInTheCurrentDirectoryByDefault) {
  // The cd happens in the child's shell, so the test process keeps its own directory.
  const auto result = RunCommand("cd '" + game.path().string() + "' && " + VORN_TOOL +
                                 " replay --keys space,2 --format pgm --out here.pgm");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(test::ReadBytes(game / "here.pgm").size(), kPgmHeader.size() + kScreenPixels);
}

TEST_F(ReplayTest, AnImageThatCannotBeWrittenIsNoSuccess) {
  // Both streams are joined, so the search for the viewer's wording below covers error output too.
  const auto result = RunCommand(std::string(VORN_TOOL) + " replay --game '" + game.path().string() +
                                 "' --keys space,2 --out '" + (game / "no-such-dir" / "x.png").string() + "' 2>&1");
  EXPECT_NE(result.status, 0);
  EXPECT_EQ(result.output.find("Oops"), std::string::npos) << "a fault of the tool, not of the viewer";
}

}  // namespace
}  // namespace vorn
