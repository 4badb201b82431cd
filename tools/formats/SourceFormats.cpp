/*
 * Converts between source text and game data: legends, room maps, pixel grids and glyph lines. The
 * parsers check shape and content as they go and hand the first mistake to FailSource with its
 * place, relying on it not to return. A room map is read or written against a legend that must
 * exist first; tile and title grids share one parser driven by a PixelGridFormat. Glyphs are also
 * tried out: FindBadGlyph runs them through DrawStrokes on fresh surfaces and looks at how much
 * work they took.
 */
#include "tools/formats/SourceFormats.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "display/Failure.h"
#include "text/Strokes.h"
#include "viewer/RoomView.h"

namespace vorn {
namespace {

bool IsBlank(char32_t c) { return c == ' ' || c == '\t'; }

// One legend entry, "CHARACTER CODE [note]", from the code points of a line.
std::pair<char32_t, std::int16_t> ParseLegendLine(const SourceText& source, std::size_t line,
                                                  const std::vector<char32_t>& cells) {
  // The caller must have skipped empty lines, as the first element is read without a test. In the
  // line '+ 2 door' the character is '+', the number is 2 and the rest is a note that is not
  // looked at.
  const char32_t c = cells[0];
  if (IsBlank(c)) FailSource(source, line, 1, "a legend line starts with its map character, not a blank");
  std::size_t at = 1;
  if (at >= cells.size() || !IsBlank(cells[at])) {
    FailSource(source, line, at + 1, "a blank and the tile code must follow the map character");
  }
  while (at < cells.size() && IsBlank(cells[at])) ++at;
  const std::size_t numberStart = at;
  std::string number;
  // A character outside ASCII becomes a question mark, which from_chars cannot read, so it is
  // refused instead of being cut down to a byte that might look like a digit.
  for (; at < cells.size() && !IsBlank(cells[at]); ++at)
    number += static_cast<char>(cells[at] < 0x80 ? cells[at] : '?');
  int value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  // value is an int so that 40000 can be seen as out of range before the cast to 16 bits; the
  // pointer test refuses words like 12x.
  if (number.empty() || result.ec != std::errc() || result.ptr != number.data() + number.size() || value < -32768 ||
      value > 32767) {
    FailSource(source, line, numberStart + 1, "the tile code must be a whole number from -32768 to 32767");
  }
  return {c, static_cast<std::int16_t>(value)};
}

// The character of each code of TileCodeTable in the legend unpack writes.
constexpr std::string_view kLegendCharacters = ".#+~,O$!:%^*&";
// DefaultLegendText indexes both by code, so a new tile code needs a character here.
static_assert(kLegendCharacters.size() == TileCodeTable.size());

std::string ChoiceText(const CellChoice& choice) {
  switch (choice.image) {
    case CellImage::Nothing:
      return "nothing";
    case CellImage::Record:
      return "record " + std::to_string(choice.record);
    case CellImage::HiddenWallOverlay:
      return "the hidden-wall overlay";
    case CellImage::WalkThroughOverlay:
      return "the dotted overlay";
  }
  return {};
}

// The rooms of the second wall style as ranges: "6-10, 15-20".
std::string SecondWallStyleRooms() {
  std::string text;
  for (int room = 1; room <= kRoomCount; ++room) {
    // Only the first room of a run gets past this line: for 6-10, room 6 passes because 5 lacks
    // the style, last moves to 10, and rooms 7 to 10 are skipped. The questions can reach room 0
    // and rooms past kRoomCount, and the inner loop ends only at a room without the style.
    if (!UsesSecondWallStyle(room) || UsesSecondWallStyle(room - 1)) continue;
    int last = room;
    while (UsesSecondWallStyle(last + 1)) ++last;
    if (!text.empty()) text += ", ";
    text += std::to_string(room) + (last > room ? "-" + std::to_string(last) : "");
  }
  return text;
}

// What the room view draws for a code, as the legend's note says it.
std::string DrawnText(std::size_t code) {
  const TileCode& entry = TileCodeTable[code];
  const std::string off = ChoiceText(entry.whenOff);
  const std::string on = ChoiceText(entry.whenOn);
  switch (entry.by) {
    case CellSwitch::None: {
      if (entry.whenOff.image == CellImage::Nothing) return "nothing is drawn";
      // Only codes before this one are searched, so the first code with a picture is described
      // plainly and later ones get the added words.
      const bool earlier = std::any_of(TileCodeTable.begin(), TileCodeTable.begin() + static_cast<std::ptrdiff_t>(code),
                                       [&](const TileCode& other) { return other.whenOff == entry.whenOff; });
      return off + (earlier ? " as well" : "");
    }
    case CellSwitch::WallStyle:
      return off + ", or " + on + " in the rooms of the second wall style (" + SecondWallStyleRooms() + ")";
    case CellSwitch::ShowHiddenWalls:
      return off + ", or " + on + " with switch 1";
    case CellSwitch::HideWalkThroughWalls:
      return off + ", or " + on + " with switch 2";
  }
  return {};
}

// Characters unpack gives codes that the legend has no character for: letters first.
std::vector<char32_t> LocalCharacterPool(const Legend& legend) {
  // The pool holds up to 450 characters, in the order they are handed out; those already in the
  // legend are left out, as ParseRoomMap refuses a local definition of them.
  std::vector<char32_t> pool;
  auto add = [&](char32_t first, char32_t last) {
    for (char32_t c = first; c <= last; ++c) {
      // 0xD7 and 0xF7 are the multiplication and division signs, which sit among the Latin-1
      // letters.
      if (c != 0xD7 && c != 0xF7 && !legend.contains(c)) pool.push_back(c);
    }
  };
  add('A', 'Z');
  add('a', 'z');
  add(0xC0, 0x24F);  // Latin-1 Supplement and Latin Extended-A and -B letters
  return pool;
}

// A picture as rows of characters, one a pixel: '.' for colour 0, digits for the others.
struct PixelGridFormat {
  std::size_t width;
  std::size_t height;
  std::string_view subject;     // of the message on a wrong number of rows
  std::string_view size;        // the size the messages give
  std::string_view digits;      // the character written for each colour; '.' stands for 0
  std::string_view notAColour;  // why any other character is refused
};
constexpr PixelGridFormat kTileGridFormat{kTileSize,          kTileSize,
                                          "the tile",         "tiles are 16 x 16 pixels",
                                          ".123456789abcdef", "is not a colour: '.' or a hex digit"};
constexpr PixelGridFormat kTitleGridFormat{kScreenWidth,  kScreenHeight,
                                           "the picture", "the title is 320 x 200 pixels",
                                           ".123",        "is not a colour of the 4-colour mode: '.' or 0 ... 3"};
// Colours are written masked to the digits, so that a stray high bit cannot reach past them.
static_assert(std::has_single_bit(kTileGridFormat.digits.size()) &&
              std::has_single_bit(kTitleGridFormat.digits.size()));

// The colour of a grid character: '.', or a digit of the format (hex digits in either case); -1
// for any other character.
int GridColour(char c, const PixelGridFormat& format) {
  // The digit 0 is accepted as well as '.', and the last test fits the value to the format: F
  // gives 15, which passes among the 16 tile digits but becomes -1 among the title's 4.
  int value = -1;
  if (c == '.') value = 0;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < static_cast<int>(format.digits.size()) ? value : -1;
}

// Fills `pixels` (width x height, row-major); colours above the mode's largest fail as well.
void ParsePixelGrid(const SourceText& source, const PixelGridFormat& format, DisplayMode mode,
                    std::span<std::uint8_t> pixels) {
  const std::size_t rows = source.lines.size();
  if (rows != format.height) {
    // The line named is the first missing or first extra one: 11 for 10 rows of 16, 17 for 18
    // rows.
    FailSource(source, std::min(rows, format.height) + 1, 0,
               std::string(format.subject) + " has " + std::to_string(rows) + " rows; " + std::string(format.size));
  }
  // The mode can allow less than the format: a tile grid reads the letter a as 10, which the
  // 4-colour mode then refuses with a message of its own.
  const int largest = LargestColour(mode);
  for (std::size_t y = 0; y < rows; ++y) {
    const std::string& text = source.lines[y];
    if (text.size() != format.width) {
      FailSource(source, y + 1, std::min(text.size(), format.width) + 1,
                 "the row has " + std::to_string(text.size()) + " pixels; " + std::string(format.size));
    }
    for (std::size_t x = 0; x < text.size(); ++x) {
      const int value = GridColour(text[x], format);
      if (value < 0)
        FailSource(source, y + 1, x + 1, std::string("'") + text[x] + "' " + std::string(format.notAColour));
      if (value > largest) {
        FailSource(source, y + 1, x + 1,
                   "colour " + std::to_string(value) + " is above " + std::to_string(largest) +
                       ", the largest of the " + (mode == DisplayMode::Ega16 ? "16" : "4") + "-colour mode");
      }
      pixels[y * format.width + x] = static_cast<std::uint8_t>(value);
    }
  }
}

std::string RenderPixelGrid(std::span<const std::uint8_t> pixels, const PixelGridFormat& format) {
  std::string text;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // With 16 digits the mask is 15, so colour 0x1F is written as f.
    text += format.digits[pixels[i] & (format.digits.size() - 1)];
    if (i % format.width == format.width - 1) text += '\n';
  }
  return text;
}

}  // namespace

