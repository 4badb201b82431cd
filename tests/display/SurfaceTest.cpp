/*
 * Checks a display surface through the free functions that act on it: mode switches, clearing,
 * page copies, the text cursor, line printing, colour clamping and pixel packing. A test typically
 * builds a surface, disturbs its pen, cursor or pixels, makes one call and reads the public fields
 * back. Hooks are swapped for counters, so calls that leave the surface are seen too. Requests
 * expected to fail run inside FailureCodeOf, whose result is compared with kBadRequest, and the
 * state is then checked to be untouched where a partial change could show.
 */
#include "display/Surface.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DisplayFixtures.h"
#include "display/Cp437Font.h"
#include "display/Failure.h"
#include "display/Lines.h"

namespace vorn::test {
namespace {

using test::FailureCodeOf;

// Counts the stroke-state resets the surface asks for.
struct Counting {
  int resets = 0;
  int clears = 0;
  std::vector<std::string> lines;
  // The hooks capture this, so the Counting object must stay at the same address for as long as
  // the surface may call them. Only calls made after Attach are counted, which leaves out any
  // resets from building the surface.
  void Attach(Surface& surface) {
    surface.hooks.resetStrokeState = [this] { ++resets; };
    surface.hooks.clearTerminal = [this] { ++clears; };
    surface.hooks.terminalLine = [this](std::string_view line) { lines.emplace_back(line); };
  }
};

bool AllZero(const PageColours& page) {
  return std::all_of(page.begin(), page.end(), [](std::uint8_t c) { return c == 0; });
}

TEST(SetDisplayMode, ClearsEveryPageAndResetsPenTextCursorAndStrokes) {
  struct Case {
    DisplayMode mode;
    int drawPage, shownPage;
    std::uint8_t colour;
  };
  // The expected pen colours, 3 and 15, are the largest of each mode and are written out here
  // instead of being taken from DefaultDrawingColour.
  for (const Case c : {Case{DisplayMode::Cga4, 0, 0, 3}, Case{DisplayMode::Ega16, 1, 0, 15}}) {
    SCOPED_TRACE(ModeName(c.mode));
    auto surface = std::make_unique<Surface>();
    Counting counting;
    counting.Attach(*surface);
    // Both kinds of pixel memory are dirtied whichever mode is entered, so a switch that cleared
    // only the memory of its own mode would fail.
    surface->cgaMemory.fill(0x5A);
    for (auto& page : surface->egaPages) page.fill(7);
    surface->pen = {3, 4, 1};
    surface->textRow = 9;
    surface->textColumn = 9;
    const auto version = surface->version;
    SetDisplayMode(*surface, c.mode, c.drawPage, c.shownPage);
    EXPECT_EQ(surface->mode, c.mode);
    EXPECT_EQ(surface->drawPage, c.drawPage);
    EXPECT_EQ(surface->shownPage, c.shownPage);
    EXPECT_TRUE(std::all_of(surface->cgaMemory.begin(), surface->cgaMemory.end(), [](auto b) { return b == 0; }));
    EXPECT_TRUE(AllZero(surface->egaPages[0]) && AllZero(surface->egaPages[1]));
    EXPECT_EQ(surface->pen.x, 160);
    EXPECT_EQ(surface->pen.y, 100);
    EXPECT_EQ(surface->pen.colour, c.colour);
    EXPECT_EQ(surface->textRow, 1);
    EXPECT_EQ(surface->textColumn, 1);
    EXPECT_EQ(counting.resets, 1);
    EXPECT_GT(surface->version, version);
  }
}

TEST(SetDisplayMode, TheModeInForceWithTheSamePagesChangesNothing) {
  auto surface = MakeSurface(DisplayMode::Ega16);
  Counting counting;
  counting.Attach(*surface);
  // FillBox leaves the pen at x 9 with colour 4. Both differ from the reset values 160 and 15, so
  // a needless reset would show below.
  FillBox(*surface, 0, 0, 9, 9, 4);
  SetTextCursor(*surface, 3, 5);
  const PageColours before = DrawingPage(*surface);
  // MakeSurface already gives Ega16 with drawing page 1 and shown page 0, which is why this call
  // has nothing to do.
  SetDisplayMode(*surface, DisplayMode::Ega16, 1, 0);
  EXPECT_TRUE(DrawingPage(*surface) == before);
  EXPECT_EQ(surface->pen.x, 9);
  EXPECT_EQ(surface->pen.colour, 4);
  EXPECT_EQ(surface->textRow, 3);
  EXPECT_EQ(counting.resets, 0);
  // Other pages in the same mode are a switch.
  SetDisplayMode(*surface, DisplayMode::Ega16, 0, 0);
  // Page 1 held the box and is no longer the drawing page, so this shows that the switch clears
  // more than the page it selects.
  EXPECT_TRUE(AllZero(surface->egaPages[1]));
  EXPECT_EQ(counting.resets, 1);
}

TEST(SetDisplayMode, APageTheModeLacksFailsAndKeepsTheFormerMode) {
  struct Case {
    DisplayMode mode;
    int drawPage, shownPage;
  };
  // Each case has exactly one bad index, so the drawing page and the shown page are proved to be
  // checked separately. Ega16 has pages 0 and 1; page 1 already fails in the other two modes.
  for (const Case c : {Case{DisplayMode::Cga4, 1, 0}, Case{DisplayMode::Cga4, 0, 1}, Case{DisplayMode::Ega16, 2, 0},
                       Case{DisplayMode::Ega16, 0, -1}, Case{DisplayMode::Text80, 1, 0}}) {
    SCOPED_TRACE(ModeName(c.mode) + " pages " + std::to_string(c.drawPage) + ", " + std::to_string(c.shownPage));
    auto surface = MakeSurface(DisplayMode::Cga4);
    // Four pixels of colour 2 (binary 10) pack into 10101010, or 0xAA, in the first byte. Finding
    // it afterwards proves that the pages are checked before anything is cleared.
    FillBox(*surface, 0, 0, 3, 0, 2);
    EXPECT_EQ(FailureCodeOf([&] { SetDisplayMode(*surface, c.mode, c.drawPage, c.shownPage); }), kBadRequest);
    EXPECT_EQ(surface->mode, DisplayMode::Cga4);
    EXPECT_EQ(surface->cgaMemory[0], 0xAA);
  }
}

TEST(ClearScreen, ClearsTheDrawingPageOnlyAndResetsPen) {
  for (const auto mode : kGraphicsModes) {
    SCOPED_TRACE(ModeName(mode));
    auto surface = MakeSurface(mode);
    Counting counting;
    counting.Attach(*surface);
    // In Ega16 page 0 is shown while page 1 is drawn on, so the 6 marks the page that must survive
    // the clear.
    surface->egaPages[0].fill(mode == DisplayMode::Ega16 ? 6 : 0);
    FillBox(*surface, 0, 0, 319, 199, 1);
    SetTextCursor(*surface, 4, 4);
    ClearScreen(*surface);
    EXPECT_TRUE(AllZero(DrawingPage(*surface)));
    if (mode == DisplayMode::Ega16) {
      EXPECT_EQ(surface->egaPages[0][123], 6) << "the shown page was cleared";
    }
    EXPECT_EQ(surface->pen.x, 160);
    EXPECT_EQ(surface->pen.y, 100);
    EXPECT_EQ(surface->pen.colour, DefaultDrawingColour(mode));
    EXPECT_EQ(surface->textRow, 1);
    EXPECT_EQ(surface->textColumn, 1);
    EXPECT_EQ(counting.resets, 1);
    EXPECT_EQ(counting.clears, 0);
  }
}

TEST(ClearScreen, InTextModeClearsTheTerminal) {
  // A default Surface starts in text mode with the cursor on row 1, so two printed lines bring it
  // to row 3.
  Surface surface;
  Counting counting;
  counting.Attach(surface);
  PrintLine(surface, "one");
  PrintLine(surface, "two");
  EXPECT_EQ(counting.lines, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(surface.textRow, 3);
  ClearScreen(surface);
  EXPECT_EQ(counting.clears, 1);
  EXPECT_EQ(counting.resets, 0);
  EXPECT_EQ(surface.textRow, 1);
}

TEST(CopyPage, CopiesAndLeavesTheSource) {
  auto surface = MakeSurface(DisplayMode::Ega16);
  FillBox(*surface, 10, 10, 20, 20, 9);
  const PageColours drawn = surface->egaPages[1];
  CopyPage(*surface, 1, 0);
  EXPECT_TRUE(surface->egaPages[0] == drawn);
  EXPECT_TRUE(surface->egaPages[1] == drawn);
  // Copying a page onto itself is allowed and must leave it as it was.
  CopyPage(*surface, 0, 0);
  EXPECT_TRUE(surface->egaPages[0] == drawn);
}

TEST(CopyPage, FailsForPagesTheModeLacks) {
  struct Case {
    DisplayMode mode;
    int from, to;
  };
  // Cga4 and Text80 refuse even 0 to 0: copying needs a mode with more than one page, not just
  // valid indexes.
  for (const Case c : {Case{DisplayMode::Cga4, 0, 0}, Case{DisplayMode::Ega16, 2, 0}, Case{DisplayMode::Ega16, 1, -1},
                       Case{DisplayMode::Text80, 0, 0}}) {
    SCOPED_TRACE(ModeName(c.mode) + " " + std::to_string(c.from) + " to " + std::to_string(c.to));
    auto surface = c.mode == DisplayMode::Text80 ? std::make_unique<Surface>() : MakeSurface(c.mode);
    EXPECT_EQ(FailureCodeOf([&] { CopyPage(*surface, c.from, c.to); }), kBadRequest);
  }
}

TEST(SetTextCursor, AcceptsTheGridOnly) {
  struct Case {
    DisplayMode mode;
    int row, column;
    bool fits;
  };
  // Rows run from 1 to 25 in each mode; columns run to 40 in graphics, where 320 pixels hold 40
  // cells of 8, and to 80 in text.
  const Case cases[] = {
      {DisplayMode::Cga4, 1, 1, true},     {DisplayMode::Cga4, 25, 40, true},   {DisplayMode::Ega16, 1, 14, true},
      {DisplayMode::Ega16, 0, 1, false},   {DisplayMode::Ega16, 26, 1, false},  {DisplayMode::Cga4, 1, 0, false},
      {DisplayMode::Cga4, 1, 41, false},   {DisplayMode::Text80, 25, 80, true}, {DisplayMode::Text80, 1, 81, false},
      {DisplayMode::Text80, -3, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ModeName(c.mode) + " row " + std::to_string(c.row) + " column " + std::to_string(c.column));
    auto surface = c.mode == DisplayMode::Text80 ? std::make_unique<Surface>() : MakeSurface(c.mode);
    const int code = FailureCodeOf([&] { SetTextCursor(*surface, c.row, c.column); });
    EXPECT_EQ(code, c.fits ? 0 : kBadRequest);
    // A refused position must not be stored in part: row -3 with column 5 leaves the column at 1,
    // although 5 alone would fit.
    EXPECT_EQ(surface->textRow, c.fits ? c.row : 1);
    EXPECT_EQ(surface->textColumn, c.fits ? c.column : 1);
  }
}

TEST(PrintLine, WritesWholeCellsInTheTextColour) {
  for (const auto mode : kGraphicsModes) {
    SCOPED_TRACE(ModeName(mode));
    auto surface = MakeSurface(mode);
    // A background of 1 tells the glyph's unlit pixels apart from untouched ones: a cell is
    // overwritten whole, with 0 where the font has no bit.
    FillBox(*surface, 0, 0, 319, 199, 1);
    // Set after FillBox, which moves the pen itself. Colour 2 differs from the text colour, so
    // text drawn in the pen's colour would fail.
    surface->pen = {5, 6, 2};
    // Column 14 starts at x = 13 * 8 = 104, so the two characters cover x 104 to 119.
    SetTextCursor(*surface, 1, 14);
    PrintLine(*surface, "Ag");
    const PageColours page = DrawingPage(*surface);
    const auto text = static_cast<std::uint8_t>(DefaultDrawingColour(mode));
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        int expected = 1;
        if (y < 8 && x >= 104 && x < 120) {
          const unsigned char c = x < 112 ? 'A' : 'g';
          // The font holds 8 bytes a character, one for each pixel row, with the leftmost pixel in
          // the highest bit: x 104 shifts by 7, x 111 by 0, and x 112 starts again at 7 for the
          // second letter.
          const std::uint8_t bits = kCp437Font8x8[8 * c + static_cast<std::size_t>(y)];
          expected = (bits >> (7 - (x - 104) % 8)) & 1 ? text : 0;
        }
        // ASSERT ends the test at the first wrong pixel, where EXPECT could report up to 64000 of
        // them.
        ASSERT_EQ(ColourAt(page, x, y), expected) << "at (" << x << ", " << y << ")";
      }
    }
    EXPECT_EQ(surface->pen.x, 5);
    EXPECT_EQ(surface->pen.y, 6);
    EXPECT_EQ(surface->pen.colour, 2);
    EXPECT_EQ(surface->textRow, 2);
    EXPECT_EQ(surface->textColumn, 1);
    ExpectShownPageBlank(*surface);
  }
}

TEST(ClampColour, LowEightBitsThenTheLargest) {
  struct Case {
    DisplayMode mode;
    int n;
    int colour;
  };
  // The low eight bits are taken first and only then capped: 258 is 0x102 and gives 2, -1 becomes
  // 255 and gives 3 in Cga4, and -251 becomes 5. Capping first would turn 258 into 3.
  const Case cases[] = {
      {DisplayMode::Cga4, 0, 0},     {DisplayMode::Cga4, 3, 3},      {DisplayMode::Cga4, 5, 3},
      {DisplayMode::Cga4, 258, 2},   {DisplayMode::Cga4, -1, 3},     {DisplayMode::Ega16, 15, 15},
      {DisplayMode::Ega16, 16, 15},  {DisplayMode::Ega16, 0x105, 5}, {DisplayMode::Ega16, -256, 0},
      {DisplayMode::Ega16, -251, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClampColour(c.mode, c.n), c.colour) << ModeName(c.mode) << " " << c.n;
  }
  auto surface = MakeSurface(DisplayMode::Cga4);
  SetDrawingColour(*surface, 7);
  EXPECT_EQ(surface->pen.colour, 3);
}

TEST(Pixels, CgaMemoryLayoutAndUnusedBytes) {
  auto surface = MakeSurface(DisplayMode::Cga4);
  // A byte holds four pixels, the leftmost in the top two bits, and odd rows start at offset 8192.
  // Pixel (5, 1) is thus in byte 8192 + 1, second slot, where colour 2 gives 0x20; (319, 199) is
  // the last slot of odd row 99, byte 79.
  PutPixel(*surface, 0, 0, 3);
  PutPixel(*surface, 5, 1, 2);
  PutPixel(*surface, 319, 199, 1);
  EXPECT_EQ(surface->cgaMemory[0], 0xC0);
  EXPECT_EQ(surface->cgaMemory[8192 + 1], 0x20);
  EXPECT_EQ(surface->cgaMemory[8192 + 80 * 99 + 79], 0x01);
  FillBox(*surface, 0, 0, 319, 199, 2);
  // Each half of the memory holds 100 rows of 80 bytes, 8000 in all, so its last 192 bytes belong
  // to no pixel and even a full-screen fill must leave them alone.
  for (std::size_t i = 8000; i < 8192; ++i) {
    ASSERT_EQ(surface->cgaMemory[i], 0);
    ASSERT_EQ(surface->cgaMemory[i + 8192], 0);
  }
}

}  // namespace
}  // namespace vorn::test
