/*
 * Checks the drawing of lines, frames and filled boxes, and of solid segments that leave the pen
 * alone, in both graphics modes. Fixed cases list the exact pixels to be lit, and the property
 * tests compare random shapes with a slow reference that walks the whole segment and keeps what is
 * on the screen. The style word passes through that reference from call to call, so a frame is
 * modelled as four traces in the order in which its sides are drawn. Two further tests cover text
 * mode and coordinates beyond 16 bits, and a picture is compared with a stored one.
 */
#include "display/Lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <vector>

#include "DisplayFixtures.h"

namespace vorn::test {
namespace {

using test::Column;
using test::Join;
using test::Row;

std::string Describe(const PixelSet& pixels) {
  std::ostringstream out;
  int shown = 0;
  for (const auto& [x, y] : pixels) {
    // Stops after 24 pixels and gives the total instead, so a wrong full-screen fill does not
    // print 64000 points.
    if (shown++ == 24) {
      out << " ... (" << pixels.size() << " in all)";
      break;
    }
    out << " (" << x << "," << y << ")";
  }
  return pixels.empty() ? " none" : out.str();
}

// Exactly `expected` lit, in `colour`, and nothing else on the drawing page or the shown page.
void ExpectLit(const Surface& surface, const PixelSet& expected, std::uint8_t colour) {
  const PixelSet lit = LitPixels(surface);
  // The two differences are worked out separately, so a failure tells pixels that were not drawn
  // from pixels drawn in the wrong place.
  PixelSet missing;
  PixelSet extra;
  for (const auto& p : expected) {
    if (!lit.contains(p)) missing.insert(p);
  }
  for (const auto& p : lit) {
    if (!expected.contains(p)) extra.insert(p);
  }
  EXPECT_TRUE(missing.empty() && extra.empty()) << "missing:" << Describe(missing) << "\nextra:" << Describe(extra);
  // The pixels of the wanted colour must be all the lit ones, so a pixel in the right place but in
  // another colour fails here.
  EXPECT_EQ(PixelsOfColour(surface, colour), lit) << "lit pixels not all in colour " << int{colour};
  ExpectShownPageBlank(surface);
}

// Both corners are included and must be given in ascending order, otherwise the set stays empty.
// Box(64, 98, 258, 117) holds 195 * 20 = 3900 pixels.
PixelSet Box(int x1, int y1, int x2, int y2) {
  PixelSet s;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) s.insert({x, y});
  }
  return s;
}

// The tracing rule followed literally, one pixel at a time over the whole unclipped segment, keeping
// the on-screen pixels: the reference the clipped tracer must agree with.
void ReferenceTrace(PixelSet& lit, long x1, long y1, long x2, long y2, std::uint16_t& style) {
  // The trace runs from the end with the smaller x, so a sloping line lights the same pixels
  // whichever end is given first. With equal x the first point stays the start, which decides
  // where the style begins on a vertical line.
  long x = x1 <= x2 ? x1 : x2;
  long y = x1 <= x2 ? y1 : y2;
  const long xEnd = x1 <= x2 ? x2 : x1;
  const long yEnd = x1 <= x2 ? y2 : y1;
  const long dx = xEnd - x;
  const long dy = std::labs(yEnd - y);
  const long step = yEnd >= y ? 1 : -1;
  const auto plot = [&] {
    // The style is rotated before the screen test, so hidden pixels use up their bits too. Bit 15
    // comes round to bit 0 first: 0x8000 lights the first pixel and then the 17th. As the style is
    // a reference, the next call continues where this one stopped.
    style = static_cast<std::uint16_t>(style << 1 | style >> 15);
    if ((style & 1) && x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) lit.insert({int(x), int(y)});
  };
  if (dy < dx) {
    // For (0,0)-(4,1) the error starts at 4 - 4 = 0, so y steps at once and the error drops to
    // -12. It then rises by 4 a pixel through -8 and -4, which keeps the remaining pixels on row
    // 1.
    long error = 4 * dy - dx;
    for (long i = 0; i <= dx; ++i) {
      plot();
      if (error >= 0) {
        y += step;
        error += 4 * (dy - dx);
      } else {
        error += 4 * dy;
      }
      ++x;
    }
  } else {
    // The same rule with x and y exchanged. Exact diagonals come here too, as does a single point,
    // where dy is 0 and the loop plots once.
    long error = 4 * dx - dy;
    for (long i = 0; i <= dy; ++i) {
      plot();
      if (error >= 0) {
        ++x;
        error += 4 * (dx - dy);
      } else {
        error += 4 * dx;
      }
      y += step;
    }
  }
}

struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
  std::uint16_t style;
  PixelSet lit;
};

// The table is built at the first call and then shared by reference, so both modes are held to the
// same pixels.
const std::vector<LineCase>& LineCases() {
  // The clipped cases check the style's phase. From x = -5 the style 0x0400 has its one bit at the
  // sixth pixel, since bit 15 is the first, and that pixel is x = 0. In 0x0420 the next bit is the
  // 11th pixel, one past the end of the 10-pixel column, so only (3, 0) is lit.
  static const std::vector<LineCase> cases = {
      {"quarter-pixel row step (0,0)-(4,1)", 0, 0, 4, 1, 0xFFFF, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {"(0,0)-(10,5)",
       0,
       0,
       10,
       5,
       0xFFFF,
       {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {7, 4}, {8, 4}, {9, 5}, {10, 5}}},
      {"(10,5)-(0,0) traced from the smaller x",
       10,
       5,
       0,
       0,
       0xFFFF,
       {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {7, 4}, {8, 4}, {9, 5}, {10, 5}}},
      {"steep (0,0)-(1,4)", 0, 0, 1, 4, 0xFFFF, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {"rising (0,4)-(4,3)", 0, 4, 4, 3, 0xFFFF, {{0, 4}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}},
      {"both points equal", 7, 9, 7, 9, 0xFFFF, {{7, 9}}},
      {"(13,2)-(2,13)", 13, 2, 2, 13, 0xFFFF,
       Join({{{2, 13}, {3, 12}, {4, 11}, {5, 10}, {6, 9}, {7, 8}},
             {{8, 7}, {9, 6}, {10, 5}, {11, 4}, {12, 3}, {13, 2}}})},
      {"(2,13)-(13,2)", 2, 13, 13, 2, 0xFFFF,
       Join({{{2, 13}, {3, 12}, {4, 11}, {5, 10}, {6, 9}, {7, 8}},
             {{8, 7}, {9, 6}, {10, 5}, {11, 4}, {12, 3}, {13, 2}}})},
      {"vertical (5,10)-(5,0) in 0x8000 starts at the first point", 5, 10, 5, 0, 0x8000, {{5, 10}}},
      {"vertical (5,0)-(5,10) in 0x8000", 5, 0, 5, 10, 0x8000, {{5, 0}}},
      {"style 0x5555 lights every second pixel", 0, 0, 9, 0, 0x5555, {{1, 0}, {3, 0}, {5, 0}, {7, 0}, {9, 0}}},
      {"style repeats on the 17th pixel", 0, 0, 16, 0, 0x8000, {{0, 0}, {16, 0}}},
      {"style 0 lights nothing", 0, 0, 30, 7, 0x0000, {}},
      {"clipped at the left edge keeps the style phase", -5, 0, 4, 0, 0x0400, {{0, 0}}},
      {"clipped at the top edge keeps the style phase", 3, -5, 3, 4, 0x0420, {{3, 0}}},
      {"clipped at the right and bottom edges",
       316,
       196,
       330,
       210,
       0xFFFF,
       {{316, 196}, {317, 197}, {318, 198}, {319, 199}}},
      {"the full 16-bit diagonal", -32768, -32768, 32767, 32767, 0xFFFF,
       [] {
         PixelSet s;
         // The diagonal passes through points with x equal to y, and the 200 rows end it before
         // the 320 columns do.
         for (int i = 0; i < kScreenHeight; ++i) s.insert({i, i});
         return s;
       }()},
      {"the full 16-bit row", 32767, 100, -32768, 100, 0xFFFF, Row(0, 319, 100)},
      {"the full 16-bit column", 9, -32768, 9, 32767, 0xFFFF, Column(9, 0, 199)},
      {"wholly off the screen", -10, -10, -1, 300, 0xFFFF, {}},
      {"passing above a corner", -20, 5, 20, -15, 0xFFFF, {}},
      {"crossing a corner", -2, 2, 2, -2, 0xFFFF, {{0, 0}}},
  };
  return cases;
}

TEST(DrawLine, LightsExactlyTheTracedPixels) {
  for (const auto mode : kGraphicsModes) {
    for (const auto& c : LineCases()) {
      SCOPED_TRACE(ModeName(mode) + ": " + c.name);
      auto surface = MakeSurface(mode);
      DrawLine(*surface, c.x1, c.y1, c.x2, c.y2, 2, c.style);
      ExpectLit(*surface, c.lit, 2);
      // The pen goes to the second point as given, even when that point is off the screen or the
      // line was traced from the other end.
      EXPECT_EQ(surface->pen.x, static_cast<std::int16_t>(c.x2));
      EXPECT_EQ(surface->pen.y, static_cast<std::int16_t>(c.y2));
      EXPECT_EQ(surface->pen.colour, 2);
    }
  }
}

TEST(DrawLine, ReplacesWhatWasThereAndTakesTheClampedColour) {
  struct Case {
    DisplayMode mode;
    int colour;
    std::uint8_t drawn;
  };
  // The colour is cut to its low byte and then limited: 0x101 gives 1 and -252 gives 4, while 99
  // becomes 15 and not 99 & 15 = 3.
  for (const Case c : {Case{DisplayMode::Cga4, 7, 3}, Case{DisplayMode::Cga4, 0x101, 1},
                       Case{DisplayMode::Ega16, 99, 15}, Case{DisplayMode::Ega16, -252, 4}}) {
    SCOPED_TRACE(ModeName(c.mode) + " colour " + std::to_string(c.colour));
    auto surface = MakeSurface(c.mode);
    // A page full of colour 1 shows that the line replaces the old colour instead of combining
    // with it. An Or of 4 onto 1, for example, would give 5.
    FillBox(*surface, 0, 0, 319, 199, 1);
    DrawLine(*surface, 0, 0, 4, 1, c.colour);
    EXPECT_EQ(surface->pen.colour, c.drawn);
    const PixelSet line = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}};
    const auto page = DrawingPage(*surface);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        ASSERT_EQ(ColourAt(page, x, y), line.contains({x, y}) ? c.drawn : 1) << "at (" << x << ", " << y << ")";
      }
    }
  }
}

