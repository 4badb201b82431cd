/*
 * Checks that a recorded drawing, put back as a stamp, leaves the same page, pen and scale as
 * running its strokes again. The parameterized test does this for a table of drawings in both
 * graphics modes, with two equal Pads, one drawn on and one stamped. The other tests cover the
 * cache around it: what a lookup must match, how often DrawStamped runs the drawing, what a
 * failure leaves behind, and whether recording still looks for stop requests. The last one covers
 * IsStampableText, which tells whether a text may be stamped.
 */
#include "text/Stamps.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "display/Failure.h"
#include "display/Surface.h"
#include "support/TestSupport.h"
#include "text/Font.h"
#include "text/Strokes.h"

namespace vorn {
namespace {

// A surface in `mode` whose drawing page holds a pattern of every colour, so that a stamp put
// over it has lit pixels to keep, to overwrite and to clear.
struct Pad {
  explicit Pad(DisplayMode mode) : surface(std::make_unique<Surface>()) {
    AttachStrokeState(*surface, state);
    if (mode == DisplayMode::Ega16) {
      SetDisplayMode(*surface, mode, 1, 0);
    } else {
      SetDisplayMode(*surface, mode);
    }
    // The number of colours follows the mode, so pixel (1, 1) with 7 + 3 + 1 = 11 gets colour 11
    // in Ega16 and 11 % 4 = 3 in Cga4.
    const int colours = LargestColour(mode) + 1;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        PutPixel(*surface, x, y, static_cast<std::uint8_t>((x * 7 + y * 3 + x * y) % colours));
      }
    }
    // Colour 2 exists in both modes. Pads of the same mode start out alike, which comparing a
    // drawn one with a stamped one depends on.
    surface->pen = {37, 41, 2};
  }
  PageColours Page() const {
    PageColours page;
    DrawingPageColours(*surface, page);
    return page;
  }
  std::unique_ptr<Surface> surface;
  StrokeState state;
};

// The pen and the scale matter as much as the pixels, since strokes drawn afterwards start from
// them.
void ExpectSameEnd(const Pad& a, const Pad& b) {
  EXPECT_EQ(a.Page(), b.Page());
  EXPECT_EQ(a.surface->pen.x, b.surface->pen.x);
  EXPECT_EQ(a.surface->pen.y, b.surface->pen.y);
  EXPECT_EQ(a.surface->pen.colour, b.surface->pen.colour);
  EXPECT_EQ(a.state.scale, b.state.scale);
}

struct StampCase {
  const char* name;
  std::vector<std::string> strings;  // run in order
  // The scale in force before the first string. Scale 0 draws as 4 does, one pixel a unit, and 8
  // draws two.
  std::uint8_t scaleBefore;
};

// Drawings that only set pixels, each starting with an absolute move.
const StampCase kStampCases[] = {
    {"a few strokes", {"bm10,10c5r20d5l3"}, 0},
    {"colour 0 over lit pixels", {"bm0,0c0r319d3l319", "bm0,100c0e20f20"}, 0},
    {"clipped at every edge", {"bm300,190c3s8r40d40", "bm5,5h20", "bm160,2u9"}, 0},
    {"prefixes and the pen left off the screen", {"bm50,50c2nr10nd10bu3r3", "bm60,60m+400,0"}, 0},
    {"scale taken and left", {"bm20,20c1d4r4", "s12 e3"}, 8},
    {"far apart pixels, one run each", {"bm0,0c1r0", "bm319,0r0", "bm0,199r0", "bm319,199r0"}, 0},
    {"colour changes in the middle", {"bm100,100c1r5c2d5c3l5c0u5"}, 4},
    {"a frame's sides, a pixel a row", {"bm0,0c1r50d190l50u190"}, 0},
    {"lone pixels before, after and between lines",
     {"bm0,5c2r0", "bm20,5r20", "bm44,5r0", "bm70,5r0bm73,5r0", "bm90,5r30"},
     0},
};

class StampCases : public ::testing::TestWithParam<std::tuple<StampCase, DisplayMode>> {};

