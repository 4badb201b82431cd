// The picture grids of the source folder: the messages a wrong grid gets, written out in full, and
// the way back from a rendered grid.
#include "tools/formats/SourceFormats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "display/Failure.h"
#include "tools/files/FileAccess.h"
#include "viewer/RoomView.h"

namespace vorn {
namespace {

std::string Rows(std::size_t count, const std::string& row) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += row + "\n";
  return text;
}

// The message of the code-5 failure of `parse`, or "" when it passes.
std::string FailureMessage(const std::function<void()>& parse) {
  try {
    parse();
  } catch (const Failure& failure) {
    // A wrong code is reported without leaving the function, so the caller still compares the
    // text. Exceptions of other types are not caught here and fail the test.
    EXPECT_EQ(failure.code(), kBadRequest);
    return failure.what();
  }
  return "";
}

// The legend unpack writes gives every code the room view knows one character and its name, and the
// demo's legend is that one.
TEST(SourceFormatsTest, DefaultLegendNamesEveryCodeOfTheViewerOnce) {
  const std::string text = DefaultLegendText();
  const Legend legend = ParseLegend(SplitSourceText("legend.txt", text));
  std::map<std::int16_t, int> characters;
  for (const auto& [c, code] : legend) ++characters[code];
  // Checked before the loop, because characters[...] inserts a zero count for a code it lacks and
  // would change the size. Together with the counts of 1 below, it rules out codes beyond the
  // table.
  ASSERT_EQ(characters.size(), TileCodeTable.size());
  for (std::size_t code = 0; code < TileCodeTable.size(); ++code) {
    EXPECT_EQ(characters[static_cast<std::int16_t>(code)], 1) << code;
    // Codes below 10 are followed by two spaces so that the names line up, as in " 5  " and " 12
    // ". The leading space keeps code 3 from matching the end of 13.
    EXPECT_NE(
        text.find(" " + std::to_string(code) + (code < 10 ? "  " : " ") + std::string(TileCodeTable[code].name) + ": "),
        std::string::npos)
        << code;
  }
  EXPECT_EQ(ReadFileText(std::filesystem::path(VORN_SOURCE_DIR) / "demo/rooms/legend.txt"), text);
}

TEST(SourceFormatsTest, WrongGridsAreNamedByLineAndColumn) {
  const std::string tileRow(16, '.');
  const std::string titleRow(320, '.');
  std::string tallRow = tileRow + "1";
  std::string letterG = tileRow;
  // Columns in the messages count from 1: index 4 is column 5, index 6 is column 7 and index 319
  // is column 320.
  letterG[4] = 'g';
  std::string highColour = tileRow;
  highColour[6] = 'F';
  std::string titleHex = titleRow;
  titleHex[0] = 'a';
  std::string titleFour = titleRow;
  titleFour[319] = '4';
  struct Case {
    const char* name;
    std::function<void(const SourceText&)> parse;
    std::string text;
    std::string message;
  };
  const auto ega = [](const SourceText& s) { ParseTileGrid(s, DisplayMode::Ega16); };
  const auto cga = [](const SourceText& s) { ParseTileGrid(s, DisplayMode::Cga4); };
  const auto title = [](const SourceText& s) { ParseTitleGrid(s); };
  const Case cases[] = {
      {"a row short", ega, Rows(15, tileRow), "g.txt:16: the tile has 15 rows; tiles are 16 x 16 pixels"},
      {"a row long", ega, Rows(2, tileRow) + tallRow + "\n" + Rows(13, tileRow),
       "g.txt:3:17: the row has 17 pixels; tiles are 16 x 16 pixels"},
      {"no hex digit", ega, letterG + "\n" + Rows(15, tileRow), "g.txt:1:5: 'g' is not a colour: '.' or a hex digit"},
      {"above the 4-colour mode", cga, Rows(1, tileRow) + highColour + "\n" + Rows(14, tileRow),
       "g.txt:2:7: colour 15 is above 3, the largest of the 4-colour mode"},
      {"the title a row short", title, Rows(199, titleRow),
       "g.txt:200: the picture has 199 rows; the title is 320 x 200 pixels"},
      {"a hex digit in the title", title, titleHex + "\n" + Rows(199, titleRow),
       "g.txt:1:1: 'a' is not a colour of the 4-colour mode: '.' or 0 ... 3"},
      {"colour 4 in the title", title, Rows(199, titleRow) + titleFour + "\n",
       "g.txt:200:320: '4' is not a colour of the 4-colour mode: '.' or 0 ... 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SourceText source = SplitSourceText("g.txt", c.text);
    // A grid that parses gives an empty text, which no case expects, so a refusal that stops
    // happening fails here.
    EXPECT_EQ(FailureMessage([&] { c.parse(source); }), c.message);
  }
}

TEST(SourceFormatsTest, RenderedGridsParseBackToTheirPixels) {
  TileGrid tile{};
  // 7 and 16 share no factor, so 16 pixels in a row take each colour once: 0, 7, 14, 5, 12 and so
  // on, the ".7e5c" of the expected row. Rows are 16 long, so all of them are alike.
  for (std::size_t i = 0; i < tile.size(); ++i) tile[i] = static_cast<std::uint8_t>(i * 7 % 16);
  const std::string tileText = RenderTileGrid(tile);
  EXPECT_EQ(tileText.substr(0, 17), ".7e5c3a18f6d4b29\n");
  EXPECT_EQ(ParseTileGrid(SplitSourceText("t.txt", tileText), DisplayMode::Ega16), tile);

  // title.txt as a user writes it: no tool writes one (unpack writes title.png).
  TitlePicture picture{};
  // 320 is a multiple of 4, so each row starts again at colour 0 and one row of text serves for
  // all 200.
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i % 4);
  std::string row;
  for (int i = 0; i < 80; ++i) row += i % 2 ? "0123" : ".123";  // '.' and '0' are both colour 0
  EXPECT_EQ(ParseTitleGrid(SplitSourceText("title.txt", Rows(200, row))), picture);
}

}  // namespace
}  // namespace vorn
