// The viewer's flow from start-up to its end, run on the headless platform over a small game.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/Failure.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/TestSupport.h"
#include "viewer/Flow.h"
#include "viewer/Viewer.h"

namespace vorn {
namespace {

using test::ExitScreenText;
using test::FailureScreenText;
using test::MissingFileScreenText;
using test::ScratchDir;

// What one room pass showed.
struct Pass {
  ViewerState state;
  ModeColours colours;
  DisplayMode mode;
  // The pages as they stood when the pass was reported: an Ega16 pass is expected to draw on page
  // 1 and show page 0, and a Cga4 pass to draw on page 0.
  int drawPage;
  int shownPage;
  bool shownIsDrawn;    // the shown page holds what was drawn
  std::size_t picture;  // hash of the shown page
};

// All that a test can check after a run. The hooks and the pass callback fill it while the viewer
// runs; the status, the poll count and the script flag are set only after RunViewer has returned.
struct RunRecord {
  int status = -1;
  std::string text;  // the Text80 lines, each with its line break
  int clears = 0;
  std::vector<Pass> passes;
  long polls = 0;
  bool scriptDone = false;
};

using SurfaceSetUp = std::function<void(Surface&, RunRecord&)>;

// Runs the viewer once on a Surface and platform of its own. The hooks hold references to
// `record`, which is declared before the surface and so outlives them.
RunRecord RunFlow(const std::filesystem::path& dir, const std::string& keys, const SurfaceSetUp& setUp = {}) {
  std::vector<ScriptStep> script;
  std::string error;
  // An ASSERT cannot be used in a function that returns a value, so a bad script is reported here
  // and the run still goes on.
  EXPECT_TRUE(ParseKeyScript(keys, script, error)) << error;
  RunRecord record;
  Surface surface;
  surface.hooks.terminalLine = [&record](std::string_view line) { (record.text += line) += '\n'; };
  surface.hooks.clearTerminal = [&record] { ++record.clears; };
  // Called after the recording hooks are in place, so a test can replace one of them. A replaced
  // terminalLine must append to `text` itself if the test checks it.
  if (setUp) setUp(surface, record);
  HeadlessPlatform platform(surface, std::move(script));
  record.status = RunViewer(surface, platform, platform, dir, [&record](const Viewer& viewer) {
    PageColours shown;
    PageColours drawn;
    // Both pages are read on each pass, since the viewer may draw on one and show another. The
    // hash covers the raw bytes of the shown page, so two passes with the same picture get the
    // same value.
    ShownPageColours(viewer.surface, shown);
    DrawingPageColours(viewer.surface, drawn);
    record.passes.push_back(
        {viewer.state, viewer.colours, viewer.surface.mode, viewer.surface.drawPage, viewer.surface.shownPage,
         shown == drawn,
         std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(shown.data()), shown.size()))});
  });
  record.polls = platform.polls();
  record.scriptDone = platform.scriptDone();
  return record;
}

// Reduces a run to its sequence of states, so that one comparison finds a wrong step as well as a
// missing or extra redraw.
std::vector<ViewerState> States(const RunRecord& record) {
  std::vector<ViewerState> states;
  for (const Pass& pass : record.passes) states.push_back(pass.state);
  return states;
}

// A title picture whose header promises the whole display memory but holds 100 bytes of it.
std::vector<std::uint8_t> ShortTitleBytes() {
  // The image is built at full size first, so that its header is written for kCgaMemorySize bytes;
  // the resize then cuts the tail and leaves the header as it was.
  auto bytes = test::MemoryImageBytes(kCgaSegment, 0, std::vector<std::uint8_t>(kCgaMemorySize, 0x55));
  bytes.resize(kMemoryImageHeaderSize + 100);
  return bytes;
}

// Writes `count` equal glyph lines with DOS line ends. The failure test asks for 25, one fewer
// than the 26 of a complete glyph file.
std::string GlyphLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "r4d4l4u4br6\r\n";
  return text;
}

// googletest builds a new fixture for each test, so a test may remove, rename or overwrite files
// in `dir` without affecting the others.
class FlowTest : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteMinimalGame(dir.path()); }
  // Can be called several times in one test: the runs share only the files in `dir`, and state,
  // surface and key queue start afresh.
  RunRecord Run(const std::string& keys, const SurfaceSetUp& setUp = {}) { return RunFlow(dir.path(), keys, setUp); }
  ScratchDir dir;
};

