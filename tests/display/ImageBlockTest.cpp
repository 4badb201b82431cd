/*
 * Checks the two calls that copy a screen rectangle into a block of bytes and draw such a block
 * back, and the helpers that reach a single pixel inside a block. A block is a 4-byte header, the
 * row width in bits and then the row count, both low byte first, followed by the rows, which Ega16
 * splits into four planes. A typical put test paints a fresh surface, copies its drawing page,
 * makes one call and compares the page pixel by pixel with a small model of the action. The memo
 * tests draw the same block on a second surface without a memo and use that plain put as the
 * reference.
 */
#include "display/ImageBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "DisplayFixtures.h"
#include "display/Failure.h"
#include "display/Lines.h"

namespace vorn::test {
namespace {

using test::FailureCodeOf;

using Bytes = std::vector<std::uint8_t>;

// Paints the drawing page pixel by pixel with colour(x, y).
void Paint(Surface& surface, const std::function<int(int, int)>& colour) {
  // Rows run outermost, so a colour function with state, such as a random generator, is called in
  // a fixed order and a fixed seed gives the same page each time.
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) PutPixel(surface, x, y, ClampColour(surface.mode, colour(x, y)));
  }
}

// The product term keeps one row from being a shifted copy of another, so a put that reads the
// wrong row or column shows up. At (8, 8) it gives 8 + 24 + 9 = 41, and 41 & 15 = 9. Values above
// the mode's largest colour are clamped by Paint.
int Pattern(int x, int y) { return (x + 3 * y + x * y / 7) & 15; }

// Stores into a generously sized buffer and cuts it to the length that the written header implies,
// so callers can compare the block's size as well as its bytes. The default room is ample for a
// full Ega16 screen, which takes 4 + 200 * 4 * 40 = 32004 bytes.
Bytes Stored(Surface& surface, int x1, int y1, int x2, int y2, std::size_t room = 70000) {
  Bytes block(room, 0xEE);
  StoreImage(surface, x1, y1, x2, y2, block);
  // The width field counts bits, rounded up to whole bytes, and Ega16 repeats each row once per
  // plane. For 16 x 16 that is 4 + 16 * 4 * 2 = 132 bytes in Ega16, and 4 + 16 * 1 * 4 = 68 in
  // Cga4, where the field reads 32.
  const std::size_t size = 4 + static_cast<std::size_t>(block[2] | block[3] << 8) *
                                   (surface.mode == DisplayMode::Ega16 ? 4 : 1) *
                                   ((static_cast<std::size_t>(block[0] | block[1] << 8) + 7) / 8);
  block.resize(size);
  return block;
}

// --- StoreImage ---------------------------------------------------------------------------------

TEST(StoreImage, SixteenBySixteenLayoutsByMode) {
  struct Case {
    DisplayMode mode;
    std::size_t size;
    // The header's width is in bits of one stored row: 16 pixels are 16 bits in an Ega16 plane row
    // but 32 bits in Cga4, at two bits a pixel.
    int widthBits;
  };
  for (const Case c : {Case{DisplayMode::Ega16, 132, 16}, Case{DisplayMode::Cga4, 68, 32}}) {
    SCOPED_TRACE(ModeName(c.mode));
    auto surface = MakeSurface(c.mode);
    Paint(*surface, Pattern);
    const Bytes block = Stored(*surface, 0, 0, 15, 15);
    ASSERT_EQ(block.size(), c.size);
    EXPECT_EQ(ImageBlockSize(c.mode, 16, 16), c.size);
    EXPECT_EQ(block[0] | block[1] << 8, c.widthBits);
    EXPECT_EQ(block[2] | block[3] << 8, 16);
    for (int r = 0; r < 16; ++r) {
      for (int i = 0; i < 16; ++i) {
        const int colour = ClampColour(c.mode, Pattern(i, r));
        if (c.mode == DisplayMode::Ega16) {
          // Plane p of row r at bytes 4 + 8r + 2p and 5 + 8r + 2p.
          for (int p = 0; p < 4; ++p) {
            // The leftmost pixel sits in the top bit. Pixel 9 of row 1 in plane 2 is in byte 4 + 8
            // + 4 + 1 = 17, at bit 7 - 1 = 6.
            const std::uint8_t byte = block[static_cast<std::size_t>(4 + 8 * r + 2 * p + i / 8)];
            EXPECT_EQ((byte >> (7 - i % 8)) & 1, (colour >> p) & 1) << "row " << r << " pixel " << i << " plane " << p;
          }
        } else {
          // Row r at bytes 4 + 4r ... 7 + 4r: the display memory's own bytes.
          EXPECT_EQ(block[static_cast<std::size_t>(4 + 4 * r + i / 4)], surface->cgaMemory[CgaByteOffset(i, r)]);
        }
      }
    }
    // A store leaves the pen at the second corner given, here (15, 15).
    EXPECT_EQ(surface->pen.x, 15);
    EXPECT_EQ(surface->pen.y, 15);
  }
}