TEST_P(StampCases, PuttingTheStampEqualsDrawing) {
  const auto& [c, mode] = GetParam();
  // The capture names the structured binding through an initializer, as C++ before C++20 does not
  // let a lambda capture one directly.
  const auto draw = [&c = c](Surface& surface, StrokeState& strokes) {
    for (const std::string& s : c.strings) DrawStrokes(surface, strokes, s);
  };
  Pad drawn(mode);
  Pad stamped(mode);
  // Both pads need the same starting scale, because a drawing that sets none of its own depends on
  // it.
  drawn.state.scale = stamped.state.scale = c.scaleBefore;

  StampCache cache;
  // The stamp is recorded for the pad's present scale, so the lookup has to come before anything
  // changes that scale.
  RecordStamp(cache, *stamped.surface, stamped.surface->pen, stamped.state, 0, "", draw);
  const Stamp* stamp = FindStamp(cache, *stamped.surface, stamped.state, 0, "");
  ASSERT_NE(stamp, nullptr);
  // Read after recording and lookup, so the rise checked below can come only from PutStamp.
  const std::uint64_t version = stamped.surface->version;
  PutStamp(*stamped.surface, stamped.state, *stamp);
  EXPECT_GT(stamped.surface->version, version);

  // The direct drawing runs on the other pad, over the same pattern, and gives the result the
  // stamp has to equal.
  draw(*drawn.surface, drawn.state);
  ExpectSameEnd(drawn, stamped);
}

INSTANTIATE_TEST_SUITE_P(Drawings, StampCases,
                         ::testing::Combine(::testing::ValuesIn(kStampCases),
                                            ::testing::Values(DisplayMode::Cga4, DisplayMode::Ega16)),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "a few strokes" in Ega16 becomes a_few_strokes_Ega16. The
                           // mode at the end keeps the two tests of one drawing apart.
                           std::string name = std::string(std::get<0>(info.param).name) +
                                              (std::get<1>(info.param) == DisplayMode::Ega16 ? "_Ega16" : "_Cga4");
                           for (char& ch : name) {
                             // The cast is needed because isalnum is undefined for negative values
                             // other than EOF, which a plain char can hold.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// A stamp is found only for its part, text, the scale it started from, and the mode and drawing
// page it was recorded in.
TEST(Stamps, FoundOnlyUnderWhatTheyWereRecordedFor) {
  Pad pad(DisplayMode::Ega16);
  StampCache cache;
  const auto draw = [](Surface& surface, StrokeState& strokes) { DrawStrokes(surface, strokes, "bm1,1r3"); };
  RecordStamp(cache, *pad.surface, pad.surface->pen, pad.state, 2, "12", draw);
  // This must succeed first: it proves the stamp was recorded, so the empty lookups after it mean
  // a mismatch.
  EXPECT_NE(FindStamp(cache, *pad.surface, pad.state, 2, "12"), nullptr);
  EXPECT_EQ(FindStamp(cache, *pad.surface, pad.state, 2, "13"), nullptr);
  EXPECT_EQ(FindStamp(cache, *pad.surface, pad.state, 1, "12"), nullptr);
  EXPECT_EQ(FindStamp(cache, *pad.surface, pad.state, 3, "12"), nullptr);
  // A copy is changed, so the later lookups still use the scale the stamp was recorded with and
  // test the page and mode alone.
  StrokeState scaled = pad.state;
  scaled.scale = 4;  // draws as 0 does, but what the string leaves could differ
  EXPECT_EQ(FindStamp(cache, *pad.surface, scaled, 2, "12"), nullptr);

  SetDisplayMode(*pad.surface, DisplayMode::Ega16, 0, 0);
  EXPECT_EQ(FindStamp(cache, *pad.surface, pad.state, 2, "12"), nullptr) << "another drawing page";
  // Mode and page are again those of the recording, yet the stamp must not come back after the
  // switch to page 0.
  SetDisplayMode(*pad.surface, DisplayMode::Ega16, 1, 0);
  EXPECT_EQ(FindStamp(cache, *pad.surface, pad.state, 2, "12"), nullptr) << "forgotten, not hidden";
  SetDisplayMode(*pad.surface, DisplayMode::Text80);
  EXPECT_EQ(FindStamp(cache, *pad.surface, pad.state, 2, "12"), nullptr);
}

// DrawStamped draws the first time and puts the stamp after; a drawing that fails fails every
// time, as it does without stamps, and one the caller calls unstampable is always drawn.
TEST(Stamps, DrawStampedDrawsOnceAndKeepsNothingOfAFailure) {
  Pad pad(DisplayMode::Cga4);
  StampCache cache;
  int draws = 0;
  // Counts each run of the drawing, whether it goes to the real page or to a scratch page. The
  // parts 0, 1 and 2 keep the three drawings of this test apart in one cache.
  const auto counted = [&](Surface& surface, StrokeState& strokes) {
    ++draws;
    DrawStrokes(surface, strokes, "bm3,3c2r9");
  };
  for (int i = 0; i < 3; ++i) DrawStamped(cache, *pad.surface, pad.state, 0, "", counted, [] { return true; });
  EXPECT_EQ(draws, 3);  // the real drawing, then twice on the scratch pages; never again after
  // With the answer false nothing is recorded, so two calls add just two runs, from 3 to 5.
  for (int i = 0; i < 2; ++i) DrawStamped(cache, *pad.surface, pad.state, 1, "", counted, [] { return false; });
  EXPECT_EQ(draws, 5);

  const auto failing = [](Surface& surface, StrokeState& strokes) { DrawStrokes(surface, strokes, "bm3,3r2x"); };
  // The second round shows that the first failure left no stamp that would hide the error.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(
        test::FailureCodeOf([&] { DrawStamped(cache, *pad.surface, pad.state, 2, "", failing, [] { return true; }); }),
        kBadRequest);
  }
  EXPECT_EQ(FindStamp(cache, *pad.surface, pad.state, 2, ""), nullptr);
}

