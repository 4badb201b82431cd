/*
 * Runs stroke strings through DrawStrokes on an in-memory surface and compares the result with
 * exact pixel sets, cursor positions, colours and failure codes. A Pad ties one surface to one
 * interpreter state, and its Run feeds strings in order, so that pen, colour and scale carry from
 * one string to the next. The tables drive parameterised tests that build a fresh Pad for each
 * row, while the single tests cover state resets and text mode. The fill tests compare the painted
 * pixels with boxes worked out by hand or with a region walked independently over the surface. The
 * last test counts calls of the surface's interrupt hook during long strings.
 */
#include "text/Strokes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/Failure.h"
#include "display/Surface.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using test::Column;
using test::Join;
using test::Row;

using test::LitPixels;
using test::PixelSet;
using test::PixelsOfColour;

// A surface in the given mode with the interpreter's state attached, as the viewer sets it up.
struct Pad {
  explicit Pad(DisplayMode mode = DisplayMode::Cga4) {
    // The state is attached before the mode is set because a mode switch also resets the attached
    // state, as ModeSwitchAndClearResetThePen checks.
    AttachStrokeState(surface, state);
    if (mode == DisplayMode::Ega16) {
      SetDisplayMode(surface, mode, 1, 0);
    } else {
      SetDisplayMode(surface, mode);
    }
  }
  // Runs the strings in order; the failure code of the first that fails, or 0.
  int Run(const std::vector<std::string>& strings) {
    // The whole loop runs inside one guarded call, so the first failing string ends it and the
    // later strings are not drawn. What the earlier ones drew stays on the surface for the test to
    // look at.
    return test::FailureCodeOf([&] {
      for (const std::string& s : strings) DrawStrokes(surface, state, s);
    });
  }
  std::pair<int, int> PenAt() const { return {surface.pen.x, surface.pen.y}; }

  Surface surface;
  StrokeState state;
};

struct StrokeCase {
  const char* name;
  std::vector<std::string> strings;  // run in order, the pen carrying over
  int failure;                       // of the last string; 0 for none
  PixelSet lit;                      // every lit pixel afterwards
  std::pair<int, int> pen;           // graphics cursor afterwards
};

class StrokeCases : public testing::TestWithParam<StrokeCase> {};

// Pixels and pen are compared after a failure too, so a failing row also pins down how much was
// drawn before the fault. In "r2x", for example, the stroke from 10 to 12 remains and the pen
// stands at (12, 10).
TEST_P(StrokeCases, DrawsExactlyThesePixels) {
  const StrokeCase& c = GetParam();
  Pad pad;
  EXPECT_EQ(pad.Run(c.strings), c.failure);
  EXPECT_EQ(LitPixels(pad.surface), c.lit);
  EXPECT_EQ(pad.PenAt(), c.pen);
}

