// The window's titles and the viewer's command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl/NoticeStrip.h"
#include "platform/sdl/WindowTitle.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

// Compares window titles and wrapped notices with exact strings, checks which canvas pixels the
// notice strip may write, and runs the built programs to check their command lines. The title and
// strip tests call the functions directly on values and buffers of their own. The ViewerArguments
// tests start the executables through a shell instead, so those must be built before the tests
// run. No state is shared between the tests, and they can run in any order.
TEST(WindowTitle, SaysWhereTheUserIs) {
  struct Case {
    std::string title;
    std::string expected;
  };
  // In a room's braces the first number is the room. The other two set to 1 show the hidden walls
  // and hide the walk-through walls; at 0 both are the other way round. In a cause, a line break
  // or tab becomes a blank so that the title stays on one line, and an empty cause drops the colon
  // as well.
  const Case cases[] = {
      {ScreenTitle(FlowScreen::Title), "Vornlens \u2014 title"},
      {ScreenTitle(FlowScreen::ModeChoice), "Vornlens \u2014 choose colours"},
      {ScreenTitle(FlowScreen::Exit), "Vornlens \u2014 exit"},
      {RoomTitle({3, 1, 1}, DisplayMode::Ega16),
       "Vornlens \u2014 room 3 \u2014 16 colours \u2014 hidden walls shown, walk-through walls hidden"},
      {RoomTitle({25, 0, 0}, DisplayMode::Cga4),
       "Vornlens \u2014 room 25 \u2014 4 colours \u2014 hidden walls hidden, walk-through walls shown"},
      {FailureTitle(54, "VORN.EGA: shorter than its header says"),
       "Vornlens \u2014 failure 54: VORN.EGA: shorter than its header says"},
      {FailureTitle(5, "two\nlines\tand a tab"), "Vornlens \u2014 failure 5: two lines and a tab"},
      {FailureTitle(68, ""), "Vornlens \u2014 failure 68"},
      // The failure first, where a window list cannot cut it off.
      {TitleWithFailure(RoomTitle({3, 0, 0}, DisplayMode::Ega16), 5, "rooms/room-03.txt:4:7: no room row"),
       "Vornlens \u2014 failure 5: rooms/room-03.txt:4:7: no room row \u2014 last good picture: room 3 \u2014 "
       "16 colours \u2014 hidden walls hidden, walk-through walls shown"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.title, c.expected);
}

TEST(WindowTitle, ALongCauseIsCutOnACharacterBoundary) {
  // 199 letters and then a two-byte character across the cut.
  const std::string cause = std::string(kLongestTitleCause - 1, 'x') + "\u00e9\u00e9 and more";
  const std::string title = FailureTitle(57, cause);
  // The first e-acute has one byte within the limit and one beyond it, so it is dropped whole, as
  // half of it would be invalid UTF-8. The ellipsis is added after the cut and does not count
  // towards the limit.
  EXPECT_EQ(title, "Vornlens \u2014 failure 57: " + std::string(kLongestTitleCause - 1, 'x') + "\u2026");
}

TEST(NoticeStrip, WrapsAtBlanksAndCutsAfterThreeLines) {
  struct Case {
    std::string text;
    int columns;
    std::vector<std::string> lines;
  };
  // A line may fill the width exactly, as "aaa bbb" does with 7, and the blank at a break is
  // dropped. A word longer than the width is split. When text remains after the third line, the
  // dots must fit within the width too: "three" in 5 columns becomes "th...". Empty text gives no
  // lines, not one empty line.
  const Case cases[] = {
      {"failure 54: VORN.EGA: short", 80, {"failure 54: VORN.EGA: short"}},
      {"aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"one two three four five six", 5, {"one", "two", "th..."}},
      // What the code page has no shape for becomes something it has.
      {"a \u2014 b\u2026 \u00d7\U0001F600\tc", 80, {"a - b... x? c"}},
      {"", 10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WrapNotice(c.text, c.columns), c.lines);
  }
}

TEST(NoticeStrip, TheStripIsThreeLinesAtTheLargestFittingScale) {
  // The heights go in steps of 64, here one, two and four times. 64 is kept even for the smallest
  // window, where it takes over a quarter of the height.
  EXPECT_EQ(NoticeStripHeight(960, 720), 64);
  EXPECT_EQ(NoticeStripHeight(1280, 1024), 128);
  EXPECT_EQ(NoticeStripHeight(320, 240), 64);
  EXPECT_EQ(NoticeStripHeight(5120, 2880), 256);
}

// The strip is drawn within the canvas it is given, even one lower than the strip.
TEST(NoticeStrip, DrawsTheTextAndNothingOutsideTheCanvas) {
  struct Case {
    int width, height, top;
  };
  // The first strip ends exactly at the canvas's foot, 656 + 64 = 720. The other two leave only 40
  // rows for a strip of at least 64, so the drawing has to stop at the canvas's last row.
  for (const Case& c : {Case{960, 720, 656}, Case{640, 40, 0}, Case{100, 70, 30}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " from " + std::to_string(c.top));
    constexpr int kGuardRows = 8;
    constexpr std::uint32_t kUntouched = 0x12345678u;
    // The guard rows lie past the height passed to the drawing but inside the vector, so an
    // overrun shows up as changed pixels and not as a write to foreign memory.
    std::vector<std::uint32_t> canvas(static_cast<std::size_t>(c.width * (c.height + kGuardRows)), kUntouched);
    DrawNoticeStrip("failure 54: VORN.EGA: short", c.width, c.height, c.top, canvas.data(), c.width);
    const auto rowsFrom = [&](int row) { return canvas.begin() + static_cast<std::ptrdiff_t>(row) * c.width; };
    // With a top of 0 this range is empty and the check holds trivially.
    EXPECT_TRUE(std::all_of(canvas.begin(), rowsFrom(c.top), [](std::uint32_t p) { return p == kUntouched; }));
    EXPECT_TRUE(std::all_of(rowsFrom(c.height), canvas.end(), [](std::uint32_t p) { return p == kUntouched; }));
    // Every pixel from the top row to the canvas's end must be background or text colour; the fill
    // value is neither, so a gap left undrawn fails as well.
    EXPECT_TRUE(std::all_of(rowsFrom(c.top), rowsFrom(c.height),
                            [](std::uint32_t p) { return p == 0xFF000000u || p == 0xFFFFFF55u; }));
    // A strip of plain background would pass the check above, so at least one text pixel is
    // required.
    EXPECT_TRUE(std::any_of(rowsFrom(c.top), rowsFrom(c.height), [](std::uint32_t p) { return p == 0xFFFFFF55u; }));
  }
}

TEST(ViewerArguments, HelpPrintsTheUsageAndAnythingElseIsRefused) {
  struct Case {
    std::string arguments;
    int status;
    bool usageOnStdout;
  };
  // Help counts only as the sole argument: "--help extra" is refused with status 2, like an
  // unknown option or a directory.
  const Case cases[] = {
      {"--help", 0, true}, {"-h", 0, true}, {"--bogus", 2, false}, {"game-dir", 2, false}, {"--help extra", 2, false}};
  const std::string viewer = std::string(VORN_BINARY_DIR) + "/vornlens";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // No display: an argument that were taken for a run would fail to open the window, not hang.
    const auto out = test::RunCommand("env -u DISPLAY " + viewer + " " + c.arguments + " 2>/dev/null");
    // The order of the redirections matters: standard error is first sent to where standard output
    // goes, and only then is standard output discarded. The other way round both would be lost.
    // Each stream needs a run of its own to be seen apart.
    const auto err = test::RunCommand("env -u DISPLAY " + viewer + " " + c.arguments + " 2>&1 >/dev/null");
    EXPECT_EQ(out.status, c.status);
    const std::string& usage = c.usageOnStdout ? out.output : err.output;
    EXPECT_NE(usage.find("Usage: vornlens"), std::string::npos) << usage;
    EXPECT_NE(usage.find("vornlens-tool view"), std::string::npos) << usage;
    // The usage must appear on one stream only, so the other has to be empty.
    EXPECT_EQ((c.usageOnStdout ? err : out).output, "");
  }
}

// The viewer's usage shows every option of vornlens-tool view.
TEST(ViewerArguments, UsageNamesEveryOptionOfView) {
  const auto usage = test::RunCommand(std::string(VORN_BINARY_DIR) + "/vornlens --help");
  const std::size_t synopsis = usage.output.find("vornlens-tool view ");
  ASSERT_NE(synopsis, std::string::npos) << usage.output;
  // Cuts out the single line of the synopsis, so an option named elsewhere in the usage does not
  // count.
  const std::string line = usage.output.substr(synopsis, usage.output.find('\n', synopsis) - synopsis);
  const auto help = test::RunCommand(std::string(VORN_TOOL) + " view --help");
  ASSERT_EQ(help.status, 0);
  int options = 0;
  // Two blanks before the dashes mark an option in the help's list; a "--" after a single blank,
  // as in running text, is passed over.
  for (std::size_t at = help.output.find("  --"); at != std::string::npos; at = help.output.find("  --", at + 1)) {
    // The name ends at a blank, comma, equals sign or line end, so "  --name=VALUE" gives
    // "--name".
    const std::size_t end = help.output.find_first_of(" ,=\n", at + 2);
    const std::string option = help.output.substr(at + 2, end - at - 2);
    if (option == "--help") continue;
    ++options;
    EXPECT_NE(line.find("[" + option), std::string::npos) << option << " is missing from: " << line;
  }
  // Without a lower bound the test would pass with nothing compared if the help's layout changed
  // and the search found no options.
  EXPECT_GE(options, 5) << help.output;
}

}  // namespace
}  // namespace vorn