// The script passes the title with space, answers the mode choice, then types the key under test.
// When the script is used up the platform yields Esc, which is why the run still ends with status
// 0.
TEST_F(FlowTest, EachKeyOfTheKeyTableChangesTheStateAndRedraws) {
  struct Case {
    const char* key;
    ViewerState after;
  };
  // Starting from room 1 with both switches at 0, right and down step to room 2, while left and up
  // wrap to room 25. The keys 1 and 2 flip the first and the second switch.
  const Case cases[] = {
      {"right", {2, 0, 0}}, {"down", {2, 0, 0}}, {"left", {25, 0, 0}},
      {"up", {25, 0, 0}},   {"1", {1, 1, 0}},    {"2", {1, 0, 1}},
  };
  for (const char* mode : {"1", "2"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("mode ") + mode + ", key " + c.key);
      // With key 1 in mode 1 the script is "space,1,1": the first 1 answers the mode choice, and
      // only the second flips the switch, giving {1, 0, 0} and then {1, 1, 0}.
      const RunRecord record = Run(std::string("space,") + mode + "," + c.key);
      EXPECT_EQ(record.status, 0);
      EXPECT_EQ(States(record), (std::vector<ViewerState>{{1, 0, 0}, c.after}));
      // Fatal, because the next check indexes the second pass.
      ASSERT_EQ(record.passes.size(), 2u);
      EXPECT_NE(record.passes[0].picture, record.passes[1].picture) << "the new state is on view";
    }
  }
}

TEST_F(FlowTest, KeysOutsideTheTableAreDroppedWithoutARedraw) {
  // "M", "P", "K", "H" typed as letters are not the arrows whose scan codes they are.
  for (const char* key : {"3", "enter", "pgdn", "pgup", "home", "del", "f1", "f10", "space", "tab", "a", "M", "P", "K",
                          "H", "backspace"}) {
    SCOPED_TRACE(key);
    // The key is typed twice and then 1 flips a switch. A redraw for a dropped key would add
    // another {1, 0, 0}, and the final 1 shows that the loop still takes keys afterwards.
    const RunRecord record = Run(std::string("space,2,") + key + "," + key + ",1");
    EXPECT_EQ(States(record), (std::vector<ViewerState>{{1, 0, 0}, {1, 1, 0}}));
  }
}