// One store on an otherwise blank page. The order of the coloured points matters, since the loop
// below hands out colours 1, 2, 3 in that order, and the length of the expected block also sets
// the size of the destination.
struct StoreCase {
  const char* name;
  DisplayMode mode;
  int x1, y1, x2, y2;
  std::vector<std::pair<int, int>> colours;  // (x, y) given colours x + 1 ... on a blank page
  Bytes block;
  std::int16_t cursorX, cursorY;
};

TEST(StoreImage, ExactBlockBytes) {
  // In the first case colours 1, 2, 3 have low bits 1, 0, 1, so plane 0 is 10100000 = 0xA0, and
  // next bits 0, 1, 1, so plane 1 is 01100000 = 0x60. In Cga4 the same colours pack as 01 10 11 00
  // = 0x6C. The block that is wholly off the screen is 9 pixels wide, which needs two bytes per
  // plane row and so eight zero bytes after the header.
  const std::vector<StoreCase> cases = {
      {"3 pixels wide in Ega16: one byte a plane row, low 5 bits 0",
       DisplayMode::Ega16,
       10,
       20,
       12,
       20,
       {{10, 20}, {11, 20}, {12, 20}},  // colours 1, 2, 3
       {3, 0, 1, 0, 0xA0, 0x60, 0x00, 0x00},
       12,
       20},
      {"3 pixels wide in Cga4",
       DisplayMode::Cga4,
       10,
       20,
       12,
       20,
       {{10, 20}, {11, 20}, {12, 20}},
       {6, 0, 1, 0, 0x6C},
       12,
       20},
      {"corners given in reverse",
       DisplayMode::Cga4,
       12,
       21,
       10,
       20,
       {{10, 20}, {11, 20}, {12, 21}},
       {6, 0, 2, 0, 0x60, 0x0C},
       10,
       20},
      {"reaching off the left edge: off-screen pixels are colour 0",
       DisplayMode::Cga4,
       -2,
       0,
       1,
       0,
       {{0, 0}, {1, 0}},  // colours 1, 2
       {8, 0, 1, 0, 0x06},
       1,
       0},
      {"reaching off the bottom-right corner",
       DisplayMode::Ega16,
       318,
       199,
       321,
       200,
       {{318, 199}, {319, 199}},
       {4, 0, 2, 0, 0x80, 0x40, 0, 0, 0, 0, 0, 0},
       321,
       200},
      {"wholly off the screen", DisplayMode::Ega16, -9, -9, -1, -9, {}, {9, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -1, -9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto surface = MakeSurface(c.mode);
    int colour = 1;
    for (const auto& [x, y] : c.colours) PutPixel(*surface, x, y, static_cast<std::uint8_t>(colour++));
    const PageColours before = DrawingPage(*surface);
    // Three guard bytes follow the exact block size. They keep the fill value 0xEE only if the
    // store stops at the block's end.
    Bytes destination(c.block.size() + 3, 0xEE);
    StoreImage(*surface, c.x1, c.y1, c.x2, c.y2, destination);
    EXPECT_EQ(Bytes(destination.begin(), destination.begin() + static_cast<long>(c.block.size())), c.block);
    EXPECT_EQ(Bytes(destination.end() - 3, destination.end()), Bytes(3, 0xEE)) << "wrote past the block";
    EXPECT_EQ(surface->pen.x, c.cursorX);
    EXPECT_EQ(surface->pen.y, c.cursorY);
    // Storing only reads the page, including when the rectangle reaches past the screen.
    EXPECT_TRUE(DrawingPage(*surface) == before) << "the page changed";
  }
}

TEST(StoreImage, FailsWithCode5WritingNothing) {
  struct Case {
    const char* name;
    DisplayMode mode;
    int x1, y1, x2, y2;
    std::size_t room;
  };
  // The first three rooms are one byte too small: 131 against 132, 67 against 68, and 3 against
  // the 4-byte header. The last two have plenty of room, so the 16-bit header fields alone cause
  // the failure: 40001 pixels at two bits are 80002 bits, and -32768 to 32767 is 65536 rows, both
  // above 65535.
  const std::vector<Case> cases = {
      {"one byte short of a 16 x 16 Ega16 block", DisplayMode::Ega16, 0, 0, 15, 15, 131},
      {"one byte short of a 16 x 16 Cga4 block", DisplayMode::Cga4, 0, 0, 15, 15, 67},
      {"no room for the header", DisplayMode::Cga4, 0, 0, 0, 0, 3},
      {"wider than a header can say", DisplayMode::Cga4, -20000, 0, 20000, 0, 1u << 20},
      {"taller than a header can say", DisplayMode::Ega16, 0, -32768, 0, 32767, 1u << 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto surface = MakeSurface(c.mode);
    // A pen position unlike any corner in the cases, so that a pen moved before the failure is
    // noticed.
    surface->pen = {7, 8, 1};
    Bytes destination(c.room, 0xEE);
    EXPECT_EQ(FailureCodeOf([&] { StoreImage(*surface, c.x1, c.y1, c.x2, c.y2, destination); }), kBadRequest);
    EXPECT_EQ(destination, Bytes(c.room, 0xEE));
    EXPECT_EQ(surface->pen.x, 7);
  }
  // A default-constructed Surface is in text mode, which has no pixels to store, so the request
  // fails although 100 bytes would hold such a small rectangle.
  Surface text;
  Bytes destination(100);
  EXPECT_EQ(FailureCodeOf([&] { StoreImage(text, 0, 0, 1, 1, destination); }), kBadRequest) << "text mode";
}

// The counterpart of the 131-byte failure above: 132 bytes are exactly enough, which pins the room
// check to the byte.
TEST(StoreImage, ExactFitSucceeds) {
  auto surface = MakeSurface(DisplayMode::Ega16);
  Bytes destination(132);
  StoreImage(*surface, 0, 0, 15, 15, destination);
  EXPECT_EQ(destination[0], 16);
}

// --- PutImage -----------------------------------------------------------------------------------

int Act(PutAction action, int d, int s, int largest) {
  // The model of a put for one pixel, with d the page's colour and s the block's. With both in 0
  // to largest the result stays in that range, because largest is 3 or 15, a value with all its
  // bits set.
  switch (action) {
    case PutAction::Or:
      return d | s;
    case PutAction::And:
      return d & s;
    case PutAction::InvertedCopy:
      return largest - s;
    case PutAction::Copy:
      return s;
    case PutAction::ExclusiveOr:
      return d ^ s;
  }
  // Reached only for a value that is none of the five actions. No page colour equals -1, so a
  // comparison with it fails.
  return -1;
}

// Every pixel of the page: the action's result inside the block's rectangle, the old colour outside.
void ExpectPut(const PageColours& before, const PageColours& after, int x, int y, int w, int h,
               const std::function<int(int, int)>& blockColour, PutAction action, int largest) {
  for (int py = 0; py < kScreenHeight; ++py) {
    for (int px = 0; px < kScreenWidth; ++px) {
      const int d = ColourAt(before, px, py);
      // The right and bottom bounds are exclusive: a block 16 wide at x = 291 covers columns 291
      // to 306.
      const bool inside = px >= x && px < x + w && py >= y && py < y + h;
      const int expected = inside ? Act(action, d, blockColour(px - x, py - y), largest) : d;
      // The assertion leaves this helper at the first wrong pixel, so a misplaced block gives one
      // message rather than thousands. The calling test carries on.
      ASSERT_EQ(ColourAt(after, px, py), expected) << "at (" << px << ", " << py << ")";
    }
  }
}

TEST(PutImage, EveryActionInBothModes) {
  // Each placement must fit the screen, since a put reaching past an edge is refused. Several end
  // exactly on it, such as 291 wide-side cases with 184 + 16 = 200 rows, and 2 + 318 = 320
  // columns.
  struct Placement {
    int x, y, w, h;
  };
  // Odd widths and unaligned columns make the 4-colour put straddle bytes; 17 wide takes a third
  // byte per plane row in Ega16; rows wider than 28 pixels take the 4-colour put's byte loop.
  const Placement placements[] = {{0, 0, 16, 16}, {3, 7, 5, 3},  {291, 184, 16, 16}, {318, 198, 2, 2}, {6, 1, 17, 2},
                                  {9, 9, 1, 1},   {1, 3, 29, 2}, {101, 50, 43, 3},   {0, 199, 320, 1}, {2, 0, 318, 2}};
  const PutAction actions[] = {PutAction::Or, PutAction::And, PutAction::InvertedCopy, PutAction::Copy,
                               PutAction::ExclusiveOr};
  // Takes values over the whole range 0 to 15 along a row, since the step 5 shares no factor with
  // 16.
  const auto blockColour = [](int i, int r) { return (5 * i + 3 * r + 1) & 15; };
  for (const auto mode : kGraphicsModes) {
    for (const auto& p : placements) {
      for (const auto action : actions) {
        SCOPED_TRACE(ModeName(mode) + " action " + std::to_string(int(action)) + " at (" + std::to_string(p.x) + "," +
                     std::to_string(p.y) + ") " + std::to_string(p.w) + " x " + std::to_string(p.h));
        auto surface = MakeSurface(mode);
        Paint(*surface, Pattern);
        const PageColours before = DrawingPage(*surface);
        // The block is built from the raw colours, while the model gets them clamped to the mode,
        // so in Cga4 a raw colour above 3 must be drawn as 3.
        const auto clamped = [&](int i, int r) { return int{ClampColour(mode, blockColour(i, r))}; };
        PutImage(*surface, p.x, p.y, BlockBytes(mode, p.w, p.h, blockColour), action);
        ExpectPut(before, DrawingPage(*surface), p.x, p.y, p.w, p.h, clamped, action, LargestColour(mode));
        // A put leaves the pen at the block's top-left corner, unlike a store, which leaves it at
        // the second corner.
        EXPECT_EQ(surface->pen.x, p.x);
        EXPECT_EQ(surface->pen.y, p.y);
        // The put must reach page 1 only, so the shown page 0 still holds nothing but zeros.
        if (mode == DisplayMode::Ega16) {
          EXPECT_TRUE(
              std::all_of(surface->egaPages[0].begin(), surface->egaPages[0].end(), [](auto c) { return c == 0; }));
        }
      }
    }
  }
}

TEST(PutImage, ColourRulesOfTheActions) {
  struct Case {
    const char* name;
    DisplayMode mode;
    int page, block;
    PutAction action;
    int result;
  };
  // The results follow from the colour bits: 12 is 1100 and 10 is 1010, so And leaves 1000 = 8,
  // and in Cga4 3 ^ 1 is 11 ^ 01 = 10 = 2. The inverted copy ignores the page, so the 9 underneath
  // plays no part in 15 - 5 = 10.
  const std::vector<Case> cases = {
      {"or with block colour 0 keeps the page", DisplayMode::Ega16, 9, 0, PutAction::Or, 9},
      {"or of 4 onto 2 gives 6", DisplayMode::Ega16, 2, 4, PutAction::Or, 6},
      {"and", DisplayMode::Ega16, 12, 10, PutAction::And, 8},
      {"inverted copy is 15 - s in Ega16", DisplayMode::Ega16, 9, 5, PutAction::InvertedCopy, 10},
      {"inverted copy is 3 - s in Cga4", DisplayMode::Cga4, 2, 1, PutAction::InvertedCopy, 2},
      {"exclusive-or in Cga4", DisplayMode::Cga4, 3, 1, PutAction::ExclusiveOr, 2},
      {"copy over anything", DisplayMode::Cga4, 3, 0, PutAction::Copy, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto surface = MakeSurface(c.mode);
    PutPixel(*surface, 40, 50, static_cast<std::uint8_t>(c.page));
    PutImage(*surface, 40, 50, BlockBytes(c.mode, 1, 1, [&](int, int) { return c.block; }), c.action);
    EXPECT_EQ(GetPixel(*surface, 40, 50), c.result);
  }
}

TEST(PutImage, IgnoresTheUnusedBitsOfARow) {
  struct Case {
    const char* name;
    DisplayMode mode;
    Bytes block;
    PixelSet lit;
  };
  // Bits that do not make up a whole pixel inside the stated width are skipped, though they still
  // count towards the bytes of a row. A width of 7 bits holds 7 / 2 = 3 pixels in one byte, a
  // width of 1 bit holds none but still takes a byte per row, and 18 bits hold 9 pixels in three
  // bytes, from column 5 to column 13.
  const std::vector<Case> cases = {
      {"3 wide in Ega16 with every bit set",
       DisplayMode::Ega16,
       {3, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF},
       {{5, 5}, {6, 5}, {7, 5}}},
      {"7 bits in Cga4: 3 pixels", DisplayMode::Cga4, {7, 0, 1, 0, 0xFF}, {{5, 5}, {6, 5}, {7, 5}}},
      {"1 bit in Cga4: no pixel", DisplayMode::Cga4, {1, 0, 2, 0, 0xFF, 0xFF}, {}},
      {"18 bits in Cga4 across three bytes",
       DisplayMode::Cga4,
       {18, 0, 1, 0, 0xFF, 0xFF, 0xFF},
       {{5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}, {10, 5}, {11, 5}, {12, 5}, {13, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto surface = MakeSurface(c.mode);
    // On a blank page, Or lights a pixel for any nonzero block colour, so a stray padding bit that
    // was drawn would appear among the lit pixels.
    PutImage(*surface, 5, 5, c.block, PutAction::Or);
    EXPECT_EQ(LitPixels(*surface), c.lit);
  }
}

TEST(PutImage, FailsWithCode5DrawingNothing) {
  const Bytes tile16 = BlockBytes(DisplayMode::Ega16, 16, 16, [](int i, int r) { return i ^ r; });
  struct Case {
    const char* name;
    int x, y;
    Bytes block;
  };
  // A tile sheet of two whole records and a short third: the third record's header promises more.
  Bytes sheet(138 * 2 + 10, 0);
  // Records start 138 bytes apart and each gets the header of the 132-byte tile. The sheet has 286
  // bytes, so the third record starts at 276 with 10 bytes left, far fewer than its header calls
  // for.
  for (std::size_t m = 0; m < 3; ++m)
    std::copy(tile16.begin(), tile16.begin() + 4, sheet.begin() + static_cast<long>(138 * m));
  // The place cases miss by one pixel where they can: 305 + 16 = 321 columns and 185 + 16 = 201
  // rows. The span cases cover a missing header, a partial header and data one byte short. The
  // last header calls for 4 + 65535 * 4 * 8192 = 2147450884 bytes from a span of 7.
  const std::vector<Case> cases = {
      {"16 wide at x = 305", 305, 0, tile16},
      {"at x = -1", -1, 0, tile16},
      {"at y = -1", 0, -1, tile16},
      {"16 tall at y = 185", 0, 185, tile16},
      {"far off the screen", 32767, 32767, tile16},
      {"empty span", 0, 0, {}},
      {"span of 3 bytes", 0, 0, {1, 0, 1}},
      {"rows past the span's end", 0, 0, Bytes(tile16.begin(), tile16.end() - 1)},
      {"the last record of a short tile sheet", 0, 0, Bytes(sheet.begin() + 276, sheet.end())},
      {"a header of 65535 x 65535", 0, 0, {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto surface = MakeSurface(DisplayMode::Ega16);
    Paint(*surface, Pattern);
    surface->pen = {1, 2, 3};
    const PageColours before = DrawingPage(*surface);
    // The block is copied into storage of its own size, so that a read past it is caught by the
    // address sanitizer.
    const auto block = std::make_unique<std::uint8_t[]>(c.block.size() + 1);
    std::copy(c.block.begin(), c.block.end(), block.get());
    const std::span<const std::uint8_t> span(block.get(), c.block.size());
    EXPECT_EQ(FailureCodeOf([&] { PutImage(*surface, c.x, c.y, span, PutAction::Copy); }), kBadRequest);
    EXPECT_TRUE(DrawingPage(*surface) == before);
    EXPECT_EQ(surface->pen.x, 1);
  }
  Surface text;
  EXPECT_EQ(FailureCodeOf([&] { PutImage(text, 0, 0, tile16, PutAction::Copy); }), kBadRequest) << "text mode";
  auto surface = MakeSurface(DisplayMode::Cga4);
  // Read as Cga4, this tile's 16-bit rows are 8 pixels wide and its 16 rows need only 4 + 16 * 2 =
  // 36 bytes. It therefore fits both the span and the screen, and the action alone is what gets
  // refused.
  EXPECT_EQ(FailureCodeOf([&] { PutImage(*surface, 0, 0, tile16, static_cast<PutAction>(5)); }), kBadRequest)
      << "an action none of the five";
  EXPECT_TRUE(LitPixels(*surface).empty());
}

TEST(PutImage, ReadsOnlyTheRecordsOfAShortSheet) {
  // The second record of the sheet ends exactly at the sheet's end: it fits and is drawn.
  const Bytes tile = BlockBytes(DisplayMode::Cga4, 16, 16, [](int i, int) { return i % 4; });
  // The Cga4 tile is 68 bytes, so the sheet has 138 + 68 = 206 bytes and the second record uses
  // the last of them. A check that expected a full 138-byte record here would wrongly refuse it.
  Bytes sheet(138 + tile.size(), 0);
  std::copy(tile.begin(), tile.end(), sheet.begin() + 138);
  auto surface = MakeSurface(DisplayMode::Cga4);
  PutImage(*surface, 291, 184, std::span<const std::uint8_t>(sheet).subspan(138), PutAction::ExclusiveOr);
  // The colours repeat 0, 1, 2, 3 along a row, so 12 of the 16 pixels are lit in each of the 16
  // rows.
  EXPECT_EQ(LitPixels(*surface).size(), 16u * 12u);
}

TEST(PutImage, EmptyBlockDrawsNothingAndMovesTheCursor) {
  for (const auto mode : kGraphicsModes) {
    auto surface = MakeSurface(mode);
    // Width and height 0 are valid, and the bare header is the whole block. Inverted copy would
    // turn a block colour of 0 into the largest colour, so even one pixel drawn by mistake would
    // be lit.
    PutImage(*surface, 100, 50, Bytes{0, 0, 0, 0}, PutAction::InvertedCopy);
    EXPECT_TRUE(LitPixels(*surface).empty());
    EXPECT_EQ(surface->pen.x, 100);
    EXPECT_EQ(surface->pen.y, 50);
  }
}

TEST(PutImage, ExclusiveOrOnBlankPageLeavesTheBlockAndTwiceRestores) {
  for (const auto mode : kGraphicsModes) {
    SCOPED_TRACE(ModeName(mode));
    auto surface = MakeSurface(mode);
    const auto colour = [](int i, int r) { return (i * r) % 5; };
    const Bytes block = BlockBytes(mode, 16, 16, colour);
    PutImage(*surface, 40, 30, block, PutAction::ExclusiveOr);
    const PageColours page = DrawingPage(*surface);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const bool inside = x >= 40 && x < 56 && y >= 30 && y < 46;
        // Exclusive-or with a page of 0 gives the block's own colour. The pattern reaches 4, which
        // Cga4 cannot hold, hence the clamp in the expected value.
        ASSERT_EQ(ColourAt(page, x, y), inside ? ClampColour(mode, colour(x - 40, y - 30)) : 0);
      }
    }
    // The second put meets its own colours, and s ^ s = 0 clears the rectangle. This is how a
    // picture can be drawn and removed without saving what was under it, provided nothing else
    // changed there in between.
    PutImage(*surface, 40, 30, block, PutAction::ExclusiveOr);
    EXPECT_TRUE(LitPixels(*surface).empty());
  }
}

// Random pages and rectangles: a stored block put back with copy elsewhere reproduces the rectangle
// and nothing else; putting a random block twice with exclusive-or restores the page.
TEST(ImageBlockProperty, StoreThenPutReproducesAndExclusiveOrTwiceRestores) {
  // A fixed seed makes a failing round repeatable, and the trace message below gives its mode,
  // size and places.
  std::mt19937 random(1987);
  for (int round = 0; round < 80; ++round) {
    const DisplayMode mode = kGraphicsModes[round % 2];
    auto surface = MakeSurface(mode);
    std::uniform_int_distribution<int> colours(0, LargestColour(mode));
    Paint(*surface, [&](int, int) { return colours(random); });
    const int w = std::uniform_int_distribution<int>(1, 40)(random);
    const int h = std::uniform_int_distribution<int>(1, 30)(random);
    // The distribution includes both ends, so x can be 320 - w and the block may touch the right
    // edge without crossing it. The same holds for the other three positions.
    const int x = std::uniform_int_distribution<int>(0, kScreenWidth - w)(random);
    const int y = std::uniform_int_distribution<int>(0, kScreenHeight - h)(random);
    const int tx = std::uniform_int_distribution<int>(0, kScreenWidth - w)(random);
    const int ty = std::uniform_int_distribution<int>(0, kScreenHeight - h)(random);
    SCOPED_TRACE(ModeName(mode) + " " + std::to_string(w) + " x " + std::to_string(h) + " from (" + std::to_string(x) +
                 "," + std::to_string(y) + ") to (" + std::to_string(tx) + "," + std::to_string(ty) + ")");
    const PageColours before = DrawingPage(*surface);
    // The corners given are top right and bottom left, so the store must sort x while y is already
    // in order.
    const Bytes block = Stored(*surface, x + w - 1, y, x, y + h - 1);
    ASSERT_EQ(block.size(), ImageBlockSize(mode, w, h));
    PutImage(*surface, tx, ty, block, PutAction::Copy);
    const PageColours after = DrawingPage(*surface);
    for (int py = 0; py < kScreenHeight; ++py) {
      for (int px = 0; px < kScreenWidth; ++px) {
        const bool inside = px >= tx && px < tx + w && py >= ty && py < ty + h;
        // The expected colour comes from the page as it was before the put. Source and target may
        // overlap without harm, because the block was taken out in full before anything was drawn.
        const int expected = inside ? ColourAt(before, x + px - tx, y + py - ty) : ColourAt(before, px, py);
        ASSERT_EQ(ColourAt(after, px, py), expected) << "at (" << px << ", " << py << ")";
      }
    }
    Bytes noise = block;
    // The 4-byte header is kept, so the size stays valid, while the rows become random, including
    // the unused bits at the end of each row.
    for (std::size_t i = 4; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(random());
    PutImage(*surface, x, y, noise, PutAction::ExclusiveOr);
    PutImage(*surface, x, y, noise, PutAction::ExclusiveOr);
    // The page is compared with its state after the copy, not with the first page, since the copy
    // has already changed it.
    ASSERT_TRUE(DrawingPage(*surface) == after);
    if (mode == DisplayMode::Cga4) {
      // Each half of the Cga4 memory shows 100 rows of 80 bytes, which is 8000 of its 8192 bytes.
      // The 192 bytes left over in each half hold no pixel, and drawing must not touch them.
      for (std::size_t i = 8000; i < 8192; ++i) ASSERT_EQ(surface->cgaMemory[i] | surface->cgaMemory[i + 8192], 0);
    }
  }
}

// A tile drawn with lines, stored, and put over a 16 x 12 grid on top of line art: exclusive-or and
// or on alternate cells, each row shifted by 0 ... 3 pixels so that the 4-colour puts straddle bytes.
// One memo carried through every case, as the room view carries its memos: it must follow a change
// of the block's bytes, of the mode and of the pixel position within a Cga4 byte, and leave other
// block sizes and the failures to the plain put.
TEST(PutImage, ThroughAMemoAsWithout) {
  struct Case {
    int x, y, w, h, seed;
  };
  // The order of the cases matters, because each finds the memo as the one before left it. Columns
  // 51, 52, 53 and 54 give the positions 3, 0, 1 and 2 within a Cga4 byte. Then the seed changes
  // at an unchanged place, two other block sizes follow, and the last case returns to the first
  // place with different bytes.
  const Case cases[] = {{51, 0, 16, 16, 1},  {52, 17, 16, 16, 1}, {53, 33, 16, 16, 1}, {54, 40, 16, 16, 1},
                        {54, 40, 16, 16, 2}, {0, 184, 16, 16, 2}, {304, 1, 16, 16, 3}, {7, 7, 15, 16, 3},
                        {7, 7, 16, 15, 3},   {51, 0, 16, 16, 3}};
  const PutAction actions[] = {PutAction::Or, PutAction::And, PutAction::InvertedCopy, PutAction::Copy,
                               PutAction::ExclusiveOr};
  // Declared outside the loops so that it is also carried from the last Cga4 case into the first
  // Ega16 one.
  BlockMemo memo;
  for (const auto mode : kGraphicsModes) {
    for (const auto& c : cases) {
      for (const auto action : actions) {
        SCOPED_TRACE(ModeName(mode) + " action " + std::to_string(int(action)) + " at (" + std::to_string(c.x) + "," +
                     std::to_string(c.y) + ") seed " + std::to_string(c.seed));
        const Bytes block =
            BlockBytes(mode, c.w, c.h, [&](int i, int r) { return (c.seed * i + 3 * r + c.seed) & 15; });
        auto plain = MakeSurface(mode);
        auto memoised = MakeSurface(mode);
        Paint(*plain, Pattern);
        Paint(*memoised, Pattern);
        PutImage(*plain, c.x, c.y, block, action);
        PutImage(*memoised, c.x, c.y, block, action, memo);
        EXPECT_EQ(DrawingPage(*memoised), DrawingPage(*plain));
        // Comparing the raw memory also catches a write to bytes that hold no pixel, which the
        // page colours would not show.
        EXPECT_EQ(memoised->cgaMemory, plain->cgaMemory);
        EXPECT_EQ(memoised->pen, plain->pen);
      }
    }
  }
  auto surface = MakeSurface(DisplayMode::Ega16);
  const Bytes tile = BlockBytes(DisplayMode::Ega16, 16, 16, [](int i, int r) { return (i + r) & 15; });
  // The memo must not bypass the checks: 305 + 16 = 321 passes the right edge, 100 bytes are fewer
  // than the tile's 132, and 9 is no action.
  EXPECT_EQ(FailureCodeOf([&] { PutImage(*surface, 305, 0, tile, PutAction::Or, memo); }), 5);
  EXPECT_EQ(FailureCodeOf([&] { PutImage(*surface, 0, 0, std::span(tile).first(100), PutAction::Or, memo); }), 5);
  EXPECT_EQ(FailureCodeOf([&] { PutImage(*surface, 0, 0, tile, static_cast<PutAction>(9), memo); }), 5);
  // Page 1 is the drawing page here, so its zeros show that none of the three refused puts drew
  // anything.
  EXPECT_TRUE(std::all_of(surface->egaPages[1].begin(), surface->egaPages[1].end(), [](auto c) { return c == 0; }));
}

// Under one run number a memo is compared with its block at its first put only; the puts after it
// still match the plain put wherever they go, a new number picks up a change of the block, and
// the checks of the place and the action still fail.
TEST(PutImage, ThroughAMemoInOneRun) {
  for (const auto mode : kGraphicsModes) {
    SCOPED_TRACE(ModeName(mode));
    Bytes block = BlockBytes(mode, 16, 16, [](int i, int r) { return (3 * i + r) & 15; });
    auto plain = MakeSurface(mode);
    auto memoised = MakeSurface(mode);
    Paint(*plain, Pattern);
    Paint(*memoised, Pattern);
    BlockMemo memo;
    // Draws on both surfaces and compares them at once, so a mismatch is reported at the put that
    // caused it. The block is captured by reference, so the change made further down reaches both
    // puts.
    const auto put = [&](int x, int y, PutAction action, std::uint64_t run) {
      PutImage(*memoised, x, y, block, action, memo, run);
      PutImage(*plain, x, y, block, action);
      EXPECT_EQ(DrawingPage(*memoised), DrawingPage(*plain)) << "at (" << x << ", " << y << ") in run " << run;
      EXPECT_EQ(memoised->pen, plain->pen);
    };
    // The grid's places, then others with another pixel position within a Cga4 byte.
    put(51, 0, PutAction::ExclusiveOr, 1);
    // Column 67 has the same position within a byte as 51, since both leave 3 when divided by 4.
    // Column 52 on the next line leaves 0, so in Cga4 the memo has to serve a new position within
    // the same run.
    put(67, 16, PutAction::ExclusiveOr, 1);
    put(52, 32, PutAction::Or, 1);
    put(304, 184, PutAction::Copy, 1);
    put(0, 0, PutAction::And, 1);
    put(1, 1, PutAction::InvertedCopy, 1);
    // Exclusive-or with a nonzero value is certain to change the byte. It belongs to the first
    // row: pixels 4 to 7 in Cga4, pixels 8 to 15 of plane 0 in Ega16. The run number has to rise
    // with it, because under number 1 the memo is not compared with the block again.
    block[kImageBlockHeaderSize + 1] ^= 0x5A;
    put(83, 48, PutAction::ExclusiveOr, 2);
    put(99, 48, PutAction::ExclusiveOr, 2);

    const PageColours before = DrawingPage(*memoised);
    for (const auto& place : {std::pair{305, 0}, {0, 185}, {-1, 0}, {0, -1}}) {
      // Run 2 has already compared the memo with the block, so these puts take the shortened way,
      // and place and action must still be refused there.
      EXPECT_EQ(FailureCodeOf([&] { PutImage(*memoised, place.first, place.second, block, PutAction::Or, memo, 2); }),
                5);
    }
    EXPECT_EQ(FailureCodeOf([&] { PutImage(*memoised, 0, 0, block, static_cast<PutAction>(5), memo, 2); }), 5);
    EXPECT_TRUE(DrawingPage(*memoised) == before);
  }
}

TEST(ImageBlockPicture, StoredTileOverTheRoomGrid) {
  auto surface = MakeSurface(DisplayMode::Cga4);
  DrawFrame(*surface, 0, 0, 15, 15, 1);
  DrawLine(*surface, 2, 2, 13, 13, 2);
  DrawLine(*surface, 2, 13, 13, 2, 3);
  FillBox(*surface, 6, 6, 9, 9, 3);
  Bytes tile(ImageBlockSize(DisplayMode::Cga4, 16, 16));
  StoreImage(*surface, 0, 0, 15, 15, tile);
  // The tile is already held in its own bytes, so the screen can be cleared and reused for the
  // line art.
  ClearScreen(*surface);
  for (int i = 0; i < 8; ++i) DrawLine(*surface, 0, 25 * i, 319, 199 - 25 * i, 1 + i % 3);
  for (int row = 0; row < 12; ++row) {
    for (int column = 0; column < 16; ++column) {
      // The shift by row % 4 moves the first column through 51, 52, 53 and 54, which covers the
      // four positions within a byte. The last tile ends at column 51 + 240 + 3 + 15 = 309 and row
      // 4 + 176 + 15 = 195, so the whole grid stays on the screen.
      PutImage(*surface, 51 + 16 * column + row % 4, 4 + 16 * row, tile,
               (row + column) % 2 ? PutAction::ExclusiveOr : PutAction::Or);
    }
  }
  ExpectMatchesGolden(DrawingPage(*surface), "stored-tile-grid-cga4");
}

}  // namespace
}  // namespace vorn::test

namespace vorn::test {
namespace {

// The bytes are written by hand from the row layouts: Cga4 keeps a pixel in two bits, the leftmost
// of four in the top two; Ega16 keeps bit p of the colour in plane row p, B bytes each.
TEST(BlockPixels, WhereEachModeKeepsAPixel) {
  struct Case {
    const char* name;
    DisplayMode mode;
    std::size_t x, y;
    std::uint8_t colour;
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes;  // row byte -> value, all others 0
  };
  // Pixel 6 of row 1 in Cga4 is in byte 4 + 6 / 4 = 5, as the third of its four pixels, so colour
  // 2 = 10 becomes 00001000 = 0x08. In Ega16 row 1 starts at byte 8, and pixel 9 is in the second
  // byte of a plane row at 0x40. Colour 10 = 1010 sets it in planes 1 and 3.
  const Case cases[] = {
      {"Cga4 leftmost pixel", DisplayMode::Cga4, 0, 0, 3, {{0, 0xC0}}},
      {"Cga4 pixel 6 of row 1", DisplayMode::Cga4, 6, 1, 2, {{4 + 1, 0x08}}},
      {"Cga4 rightmost of 16", DisplayMode::Cga4, 15, 15, 1, {{60 + 3, 0x01}}},
      {"Ega16 colour 1 is plane 0 only", DisplayMode::Ega16, 0, 0, 1, {{0, 0x80}}},
      {"Ega16 colour 10 at (9, 1): planes 1 and 3",
       DisplayMode::Ega16,
       9,
       1,
       10,
       {{8 + 2 + 1, 0x40}, {8 + 6 + 1, 0x40}}},
      {"Ega16 colour 15 at (15, 0)", DisplayMode::Ega16, 15, 0, 15, {{1, 0x01}, {3, 0x01}, {5, 0x01}, {7, 0x01}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t rowBytes = BlockRowBytes(c.mode, 16);
    // The pixel helpers work on the rows alone, so the header is left out: 64 bytes in Cga4 and
    // 128 in Ega16.
    Bytes rows(ImageBlockSize(c.mode, 16, 16) - kImageBlockHeaderSize, 0);
    OrBlockPixel(c.mode, rows, rowBytes, c.x, c.y, c.colour);
    Bytes expected(rows.size(), 0);
    for (const auto& [at, value] : c.bytes) expected[at] = value;
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(BlockPixel(c.mode, rows, rowBytes, c.x, c.y), c.colour);
    // Setting the same pixel over rows of all ones changes exactly its bits, both ways.
    Bytes full(rows.size(), 0xFF);
    SetBlockPixel(c.mode, full, rowBytes, c.x, c.y, c.colour);
    Bytes expectedFull(full.size(), 0xFF);
    const std::uint8_t all = c.mode == DisplayMode::Cga4 ? 3 : 15;
    Bytes cleared(rows.size(), 0);
    OrBlockPixel(c.mode, cleared, rowBytes, c.x, c.y, all);
    // Writing the largest colour over zeros yields a mask of the pixel's bits. Outside the mask
    // the ones must stay, inside it the colour's bits appear. For Cga4 pixel 6 with colour 2 the
    // mask is 0x0C, so the byte becomes 0xF3 | 0x08 = 0xFB.
    for (std::size_t i = 0; i < full.size(); ++i) expectedFull[i] = static_cast<std::uint8_t>(~cleared[i] | rows[i]);
    EXPECT_EQ(full, expectedFull);
    SetBlockPixel(c.mode, full, rowBytes, c.x, c.y, all);
    EXPECT_EQ(full, Bytes(full.size(), 0xFF));
    // Colour 0 has to clear bits, which an Or cannot do. This shows the difference between setting
    // a pixel and or-ing one in.
    SetBlockPixel(c.mode, rows, rowBytes, c.x, c.y, 0);
    EXPECT_EQ(rows, Bytes(rows.size(), 0));
  }
}

}  // namespace
}  // namespace vorn::test