struct FrameCase {
  const char* name;
  int x1, y1, x2, y2;
  std::uint16_t style;
  PixelSet lit;
};

TEST(DrawFrame, TracesItsFourSidesWithOneStylePattern) {
  // The style runs on through bottom, top, right and left. With 10 pixels a side, 0x8000 lights
  // pixels 0, 16 and 32 of the 40 traced: the start of the bottom, (6, 0) on the top and (0, 2) on
  // the left. Corners are traced twice, and one lit pass is enough to light them, as at (28, 3) in
  // the first case.
  const std::vector<FrameCase> cases = {
      {"(19,3)-(28,12) in 0x5555 carries the pattern from side to side", 19, 3, 28, 12, 0x5555,
       Join({{{20, 12}, {22, 12}, {24, 12}, {26, 12}, {28, 12}},
             {{20, 3}, {22, 3}, {24, 3}, {26, 3}, {28, 3}},
             {{28, 4}, {28, 6}, {28, 8}, {28, 10}, {28, 12}},
             {{19, 4}, {19, 6}, {19, 8}, {19, 10}, {19, 12}}})},
      // Sides of 10 pixels: the 17th and 33rd pixels fall on the second and fourth sides.
      {"(0,0)-(9,9) in 0x8000, side order y2, y1, x2, x1", 0, 0, 9, 9, 0x8000, {{0, 9}, {6, 0}, {0, 2}}},
      {"(0,0)-(15,15) solid: the 60 border pixels", 0, 0, 15, 15, 0xFFFF,
       Join({Row(0, 15, 0), Row(0, 15, 15), Column(0, 0, 15), Column(15, 0, 15)})},
      {"(15,15)-(0,0) solid: the same border", 15, 15, 0, 0, 0xFFFF,
       Join({Row(0, 15, 0), Row(0, 15, 15), Column(0, 0, 15), Column(15, 0, 15)})},
      {"one pixel", 3, 3, 3, 3, 0xFFFF, {{3, 3}}},
      {"clipped at the top-left corner", -5, -5, 5, 5, 0xFFFF, Join({Row(0, 5, 5), Column(5, 0, 5)})},
      {"around the whole screen", -1, -1, 320, 200, 0xFFFF, {}},
      {"the screen's own border", 0, 0, 319, 199, 0xFFFF,
       Join({Row(0, 319, 0), Row(0, 319, 199), Column(0, 0, 199), Column(319, 0, 199)})},
  };
  for (const auto mode : kGraphicsModes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(ModeName(mode) + ": " + c.name);
      auto surface = MakeSurface(mode);
      DrawFrame(*surface, c.x1, c.y1, c.x2, c.y2, 1, c.style);
      ExpectLit(*surface, c.lit, 1);
      EXPECT_EQ(surface->pen.x, c.x2);
      EXPECT_EQ(surface->pen.y, c.y2);
      EXPECT_EQ(surface->pen.colour, 1);
    }
  }
}