// Recording runs the drawing twice more; a long one looks for a stop request there too.
TEST(Stamps, RecordingLooksForStopRequests) {
  Pad pad(DisplayMode::Ega16);
  int looks = 0;
  // The hook only counts and never asks for a stop, so the recording runs to its end.
  pad.surface->hooks.interruptCheck = [&] { ++looks; };
  std::string strokes = "bm0,0";
  // Each "r1" is a separate command, which makes the string long enough for several checks within
  // one run.
  for (int i = 0; i < 10000; ++i) strokes += "r1";
  StampCache cache;
  RecordStamp(cache, *pad.surface, pad.surface->pen, pad.state, 0, "",
              [&](Surface& surface, StrokeState& state) { DrawStrokes(surface, state, strokes); });
  // Four looks over two runs; a lower bound leaves the exact spacing of the checks open.
  EXPECT_GE(looks, 4);
}

TEST(Stamps, StampableTexts) {
  GlyphTable glyphs;
  for (std::string& g : glyphs.letters) g = "r4br2";
  // The p in this glyph is a fill. What a fill covers depends on the pixels already on the page,
  // so a stamp recorded elsewhere could not reproduce it.
  glyphs.letters['f' - 'a'] = "r4bu1p1,3br2";
  // The capital P checks that a fill is recognised in either case.
  glyphs.letters['g' - 'a'] = "P2,2";
  // Without letters, only characters with built-in glyphs and blanks can have a cell.
  GlyphTable none;
  none.hasLetters = false;
  struct Case {
    const char* name;
    // Held by reference, so both tables must outlive the array of cases.
    const GlyphTable& glyphs;
    int x;
    std::string_view text;
    bool stampable;
  };
  // A text needs at least one cell, no fill in its glyphs, and an x that is not negative. "off"
  // fails because of its f and "go" because of its g, while "a1" without letters passes on the
  // digit alone.
  const Case cases[] = {
      {"letters and digits", glyphs, 8, "room 12", true},
      {"a blank is a cell", glyphs, 0, " ", true},
      {"no character", glyphs, 8, "", false},
      {"only characters without a glyph", glyphs, 8, "qz#", false},
      {"a negative x moves relative to the pen", glyphs, -1, "ab", false},
      {"a glyph that fills", glyphs, 8, "off", false},
      {"a fill in capitals", glyphs, 8, "go", false},
      {"the digit 5 borrows s", glyphs, 8, "5", true},
      {"no letters read: letters have no cell", none, 8, "ab", false},
      {"no letters read: digits still do", none, 8, "a1", true},
  };
  for (const Case& c : cases) {
    // The case name is printed on a mismatch, as all cases share this one expectation.
    EXPECT_EQ(IsStampableText(c.glyphs, c.x, c.text), c.stampable) << c.name;
  }
}

}  // namespace
}  // namespace vorn
