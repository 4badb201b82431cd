// The Text80 screen: the cells PrintLine and ClearScreen leave, and their 640 x 400 picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DisplayFixtures.h"
#include "display/Lines.h"
#include "display/Surface.h"
#include "display/TextPicture.h"

namespace vorn::test {
namespace {

// Row r (1-based) of the text screen, blanks at its end dropped.
std::string TextRow(const Surface& surface, int r) {
  // There is no range check: r must lie between 1 and kTextRows.
  const auto* first = surface.textCells.data() + (r - 1) * kTextColumns;
  std::string row(first, first + kTextColumns);
  // On a blank row find_last_not_of returns npos, and adding 1 wraps it to 0, so the whole row is
  // erased and the result is empty.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// The rows that are not blank, as "row: text".
std::vector<std::string> FilledRows(const Surface& surface) {
  std::vector<std::string> rows;
  for (int r = 1; r <= kTextRows; ++r) {
    const std::string row = TextRow(surface, r);
    // Blank rows are left out, but the number kept with each text still shows where the gaps are.
    if (!row.empty()) rows.push_back(std::to_string(r) + ": " + row);
  }
  return rows;
}

TEST(TextScreen, PrintLineFillsRowsAsThePcTeletypeDoes) {
  const std::string eighty(80, 'x');
  struct Case {
    const char* name;
    int startColumn;
    std::vector<std::string> lines;
    std::vector<std::string> rows;
    int row, column;  // the text cursor afterwards
  };
  std::vector<std::string> thirty;
  for (int i = 1; i <= 30; ++i) thirty.push_back("line " + std::to_string(i));
  std::vector<std::string> lastRows;
  for (int i = 7; i <= 30; ++i) lastRows.push_back(std::to_string(i - 6) + ": line " + std::to_string(i));
  // The start column applies to the first line only, since each break returns to column 1. A line
  // of exactly 80 characters must not leave an empty row behind it: "next" lands on row 2, not 3.
  const Case cases[] = {
      {"lines fill rows 1, 2, 3", 1, {"", "", "Feel free"}, {"3: Feel free"}, 4, 1},
      {"from the cursor's column", 5, {"ab", "cd"}, {"1:     ab", "2: cd"}, 3, 1},
      {"eighty characters fill a row", 1, {eighty, "next"}, {"1: " + eighty, "2: next"}, 3, 1},
      {"past column 80 on the next row", 1, {eighty + "yz"}, {"1: " + eighty, "2: yz"}, 3, 1},
      {"a break on row 25 scrolls up", 1, thirty, lastRows, 25, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface surface;
    std::vector<std::string> terminal;
    surface.hooks.terminalLine = [&terminal](std::string_view line) { terminal.emplace_back(line); };
    SetTextCursor(surface, 1, c.startColumn);
    for (const std::string& line : c.lines) PrintLine(surface, line);
    EXPECT_EQ(FilledRows(surface), c.rows);
    EXPECT_EQ(surface.textRow, c.row);
    EXPECT_EQ(surface.textColumn, c.column);
    EXPECT_EQ(terminal, c.lines) << "the terminal gets the lines as they are";
  }
}

TEST(TextScreen, ClearsAndModeSwitchesBlankTheCellsAndCountAsChanges) {
  auto surface = std::make_unique<Surface>();
  PrintLine(*surface, "before");
  auto version = surface->version;
  ClearScreen(*surface);
  EXPECT_TRUE(FilledRows(*surface).empty());
  EXPECT_GT(surface->version, version);
  PrintLine(*surface, "again");
  EXPECT_EQ(FilledRows(*surface), std::vector<std::string>{"1: again"});
  SetDisplayMode(*surface, DisplayMode::Cga4);
  EXPECT_TRUE(FilledRows(*surface).empty());
  FillBox(*surface, 0, 0, 9, 9, 2);
  // In a graphics mode this must not end up in the text cells. Filled rows after the switch back
  // would mean that it did and that the switch failed to blank them.
  PrintLine(*surface, "graphics text goes to the page");
  SetDisplayMode(*surface, DisplayMode::Text80);
  EXPECT_TRUE(FilledRows(*surface).empty());
  // Read again because the steps above may have raised it; the last check then depends on this one
  // print alone.
  version = surface->version;
  PrintLine(*surface, "Thanks");
  EXPECT_GT(surface->version, version);
}

// The colours of the picture's cell at text row r, column k (1-based), 16 rows of 8.
std::vector<std::string> CellPixels(const TextPicture& picture, int r, int k) {
  std::vector<std::string> rows;
  for (int y = 0; y < kTextCellHeight; ++y) {
    std::string row;
    for (int x = 0; x < kTextCellWidth; ++x) {
      // Picture rows are 640 pixels long, so one cell's rows are not adjacent in memory. For r 2,
      // k 1, y 13 and x 0 the index is (16 + 13) * 640 = 18560.
      const std::size_t at =
          static_cast<std::size_t>(((r - 1) * kTextCellHeight + y) * kTextPictureWidth + (k - 1) * kTextCellWidth + x);
      // Gives a readable digit for colours 0 to 9 only, which is enough for a picture made of 0
      // and 7.
      row += static_cast<char>('0' + picture[at]);
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(TextPicture, CellsAreEightBySixteenLightGreyOnBlack) {
  // The block characters of code page 437 show where a cell lies and which way its bits run.
  const std::string full(8, '7');
  const std::string none(8, '0');
  const std::vector<std::string> fullBlock(16, full);
  // The VGA shapes split the half blocks after row 7 of 16.
  std::vector<std::string> lowerHalf(7, none), upperHalf(7, full), leftHalf(16, "77770000"), rightHalf(16, "00007777");
  // The vectors begin with 7 rows and are filled up to the cell's 16 with the opposite kind.
  lowerHalf.insert(lowerHalf.end(), 9, full);
  upperHalf.insert(upperHalf.end(), 9, none);
  struct Case {
    int row, column;
    std::uint8_t character;
    std::vector<std::string> pixels;
  };
  // The four corners and one cell in the middle: a wrong row stride, swapped row and column or an
  // offset by one would move at least one of them.
  const Case cases[] = {
      {1, 1, 219, fullBlock}, {25, 80, 220, lowerHalf}, {13, 40, 223, upperHalf},
      {1, 80, 221, leftHalf}, {25, 1, 222, rightHalf},
  };
  auto surface = std::make_unique<Surface>();
  for (const Case& c : cases) {
    // Written straight into the cells, so the test depends on the drawing alone and not on how
    // PrintLine places characters.
    surface->textCells[static_cast<std::size_t>((c.row - 1) * kTextColumns + c.column - 1)] = c.character;
  }
  auto picture = std::make_unique<TextPicture>();
  // 99 is not a colour the picture may contain, so any pixel that DrawTextPicture leaves unwritten
  // is caught by the check on 0 and 7 below.
  picture->fill(99);
  DrawTextPicture(*surface, *picture);
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row) + " column " + std::to_string(c.column));
    EXPECT_EQ(CellPixels(*picture, c.row, c.column), c.pixels);
  }
  std::size_t lit = 0;
  for (const std::uint8_t colour : *picture) {
    ASSERT_TRUE(colour == 0 || colour == 7) << int{colour};
    lit += colour == 7;
  }
  // The terms are the full block (128), the lower half (72), the upper half (56) and the left and
  // right halves (64 each), 384 lit pixels together.
  EXPECT_EQ(lit, 8u * 16 + 9 * 8 + 7 * 8 + 2 * 4 * 16) << "nothing drawn outside the five cells";
}

TEST(TextPicture, ShowsTheLettersOfPrintedLines) {
  auto surface = std::make_unique<Surface>();
  // An empty line still takes a row, so the letters land on row 2 and the cell at row 1 stays
  // black, which the last check confirms.
  PrintLine(*surface, "");
  PrintLine(*surface, "_|");
  auto picture = std::make_unique<TextPicture>();
  DrawTextPicture(*surface, *picture);
  // The underscore is one full row near the cell's foot, the bar two columns in its middle.
  std::vector<std::string> underscore(16, std::string(8, '0'));
  underscore[13] = std::string(8, '7');
  std::vector<std::string> bar(16, std::string(8, '0'));
  for (int y = 2; y <= 11; ++y) bar[static_cast<std::size_t>(y)] = "00077000";
  EXPECT_EQ(CellPixels(*picture, 2, 1), underscore);
  EXPECT_EQ(CellPixels(*picture, 2, 2), bar);
  EXPECT_EQ(CellPixels(*picture, 1, 1), std::vector<std::string>(16, std::string(8, '0')));
}

// What the front ends show: the shown page with the mode's palette, or the text picture with the
// 16 colours.
TEST(TextScreenTest, ShownPictureIsTheShownPageOrTheTextPicture) {
  const auto surface = std::make_unique<Surface>();
  const auto shown = std::make_unique<ShownPicture>();
  SetDisplayMode(*surface, DisplayMode::Ega16, 1, 0);
  PutPixel(*surface, 3, 2, 9);  // on the drawing page 1, not shown
  TakeShownPicture(*surface, *shown);
  EXPECT_EQ(shown->width, 320);
  EXPECT_EQ(shown->height, 200);
  EXPECT_EQ(shown->colours.size(), 64000u);
  // Pixels are stored row by row, so (3, 2) is at 2 * 320 + 3 = 643. It is still 0 here because
  // only page 1 was drawn on.
  EXPECT_EQ(shown->colours[2 * 320 + 3], 0);
  CopyPage(*surface, 1, 0);
  TakeShownPicture(*surface, *shown);
  EXPECT_EQ(shown->colours[2 * 320 + 3], 9);
  // Comparing addresses asks for more than equal colours: the picture must refer to the mode's own
  // table and not to a copy.
  EXPECT_EQ(shown->palette.data(), ModePalette(DisplayMode::Ega16).data());

  SetDisplayMode(*surface, DisplayMode::Cga4);
  TakeShownPicture(*surface, *shown);
  EXPECT_EQ(shown->palette.data(), ModePalette(DisplayMode::Cga4).data());

  SetDisplayMode(*surface, DisplayMode::Text80);
  PrintLine(*surface, "A");
  // The same ShownPicture last held 320 x 200 pixels, so this call must also resize it, from 64000
  // colours to 256000.
  TakeShownPicture(*surface, *shown);
  ASSERT_EQ(shown->width, 640);
  ASSERT_EQ(shown->height, 400);
  const auto picture = std::make_unique<TextPicture>();
  DrawTextPicture(*surface, *picture);
  // The form of std::equal with both ends given also fails when the lengths differ, so leftover or
  // absent pixels are noticed.
  EXPECT_TRUE(std::equal(shown->colours.begin(), shown->colours.end(), picture->begin(), picture->end()));
  // Text mode shares the Ega16 palette, in which the picture's 0 and 7 are looked up.
  EXPECT_EQ(shown->palette.data(), ModePalette(DisplayMode::Ega16).data());
}

}  // namespace
}  // namespace vorn::test