// A fresh pen stands at (160, 100). A count is a distance, so "r3" from x = 10 lights the four
// pixels 10 to 13. The scale counts in quarters and 0 leaves lengths unscaled: with s15, 3 * 15 /
// 4 = 11.25 is cut to 11, so x goes from 10 to 21, and -3 gives -11. With s255, 9999 * 255 / 4 is
// far beyond 16 bits, and the cursor stops at 32767 and -32768. A number of five digits passes
// only when nothing but blanks follows it in the string.
const StrokeCase kStrokeCases[] = {
    {"Empty", {""}, 0, {}, {160, 100}},
    {"OnlyBlanksAndTabs", {"  \t  \t"}, 0, {}, {160, 100}},
    {"CountDrawsBothEnds", {"bm10,10r3"}, 0, Row(10, 13, 10), {13, 10}},
    {"UpperCase", {"BM10,10R3"}, 0, Row(10, 13, 10), {13, 10}},
    {"BlanksBetweenDigits", {"b m 1 0 , 1\t0 r 1 2"}, 0, Row(10, 22, 10), {22, 10}},
    {"NoCountIsOne", {"bm10,10r"}, 0, Row(10, 11, 10), {11, 10}},
    {"LetterEndsCount", {"bm10,10ru"}, 0, Join({Row(10, 11, 10), {{11, 9}}}), {11, 9}},
    {"SemicolonIsZeroCount", {"bm10,10u;"}, 0, {{10, 10}}, {10, 10}},
    {"SemicolonEndsNumber", {"bm10,10r2;r2"}, 0, Row(10, 14, 10), {14, 10}},
    {"NegativeCount", {"bm10,10r-3"}, 0, Row(7, 10, 10), {7, 10}},
    {"MinusSignsCancel", {"bm10,10r--3"}, 0, Row(10, 13, 10), {13, 10}},
    {"SignsRepeat", {"bm10,10r+-+3"}, 0, Row(7, 10, 10), {7, 10}},
    {"Down", {"bm10,10d2"}, 0, Column(10, 10, 12), {10, 12}},
    {"DiagonalE", {"bm10,10e2"}, 0, {{10, 10}, {11, 9}, {12, 8}}, {12, 8}},
    {"DiagonalG", {"bm10,10g2"}, 0, {{10, 10}, {9, 11}, {8, 12}}, {8, 12}},
    {"ReturnPrefix", {"bm10,10nr4"}, 0, Row(10, 14, 10), {10, 10}},
    {"BlankPrefixOnlyNextMove", {"bm10,10bu2r2"}, 0, Row(10, 12, 8), {12, 8}},
    {"BlankPrefixWaitsAcrossCAndS", {"bm10,10bc1s4r2d1"}, 0, Column(12, 10, 11), {12, 11}},
    {"BlankPrefixDroppedAtEnd", {"bm10,10b", "r2"}, 0, Row(10, 12, 10), {12, 10}},
    {"ReturnPrefixDroppedAtEnd", {"bm10,10n", "r2", "r2"}, 0, Row(10, 14, 10), {14, 10}},
    {"ScaleCarriesToNextString", {"c1s8", "bm10,10r2"}, 0, Row(10, 14, 10), {14, 10}},
    {"ScaleFifteenRoundsTowardZero", {"s15bm10,10r3"}, 0, Row(10, 21, 10), {21, 10}},
    {"ScaleFifteenNegative", {"s15bm30,10r-3"}, 0, Row(19, 30, 10), {19, 10}},
    {"AbsoluteMoveIgnoresScale", {"s8bm39,120"}, 0, {}, {39, 120}},
    {"RelativeMoveScaled", {"s8bm+39,20"}, 0, {}, {160 + 78, 100 + 40}},
    {"RelativeMoveUnscaled", {"bm10,10bm+39,-3"}, 0, {}, {49, 7}},
    {"SignOnlyBeforeYIsAbsolute", {"bm10,+5"}, 0, {}, {10, 5}},
    {"DrawnMove", {"bm10,10m14,10"}, 0, Row(10, 14, 10), {14, 10}},
    {"FiveDigitsAtEnd", {"bm10,10r00003"}, 0, Row(10, 13, 10), {13, 10}},
    {"FiveDigitsThenBlanksAtEnd", {"bm10,10r00003  "}, 0, Row(10, 13, 10), {13, 10}},
    {"FiveDigitsThenLetter", {"bm10,10r00003u"}, kBadRequest, {}, {10, 10}},
    {"FiveDigitsThenSemicolon", {"bm10,10r00003;"}, kBadRequest, {}, {10, 10}},
    {"FiveDigitsThenComma", {"bm10000,10"}, kBadRequest, {}, {160, 100}},
    {"FourDigitsThenComma", {"bm1000,10"}, 0, {}, {1000, 10}},
    {"OffScreenStrokeDrawsVisiblePart", {"bm310,10r20"}, 0, Row(310, 319, 10), {330, 10}},
    {"StrokeBackFromOffScreen", {"bm330,10l20"}, 0, Row(310, 319, 10), {310, 10}},
    {"FaultKeepsWhatWasDrawn", {"bm10,10r2x"}, kBadRequest, Row(10, 12, 10), {12, 10}},
    {"FaultInLaterStringKeepsEarlier", {"bm10,10r2", "r2,"}, kBadRequest, Row(10, 14, 10), {14, 10}},
    {"NotACommandLetter", {"x"}, kBadRequest, {}, {160, 100}},
    {"DigitWhereCommandDue", {"1"}, kBadRequest, {}, {160, 100}},
    {"SemicolonWhereCommandDue", {";"}, kBadRequest, {}, {160, 100}},
    {"CommaAfterCount", {"u,"}, kBadRequest, {{160, 100}}, {160, 100}},
    {"HighByte", {"\xc3"}, kBadRequest, {}, {160, 100}},
    {"ColourWithoutNumber", {"c"}, kBadRequest, {}, {160, 100}},
    {"ColourFollowedByLetter", {"cu"}, kBadRequest, {}, {160, 100}},
    {"ScaleWithoutNumber", {"s"}, kBadRequest, {}, {160, 100}},
    {"ScaleZero", {"s0"}, kBadRequest, {}, {160, 100}},
    {"Scale256", {"s256"}, kBadRequest, {}, {160, 100}},
    {"ScaleNegative", {"s-4"}, kBadRequest, {}, {160, 100}},
    {"MAtEnd", {"bm"}, kBadRequest, {}, {160, 100}},
    {"MWithoutComma", {"bm10"}, kBadRequest, {}, {160, 100}},
    {"MWithSemicolonForComma", {"bm10;5"}, kBadRequest, {}, {160, 100}},
    {"MWithoutSecondNumber", {"bm10,"}, kBadRequest, {}, {160, 100}},
    {"PAtEnd", {"p"}, kBadRequest, {}, {160, 100}},
    {"PWithoutComma", {"p1"}, kBadRequest, {}, {160, 100}},
    {"PWithoutSecondNumber", {"p1,"}, kBadRequest, {}, {160, 100}},
    // The cell starts DrawText builds: "bm" + " x" + ", y", then the glyph.
    {"CellStart", {"bm 10, 10r3"}, 0, Row(10, 13, 10), {13, 10}},
    {"CellStartAlone", {"bm 10, 10"}, 0, {}, {10, 10}},
    {"CellStartUpperCase", {"BM 10, 10R3"}, 0, Row(10, 13, 10), {13, 10}},
    {"CellStartBlankThenDigitGoesOnWithY", {"bm 10, 1 2r3"}, 0, Row(10, 13, 12), {13, 12}},
    {"CellStartTabThenDigitGoesOnWithY", {"bm 10, 1\t2r3"}, 0, Row(10, 13, 12), {13, 12}},
    {"CellStartSemicolonEndsY", {"bm 10, 10;r3"}, 0, Row(10, 13, 10), {13, 10}},
    {"CellStartFiveDigitYAtEnd", {"bm 10, 00012"}, 0, {}, {10, 12}},
    {"CellStartFiveDigitYThenGlyph", {"bm 10, 00012r3"}, kBadRequest, {}, {160, 100}},
    {"CellStartFiveDigitX", {"bm 10000, 10r3"}, kBadRequest, {}, {160, 100}},
    {"CellStartManyDigitX", {"bm " + std::string(100, '1') + ", 10r3"}, kBadRequest, {}, {160, 100}},
    {"CellStartSignedY", {"bm 10, -10"}, 0, {}, {10, -10}},
    {"CellStartThenCommaFails", {"bm 10, 10,"}, kBadRequest, {}, {10, 10}},
    {"CellStartWithPrefixesAfter", {"bm 10, 10nr2r1"}, 0, Row(10, 12, 10), {11, 10}},
    {"CursorHeldAtSixteenBits", {"s255bm+9999,-9999", "bm+9999,-9999"}, 0, {}, {32767, -32768}},
};