Legend ParseLegend(const SourceText& source) {
  Legend legend;
  for (std::size_t line = 1; line <= source.lines.size(); ++line) {
    if (IsEmptyLine(source.lines[line - 1])) continue;
    const auto [c, code] = ParseLegendLine(source, line, DecodeUtf8(source, line));
    // emplace leaves a character already present alone and returns false. Only characters must be
    // unique: two of them may stand for the same code.
    if (!legend.emplace(c, code).second) FailSource(source, line, 1, QuoteCharacter(c) + " is already in the legend");
  }
  return legend;
}

std::string DefaultLegendText() {
  std::string text;
  for (std::size_t code = 0; code < TileCodeTable.size(); ++code) {
    char number[8];
    // Codes are padded to two places so that the names line up. Code 2 gives '+', two blanks, 2,
    // two blanks and the name, which ParseLegend reads back with the name as a note.
    std::snprintf(number, sizeof number, "%-2zu ", code);
    text += std::string(1, kLegendCharacters[code]) + "  " + number + std::string(TileCodeTable[code].name) + ": " +
            DrawnText(code) + "\n";
  }
  return text;
}

RoomGrid ParseRoomMap(const SourceText& source, const Legend& legend) {
  if (source.lines.size() < static_cast<std::size_t>(kGridRows)) {
    FailSource(source, source.lines.size() + 1, 0,
               "the map ends after " + std::to_string(source.lines.size()) + " rows; a room is 12 rows of 16 cells");
  }
  // The definitions below the map are read before its rows, because the rows may use them. They
  // can add characters but not redefine one of the legend, so a shared character keeps its meaning
  // in every room.
  Legend local;
  for (std::size_t line = kGridRows + 1; line <= source.lines.size(); ++line) {
    if (IsEmptyLine(source.lines[line - 1])) continue;
    const auto [c, code] = ParseLegendLine(source, line, DecodeUtf8(source, line));
    if (legend.contains(c)) FailSource(source, line, 1, QuoteCharacter(c) + " is already in the legend");
    if (!local.emplace(c, code).second) FailSource(source, line, 1, QuoteCharacter(c) + " is already defined");
  }
  RoomGrid grid{};
  for (std::size_t row = 0; row < static_cast<std::size_t>(kGridRows); ++row) {
    const std::size_t line = row + 1;
    // Cells are counted in code points, so an accented letter from the pool is one cell although
    // it takes two bytes in UTF-8.
    const auto cells = DecodeUtf8(source, line);
    if (cells.size() < static_cast<std::size_t>(kGridColumns)) {
      FailSource(source, line, cells.size() + 1,
                 "the row ends after " + std::to_string(cells.size()) + " cells; a room is 16 cells wide");
    }
    if (cells.size() > static_cast<std::size_t>(kGridColumns)) {
      FailSource(source, line, kGridColumns + 1,
                 "the row has " + std::to_string(cells.size()) + " cells; a room is 16 cells wide");
    }
    for (std::size_t column = 0; column < cells.size(); ++column) {
      const char32_t c = cells[column];
      // The two tables share no character, so the local one is searched only when the legend has
      // no entry.
      const auto shared = legend.find(c);
      const auto own = shared == legend.end() ? local.find(c) : local.end();
      if (shared == legend.end() && own == local.end()) {
        FailSource(source, line, column + 1, QuoteCharacter(c) + " is neither in the legend nor defined below the map");
      }
      grid[row * kGridColumns + column] = shared != legend.end() ? shared->second : own->second;
    }
  }
  return grid;
}

