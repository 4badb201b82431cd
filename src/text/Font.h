// The stroke font: 26 letter glyphs read from the game's vorn.dat, built-in digits and the marks
// : / _ . & @, and DrawText, which places one 6-pixel cell per character with stroke strings.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "data/Files.h"
#include "display/Surface.h"
#include "text/Strokes.h"

namespace vorn {

struct GlyphTable {
  std::array<std::string, 26> letters;  // a ... z, as read from the glyph file
  // False when no glyph file was read (a tool run without a game): letters, and the digit 5 that
  // borrows the letter s, then have no glyph instead of an empty one.
  bool hasLetters = true;
  friend bool operator==(const GlyphTable&, const GlyphTable&) = default;
};

// The glyph of a character (A to Z looked up as a to z); nullopt for q, z, the blank and every
// character without a glyph (the letters and 5 also when !glyphs.hasLetters). The view points into
// `glyphs` or into the built-in table.
std::optional<std::string_view> FindGlyph(const GlyphTable& glyphs, char c);

// One blank for zero or more (a minus sign for a negative number), then the decimal digits.
std::string FormatNumber(long number);

// The next item of the open text file `number`; code 62 when the file has no further item.
std::string ReadTextItem(FileTable& files, int number);
// 26 items into the letter slots a ... z, stored as read; code 62 when the file ends before.
void ReadGlyphFile(FileTable& files, int number, GlyphTable& glyphs);

// The letter slot of `letter` (a ... z) as read from the glyph file, for the large lettering that
// joins letter glyphs into strings of its own.
std::string_view LetterSlot(const GlyphTable& glyphs, char letter);

// Draws `text` with its first cell's top-left corner at (x, y). Sets the drawing colour first
// (through the string "c" + FormatNumber(colour)); a bad letter glyph fails with 5 after the colour
// and the cells before it are drawn.
void DrawText(Surface& surface, StrokeState& state, const GlyphTable& glyphs, int x, int y, std::string_view text,
              int colour);

// True when what DrawText draws for `text` at x depends on nothing but the stroke scale it starts
// with, so that a stamp of it is exact: some character has a cell and x is 0 or more (the first
// cell's "bm" then places the pen, where a negative x would move it relative to where it was),
// and no glyph it uses holds a fill, which reads the page.
bool IsStampableText(const GlyphTable& glyphs, int x, std::string_view text);

}  // namespace vorn
