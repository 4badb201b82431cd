/*
 * Checks text drawing from the single glyph up to whole lines. FindGlyph is tried on a made-up
 * letter table, FormatNumber on its edge values, and DrawText on a fresh TextPad for each test,
 * where the return code, the lit pixels and the final pen position are compared with values worked
 * out by hand. The built-in digits and marks are compared with a stored picture instead. Because
 * the letters are simple lines, an expected picture can be written as a few rows and columns.
 */
#include "text/Font.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <utility>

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

// A font whose letters are easy to tell apart: slot i draws a column of i + 1 pixels, except s
// (slot 19), which draws a short bar, and b, which is not a valid stroke string.
GlyphTable TestGlyphs() {
  GlyphTable glyphs;
  // A stroke lights its starting point too, so the letter c with "d2" gives three pixels and a
  // with "d0" gives one.
  for (std::size_t i = 0; i < glyphs.letters.size(); ++i) glyphs.letters[i].append("d").append(std::to_string(i));
  glyphs.letters['s' - 'a'] = "r3";
  // The d1 is drawn before the x fails, which makes a partly drawn letter visible to the tests.
  glyphs.letters['b' - 'a'] = "d1x";
  return glyphs;
}

struct GlyphCase {
  char c;
  std::optional<std::string> glyph;
};

class GlyphLookup : public testing::TestWithParam<GlyphCase> {};

TEST_P(GlyphLookup, FindsTheGlyphOfTheCharacter) {
  const GlyphTable glyphs = TestGlyphs();
  const auto found = FindGlyph(glyphs, GetParam().c);
  // This has to hold before the strings are compared: the expected glyph is read only when both
  // sides have one.
  ASSERT_EQ(found.has_value(), GetParam().glyph.has_value());
  if (found) {
    EXPECT_EQ(*found, *GetParam().glyph);
  }
}

// The slot of q holds "d16", yet the lookup must find nothing in either case of the letter. The
// last character has its top bit set and is negative where char is signed, so it must not be used
// as a letter index.
INSTANTIATE_TEST_SUITE_P(Font, GlyphLookup,
                         testing::Values(GlyphCase{'a', "d0"}, GlyphCase{'A', "d0"}, GlyphCase{'p', "d15"},
                                         GlyphCase{'q', std::nullopt}, GlyphCase{'Q', std::nullopt},
                                         GlyphCase{'r', "d17"}, GlyphCase{'y', "d24"}, GlyphCase{'z', std::nullopt},
                                         GlyphCase{'Z', std::nullopt}, GlyphCase{'s', "r3"}, GlyphCase{'5', "r3"},
                                         GlyphCase{'0', "nr4d4r4u4g3br5bu3"}, GlyphCase{'1', "br2d4bu4br3"},
                                         GlyphCase{'9', "r4l4d2r4u2d4br2bu4"}, GlyphCase{':', "br2dbdbddbu4br4"},
                                         GlyphCase{'&', "br4bd2h2lgfrf2bhglhbr6bu3"},
                                         GlyphCase{'@', "bder2fd2gl3uerdbr4bu3"}, GlyphCase{' ', std::nullopt},
                                         GlyphCase{',', std::nullopt}, GlyphCase{'-', std::nullopt},
                                         GlyphCase{'\0', std::nullopt}, GlyphCase{'\xe9', std::nullopt}));

TEST(Font, WithoutLettersOnlyDigitsAndMarksHaveGlyphs) {
  GlyphTable glyphs = TestGlyphs();
  glyphs.hasLetters = false;
  EXPECT_FALSE(FindGlyph(glyphs, 'a'));
  EXPECT_FALSE(FindGlyph(glyphs, '5'));  // borrows the letter s
  EXPECT_TRUE(FindGlyph(glyphs, '4'));
  EXPECT_TRUE(FindGlyph(glyphs, '/'));
}