std::string RenderRoomMap(const RoomGrid& room, const Legend& legend) {
  // The legend turned round, from code to character. When several characters share a code, emplace
  // keeps the first one met, and the map is written with that one.
  std::map<std::int16_t, char32_t> characters;
  for (const auto& [c, code] : legend) characters.emplace(code, c);
  const std::vector<char32_t> pool = LocalCharacterPool(legend);
  std::vector<std::pair<char32_t, std::int16_t>> local;
  std::string map;
  for (std::size_t cell = 0; cell < room.size(); ++cell) {
    auto it = characters.find(room[cell]);
    if (it == characters.end()) {
      // A room has 192 cells, far fewer than the pool's characters.
      const char32_t c = pool[local.size()];
      // Recording the new pair in characters as well lets later cells with the same code reuse the
      // character, while local keeps the order for the lines below the map. A first unknown code
      // of 40 takes A if the legend does not use it, and the line 'A 40' follows the map.
      local.emplace_back(c, room[cell]);
      it = characters.emplace(room[cell], c).first;
    }
    map += EncodeUtf8(it->second);
    if (cell % kGridColumns == kGridColumns - 1) map += '\n';
  }
  if (!local.empty()) {
    map += '\n';
    for (const auto& [c, code] : local) map += EncodeUtf8(c) + " " + std::to_string(code) + "\n";
  }
  return map;
}

