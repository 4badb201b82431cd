/*
 * Turns text into stroke strings and passes them to DrawStrokes, which moves the pen and draws on
 * the surface. Letters come from a table filled out of an open text file, while digits and marks
 * come from a constant table here. ReadGlyphFile has to fill the letters before text is drawn with
 * them. DrawText and IsStampableText both look glyphs up through FindGlyph, so they agree on which
 * characters make a cell.
 */
#include "text/Font.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "data/TextItems.h"
#include "display/Failure.h"

namespace vorn {
namespace {

struct BuiltInGlyph {
  char character;
  std::string_view strokes;
};

// Digits and marks built into the font; the digit 5 is not here, it borrows the letter s.
constexpr BuiltInGlyph kBuiltInGlyphTable[] = {
    {'0', "nr4d4r4u4g3br5bu3"},     {'1', "br2d4bu4br3"},
    {'2', "r4d2l4d2r4bu4br2"},      {'3', "r4d2l2r2d2l4br6bu4"},
    {'4', "d2r4u2d4br2bu4"},        {'6', "d4r4u2l4u2r4br2"},
    {'7', "r4g2d2br4bu4"},          {'8', "d4r4u2l4u2r4d2br2bu2"},
    {'9', "r4l4d2r4u2d4br2bu4"},    {':', "br2dbdbddbu4br4"},
    {'/', "br4g4br6bu4"},           {'_', "bd4r4br2bu4"},
    {'.', "bd3br2dbr4bu4"},         {'&', "br4bd2h2lgfrf2bhglhbr6bu3"},
    {'@', "bder2fd2gl3uerdbr4bu3"},
};

constexpr std::size_t kLetterSlotOfS = 's' - 'a';

// The blank stands where a minus sign would: 7 appends " 7" and -7 appends "-7".
void AppendNumber(std::string& out, long number) {
  if (number >= 0) out += ' ';
  char digits[24];
  // to_chars writes the minus sign itself and copes with the most negative long.
  const auto result = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, result.ptr);
}

// A number that is not open still gets a name, so an error message can be put together for it.
std::string FilePathText(const FileTable& files, int number) {
  const auto it = files.open.find(number);
  return it == files.open.end() ? "file " + std::to_string(number) : it->second->path().string();
}

}  // namespace

// An empty letter slot gives an empty view, not nullopt: DrawText still moves the pen to such a
// cell, but skips a character with no glyph.
std::optional<std::string_view> FindGlyph(const GlyphTable& glyphs, char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (c >= 'a' && c <= 'z') {
    if (c == 'q' || c == 'z' || !glyphs.hasLetters) return std::nullopt;
    return std::string_view(glyphs.letters[static_cast<std::size_t>(c - 'a')]);
  }
  if (c == '5') {
    if (!glyphs.hasLetters) return std::nullopt;
    return std::string_view(glyphs.letters[kLetterSlotOfS]);
  }
  for (const BuiltInGlyph& g : kBuiltInGlyphTable) {
    if (g.character == c) return g.strokes;
  }
  return std::nullopt;
}

// No range check: the letter must be a lower-case a to z. The slots of q and z, which FindGlyph
// refuses, can be read here.
std::string_view LetterSlot(const GlyphTable& glyphs, char letter) {
  return glyphs.letters[static_cast<std::size_t>(letter - 'a')];
}

std::string FormatNumber(long number) {
  std::string text;
  AppendNumber(text, number);
  return text;
}

std::string ReadTextItem(FileTable& files, int number) {
  std::optional<std::string> item =
      ReadNextItem([&] { return PeekTextByte(files, number); }, [&] { SkipTextByte(files, number); });
  if (!item) Fail(kInputPastEnd, FilePathText(files, number) + ": input past the end of the file");
  return std::move(*item);
}

// The slots are overwritten one by one, so a failure part way leaves the earlier ones replaced.
void ReadGlyphFile(FileTable& files, int number, GlyphTable& glyphs) {
  for (std::string& slot : glyphs.letters) slot = ReadTextItem(files, number);
}

bool IsStampableText(const GlyphTable& glyphs, int x, std::string_view text) {
  if (x < 0) return false;
  bool someCell = false;
  for (const char c : text) {
    if (c == ' ') {
      // A blank counts because DrawText sends a "bm" for it, which places the pen. Empty text has
      // no cell and gives false.
      someCell = true;
      continue;
    }
    const std::optional<std::string_view> glyph = FindGlyph(glyphs, c);
    if (!glyph) continue;
    if (MayFill(*glyph)) return false;
    someCell = true;
  }
  return someCell;
}

void DrawText(Surface& surface, StrokeState& state, const GlyphTable& glyphs, int x, int y, std::string_view text,
              int colour) {
  // The interpreter sees exactly "c" + number, then "bm" + cell x + "," + y (+ glyph) per cell. The
  // strings are put together in a buffer on the stack (a cell's start takes at most 2 + 2 * 21
  // characters), and only a cell with a glyph longer than what is left goes through a string.
  std::array<char, 128> buffer;
  // Writes from the start of the buffer and returns the end of the text, so the previous string
  // must be drawn first. The blank follows AppendNumber's rule: "c" and 7 give "c 7".
  const auto build = [&](std::string_view head, long number) {
    char* at = std::copy(head.begin(), head.end(), buffer.data());
    if (number >= 0) *at++ = ' ';
    at = std::to_chars(at, buffer.data() + buffer.size(), number).ptr;  // 21 characters at most
    return at;
  };
  {
    char* const end = build("c", colour);
    DrawStrokes(surface, state, std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())));
  }

  std::string yPart = ",";
  AppendNumber(yPart, y);
  std::string longCell;
  const long long n = static_cast<long long>(text.size());
  for (long long i = 1; i <= n; ++i) {
    char c = text[static_cast<std::size_t>(i - 1)];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // With x = 10 the third character (i = 3) starts at 18 - 6 + 10 = 22. A skipped character
    // still uses up its 6 pixels.
    const long cellX = static_cast<long>(6 * i - 6 + x);
    std::optional<std::string_view> glyph;
    if (c != ' ') {
      glyph = FindGlyph(glyphs, c);
      if (!glyph) continue;  // no glyph: an empty cell, the pen stays
    }
    const std::string_view glyphText = glyph ? *glyph : std::string_view();
    char* at = build("bm", cellX);
    const auto used = static_cast<std::size_t>(at - buffer.data());
    // At x = 22, y = 40 the start "bm 22, 40" takes 9 characters, which leaves 119 for the glyph.
    if (used + yPart.size() + glyphText.size() <= buffer.size()) {
      at = std::copy(yPart.begin(), yPart.end(), at);
      at = std::copy(glyphText.begin(), glyphText.end(), at);
      DrawStrokes(surface, state, std::string_view(buffer.data(), static_cast<std::size_t>(at - buffer.data())));
    } else {
      longCell.assign(buffer.data(), used);
      longCell += yPart;
      longCell += glyphText;
      DrawStrokes(surface, state, longCell);
    }
  }
}

}  // namespace vorn