// The name column becomes the last part of the test's name, so GoogleTest needs it to be unique
// within the table and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Strokes, StrokeCases, testing::ValuesIn(kStrokeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ColourCase {
  const char* name;
  DisplayMode mode;
  std::string strokes;
  int colour;  // drawing colour afterwards
};

class ColourCases : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourCases, SetsTheDrawingColour) {
  const ColourCase& c = GetParam();
  Pad pad(c.mode);
  // A string that fails would leave the colour meaningless, so the test stops here instead of
  // going on to compare it.
  ASSERT_EQ(pad.Run({c.strokes}), 0);
  EXPECT_EQ(pad.surface.pen.colour, c.colour);
}

// The number is first cut to its low 8 bits and then held to the mode's largest colour. In Cga4,
// 99 becomes 3, but 256 becomes 0 and not 3; in Ega16, -1 becomes 255 and then 15. The two fill
// rows show that P leaves its paint colour as the drawing colour, even when the start point is off
// the screen and there is nothing to paint.
const ColourCase kColourCases[] = {
    {"Plain", DisplayMode::Cga4, "c2", 2},
    {"BlankBeforeNumber", DisplayMode::Cga4, "c 2", 2},
    {"AboveLargestClamped", DisplayMode::Cga4, "c99", 3},
    {"Low8BitsFirst", DisplayMode::Cga4, "c256", 0},
    {"NegativeIsLow8Bits", DisplayMode::Ega16, "c-1", 15},
    {"Ega", DisplayMode::Ega16, "c13", 13},
    {"EgaClamped", DisplayMode::Ega16, "c16", 15},
    {"SemicolonIsZero", DisplayMode::Ega16, "c;", 0},
    {"FillSetsColour", DisplayMode::Ega16, "bm10,10p6,15", 6},
    {"FillOffScreenSetsColour", DisplayMode::Ega16, "bm-5,-5p6,15", 6},
};