TileGrid ParseTileGrid(const SourceText& source, DisplayMode mode) {
  TileGrid tile{};
  ParsePixelGrid(source, kTileGridFormat, mode, tile);
  return tile;
}

std::string RenderTileGrid(const TileGrid& tile) { return RenderPixelGrid(tile, kTileGridFormat); }

TitlePicture ParseTitleGrid(const SourceText& source) {
  TitlePicture title{};
  ParsePixelGrid(source, kTitleGridFormat, DisplayMode::Cga4, title);
  return title;
}

std::array<std::string, kGlyphCount> ParseGlyphLines(const SourceText& source) {
  if (source.lines.size() != static_cast<std::size_t>(kGlyphCount)) {
    FailSource(source, 0, 0,
               std::to_string(source.lines.size()) + " lines; the glyphs are 26 lines, one for each letter a to z");
  }
  std::array<std::string, kGlyphCount> glyphs;
  for (std::size_t line = 1; line <= source.lines.size(); ++line) {
    const std::string& text = source.lines[line - 1];
    // The rules of the viewer's item reader, for an item that is one line.
    std::size_t start = text.find_first_not_of(' ');
    // Between quotes, commas and outer spaces belong to the glyph, and there is no way to write a
    // quote itself. For "U4,R2" the quotes are at 0 and 6, so 5 characters from 1 are kept.
    if (start != std::string::npos && text[start] == '"') {
      const std::size_t close = text.find('"', start + 1);
      if (close == std::string::npos)
        FailSource(source, line, text.size() + 1, "the quoted glyph has no closing quote");
      const std::size_t after = text.find_first_not_of(' ', close + 1);
      if (after != std::string::npos) FailSource(source, line, after + 1, "text after the closing quote");
      glyphs[line - 1] = text.substr(start + 1, close - start - 1);
      continue;
    }
    const std::size_t comma = text.find(',');
    if (comma != std::string::npos) {
      FailSource(source, line, comma + 1, "a glyph that holds a comma must be in double quotes");
    }
    // Outside quotes, leading spaces and tabs go, but only spaces are cut from the end.
    start = text.find_first_not_of(" \t");
    if (start == std::string::npos) continue;  // an empty line is an empty glyph
    const std::size_t last = text.find_last_not_of(' ');
    glyphs[line - 1] = text.substr(start, last + 1 - start);
  }
  // Lengths are checked once here, for quoted and plain glyphs alike, after quotes and outer
  // blanks are gone; the limit is in bytes.
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (glyphs[i].size() > kLongestGlyph) {
      FailSource(source, i + 1, 0,
                 std::string("the glyph of '") + static_cast<char>('a' + i) + "' is " +
                     std::to_string(glyphs[i].size()) + " bytes long; a letter is at most " +
                     std::to_string(kLongestGlyph));
    }
  }
  return glyphs;
}