TEST_F(FlowTest, RoomsWrapAroundBothWays) {
  std::string forward = "space,2";
  std::vector<int> forwardRooms = {1};
  for (int step = 1; step <= 25; ++step) {
    forward += ",right";
    // Steps 1 to 24 lead to rooms 2 to 25, and step 25 wraps to room 1, so the list holds 26 rooms
    // with the starting one.
    forwardRooms.push_back(step < 25 ? step + 1 : 1);
  }
  struct Case {
    std::string keys;
    std::vector<int> rooms;
  };
  const Case cases[] = {
      {"space,2,left,right", {1, 25, 1}},
      {"space,1,up,up,down,down", {1, 25, 24, 25, 1}},
      {forward, forwardRooms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const RunRecord record = Run(c.keys);
    std::vector<int> rooms;
    for (const ViewerState& state : States(record)) rooms.push_back(state.room);
    EXPECT_EQ(rooms, c.rooms);
    // Back in room 1, the same picture as at the start.
    ASSERT_FALSE(record.passes.empty());
    EXPECT_EQ(record.passes.front().picture, record.passes.back().picture);
  }
}

TEST_F(FlowTest, SwitchesFlipBackAndKeepTheirValuesAcrossRooms) {
  // The first 1 chooses the mode; the eight keys after it give eight passes on top of the first.
  // The second 1 sets the first switch, which stays set in rooms 2 and 3 until the next 1 clears
  // it.
  const RunRecord record = Run("space,1,1,right,2,down,1,left,2,up");
  EXPECT_EQ(States(record),
            (std::vector<ViewerState>{
                {1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 1, 1}, {3, 1, 1}, {3, 0, 1}, {2, 0, 1}, {2, 0, 0}, {1, 0, 0}}));
}

TEST_F(FlowTest, AHeldKeyStepsOncePerRedraw) {
  // Each entry queues its keys at once; the flush before the step drops the repeats.
  const RunRecord record = Run("space,2,right*5,left*3,1*4");
  EXPECT_EQ(States(record), (std::vector<ViewerState>{{1, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
}

// The plain script with a single Esc gives the poll count to expect; the second script must not
// need one poll more.
TEST_F(FlowTest, EscLeavesAtOnceEvenWithKeysQueued) {
  const RunRecord single = Run("space,2,esc");
  const RunRecord queued = Run("space,2,esc*3,right");
  EXPECT_EQ(queued.status, 0);
  EXPECT_EQ(queued.text, ExitScreenText());
  EXPECT_EQ(queued.passes.size(), 1u);
  // No poll after the Esc: the entry after it was never typed.
  EXPECT_FALSE(queued.scriptDone);
  EXPECT_EQ(queued.polls, single.polls);
}

TEST_F(FlowTest, ExitScreenIsTheSameFromTheModeChoiceAndTheRoomLoop) {
  // The first two scripts leave at the mode choice, the other three from the room loop, in both
  // modes and after a step and a switch.
  for (const char* keys : {"space,esc", "space,esc*2", "space,2,esc", "space,1,esc", "space,1,right,1,esc"}) {
    SCOPED_TRACE(keys);
    const RunRecord record = Run(keys);
    EXPECT_EQ(record.status, 0);
    EXPECT_EQ(record.text, ExitScreenText());
    EXPECT_EQ(record.clears, 1);  // the start-up clear only
  }
}

// Each run is checked on its first pass and on the one after a step, so the pages and colours must
// also hold after a redraw.
TEST_F(FlowTest, ModeChoiceSetsTheModePagesAndColours) {
  const RunRecord ega = Run("space,1,right");
  ASSERT_EQ(ega.passes.size(), 2u);
  for (const Pass& pass : ega.passes) {
    EXPECT_EQ(pass.mode, DisplayMode::Ega16);
    EXPECT_EQ(pass.drawPage, 1);
    EXPECT_EQ(pass.shownPage, 0);
    EXPECT_EQ(pass.colours, kEgaModeColours);
    EXPECT_TRUE(pass.shownIsDrawn) << "the finished room is copied to the shown page";
  }
  const RunRecord cga = Run("space,2,right");
  ASSERT_EQ(cga.passes.size(), 2u);
  for (const Pass& pass : cga.passes) {
    EXPECT_EQ(pass.mode, DisplayMode::Cga4);
    EXPECT_EQ(pass.drawPage, 0);
    EXPECT_EQ(pass.colours, kCgaModeColours);
  }
}

// Each case breaks one file of a complete game. A tile file matters only if its mode is chosen:
// without VORN.EGA, key 1 ends with 53, while key 2 runs to the normal exit with 0.
TEST_F(FlowTest, EveryFailureShowsItsScreenAndEndsWithItsCode) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> breakGame;
    const char* keys;
    int status;
    std::string text;
    // When false, nothing is checked about polls or passes.
    bool beforeAnyScreen;  // the failure comes before the title screen polls
  };
  // The returned function keeps only the pointer to the name, which is enough because the names
  // passed in are string literals.
  const auto remove = [](const char* name) {
    return [name](const std::filesystem::path& dir) { std::filesystem::remove(dir / name); };
  };
  const Case cases[] = {
      {"no VORN.ROO", remove("VORN.ROO"), "space,2", 53, MissingFileScreenText(), true},
      {"no vorn.dat", remove("vorn.dat"), "space,2", 53, MissingFileScreenText(), true},
      {"no VORN.TIT", remove("VORN.TIT"), "space,2", 53, MissingFileScreenText(), true},
      {"no VORN.EGA, 1 chosen", remove("VORN.EGA"), "space,1", 53, MissingFileScreenText(), false},
      {"no VORN.EGA, 2 chosen", remove("VORN.EGA"), "space,2,right", 0, ExitScreenText(), false},
      {"no VORN.CGA, 2 chosen", remove("VORN.CGA"), "space,2", 53, MissingFileScreenText(), false},
      {"no VORN.CGA, 1 chosen", remove("VORN.CGA"), "space,1,right", 0, ExitScreenText(), false},
      {"25 glyph items", [](const std::filesystem::path& dir) { test::WriteText(dir / "vorn.dat", GlyphLines(25)); },
       "space,2", 62, FailureScreenText(62), true},
      {"title shorter than its header",
       [](const std::filesystem::path& dir) { test::WriteBytes(dir / "VORN.TIT", ShortTitleBytes()); }, "space,2", 54,
       FailureScreenText(54), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A directory for each case instead of the fixture's, so that the damage of one case does not
    // carry over to the next.
    ScratchDir game;
    test::WriteMinimalGame(game.path());
    c.breakGame(game.path());
    const RunRecord record = RunFlow(game.path(), c.keys);
    EXPECT_EQ(record.status, c.status);
    EXPECT_EQ(record.text, c.text);
    EXPECT_EQ(record.clears, 1);
    if (c.beforeAnyScreen) {
      // No poll means that no key was asked for, so the keys in the script play no part in these
      // cases.
      EXPECT_EQ(record.polls, 0);
      EXPECT_TRUE(record.passes.empty());
    }
  }
}

TEST_F(FlowTest, DataFilesAreFoundWhateverTheCaseOfTheirNames) {
  for (const auto& [from, to] :
       {std::pair{"VORN.ROO", "vorn.roo"}, std::pair{"vorn.dat", "VORN.DAT"}, std::pair{"VORN.TIT", "Vorn.Tit"},
        std::pair{"VORN.EGA", "vorn.ega"}, std::pair{"VORN.CGA", "Vorn.Cga"}}) {
    std::filesystem::rename(dir / from, dir / to);
  }
  // Both modes are run because each opens only its own tile file.
  for (const char* keys : {"space,1,right", "space,2,right"}) {
    SCOPED_TRACE(keys);
    const RunRecord record = Run(keys);
    EXPECT_EQ(record.status, 0);
    EXPECT_EQ(record.passes.size(), 2u);
    EXPECT_EQ(record.text, ExitScreenText());
  }
}

// The missing VORN.ROO sets the code 53 first. A terminal failure while its screen is printed must
// neither replace that code nor keep the run from ending.
TEST_F(FlowTest, AFailureWhileTheFailureScreenRunsEndsWithTheFirstCode) {
  std::filesystem::remove(dir / "VORN.ROO");
  {
    SCOPED_TRACE("the terminal fails once");
    int calls = 0;
    const RunRecord record = Run("", [&calls](Surface& surface, RunRecord& r) {
      // Takes the place of the recording hook, so it appends to the record itself. The text must
      // still come out as the whole screen, once, although the first call fails.
      surface.hooks.terminalLine = [&calls, &r](std::string_view line) {
        if (++calls == 1) Fail(kDeviceIo, "terminal gone");
        (r.text += line) += '\n';
      };
    });
    EXPECT_EQ(record.status, 53);
    EXPECT_EQ(record.text, MissingFileScreenText());
  }
  {
    SCOPED_TRACE("the terminal always fails");
    int calls = 0;
    const RunRecord record = Run("", [&calls](Surface& surface, RunRecord&) {
      surface.hooks.terminalLine = [&calls](std::string_view) { ++calls, Fail(kDeviceIo, "terminal gone"); };
    });
    EXPECT_EQ(record.status, 53);
    // Bounds the attempts, so that a failure screen that keeps restarting on its own failures is
    // caught.
    EXPECT_LE(calls, 2);
  }
}

TEST_F(FlowTest, AFailingSwitchToTextStillPrintsTheFailureLines) {
  test::WriteBytes(dir / "VORN.TIT", ShortTitleBytes());
  // Only modeChanged is set here; the recording terminalLine stays in place and collects the lines
  // that are compared below.
  const RunRecord record = Run("", [](Surface& surface, RunRecord&) {
    surface.hooks.modeChanged = [](DisplayMode mode) {
      if (mode == DisplayMode::Text80) Fail(kBadRequest, "window will not close");
    };
  });
  EXPECT_EQ(record.status, 54);
  EXPECT_EQ(record.text, FailureScreenText(54));
}

// Calls RunViewer directly, because RunFlow keeps its Surface to itself and this test needs it
// after the run.
TEST_F(FlowTest, TheSurfaceOutlivesTheRun) {
  // The stroke-state hook points into the run; afterwards the caller's own hook is back.
  Surface surface;
  int resets = 0;
  surface.hooks.resetStrokeState = [&resets] { ++resets; };
  HeadlessPlatform platform(surface, {});
  // With an empty script the first poll already yields Esc, so the run ends normally.
  EXPECT_EQ(RunViewer(surface, platform, platform, dir.path()), 0);
  // The run may call the hook too, so only the calls made after it are counted.
  const int before = resets;
  SetDisplayMode(surface, DisplayMode::Ega16, 1, 0);
  EXPECT_EQ(resets, before + 1);
}

}  // namespace
}  // namespace vorn