INSTANTIATE_TEST_SUITE_P(Strokes, ColourCases, testing::ValuesIn(kColourCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Tests both ends of the accepted range, 1 and 255; the values just outside it, 0 and 256, are
// among the failing stroke cases.
TEST(StrokeState, ScaleAcceptsTheWholeRange) {
  Pad pad;
  ASSERT_EQ(pad.Run({"s255"}), 0);
  EXPECT_EQ(pad.state.scale, 255);
  ASSERT_EQ(pad.Run({"s1"}), 0);
  EXPECT_EQ(pad.state.scale, 1);
  // A failing S leaves the scale the commands before it set.
  EXPECT_EQ(pad.Run({"s8s0"}), kBadRequest);
  EXPECT_EQ(pad.state.scale, 8);
}

TEST(StrokeState, ModeSwitchAndClearResetThePen) {
  Pad pad;
  ASSERT_EQ(pad.Run({"s8c1bm10,10"}), 0);
  // ClearScreen is handed only the surface, so it can reset the scale only through the state that
  // Pad attached.
  ClearScreen(pad.surface);
  EXPECT_EQ(pad.state.scale, 0);
  EXPECT_EQ(pad.PenAt(), std::make_pair(160, 100));
  EXPECT_EQ(pad.surface.pen.colour, 3);

  // The clear has just put the scale back to 0. It is set again so that the check after the mode
  // switch has something to detect.
  ASSERT_EQ(pad.Run({"s8"}), 0);
  SetDisplayMode(pad.surface, DisplayMode::Ega16, 1, 0);
  EXPECT_EQ(pad.state.scale, 0);
  EXPECT_EQ(pad.surface.pen.colour, 15);
}

TEST(StrokeState, TextModeFailsEvenForAnEmptyString) {
  Surface surface;
  StrokeState state;
  AttachStrokeState(surface, state);
  SetDisplayMode(surface, DisplayMode::Text80);
  // The empty string matters here: it holds no command that could fail, so the mode itself has to
  // be refused before any command is read.
  for (const char* s : {"", "r4", "c1"}) {
    EXPECT_EQ(test::FailureCodeOf([&] { DrawStrokes(surface, state, s); }), kBadRequest) << s;
  }
}

TEST(StrokeState, ColourOfStrokes) {
  Pad pad(DisplayMode::Ega16);
  // The strokes lie on different rows, so neither paints over the other. The 99 is held to 15, the
  // largest colour of this mode.
  ASSERT_EQ(pad.Run({"c9bm10,10r2", "c99bm10,12r2"}), 0);
  EXPECT_EQ(PixelsOfColour(pad.surface, 9), Row(10, 12, 10));
  EXPECT_EQ(PixelsOfColour(pad.surface, 15), Row(10, 12, 12));
}

// ---- The area fill ----

// A square outline of side 10 at (10, 10) in colour 2 on an Ega16 page: 40 border pixels around an
// interior of 9 x 9.
struct BoxPad : Pad {
  // Each stroke of 10 covers 11 pixels and shares its corners with its neighbours, which gives 4 *
  // 11 - 4 = 40, and the pen ends where it began. A constructor cannot use ASSERT_EQ, which
  // returns from the function, so a failure here is recorded and the test goes on.
  BoxPad() : Pad(DisplayMode::Ega16) { EXPECT_EQ(Run({"c2bm10,10r10d10l10u10"}), 0); }
};

// Both corners belong to the box: Box(11, 11, 19, 19) holds 81 pixels and Box(10, 10, 20, 20)
// holds 121.
PixelSet Box(int x1, int y1, int x2, int y2) {
  PixelSet s;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) s.insert({x, y});
  }
  return s;
}

