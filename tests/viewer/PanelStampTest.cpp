// The panel's stamps change nothing: a viewer that keeps them draws every picture, and leaves the
// pen and the stroke scale, exactly as one that forgets them before each picture (and so draws
// every part from its stroke strings, as the first picture does).
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "display/Failure.h"
#include "support/TestSupport.h"
#include "text/Stamps.h"
#include "viewer/Flow.h"
#include "viewer/RoomFixture.h"
#include "viewer/RoomPanel.h"

namespace vorn::test {
namespace {

// The fixture's h behind 50 blank moves of length 0.
std::string LongGlyph() {
  std::string glyph;
  for (int i = 0; i < 50; ++i) glyph += "bu0";
  return glyph + "d4bu2r4u2d4br2bu4";
}

// Letter glyphs that make the panel's strings hand on more than the fixture's do.
struct GlyphSet {
  const char* name;
  std::vector<std::pair<char, std::string>> changes;  // over kFixtureLetters
};
const GlyphSet kGlyphSets[] = {
    {"fixture", {}},
    // o draws its box in colour 1 and fills it in colour 2: the colour it leaves is not the item's.
    // (Quoted, as the glyph file's items end at a comma.)
    {"fill", {{'o', "\"c1r4d4l4u4bf2p2,1bh2br6\""}}},
    // m leaves scale 6 behind it (so everything up to the decoration's s8 is larger), w changes
    // the colour, h is longer than a cell's string buffer.
    {"scale and colour", {{'m', "bd4u4f2e2d4br2bu4s6"}, {'w', "c2d2f2e2u2br2"}, {'h', LongGlyph()}}},
};

std::string GlyphFile(const GlyphSet& set) {
  std::string text;
  for (char c = 'a'; c <= 'z'; ++c) {
    std::string glyph = kFixtureLetters[static_cast<std::size_t>(c - 'a')];
    for (const auto& [letter, strokes] : set.changes) {
      if (letter == c) glyph = strokes;
    }
    text += glyph + "\r\n";
  }
  return text;
}

RoomFile Rooms() { return RoomFile{{{1, SampleGrid()}, {18, SampleGrid()}, {25, FilledGrid(9)}}}; }

::testing::AssertionResult SameEnd(const RoomRig& plain, const RoomRig& stamped) {
  const Surface& a = plain.surface;
  const Surface& b = stamped.surface;
  if (a.egaPages != b.egaPages || a.cgaMemory != b.cgaMemory) return ::testing::AssertionFailure() << "pages differ";
  if (a.pen.x != b.pen.x || a.pen.y != b.pen.y || a.pen.colour != b.pen.colour) {
    return ::testing::AssertionFailure() << "pen (" << a.pen.x << ", " << a.pen.y << ") colour " << int{a.pen.colour}
                                         << " against (" << b.pen.x << ", " << b.pen.y << ") colour "
                                         << int{b.pen.colour};
  }
  if (plain.viewer.strokes.scale != stamped.viewer.strokes.scale) {
    return ::testing::AssertionFailure() << "scale " << int{plain.viewer.strokes.scale} << " against "
                                         << int{stamped.viewer.strokes.scale};
  }
  return ::testing::AssertionSuccess();
}

// A walk through every room with the switches in turn, rooms seen again, and switch values
// other than 0 and 1.
std::vector<ViewerState> Walk() {
  std::vector<ViewerState> walk;
  for (int room = 1; room <= kRoomCount; ++room) walk.push_back({room, room % 2, (room / 2) % 2});
  for (const ViewerState s : {ViewerState{1, 0, 0}, ViewerState{1, 1, 1}, ViewerState{18, 0, 1}, ViewerState{25, 1, 0},
                              ViewerState{9, 2, -1}, ViewerState{10, 0, 0}, ViewerState{1, 0, 0}}) {
    walk.push_back(s);
  }
  return walk;
}

class PanelStamps : public ::testing::TestWithParam<std::tuple<GlyphSet, DisplayMode>> {
 protected:
  void SetUp() override {
    WriteFixtureGame(dir_.path(), Rooms());
    WriteText(dir_ / "vorn.dat", GlyphFile(std::get<0>(GetParam())));
  }
  ScratchDir dir_;
};

INSTANTIATE_TEST_SUITE_P(GlyphsAndModes, PanelStamps,
                         ::testing::Combine(::testing::ValuesIn(kGlyphSets),
                                            ::testing::Values(DisplayMode::Cga4, DisplayMode::Ega16)),
                         [](const auto& info) {
                           std::string name =
                               std::string(std::get<0>(info.param).name) + "_" + ModeLabel(std::get<1>(info.param));
                           for (char& c : name) {
                             if (c == ' ') c = '_';
                           }
                           return name;
                         });

// Each state as a whole picture, then its panel once more over it without a clear: that second
// panel starts from the scale (4) and pen the first one left, not from a cleared page's; then
// again from scale 8, as if a string before it had left that.
TEST_P(PanelStamps, PicturesPenAndScaleAsWithoutStamps) {
  const DisplayMode mode = std::get<1>(GetParam());
  RoomRig plain(dir_.path(), mode);
  RoomRig stamped(dir_.path(), mode);
  for (const ViewerState& state : Walk()) {
    SCOPED_TRACE("room " + std::to_string(state.room) + " switches " + std::to_string(state.showHiddenWalls) + " " +
                 std::to_string(state.hideWalkThroughWalls));
    plain.viewer.state = stamped.viewer.state = state;
    ClearStamps(plain.viewer.panelCache.stamps);
    DrawRoomPicture(plain.viewer);
    DrawRoomPicture(stamped.viewer);
    ASSERT_TRUE(SameEnd(plain, stamped)) << "the picture";
    ClearStamps(plain.viewer.panelCache.stamps);
    DrawRoomPanel(plain.viewer);
    DrawRoomPanel(stamped.viewer);
    ASSERT_TRUE(SameEnd(plain, stamped)) << "the panel drawn again over it";
    plain.viewer.strokes.scale = stamped.viewer.strokes.scale = 8;
    ClearStamps(plain.viewer.panelCache.stamps);
    DrawRoomPanel(plain.viewer);
    DrawRoomPanel(stamped.viewer);
    ASSERT_TRUE(SameEnd(plain, stamped)) << "the panel drawn again from scale 8";
  }

  // The parts stamped: all of them, but none that uses the filling o ("room", "show", "on" and
  // "off", "through", the name and the credits); only the room number does without it.
  std::set<std::size_t> stampedParts;
  const auto& parts = stamped.viewer.panelCache.stamps.parts;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    if (!parts[p].empty()) stampedParts.insert(p);
  }
  const bool fills = std::string(std::get<0>(GetParam()).name) == "fill";
  const std::set<std::size_t> expected = fills ? std::set<std::size_t>{1} : std::set<std::size_t>{0, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(stampedParts, expected);
}

// What the stamps were drawn with changes between two pictures: the viewer that keeps them
// notices and draws as one that never had any.
TEST(PanelStamps, ForgottenWhenWhatTheyWereDrawnWithChanges) {
  ScratchDir dir;
  WriteFixtureGame(dir.path(), Rooms());
  struct Change {
    const char* name;
    void (*apply)(Viewer&);
  };
  const Change changes[] = {
      {"a letter glyph", [](Viewer& v) { v.glyphs.letters['r' - 'a'] = "d4u4r2br4"; }},
      {"no letters", [](Viewer& v) { v.glyphs.hasLetters = false; }},
      {"the mode colours",
       [](Viewer& v) {
         v.colours = {9, 10, 12, 14};
       }},
      {"the mode", [](Viewer& v) { PrepareRoomView(v, SetUpRoomMode(v, DisplayMode::Cga4)); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    RoomRig plain(dir.path(), DisplayMode::Ega16);
    RoomRig stamped(dir.path(), DisplayMode::Ega16);
    plain.viewer.state = stamped.viewer.state = {7, 1, 0};
    DrawRoomPicture(stamped.viewer);
    change.apply(plain.viewer);
    change.apply(stamped.viewer);
    DrawRoomPicture(plain.viewer);
    DrawRoomPicture(stamped.viewer);
    EXPECT_TRUE(SameEnd(plain, stamped));
  }
}

// A change of mode that keeps the drawing page: the mode alone tells the stamps of one from the
// other's, and those of four colours are never put on a page of sixteen.
TEST(PanelStamps, ForgottenOnAModeChangeThatKeepsTheDrawingPage) {
  ScratchDir dir;
  WriteFixtureGame(dir.path(), Rooms());
  RoomRig plain(dir.path(), DisplayMode::Cga4);
  RoomRig stamped(dir.path(), DisplayMode::Cga4);
  plain.viewer.state = stamped.viewer.state = {7, 1, 0};
  DrawRoomPicture(stamped.viewer);
  ASSERT_EQ(stamped.surface.drawPage, 0);
  for (RoomRig* rig : {&plain, &stamped}) {
    // The same colour numbers, so that only the mode differs.
    SetDisplayMode(rig->surface, DisplayMode::Ega16, 0, 0);
    DrawRoomPanel(rig->viewer);
  }
  EXPECT_TRUE(SameEnd(plain, stamped));
}

// A letter glyph that fails fails each time, after the same parts, with the same pen.
TEST(PanelStamps, AFailingGlyphFailsEveryTimeAsWithoutStamps) {
  ScratchDir dir;
  WriteFixtureGame(dir.path(), Rooms());
  WriteText(dir / "vorn.dat", GlyphFile({"v fails", {{'v', "d4x?"}}}));
  RoomRig plain(dir.path(), DisplayMode::Cga4);
  RoomRig stamped(dir.path(), DisplayMode::Cga4);
  for (const int room : {3, 3, 4}) {
    SCOPED_TRACE("room " + std::to_string(room));
    plain.viewer.state = stamped.viewer.state = {room, 0, 1};
    ClearStamps(plain.viewer.panelCache.stamps);
    EXPECT_EQ(FailureCodeOf([&] { DrawRoomPicture(plain.viewer); }), kBadRequest);
    EXPECT_EQ(FailureCodeOf([&] { DrawRoomPicture(stamped.viewer); }), kBadRequest);
    EXPECT_TRUE(SameEnd(plain, stamped));
  }
}

}  // namespace
}  // namespace vorn::test