struct BoxCase {
  const char* name;
  int x1, y1, x2, y2;
  PixelSet lit;
};

TEST(FillBox, FillsTheRectangleCutAtTheScreen) {
  // The small boxes aim at Cga4 bytes, which hold four pixels. Columns 1 and 2 must leave 0 and 3
  // of the same byte dark, and columns 3 to 8 take the last pixel of one byte, a whole byte and
  // the first pixel of a third.
  const std::vector<BoxCase> cases = {
      {"(64,98)-(258,117)", 64, 98, 258, 117, Box(64, 98, 258, 117)},
      {"(258,117)-(64,98): the same pixels", 258, 117, 64, 98, Box(64, 98, 258, 117)},
      {"one pixel", 5, 6, 5, 6, {{5, 6}}},
      {"within one byte of the 4-colour memory", 1, 0, 2, 0, {{1, 0}, {2, 0}}},
      {"across byte edges, odd rows", 3, 1, 8, 3, Box(3, 1, 8, 3)},
      {"clipped at the top-left", -10, -10, 3, 2, Box(0, 0, 3, 2)},
      {"clipped at the bottom-right", 317, 198, 400, 250, Box(317, 198, 319, 199)},
      {"the whole 16-bit plane", -32768, -32768, 32767, 32767, Box(0, 0, 319, 199)},
      {"wholly off the screen", 320, 0, 400, 199, {}},
      {"wholly above the screen", 0, -5, 319, -1, {}},
  };
  for (const auto mode : kGraphicsModes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(ModeName(mode) + ": " + c.name);
      auto surface = MakeSurface(mode);
      FillBox(*surface, c.x1, c.y1, c.x2, c.y2, 2);
      ExpectLit(*surface, c.lit, 2);
      // The pen takes the second corner before any cutting at the screen, so it can lie outside.
      EXPECT_EQ(surface->pen.x, static_cast<std::int16_t>(c.x2));
      EXPECT_EQ(surface->pen.y, static_cast<std::int16_t>(c.y2));
      EXPECT_EQ(surface->pen.colour, 2);
    }
  }
}

TEST(TraceSolidSegment, DrawsSolidInTheDrawingColourAndLeavesThePen) {
  for (const auto mode : kGraphicsModes) {
    SCOPED_TRACE(ModeName(mode));
    auto surface = MakeSurface(mode);
    // The segment takes its colour from the pen, so the colour has to be set first. The position
    // set next is away from both ends, so that a moved pen would show.
    SetDrawingColour(*surface, 1);
    surface->pen.x = 40;
    surface->pen.y = 41;
    TraceSolidSegment(*surface, 10, 5, 0, 0);
    ExpectLit(*surface, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {7, 4}, {8, 4}, {9, 5}, {10, 5}}, 1);
    EXPECT_EQ(surface->pen.x, 40);
    EXPECT_EQ(surface->pen.y, 41);
    EXPECT_EQ(surface->pen.colour, 1);
  }
}

TEST(LinesInTextMode, DrawNothingButStillMoveThePen) {
  Surface surface;
  const auto before = surface.cgaMemory;
  DrawLine(surface, 0, 0, 10, 10, 1);
  DrawFrame(surface, 0, 0, 10, 10, 1);
  FillBox(surface, 0, 0, 319, 199, 1);
  TraceSolidSegment(surface, 0, 0, 5, 5);
  EXPECT_EQ(surface.cgaMemory, before);
  // The last call that moves the pen is the box, ending at (319, 199). The segment after it leaves
  // the pen there.
  EXPECT_EQ(surface.pen.x, 319);
  EXPECT_EQ(surface.pen.y, 199);
}

