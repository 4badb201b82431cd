// The title and mode-choice screens on a controlled keyboard and clock: every poll and every clock
// reading is the test's, so the rotation and the blinking are checked at exact pass counts.
#include "viewer/TitleScreens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "display/Failure.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/TestSupport.h"
#include "text/Font.h"

namespace vorn {
namespace {

using test::ExpectMatchesGolden;

// A small blocky alphabet in the manner of the game's glyph file: strokes inside units 0 ... 4,
// each ending on the next cell's corner, so that the large word's joined letters line up.
const std::array<std::string, 26> FixtureLetters{
    "bd4u4r4d4bu2l4br6bu2",  // a
    "d4r4u2l4r3u2l3br6",     // b
    "r4l4d4r4bu4br2",        // c
    "d4r3eu2hl3br6",         // d
    "r4l4d2r3l3d2r4bu4br2",  // e
    "r4l4d2r3l3d2bu4br6",    // f
    "r4l4d4r4u2l2bu2br4",    // g
    "d4bu2r4u2d4bu4br2",     // h
    "r4l2d4l2r4bu4br2",      // i
    "r4ld4l3ubu3br6",        // j
    "d4bu2re2bg2f2bu4br3",   // k
    "d4r4bu4br2",            // l
    "bd4u4f2e2d4bu4br2",     // m
    "bd4u4f4u4br2",          // n
    "r4d4l4u4br6",           // o
    "bd4u4r4d2l4bu2br6",     // p
    "r4d4l4u4bf3fbu4br2",    // q
    "bd4u4r4d2l4f2bu4br4",   // r
    "r4bl4d2r4d2l4bu4br6",   // s
    "r4bl2d4bu4br4",         // t
    "d4r4u4br2",             // u
    "d2f2e2u2br2",           // v
    "d4e2f2u4br2",           // w
    "f4bl4e4br2",            // x
    "f2e2bg2d2bu4br4",       // y
    "r4g4r4bu4br2",          // z
};

// Keys queued by the test; `onPoll` runs at every poll (numbered from 1) before the queue is read,
// and may look at the screen, move the clock or queue keys.
class ScriptedKeyboard : public Keyboard {
 public:
  std::deque<std::string> queue;
  std::function<void(int poll)> onPoll;
  int polls = 0;

  std::string PollKey() override {
    ++polls;
    if (onPoll) onPoll(polls);
    if (queue.empty()) return "";
    std::string key = queue.front();
    queue.pop_front();
    return key;
  }
  void FlushKeyboard() override { queue.clear(); }
};

// Gives `readings` in order, then repeats the last one; `onRead` runs at every reading (numbered
// from 1).
class ScriptedClock : public Clock {
 public:
  std::vector<float> readings{36000.0f};
  std::function<void(int read)> onRead;
  int reads = 0;

  float ClockSeconds() override {
    ++reads;
    if (onRead) onRead(reads);
    const auto at = std::min(static_cast<std::size_t>(reads - 1), readings.size() - 1);
    return readings[at];
  }
};

// One screen set-up: Cga4, palette 0, the fixture glyphs, a clock standing at 36000 s unless the
// test scripts it (TickPerPoll: on 1/64 s at every poll, as on the headless platform).
struct Rig {
  Surface surface;
  ScriptedKeyboard keyboard;
  ScriptedClock clock;
  Viewer viewer{surface, keyboard, clock};

  Rig() {
    SetDisplayMode(surface, DisplayMode::Cga4);
    SelectPalette(surface, 0);
    viewer.glyphs.letters = FixtureLetters;
  }

  void TickPerPoll() {
    keyboard.onPoll = [this](int poll) { clock.readings = {36000.0f + static_cast<float>(poll) / 64.0f}; };
  }

