// The text formats of the source folder that pack reads and unpack writes (demo/README.md):
// room maps and their legend, tile and title pictures as character grids, and the glyph lines.
// Every parser fails with code 5 and a "file:line:column: why" message.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "data/GameCodec.h"
#include "data/GameFiles.h"
#include "display/Surface.h"
#include "tools/formats/SourceText.h"

namespace vorn {

// Map characters are Unicode code points (UTF-8 in the files), so a room can give each of its 192
// cells a character of its own.
using Legend = std::map<char32_t, std::int16_t>;
Legend ParseLegend(const SourceText& source);
// The legend unpack writes and the demo uses: one character for each code the viewer draws.
std::string DefaultLegendText();
RoomGrid ParseRoomMap(const SourceText& source, const Legend& legend);
std::string RenderRoomMap(const RoomGrid& room, const Legend& legend);

// 16 rows of 16 characters: '.' or '0' for colour 0, hex digits for the rest, up to the mode's largest.
TileGrid ParseTileGrid(const SourceText& source, DisplayMode mode);
std::string RenderTileGrid(const TileGrid& tile);
// The title as 200 rows of 320 characters, '.' or '0' ... '3'.
TitlePicture ParseTitleGrid(const SourceText& source);

// The longest letter glyph pack writes, and so the longest unpack reads from a game: real letters
// are a few dozen bytes, and a letter of megabytes would make the viewer draw for seconds.
inline constexpr std::size_t kLongestGlyph = 4096;

// glyphs.txt: 26 lines, each an item as vorn.dat would hold it: quoted when it holds a comma or
// starts or ends with blanks, otherwise as it stands. A glyph past kLongestGlyph fails (5).
std::array<std::string, kGlyphCount> ParseGlyphLines(const SourceText& source);
std::string RenderGlyphLines(const std::array<std::string, kGlyphCount>& glyphs);
// The most drawing work a letter pack writes may cost (StrokeState::work: commands, and pixels a
// fill looks at or paints) at each of the scales the screens draw letters at: 4 (the panel's items,
// the title's lines), 8 (the room's name) and 15 (the title's large word), from the middle of an
// empty page. One fill of the whole page costs about 130,000 and half a millisecond; the demo's
// letters cost at most a few dozen. At the bound the title, a few dozen letters drawn several
// times over, stays well under a second.
inline constexpr std::uint64_t kMostGlyphWork = 200'000;
inline constexpr std::array<std::uint8_t, 3> kGlyphScales{4, 8, 15};
// The work of drawing `glyph` at `scale` from the middle of an empty page, counted up to one past
// `limit`; a glyph the interpreter refuses costs what it did before the fault.
std::uint64_t GlyphWork(std::string_view glyph, std::uint8_t scale, std::uint64_t limit = kMostGlyphWork);

// The first glyph that is not a stroke string the interpreter accepts or that costs more than
// kMostGlyphWork at one of kGlyphScales, with why ("is not a valid stroke string: ..."); nullopt
// when all draw within the bound.
struct GlyphFault {
  std::size_t index;
  std::string why;
};
std::optional<GlyphFault> FindBadGlyph(const std::array<std::string, kGlyphCount>& glyphs);
// Fails with code 5 naming the line of the first such glyph.
void CheckGlyphs(const SourceText& source, const std::array<std::string, kGlyphCount>& glyphs);

}  // namespace vorn