// The clipped tracer starts at the first visible pixel with the error and style phase worked out
// arithmetically; it must agree with the literal trace for lines that cross the screen's edges at
// every slope, and for frames whose sides carry the style across clipped parts.
TEST(LinesProperty, ClippedTraceAgreesWithTheLiteralTrace) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> near(-400, 720);
  std::uniform_int_distribution<int> far(-32768, 32767);
  std::uniform_int_distribution<int> styles(0, 0xFFFF);
  for (int i = 0; i < 600; ++i) {
    // Every fifth case uses the full 16-bit range, and the others stay near the screen, where
    // lines cross its edges more often.
    const bool wide = i % 5 == 0;
    const auto coordinate = [&] { return wide ? far(random) : near(random); };
    // Each declarator is finished before the next begins, so the random numbers are drawn in a
    // fixed order.
    const int x1 = coordinate(), y1 = coordinate(), x2 = coordinate(), y2 = coordinate();
    const auto style = static_cast<std::uint16_t>(i % 3 == 0 ? 0xFFFF : styles(random));
    const DisplayMode mode = kGraphicsModes[i % 2];
    SCOPED_TRACE(ModeName(mode) + " (" + std::to_string(x1) + "," + std::to_string(y1) + ")-(" + std::to_string(x2) +
                 "," + std::to_string(y2) + ") style " + std::to_string(style));
    PixelSet expected;
    // The reference changes the style it is given, so it works on a copy and the drawing call
    // still gets the original.
    std::uint16_t pattern = style;
    auto surface = MakeSurface(mode);
    if (i % 4 == 3) {
      // The four traces must follow the frame's own order of sides, bottom, top, right, left,
      // because the pattern carries over from one to the next.
      ReferenceTrace(expected, x1, y2, x2, y2, pattern);
      ReferenceTrace(expected, x1, y1, x2, y1, pattern);
      ReferenceTrace(expected, x2, y1, x2, y2, pattern);
      ReferenceTrace(expected, x1, y1, x1, y2, pattern);
      DrawFrame(*surface, x1, y1, x2, y2, 3, style);
    } else {
      ReferenceTrace(expected, x1, y1, x2, y2, pattern);
      DrawLine(*surface, x1, y1, x2, y2, 3, style);
    }
    ASSERT_EQ(LitPixels(*surface), expected);
  }
}