TEST(FillRegion, FillsTheInsideUpToTheBorder) {
  BoxPad pad;
  ASSERT_EQ(pad.Run({"bm15,15p4,2"}), 0);
  // The set must match exactly, so both a missed interior pixel and a leak through the border
  // fail. The fill also has to leave the pen at its start point.
  EXPECT_EQ(PixelsOfColour(pad.surface, 4), Box(11, 11, 19, 19));
  EXPECT_EQ(PixelsOfColour(pad.surface, 2).size(), 40u);
  EXPECT_EQ(pad.PenAt(), std::make_pair(15, 15));
  EXPECT_EQ(pad.surface.pen.colour, 4);
}

TEST(FillRegion, FillColourEqualToBorder) {
  BoxPad pad;
  ASSERT_EQ(pad.Run({"bm15,15p2,2"}), 0);
  // Border and inside can no longer be told apart by colour, so the whole square is expected: 40
  // border pixels and 81 inside.
  EXPECT_EQ(PixelsOfColour(pad.surface, 2), Box(10, 10, 20, 20));
}

TEST(FillRegion, OutsideTheBoxReachesTheScreenEdges) {
  BoxPad pad;
  ASSERT_EQ(pad.Run({"bm0,0p5,2"}), 0);
  // 121 is the full 11 x 11 square, border included. Everything else on the page must be painted,
  // and the only pixels left in colour 0 are those inside the box.
  EXPECT_EQ(PixelsOfColour(pad.surface, 5).size(), static_cast<std::size_t>(kScreenPixels - 121));
  EXPECT_EQ(PixelsOfColour(pad.surface, 0), Box(11, 11, 19, 19));
}

TEST(FillRegion, OnTheBorderPaintsNothing) {
  BoxPad pad;
  // The point (10, 15) lies on the left side of the box. The drawing colour changes all the same.
  ASSERT_EQ(pad.Run({"bm10,15p4,2"}), 0);
  EXPECT_TRUE(PixelsOfColour(pad.surface, 4).empty());
  EXPECT_EQ(pad.surface.pen.colour, 4);
}

TEST(FillRegion, DiagonalGapsHoldTheFill) {
  Pad pad(DisplayMode::Ega16);
  // A diamond drawn with diagonal strokes only: its outline touches corner to corner.
  ASSERT_EQ(pad.Run({"c2bm50,40f10g10h10e10", "bm50,45p4,2"}), 0);
  const PixelSet painted = PixelsOfColour(pad.surface, 4);
  std::size_t outside = 0;
  // Counts painted pixels on the outline or beyond it. A fill that also stepped diagonally would
  // slip between two corner pixels and make this count positive.
  for (const auto& [x, y] : painted) outside += std::abs(x - 50) + std::abs(y - 50) >= 10 ? 1 : 0;
  EXPECT_FALSE(painted.empty());
  EXPECT_EQ(outside, 0u);
}