  // Runs the title screen for one pass.
  void PassTitle() {
    keyboard.queue = {"t"};
    ShowTitleScreen(viewer);
  }
};

// The colours other than 0 inside the 5 x 5 glyph cell whose top-left corner is (x, y).
std::set<int> CellColours(const Surface& surface, int x, int y) {
  std::set<int> colours;
  for (int dy = 0; dy < 5; ++dy) {
    for (int dx = 0; dx < 5; ++dx) {
      if (const int c = GetPixel(surface, x + dx, y + dy); c != 0) colours.insert(c);
    }
  }
  return colours;
}

// The one colour of a glyph cell: 0 when nothing is lit in it, -1 when it has several colours.
int CellColour(const Surface& surface, int x, int y) {
  const std::set<int> colours = CellColours(surface, x, y);
  if (colours.empty()) return 0;
  return colours.size() == 1 ? *colours.begin() : -1;
}

// A stand-in title picture in colours 0, 2 and 3 only, so that the line art's fills (bounded by
// colour 1) spread exactly as on a blank screen.
void PaintTitlePicture(Surface& surface) {
  for (std::size_t i = 0; i < surface.cgaMemory.size(); ++i) surface.cgaMemory[i] = i % 3 == 0 ? 0xB2 : 0x2C;
  Touch(surface);
}

struct Rect {
  int x1, y1, x2, y2;
  bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// Checks that on `pictured` every pixel the same screens drew on the blank `reference` has the
// drawn colour, every other pixel inside `cleared` is 0, and every remaining one is the picture's.
void ExpectDrawnOverPicture(const Surface& reference, const Surface& pictured, const PageColours& picture,
                            const std::vector<Rect>& cleared) {
  PageColours drawn;
  PageColours result;
  DrawingPageColours(reference, drawn);
  DrawingPageColours(pictured, result);
  int faults = 0;
  for (int y = 0; y < kScreenHeight && faults < 5; ++y) {
    for (int x = 0; x < kScreenWidth && faults < 5; ++x) {
      const auto at = static_cast<std::size_t>(y * kScreenWidth + x);
      const bool inCleared =
          std::any_of(cleared.begin(), cleared.end(), [&](const Rect& r) { return r.Contains(x, y); });
      const int expected = drawn[at] != 0 ? drawn[at] : inCleared ? 0 : picture[at];
      if (result[at] != expected) {
        ++faults;
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int{result[at]} << ", expected " << expected;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Title screen

TEST(TitleScreen, DrawsTheFramedPromptInThreeColoursFromTheLeft) {
  Rig rig;
  rig.PassTitle();
  PageColours page;
  DrawingPageColours(rig.surface, page);
  ExpectMatchesGolden(page, "title-prompt");

  struct Cell {
    int position;
    int x;
    std::set<int> colours;
  };
  const Cell cells[] = {
      {1, 78, {1}},  {2, 84, {2}},   {3, 90, {3}},   {4, 96, {1}},  {5, 102, {2}}, {6, 108, {}},
      {7, 114, {1}}, {27, 234, {3}}, {28, 240, {1}}, {29, 246, {}}, {30, 252, {}},  // past the prompt's end: nothing
  };
  for (const Cell& cell : cells) {
    EXPECT_EQ(CellColours(rig.surface, cell.x, 105), cell.colours) << "position " << cell.position;
  }
  EXPECT_EQ(GetPixel(rig.surface, 63, 97), 1);
  EXPECT_EQ(GetPixel(rig.surface, 259, 118), 1);
  EXPECT_EQ(GetPixel(rig.surface, 64, 98), 0);
}

TEST(TitleScreen, RotatesTheColoursEveryThirteenthPassAtOnePollPerSixtyFourthSecond) {
  // The rotation needs more than 0.2 s: 13 polls of 1/64 s (0.203 s) since the last one. The
  // reading after pass 14's drawing is the first to qualify, so pass 15 draws the new colours.
  Rig rig;
  rig.TickPerPoll();
  std::vector<int> firstCellColours;
  std::vector<std::set<int>> passFifteen;
  auto tick = rig.keyboard.onPoll;
  rig.keyboard.onPoll = [&](int poll) {
    firstCellColours.push_back(CellColour(rig.surface, 78, 105));
    if (poll == 15) {
      for (int x : {78, 84, 90}) passFifteen.push_back(CellColours(rig.surface, x, 105));
    }
    if (poll == 45) rig.keyboard.queue.push_back("k");
    tick(poll);
  };
  ShowTitleScreen(rig.viewer);

  ASSERT_EQ(firstCellColours.size(), 45u);
  std::vector<int> changesAt;
  for (std::size_t k = 1; k < firstCellColours.size(); ++k) {
    if (firstCellColours[k] != firstCellColours[k - 1]) changesAt.push_back(static_cast<int>(k) + 1);
  }
  EXPECT_EQ(changesAt, (std::vector<int>{15, 28, 41}));
  EXPECT_EQ(firstCellColours[14], 2);
  EXPECT_EQ(firstCellColours[27], 3);
  EXPECT_EQ(firstCellColours[40], 1);
  // New entries 1, 2, 3 are the old 2, 3, 1: the pattern moves one character to the left.
  EXPECT_EQ(passFifteen, (std::vector<std::set<int>>{{2}, {3}, {1}}));
}

TEST(TitleScreen, RotatesEveryThirteenthPassOnTheHeadlessClock) {
  Surface surface;
  SetDisplayMode(surface, DisplayMode::Cga4);
  std::vector<ScriptStep> script;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("wait:0.5,a", script, error)) << error;
  HeadlessPlatform platform(surface, script);
  Viewer viewer{surface, platform, platform};
  viewer.glyphs.letters = FixtureLetters;
  ShowTitleScreen(viewer);

  // One poll per pass; pass k draws after (k - 2) / 13 rotations, the first one made after the
  // drawing of pass 14.
  const long passes = platform.polls();
  ASSERT_GT(passes, 27);
  const long rotations = (passes - 2) / 13;
  const int firstColours[] = {1, 2, 3};
  EXPECT_EQ(CellColour(surface, 78, 105), firstColours[rotations % 3]) << passes << " passes";
  EXPECT_EQ(CellColour(surface, 84, 105), firstColours[(rotations + 1) % 3]) << passes << " passes";
}

struct RotationCase {
  const char* name;
  float start;
  float afterFirstPass;
  bool rotates;
};

class TitleRotationThreshold : public testing::TestWithParam<RotationCase> {};

TEST_P(TitleRotationThreshold, RotatesOnlyWhenMoreThanAFifthOfASecondHasPassed) {
  const RotationCase& c = GetParam();
  Rig rig;
  rig.clock.readings = {c.start, c.afterFirstPass};
  int secondPassColour = 0;
  rig.keyboard.onPoll = [&](int poll) {
    if (poll == 2) {
      secondPassColour = CellColour(rig.surface, 78, 105);
      rig.keyboard.queue.push_back("k");
    }
  };
  ShowTitleScreen(rig.viewer);
  EXPECT_EQ(secondPassColour, c.rotates ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Readings, TitleRotationThreshold,
                         testing::Values(RotationCase{"TwelvePolls", 36000.0f, 36000.0f + 12.0f / 64.0f, false},
                                         RotationCase{"ThirteenPolls", 36000.0f, 36000.0f + 13.0f / 64.0f, true},
                                         RotationCase{"ExactlyTheFifth", 0.0f, 0.2f, false},
                                         RotationCase{"JustOverTheFifth", 0.0f, std::nextafter(0.2f, 1.0f), true},
                                         RotationCase{"NoTimeAtAll", 500.0f, 500.0f, false},
                                         // The clock falls back to 0 at midnight; the quarter second across it counts.
                                         RotationCase{"AcrossMidnight", 86399.875f, 0.125f, true},
                                         RotationCase{"AcrossMidnightTooSoon", 86399.875f, 0.0f, false}),
                         [](const testing::TestParamInfo<RotationCase>& info) { return info.param.name; });

struct KeyCase {
  const char* name;
  std::string key;
};

class TitleEndingKey : public testing::TestWithParam<KeyCase> {};

TEST_P(TitleEndingKey, AnyKeyEndsTheTitleAfterOnePollAndIsUsedUp) {
  Rig rig;
  rig.keyboard.queue = {GetParam().key, "2"};
  ShowTitleScreen(rig.viewer);
  EXPECT_EQ(rig.keyboard.polls, 1);
  EXPECT_EQ(rig.keyboard.queue, (std::deque<std::string>{"2"}));
}

INSTANTIATE_TEST_SUITE_P(Keys, TitleEndingKey,
                         testing::Values(KeyCase{"Letter", "a"}, KeyCase{"Blank", " "}, KeyCase{"Enter", "\r"},
                                         KeyCase{"Escape", "\x1b"}, KeyCase{"One", "1"},
                                         KeyCase{"RightArrow", std::string("\0M", 2)},
                                         KeyCase{"FunctionKeyOne", std::string("\0;", 2)}),
                         [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST(TitleScreen, AnExtendedKeyThatEndsTheTitleIsNoChoiceOnTheNextScreen) {
  // Alt+N is the extended key 0, 49: its second byte is the character "1".
  Rig rig;
  rig.keyboard.queue = {std::string("\0"
                                    "1",
                                    2),
                        "2"};
  ShowTitleScreen(rig.viewer);
  EXPECT_EQ(ShowModeChoiceScreen(rig.viewer), "2");
  EXPECT_EQ(rig.keyboard.polls, 2);
}

TEST(TitleScreen, AKeyPressedDuringAPassIsSeenAtTheEndOfThatPass) {
  Rig rig;
  // Reading 1 is before the first pass; reading 3 comes after the second pass's drawing.
  rig.clock.onRead = [&](int read) {
    if (read == 3) rig.keyboard.queue.push_back("x");
  };
  ShowTitleScreen(rig.viewer);
  EXPECT_EQ(rig.keyboard.polls, 2);
  EXPECT_EQ(rig.clock.reads, 3);
}

TEST(TitleScreen, DrawsOverTheTitlePictureWithoutClearingInsideTheFrame) {
  Rig blank;
  blank.PassTitle();
  Rig pictured;
  PaintTitlePicture(pictured.surface);
  PageColours picture;
  DrawingPageColours(pictured.surface, picture);
  pictured.PassTitle();
  ExpectDrawnOverPicture(blank.surface, pictured.surface, picture, {});
}

// ---------------------------------------------------------------------------------------------
// Mode-choice screen

// The rects the mode-choice screen clears: the prompt frame's inside, then the boxes under the
// web address and under the credits.
const std::vector<Rect> ClearedByModeChoice{
    {64, 98, 258, 117}, {26, 183, 146, 189}, {26, 190, 292, 198}, {137, 52, 196, 57},
    {145, 33, 273, 48}, {147, 59, 233, 65},  {147, 73, 236, 80},
};

// Runs the title for one pass and the mode-choice screen up to its first poll, which answers Esc.
void RunBothScreensToTheFirstChoicePoll(Rig& rig) {
  rig.PassTitle();
  rig.keyboard.queue = {"\x1b"};
  ShowModeChoiceScreen(rig.viewer);
}

TEST(ModeChoiceScreen, DrawsTheFinishedScreen) {
  Rig rig;
  rig.PassTitle();
  PageColours page{};
  int roomAtFirstPoll = 0;
  int scaleAtFirstPoll = 0;
  rig.viewer.state.room = 17;
  rig.keyboard.onPoll = [&](int poll) {
    if (poll != 2) return;  // poll 1 ended the title
    DrawingPageColours(rig.surface, page);
    roomAtFirstPoll = rig.viewer.state.room;
    scaleAtFirstPoll = rig.viewer.strokes.scale;
    rig.keyboard.queue.push_back("1");
  };
  EXPECT_EQ(ShowModeChoiceScreen(rig.viewer), "1");
  ExpectMatchesGolden(page, "title-mode-choice");
  EXPECT_EQ(roomAtFirstPoll, 1);
  EXPECT_EQ(scaleAtFirstPoll, 4);  // the large word's closing "s4"
}

TEST(ModeChoiceScreen, ClearsOnlyTheFrameInsideAndTheSixBoxes) {
  Rig blank;
  RunBothScreensToTheFirstChoicePoll(blank);
  Rig pictured;
  PaintTitlePicture(pictured.surface);
  PageColours picture;
  DrawingPageColours(pictured.surface, picture);
  RunBothScreensToTheFirstChoicePoll(pictured);
  ExpectDrawnOverPicture(blank.surface, pictured.surface, picture, ClearedByModeChoice);
}

TEST(ModeChoiceScreen, DrawsTheKeyDigitsAndTheColonInColourThreeInsideColourTwoLines) {
  Rig rig;
  rig.keyboard.queue = {"\x1b"};
  ShowModeChoiceScreen(rig.viewer);
  struct Cell {
    int x, y;
    std::set<int> colours;
  };
  const Cell cells[] = {
      {66, 102, {2}}, {90, 102, {2}},  {96, 102, {}},   {102, 102, {3}}, {108, 102, {}},  {114, 102, {2}},
      {76, 109, {2}}, {112, 109, {3}}, {124, 109, {2}}, {100, 142, {2}}, {274, 142, {2}}, {280, 142, {3}},
  };
  for (const Cell& cell : cells) {
    EXPECT_EQ(CellColours(rig.surface, cell.x, cell.y), cell.colours) << "cell at (" << cell.x << ", " << cell.y << ")";
  }
}

TEST(ModeChoiceScreen, DrawsTheAddressPunctuationAgainInColourThreeAtItsOwnPlaces) {
  Rig rig;
  rig.keyboard.queue = {"\x1b"};
  ShowModeChoiceScreen(rig.viewer);
  const std::string_view address = ContactEmail();
  int punctuation = 0;
  for (std::size_t k = 0; k < address.size(); ++k) {
    const char c = address[k];
    const int x = 100 + 6 * static_cast<int>(k);
    std::set<int> expected;
    if (c == '_' || c == '@' || c == '.') {
      expected = {3};
      ++punctuation;
    } else if (c != ' ' && FindGlyph(rig.viewer.glyphs, c)) {
      expected = {2};
    }
    EXPECT_EQ(CellColours(rig.surface, x, 149), expected) << "character " << k << " '" << c << "'";
  }
  EXPECT_GT(punctuation, 0) << "the configured address has no punctuation to check";
}

struct OverlayCase {
  std::string address;
  int firstIndex;
  std::string text;
};

class PunctuationOverlayCut : public testing::TestWithParam<OverlayCase> {};

TEST_P(PunctuationOverlayCut, KeepsUnderscoresAtSignsAndFullStopsFromTheFirstToTheLast) {
  const OverlayCase& c = GetParam();
  const PunctuationOverlay overlay = MakePunctuationOverlay(c.address);
  EXPECT_EQ(overlay.firstIndex, c.firstIndex);
  EXPECT_EQ(overlay.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Addresses, PunctuationOverlayCut,
                         testing::Values(OverlayCase{"vornlens@example.org", 8, "@       ."},
                                         OverlayCase{"a_b@c.d", 1, "_ @ ."}, OverlayCase{"@home", 0, "@"},
                                         OverlayCase{"me.", 2, "."}, OverlayCase{"nobody", 0, ""},
                                         OverlayCase{"", 0, ""}));

struct Dots {
  int left;
  int right;
  bool operator==(const Dots&) const = default;
};

// The colour of a 2 x 2 dot, or -1 when its four pixels differ.
int DotColour(const Surface& surface, int x, int y) {
  const int c = GetPixel(surface, x, y);
  const bool same =
      GetPixel(surface, x + 1, y) == c && GetPixel(surface, x, y + 1) == c && GetPixel(surface, x + 1, y + 1) == c;
  return same ? c : -1;
}

TEST(ModeChoiceScreen, BlinksTheDotsEveryFifthPassAndDropsEveryOtherKey) {
  // A change needs more than 0.0625 s: five polls of 1/64 s since the last one.
  Rig rig;
  rig.TickPerPoll();
  auto tick = rig.keyboard.onPoll;
  std::vector<Dots> seen;
  rig.keyboard.onPoll = [&](int poll) {
    seen.push_back({DotColour(rig.surface, 66, 138), DotColour(rig.surface, 74, 138)});
    if (poll == 17) rig.keyboard.queue.push_back("2");
    tick(poll);
  };
  rig.keyboard.queue = {"a",
                        "3",
                        std::string("\0H", 2),
                        "\r",
                        " ",
                        std::string("\0;", 2),
                        "0",
                        std::string("\0"
                                    "1",
                                    2),
                        std::string("\0"
                                    "2",
                                    2),
                        std::string("\0\x1b", 2),
                        std::string("\0\x01", 2)};
  EXPECT_EQ(ShowModeChoiceScreen(rig.viewer), "2");
  ASSERT_EQ(seen.size(), 17u);
  EXPECT_EQ(rig.keyboard.queue.size(), 0u);
  const std::vector<Dots> expected{
      {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1},  // before the first change: as the line art drew them
      {2, 3}, {2, 3}, {2, 3}, {2, 3}, {2, 3}, {3, 2}, {3, 2}, {3, 2}, {3, 2}, {3, 2}, {2, 3}, {2, 3},
  };
  EXPECT_EQ(seen, expected);
}

struct BlinkCase {
  const char* name;
  float start;
  float atFirstPass;
  bool changes;
};

class BlinkThreshold : public testing::TestWithParam<BlinkCase> {};

TEST_P(BlinkThreshold, ChangesOnlyWhenMoreThanASixteenthOfASecondHasPassed) {
  const BlinkCase& c = GetParam();
  Rig rig;
  rig.clock.readings = {c.start, c.atFirstPass};
  Dots atFirstPoll{0, 0};
  rig.keyboard.onPoll = [&](int) {
    atFirstPoll = {DotColour(rig.surface, 66, 138), DotColour(rig.surface, 74, 138)};
    rig.keyboard.queue.push_back("\x1b");
  };
  ShowModeChoiceScreen(rig.viewer);
  EXPECT_EQ(atFirstPoll, (c.changes ? Dots{2, 3} : Dots{1, 1}));
}

INSTANTIATE_TEST_SUITE_P(Readings, BlinkThreshold,
                         testing::Values(BlinkCase{"FourPolls", 36000.0f, 36000.0f + 4.0f / 64.0f, false},
                                         BlinkCase{"FivePolls", 36000.0f, 36000.0f + 5.0f / 64.0f, true},
                                         BlinkCase{"JustOver", 0.0f, std::nextafter(0.0625f, 1.0f), true},
                                         BlinkCase{"AcrossMidnight", 86399.9375f, 0.0625f, true}),
                         [](const testing::TestParamInfo<BlinkCase>& info) { return info.param.name; });

class ModeChoiceKey : public testing::TestWithParam<KeyCase> {};

TEST_P(ModeChoiceKey, ReturnsTheChoiceAndReadsNothingAfterIt) {
  Rig rig;
  rig.keyboard.queue = {"x", std::string("\0M", 2), GetParam().key, "1"};
  EXPECT_EQ(ShowModeChoiceScreen(rig.viewer), GetParam().key);
  EXPECT_EQ(rig.keyboard.polls, 3);
  EXPECT_EQ(rig.viewer.state.room, 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, ModeChoiceKey,
                         testing::Values(KeyCase{"Sixteen", "1"}, KeyCase{"Four", "2"}, KeyCase{"Escape", "\x1b"}),
                         [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST(ModeChoiceScreen, ABadLetterGlyphFailsWithCodeFive) {
  Rig rig;
  rig.viewer.glyphs.letters['l' - 'a'] = "x9";
  rig.keyboard.queue = {"1"};
  try {
    ShowModeChoiceScreen(rig.viewer);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), kBadRequest);
  }
}

}  // namespace
}  // namespace vorn