// Short segments wholly on the screen and rows and columns cut at its edges take shorter ways than
// the search of a clipped trace. Drawn over a page of every colour, each must change exactly the
// pixels the literal trace lights, leaving the neighbours that share their bytes as they were.
TEST(LinesProperty, OnScreenSegmentsRowsAndColumnsAgreeWithTheLiteralTrace) {
  std::mt19937 random(20240612);
  std::uniform_int_distribution<int> offset(-12, 12);
  std::uniform_int_distribution<int> styles(0, 0xFFFF);
  std::uniform_int_distribution<int> anyX(0, kScreenWidth - 1);
  std::uniform_int_distribution<int> anyY(0, kScreenHeight - 1);
  std::uniform_int_distribution<int> nearX(-40, kScreenWidth + 40);
  std::uniform_int_distribution<int> nearY(-40, kScreenHeight + 40);
  // Inside this test Row and Column are kinds of segment and hide the pixel helpers of the same
  // names.
  enum Kind { Short, Row, Column, Frame, Segment };
  std::unique_ptr<Surface> backgrounds[2];
  for (int m = 0; m < 2; ++m) {
    backgrounds[m] = MakeSurface(kGraphicsModes[m]);
    const int colours = LargestColour(kGraphicsModes[m]) + 1;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        // Neighbours differ both across and down, so a write that spills into a nearby pixel of
        // the same byte changes a colour that the comparison sees. The two backgrounds are painted
        // once and copied for each case.
        PutPixel(*backgrounds[m], x, y, static_cast<std::uint8_t>((x * 7 + y * 3) % colours));
      }
    }
  }
  for (int i = 0; i < 1500; ++i) {
    const auto kind = static_cast<Kind>(i % 5);
    int x1 = anyX(random), y1 = anyY(random);
    // An offset of at most 12 keeps the segment short, and the clamp keeps its end on the screen.
    // The kinds below replace these points where they need edges crossed.
    int x2 = std::clamp(x1 + offset(random), 0, kScreenWidth - 1);
    int y2 = std::clamp(y1 + offset(random), 0, kScreenHeight - 1);
    if (kind == Row) {
      x1 = nearX(random), x2 = nearX(random), y1 = y2 = nearY(random);
    } else if (kind == Column) {
      y1 = nearY(random), y2 = nearY(random), x1 = x2 = nearX(random);
    } else if (kind == Frame) {
      x1 = nearX(random), x2 = nearX(random), y1 = nearY(random), y2 = nearY(random);
    }
    // A segment call takes no style, so its reference must be solid as well. The other kinds get a
    // random style in every third case.
    const bool solid = kind == Segment || i % 3 != 0;
    const auto style = static_cast<std::uint16_t>(solid ? kSolidStyle : styles(random));
    // Dividing by 5 first gives all five kinds one mode before switching, so each kind meets both.
    const DisplayMode mode = kGraphicsModes[(i / 5) % 2];
    const std::uint8_t colour = static_cast<std::uint8_t>(1 + i % LargestColour(mode));
    SCOPED_TRACE(ModeName(mode) + " kind " + std::to_string(kind) + " (" + std::to_string(x1) + "," +
                 std::to_string(y1) + ")-(" + std::to_string(x2) + "," + std::to_string(y2) + ") style " +
                 std::to_string(style));
    auto surface = std::make_unique<Surface>(*backgrounds[(i / 5) % 2]);
    auto reference = std::make_unique<Surface>(*backgrounds[(i / 5) % 2]);
    PixelSet expected;
    std::uint16_t pattern = style;
    if (kind == Frame) {
      ReferenceTrace(expected, x1, y2, x2, y2, pattern);
      ReferenceTrace(expected, x1, y1, x2, y1, pattern);
      ReferenceTrace(expected, x2, y1, x2, y2, pattern);
      ReferenceTrace(expected, x1, y1, x1, y2, pattern);
      DrawFrame(*surface, x1, y1, x2, y2, colour, style);
    } else if (kind == Segment) {
      ReferenceTrace(expected, x1, y1, x2, y2, pattern);
      SetDrawingColour(*surface, colour);
      TraceSolidSegment(*surface, x1, y1, x2, y2);
    } else {
      ReferenceTrace(expected, x1, y1, x2, y2, pattern);
      DrawLine(*surface, x1, y1, x2, y2, colour, style);
    }
    // The reference page gets the traced pixels one by one over the same background, so comparing
    // whole pages checks the drawn pixels and the untouched ones together.
    for (const auto& [x, y] : expected) PutPixel(*reference, x, y, colour);
    ASSERT_EQ(DrawingPage(*surface), DrawingPage(*reference));
  }
}

TEST(DrawLine, CoordinatesBeyondSixteenBitsDoNotOverflow) {
  auto surface = MakeSurface(DisplayMode::Ega16);
  // The ends lie 4294967294 apart, more than a 32-bit int can hold, so the distance has to be
  // worked out in a wider type.
  DrawLine(*surface, -2147483647, 100, 2147483647, 100, 5);
  ExpectLit(*surface, Row(0, 319, 100), 5);
  auto steep = MakeSurface(DisplayMode::Cga4);
  DrawLine(*steep, 50, -2147483647, 51, 2147483647, 1);
  const PixelSet lit = LitPixels(*steep);
  // A steep line lights one pixel in each row, so 200 are expected. The count leaves open in which
  // row x moves from 50 to 51.
  EXPECT_EQ(lit.size(), 200u);
}

TEST(LinesPicture, FanOfSlopesFramesAndBoxes) {
  auto surface = MakeSurface(DisplayMode::Ega16);
  FillBox(*surface, 258, 117, 64, 98, 1);
  for (int i = 0; i < 40; ++i) {
    DrawLine(*surface, 160, 100, -200 + 18 * i, -60, 2 + i % 13);
    DrawLine(*surface, 160, 100, 500 - 18 * i, 260, 2 + (i + 5) % 13);
  }
  // The frames shrink by 6 on each side. From the sixth on, the first y is the larger one, as in
  // (34, 34)-(60, 30), so the picture also covers corners given out of order. The shifted style
  // gives each frame its own dash pattern.
  for (int i = 0; i < 8; ++i) DrawFrame(*surface, 4 + 6 * i, 4 + 6 * i, 90 - 6 * i, 60 - 6 * i, 15 - i, 0xF0F0 >> i);
  // This frame reaches past the left and bottom edges, so its style has to run on through sides
  // that are not visible.
  DrawFrame(*surface, -30, 150, 40, 230, 14, 0xCCCC);
  ExpectMatchesGolden(DrawingPage(*surface), "lines-fan-ega16");
}

}  // namespace
}  // namespace vorn::test