TEST(FillRegion, RunsAlreadyInTheFillColourCarryNothingOn) {
  BoxPad pad;
  // Row 12 of the inside already has the fill colour: the fill from below stops there, and row 11
  // above it stays as it was.
  ASSERT_EQ(pad.Run({"c4bm11,12r8", "bm15,15p4,2"}), 0);
  EXPECT_EQ(PixelsOfColour(pad.surface, 0).count({15, 11}), 1u);
  EXPECT_EQ(PixelsOfColour(pad.surface, 4), Box(11, 12, 19, 19));
}

TEST(FillRegion, EndsWhenNothingChanges) {
  BoxPad pad;
  // The inside is colour 0 already: a fill with 0 inside border 2 changes nothing and must end.
  ASSERT_EQ(pad.Run({"bm15,15p0,2"}), 0);
  EXPECT_EQ(PixelsOfColour(pad.surface, 2).size(), 40u);
  EXPECT_EQ(PixelsOfColour(pad.surface, 0).size(), static_cast<std::size_t>(kScreenPixels - 40));
}

TEST(FillRegion, TinyWorkListOverflowsWithCode7) {
  Pad pad(DisplayMode::Ega16);
  // The limit belongs to the interpreter state, so a test can shrink it and reach the overflow
  // without an elaborate drawing.
  pad.state.fillWorkLimit = 1;
  // The start run on an empty page adds the rows above and below: two pending stretches.
  EXPECT_EQ(pad.Run({"bm100,100p4,4"}), kFillOverflow);
  // The drawing colour keeps the fill's value although the fill itself failed.
  EXPECT_EQ(pad.surface.pen.colour, 4);
}

// A page of walls (colour 3) with the open pixels 0; the reference region is found by a plain
// breadth-first walk over the four neighbours.
PixelSet ReferenceRegion(const Surface& surface, int x0, int y0, std::uint8_t border) {
  PixelSet seen;
  // A start on the border yields an empty region, the same result that the fill must give there.
  if (GetPixel(surface, x0, y0) == border) return seen;
  std::vector<std::pair<int, int>> todo{{x0, y0}};
  seen.insert({x0, y0});
  while (!todo.empty()) {
    // The pair is copied before it is removed, since pop_back and the later push_back would leave
    // a reference into the vector dangling. Pixels are taken from the back of the list; the order
    // of visits has no effect on the resulting set.
    const auto [x, y] = todo.back();
    todo.pop_back();
    const std::pair<int, int> next[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const auto& [nx, ny] : next) {
      // The order of the tests matters: the screen check keeps GetPixel inside the page, and the
      // insert comes last so that only open pixels enter the set. The insert succeeds once per
      // pixel, so each is queued once and the walk ends.
      if (OnScreen(nx, ny) && GetPixel(surface, nx, ny) != border && seen.insert({nx, ny}).second) {
        todo.push_back({nx, ny});
      }
    }
  }
  return seen;
}

// A serpentine maze: walls on every other column, open alternately at the top and the bottom, so
// that one corridor winds across the whole page.
void DrawSerpentine(Surface& surface) {
  for (int x = 1; x < kScreenWidth; x += 2) {
    // For x = 1, 3, 5 the value x / 2 is 0, 1, 2, so the gap is at the top, the bottom, then the
    // top again. The even columns stay open over their full height.
    const bool openAtTop = (x / 2) % 2 == 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      if ((openAtTop && y == 0) || (!openAtTop && y == kScreenHeight - 1)) continue;
      PutPixel(surface, x, y, 3);
    }
  }
}

// Scattered walls from a fixed linear congruential sequence, `percent` of the pixels.
void DrawScatter(Surface& surface, int percent, std::uint32_t seed) {
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // Unsigned 32-bit arithmetic wraps modulo 2^32, so a given seed yields the same walls on
      // every run.
      seed = seed * 1664525u + 1013904223u;
      // The low bits of such a sequence repeat after very short periods, so the lowest 8 are
      // dropped before the remainder is taken.
      if ((seed >> 8) % 100 < static_cast<std::uint32_t>(percent)) PutPixel(surface, x, y, 3);
    }
  }
}