std::string RenderGlyphLines(const std::array<std::string, kGlyphCount>& glyphs) {
  std::string text;
  for (std::string glyph : glyphs) {
    // Bytes a line cannot hold; only a damaged glyph file has them, and kept.txt keeps that file.
    std::replace_if(
        glyph.begin(), glyph.end(), [](char c) { return c == '\r' || c == '\n' || c == 0 || c == 26; }, ' ');
    // A double quote would end a quoted glyph early when read back, so an apostrophe takes its
    // place.
    std::replace(glyph.begin(), glyph.end(), '"', '\'');
    text += GlyphItemText(glyph) + "\n";
  }
  return text;
}

// Measures a glyph by drawing it at the given scale from the middle of a fresh screen and
// returning the work counted. A drawing broken off with kBadRequest still gives the work done up
// to that point, which FindBadGlyph compares with its limit; other failures go on to the caller.
std::uint64_t GlyphWork(std::string_view glyph, std::uint8_t scale, std::uint64_t limit) {
  const auto surface = std::make_unique<Surface>();
  StrokeState strokes;
  AttachStrokeState(*surface, strokes);
  SetDisplayMode(*surface, DisplayMode::Cga4);
  strokes.scale = scale;
  strokes.workLimit = limit;
  surface->pen.x = kScreenWidth / 2;
  surface->pen.y = kScreenHeight / 2;
  try {
    DrawStrokes(*surface, strokes, glyph);
  } catch (const Failure& failure) {
    if (failure.code() != kBadRequest) throw;
  }
  return strokes.work;
}

// Returns the first fault in letter order, or nullopt when all glyphs pass. A glyph is drawn once
// to test its syntax and then once for each scale to test its cost.
std::optional<GlyphFault> FindBadGlyph(const std::array<std::string, kGlyphCount>& glyphs) {
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const auto surface = std::make_unique<Surface>();
    StrokeState strokes;
    AttachStrokeState(*surface, strokes);
    SetDisplayMode(*surface, DisplayMode::Cga4);
    strokes.workLimit = kMostGlyphWork;
    try {
      DrawStrokes(*surface, strokes, glyphs[i]);
    } catch (const Failure& failure) {
      // The interpreter is the judge of a glyph: its code 5 is a bad glyph, not a failure of the tool.
      if (failure.code() != kBadRequest) throw;
      // A failure with work above the limit is about cost, not syntax, so it is left for the loop
      // over the scales, which names the scale at fault.
      if (strokes.work <= kMostGlyphWork)
        return GlyphFault{i, std::string("is not a valid stroke string: ") + failure.what()};
    }
    for (const std::uint8_t scale : kGlyphScales) {
      if (GlyphWork(glyphs[i], scale) > kMostGlyphWork) {
        return GlyphFault{i, "takes more than " + std::to_string(kMostGlyphWork) + " steps of drawing work at scale " +
                                 std::to_string(scale) + "; a letter may take at most that (its area fills cost most)"};
      }
    }
  }
  return std::nullopt;
}

void CheckGlyphs(const SourceText& source, const std::array<std::string, kGlyphCount>& glyphs) {
  if (const auto fault = FindBadGlyph(glyphs)) {
    FailSource(source, fault->index + 1, 0,
               std::string("the glyph of '") + static_cast<char>('a' + fault->index) + "' " + fault->why);
  }
}
}  // namespace vorn
