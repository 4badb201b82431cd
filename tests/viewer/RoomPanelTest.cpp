#include <gtest/gtest.h>

#include <map>
#include <string>

#include "display/Failure.h"
#include "support/TestSupport.h"
#include "text/Font.h"
#include "viewer/Flow.h"
#include "viewer/RoomFixture.h"
#include "viewer/RoomPanel.h"

namespace vorn::test {
namespace {

// A box of the page, both corners included.
struct Box {
  int x1, y1, x2, y2;
  bool Holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

PageColours DrawPanel(RoomRig& rig, ViewerState state) {
  rig.viewer.state = state;
  ClearScreen(rig.surface);
  DrawRoomPanel(rig.viewer);
  return rig.Page();
}

// The pixels of `box` as drawn by `draw` alone on a cleared page.
template <typename Draw>
PageColours DrawnAlone(RoomRig& rig, Draw draw) {
  ClearScreen(rig.surface);
  draw();
  return rig.Page();
}

::testing::AssertionResult SameInBox(const PageColours& a, const PageColours& b, Box box) {
  for (int y = box.y1; y <= box.y2; ++y) {
    for (int x = box.x1; x <= box.x2; ++x) {
      if (PixelAt(a, x, y) != PixelAt(b, x, y)) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << "): " << int{PixelAt(a, x, y)} << " against " << int{PixelAt(b, x, y)};
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult DiffersOnlyIn(const PageColours& a, const PageColours& b, Box box) {
  bool differs = false;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (PixelAt(a, x, y) == PixelAt(b, x, y)) continue;
      if (!box.Holds(x, y)) return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
      differs = true;
    }
  }
  if (!differs) return ::testing::AssertionFailure() << "nothing differs";
  return ::testing::AssertionSuccess();
}

class RoomPanelModes : public ::testing::TestWithParam<DisplayMode> {
 protected:
  void SetUp() override { WriteFixtureGame(dir_.path(), RoomFile{}); }
  ScratchDir dir_;
};
INSTANTIATE_TEST_SUITE_P(Modes, RoomPanelModes, ::testing::Values(DisplayMode::Cga4, DisplayMode::Ega16),
                         [](const auto& info) { return ModeLabel(info.param); });

// The number's digits start at x 35, one cell after the blank FormatNumber puts first; the word
// "room" ends at x 30, so x 31 ... 49 hold the number alone.
TEST_P(RoomPanelModes, RoomNumberDigitsStartAtX35) {
  RoomRig rig(dir_.path(), GetParam());
  const std::pair<int, const char*> cases[] = {{1, "1"}, {7, "7"}, {9, "9"}, {10, "10"}, {18, "18"}, {25, "25"}};
  for (const auto& [room, digits] : cases) {
    SCOPED_TRACE("room " + std::to_string(room));
    const PageColours panel = DrawPanel(rig, {room, 0, 0});
    const PageColours alone = DrawnAlone(rig, [&rig, digits = digits] {
      DrawText(rig.surface, rig.viewer.strokes, rig.viewer.glyphs, 35, 9, digits, rig.viewer.colours.labelColour);
    });
    EXPECT_TRUE(SameInBox(panel, alone, {31, 1, 49, 20}));
  }
}

// Item 7 ("on"/"off" of switch 1) lies in x 23 ... 40, y 58 ... 62; item 13 the same at y 113.
const Box kItem7{23, 58, 40, 62};
const Box kItem13{23, 113, 40, 117};

TEST_P(RoomPanelModes, EachSwitchChangesOnlyItsState) {
  RoomRig rig(dir_.path(), GetParam());
  const PageColours off = DrawPanel(rig, {4, 0, 0});
  EXPECT_TRUE(DiffersOnlyIn(off, DrawPanel(rig, {4, 1, 0}), kItem7));
  EXPECT_TRUE(DiffersOnlyIn(off, DrawPanel(rig, {4, 0, 1}), kItem13));
}

TEST_P(RoomPanelModes, OnlyTheValueOneShowsOn) {
  RoomRig rig(dir_.path(), GetParam());
  const PageColours off = DrawPanel(rig, {4, 0, 0});
  const PageColours on = DrawPanel(rig, {4, 1, 1});
  const PageColours onText = DrawnAlone(rig, [&] {
    DrawText(rig.surface, rig.viewer.strokes, rig.viewer.glyphs, 23, 58, "on", rig.viewer.colours.onOffColour);
  });
  EXPECT_TRUE(SameInBox(on, onText, kItem7));
  for (const int value : {2, -1, 256}) {
    SCOPED_TRACE("value " + std::to_string(value));
    EXPECT_EQ(DrawPanel(rig, {4, value, value}), off);
  }
}

// The credits after the decoration are drawn at the normal scale: they look as they do drawn alone.
TEST_P(RoomPanelModes, CreditsAfterTheDecorationHaveTheNormalSize) {
  RoomRig rig(dir_.path(), GetParam());
  const PageColours panel = DrawPanel(rig, {1, 0, 0});
  const PageColours credits = DrawnAlone(rig, [&] {
    DrawText(rig.surface, rig.viewer.strokes, rig.viewer.glyphs, 14, 168, "v1.1", 1);
    DrawText(rig.surface, rig.viewer.strokes, rig.viewer.glyphs, 2, 178, "Bramwel", 1);
    DrawText(rig.surface, rig.viewer.strokes, rig.viewer.glyphs, 2, 184, "& Mireto", 1);
  });
  EXPECT_TRUE(SameInBox(panel, credits, {1, 167, 49, 189}));
}

// The decoration is the name in two lines at scale 8 in colour 1, four times at one-pixel
// offsets: the letters v, o, r, n from (2, 145) and l, e, n, s from (2, 156), 12 pixels a cell.
TEST_P(RoomPanelModes, DecorationIsTheNameAtDoubleSizeFourTimes) {
  RoomRig rig(dir_.path(), GetParam());
  const PageColours panel = DrawPanel(rig, {1, 0, 0});
  const auto letters = [](std::string_view word) {
    std::string joined;
    for (const char c : word) joined += kFixtureLetters[static_cast<std::size_t>(c - 'a')];
    return joined;
  };
  const PageColours name = DrawnAlone(rig, [&] {
    for (const int x : {2, 3}) {
      for (const int y : {145, 146}) {
        DrawStrokes(rig.surface, rig.viewer.strokes,
                    "bm" + std::to_string(x) + "," + std::to_string(y) + "c1s8" + letters("vorn") + "bm" +
                        std::to_string(x) + "," + std::to_string(y + 11) + letters("lens") + "s4");
      }
    }
  });
  EXPECT_TRUE(SameInBox(panel, name, {1, 140, 49, 166}));
  EXPECT_EQ(PixelsOfColour(rig.surface, 1).size(), LitPixels(rig.surface).size());
}

// The panel in Cga4 is the Ega16 panel with the four mode colours swapped; colour 1 stays.
TEST(RoomPanel, LooksTheSameInBothModesApartFromTheModeColours) {
  ScratchDir dir;
  WriteFixtureGame(dir.path(), RoomFile{});
  RoomRig ega(dir.path(), DisplayMode::Ega16);
  RoomRig cga(dir.path(), DisplayMode::Cga4);
  const std::map<int, int> egaToCga{{0, 0}, {1, 1}, {5, 2}, {13, 3}, {11, 1}, {7, 1}};
  for (const ViewerState state : {ViewerState{1, 0, 0}, ViewerState{23, 1, 0}, ViewerState{12, 0, 1}}) {
    SCOPED_TRACE("room " + std::to_string(state.room));
    const PageColours egaPanel = DrawPanel(ega, state);
    const PageColours cgaPanel = DrawPanel(cga, state);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const auto found = egaToCga.find(PixelAt(egaPanel, x, y));
        ASSERT_NE(found, egaToCga.end()) << "Ega16 colour " << int{PixelAt(egaPanel, x, y)} << " at (" << x << ", " << y
                                         << ")";
        ASSERT_EQ(PixelAt(cgaPanel, x, y), found->second) << "(" << x << ", " << y << ")";
        if (x > 50 || y > 190) {
          ASSERT_EQ(PixelAt(egaPanel, x, y), 0) << "panel outside its strip at " << x << ", " << y;
        }
      }
    }
  }
}

// A letter glyph that is not a valid stroke string fails with 5 when the decoration first runs it
// ("v" appears in no item before the decoration).
TEST(RoomPanel, MalformedLetterGlyphFailsWithCode5) {
  ScratchDir dir;
  WriteFixtureGame(dir.path(), RoomFile{});
  std::string glyphs;
  for (char c = 'a'; c <= 'z'; ++c) glyphs += std::string(c == 'v' ? "d4x?" : kFixtureLetters[c - 'a']) + "\r\n";
  WriteText(dir / "vorn.dat", glyphs);
  RoomRig rig(dir.path(), DisplayMode::Ega16);
  rig.viewer.state = {1, 0, 0};
  ClearScreen(rig.surface);
  EXPECT_EQ(FailureCodeOf([&] { DrawRoomPanel(rig.viewer); }), kBadRequest);
}

}  // namespace
}  // namespace vorn::test