struct MazeCase {
  const char* name;
  int scatterPercent;  // 0: the serpentine
  const char* fill;    // run with the pen at (0, 0)
  // Must equal the first number in `fill`; the test does not read it out of the string.
  std::uint8_t fillColour;
};

class MazeFills : public testing::TestWithParam<MazeCase> {};

TEST_P(MazeFills, FillExactlyTheReachableRegion) {
  const MazeCase& c = GetParam();
  Pad pad;
  if (c.scatterPercent == 0) {
    DrawSerpentine(pad.surface);
  } else {
    DrawScatter(pad.surface, c.scatterPercent, 12345u + static_cast<std::uint32_t>(c.scatterPercent));
    // The scatter may have put a wall on the start pixel, and then both the fill and the reference
    // region would be empty and the case would test nothing.
    PutPixel(pad.surface, 0, 0, 0);
  }
  // Region and walls are both read before the fill runs, because afterwards painted pixels of
  // colour 3 would look like walls.
  const PixelSet expected = ReferenceRegion(pad.surface, 0, 0, 3);
  const PixelSet walls = PixelsOfColour(pad.surface, 3);
  ASSERT_EQ(pad.Run({"bm0,0", c.fill}), 0);
  // When the fill paints in the wall colour, the two can only be checked as one union. With
  // another colour the painted region and the untouched walls are compared separately.
  if (c.fillColour == 3) {
    PixelSet all = walls;
    all.insert(expected.begin(), expected.end());
    EXPECT_EQ(PixelsOfColour(pad.surface, 3), all);
  } else {
    EXPECT_EQ(PixelsOfColour(pad.surface, c.fillColour), expected);
    EXPECT_EQ(PixelsOfColour(pad.surface, 3), walls);
  }
}

// With "p3,3" each painted pixel turns into border for the rest of the fill, so these rows check
// that the fill does not cut itself off from parts it has yet to reach.
const MazeCase kMazeCases[] = {
    {"SerpentineSameColour", 0, "p3,3", 3}, {"SerpentineOtherColour", 0, "p1,3", 1},
    {"Scatter20SameColour", 20, "p3,3", 3}, {"Scatter35OtherColour", 35, "p1,3", 1},
    {"Scatter45SameColour", 45, "p3,3", 3},
};

INSTANTIATE_TEST_SUITE_P(FillRegion, MazeFills, testing::ValuesIn(kMazeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// A stroke string of any length (a glyph file's letters have none) gives the front end a look
// every 4096 commands, so that a close or a stop ends the program in the middle of drawing it.
TEST(DrawStrokes, LooksForAnInterruptEveryFewThousandCommands) {
  struct Case {
    int commands;
    // Reading the end of the string counts as one more read: 4094 commands make 4095 reads and no
    // look, 4095 make 4096 and one look, and 3 * 4096 + 7 = 12295 make 12296 and three looks.
    int looks;
  };
  // A look comes before every 4096th command read, the string's end counted.
  for (const Case c : {Case{10, 0}, Case{4094, 0}, Case{4095, 1}, Case{3 * 4096 + 7, 3}}) {
    SCOPED_TRACE(c.commands);
    auto surface = std::make_unique<Surface>();
    SetDisplayMode(*surface, DisplayMode::Cga4);
    int looks = 0;
    surface->hooks.interruptCheck = [&looks] { ++looks; };
    StrokeState state;
    std::string strokes;
    // Steps right and left alternate, so the pen stays within one pixel of its start however long
    // the string is.
    for (int k = 0; k < c.commands; ++k) strokes += k % 2 == 0 ? "R1" : "L1";
    DrawStrokes(*surface, state, strokes);
    EXPECT_EQ(looks, c.looks);
  }
}

}  // namespace
}  // namespace vorn