TEST(Font, FormatNumber) {
  // Numbers from 0 up get a blank in the place of the sign. LONG_MIN has no positive counterpart
  // in a long, so negating it would overflow; its text here assumes a 64-bit long.
  const std::pair<long, const char*> cases[] = {
      {42, " 42"}, {0, " 0"}, {-7, "-7"}, {1000, " 1000"}, {LONG_MIN, "-9223372036854775808"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(FormatNumber(n), text) << n;
}

struct TextPad {
  TextPad() {
    AttachStrokeState(surface, state);
    // Drawing goes to page 1. The pen then stands at (160, 100), where the empty text below leaves
    // it.
    SetDisplayMode(surface, DisplayMode::Ega16, 1, 0);
  }
  // A thrown Failure comes back as its code, so the page and the pen can still be inspected after
  // a text that fails.
  int Draw(int x, int y, std::string_view text, int colour) {
    return test::FailureCodeOf([&] { DrawText(surface, state, glyphs, x, y, text, colour); });
  }
  std::pair<int, int> PenAt() const { return {surface.pen.x, surface.pen.y}; }

  Surface surface;
  StrokeState state;
  GlyphTable glyphs = TestGlyphs();
};

struct TextCase {
  const char* name;
  std::string text;
  int failure;
  PixelSet lit;
  std::pair<int, int> pen;
};

class TextCases : public testing::TestWithParam<TextCase> {};

// Every text starts at (8, 9) in colour 13.
TEST_P(TextCases, DrawsItsCells) {
  const TextCase& c = GetParam();
  TextPad pad;
  EXPECT_EQ(pad.Draw(8, 9, c.text, 13), c.failure);
  EXPECT_EQ(pad.surface.pen.colour, 13);
  // This comparison settles which pixels are lit, and the next one that all of them have colour
  // 13.
  EXPECT_EQ(LitPixels(pad.surface), c.lit);
  EXPECT_EQ(PixelsOfColour(pad.surface, 13), c.lit);
  EXPECT_EQ(pad.PenAt(), c.pen);
}

// Cell n starts at x = 8 + 6n whether or not the earlier characters have glyphs: in "aqzc,-c" the
// letters c are characters 3 and 6, at 26 and 44. A blank moves the pen to its cell, while a
// character without a glyph leaves it alone. In the last case b gets through its d1 from (14, 9)
// before failing, so two of its pixels and the pen at (14, 10) remain.
const TextCase kTextCases[] = {
    {"Empty", "", 0, {}, {160, 100}},
    {"OneLetter", "c", 0, Column(8, 9, 11), {8, 11}},
    {"CellsSixApart", "ac", 0, Join({{{8, 9}}, Column(14, 9, 11)}), {14, 11}},
    {"CapitalsAsSmallLetters", "AC", 0, Join({{{8, 9}}, Column(14, 9, 11)}), {14, 11}},
    {"FiveUsesLetterS", "5", 0, Row(8, 11, 9), {11, 9}},
    {"NoGlyphLeavesCellEmpty", "aqzc,-c", 0, Join({{{8, 9}}, Column(26, 9, 11), Column(44, 9, 11)}), {44, 11}},
    {"NoGlyphLeavesPenAlone", "c,", 0, Column(8, 9, 11), {8, 11}},
    {"BlankMovesPenToItsCell", "c ", 0, Column(8, 9, 11), {14, 9}},
    {"OnlyBlanks", "   ", 0, {}, {20, 9}},
    {"DigitOne", "1", 0, Column(10, 9, 13), {13, 9}},
    {"Colon", ":", 0, Join({Column(10, 9, 10), Column(10, 12, 13)}), {14, 9}},
    {"Underscore", "_", 0, Row(8, 12, 13), {14, 9}},
    {"FullStop", ".", 0, Column(10, 12, 13), {14, 9}},
    {"BadLetterAfterGoodCell", "cb", kBadRequest, Join({Column(8, 9, 11), Column(14, 9, 10)}), {14, 10}},
};

INSTANTIATE_TEST_SUITE_P(Font, TextCases, testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Font, CellsKeepTheirPlacesAtAnyScale) {
  TextPad pad;
  pad.state.scale = 8;
  // The first bar covers x 8 to 14 and the second 14 to 20, sharing pixel 14.
  ASSERT_EQ(pad.Draw(8, 9, "ss", 13), 0);
  // Each bar is 3 units of 2 pixels; the cells stay 6 pixels apart, so the bars overlap.
  EXPECT_EQ(LitPixels(pad.surface), Row(8, 20, 9));
  EXPECT_EQ(pad.state.scale, 8);
}

TEST(Font, ColourIsClampedLikeTheColourCommand) {
  TextPad pad;
  // With no character to draw, this also shows that the colour is set even for an empty text.
  ASSERT_EQ(pad.Draw(8, 9, "", 99), 0);
  EXPECT_EQ(pad.surface.pen.colour, 15);
}

TEST(Font, CellBeyondFourDigitsFailsAsItsStringDoes) {
  // The second cell's string is "bm 10004, 9..." — a fifth digit followed by the comma.
  TextPad pad;
  EXPECT_EQ(pad.Draw(9998, 9, "aa", 13), kBadRequest);
  // The first a moves the pen here and its d0 keeps it in place; the failed move to 9998 + 6 does
  // not change it.
  EXPECT_EQ(pad.PenAt(), std::make_pair(9998, 9));
}

TEST(Font, BuiltInGlyphsGolden) {
  TextPad pad;
  pad.state.scale = 8;  // two pixels a unit, to make the picture readable
  for (int row = 0; row < 2; ++row) {
    const char* line = row == 0 ? "0123456789" : ":/_.&@";
    for (int i = 0; line[i] != '\0'; ++i) {
      // Each glyph gets its own call, because cells within one text stay 6 pixels apart and would
      // overlap at this scale. The digit 5 appears as the bar of the test's letter s.
      ASSERT_EQ(pad.Draw(8 + 14 * i, 8 + 14 * row, std::string(1, line[i]), 1 + i), 0);
    }
  }
  PageColours page;
  DrawingPageColours(pad.surface, page);
  test::ExpectMatchesGolden(page, "builtin_glyphs");
}

}  // namespace
}  // namespace vorn
