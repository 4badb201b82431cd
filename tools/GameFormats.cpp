/*
 * Converts between the contents the tools edit, the bytes of the game files and the source texts a
 * person edits. Building starts from zeroed bytes, writes a header and the contents, marks what it
 * wrote in `used`, and then lets the kept patches fill bytes that are still unmarked. Decoding
 * goes the other way, and DeriveKept must come after it, because it rebuilds the file from the
 * decoded contents and records each difference as a header, a size or a patch. The glyph file has
 * no header and is treated apart: a hash decides whether the kept bytes or fresh text make the
 * file. The Parse and Render functions turn the same contents into text and back, and parse errors
 * go through FailSource, which names the place by line and column counted from 1.
 */
#include "tools/GameFormats.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "display/Failure.h"
#include "display/ImageBlock.h"
#include "text/Font.h"
#include "text/Strokes.h"
#include "tools/ImageFile.h"

namespace vorn {
namespace {

constexpr std::size_t kHeaderSize = kMemoryImageHeaderSize;
constexpr std::uint8_t kMemorySaveMarker = 0xFD;
constexpr std::size_t kRecordSize = kTileRecordSize;
// DeriveKept cuts its patches to this length. ParseKept accepts longer ones, so a change here
// alters how new kept.txt lines are split but not which lines can be read.
constexpr std::size_t kPatchLineBytes = 32;  // bytes per kept.txt "bytes" line

// `digits` is a minimum width: Hex(0x1a, 4) gives "001a", while a value that needs more digits is
// written in full. The buffer holds the 16 digits of the largest 64-bit value and the final zero.
std::string Hex(std::uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
  return text;
}

// DeriveKept stores a header when this is false, so a field added to MemoryImageHeader has to be
// compared here too, or a difference in it would go unrecorded.
bool SameHeader(const MemoryImageHeader& a, const MemoryImageHeader& b) {
  return a.marker == b.marker && a.segment == b.segment && a.offset == b.offset && a.length == b.length;
}

// ---- Pixels of a 16 x 16 image block -------------------------------------------------------------

// Where bit `plane` of pixel i of row r lies in a tile block: the byte and the shift of its lowest
// bit. Cga4 has one plane of 2-bit pixels; Ega16 four planes of 1-bit pixels, plane 0 first.
struct BitPlace {
  std::size_t byte;
  int shift;
  // Applied after the shift when a pixel is read. EncodeTile does not use it and limits its values
  // itself.
  std::uint8_t mask;
};
int TilePlanes(DisplayMode mode) { return mode == DisplayMode::Ega16 ? 4 : 1; }
// The leftmost pixel sits in the highest bits of its byte. In Ega16 a row takes 8 bytes, 2 for
// each plane, so row 1, pixel 9, plane 2 lies 8 + 4 + 1 = 13 bytes after the block header, at
// shift 6. In Cga4 a row takes 4 bytes, so row 1, pixel 5 lies 4 + 1 = 5 bytes after it, at shift
// 4. EncodeTile and DecodeTile both rely on this one mapping, which keeps them inverse to each
// other.
BitPlace TileBitPlace(DisplayMode mode, int row, int i, int plane) {
  if (mode == DisplayMode::Ega16) {
    const std::size_t rowStart = kBlockHeaderSize + static_cast<std::size_t>(row) * 8 + static_cast<std::size_t>(plane) * 2;
    return {rowStart + static_cast<std::size_t>(i / 8), 7 - i % 8, 0x01};
  }
  const std::size_t rowStart = kBlockHeaderSize + static_cast<std::size_t>(row) * 4;
  return {rowStart + static_cast<std::size_t>(i / 4), 6 - 2 * (i % 4), 0x03};
}

// The pixel bytes of `block` must be zero on entry, since bits are added with OR and old ones
// would stay set. The block must also hold the full TileBlockSize bytes, as nothing here checks
// its length.
void EncodeTile(DisplayMode mode, const TileGrid& tile, std::span<std::uint8_t> block) {
  WriteField(block, 0, kBlockWidthBits, TileWidthBits(mode));
  WriteField(block, 0, kBlockHeight, kTileSize);
  for (int r = 0; r < kTileSize; ++r) {
    for (int i = 0; i < kTileSize; ++i) {
      const std::uint8_t colour = tile[static_cast<std::size_t>(r * kTileSize + i)];
      for (int p = 0; p < TilePlanes(mode); ++p) {
        const BitPlace place = TileBitPlace(mode, r, i, p);
        // In Ega16 each plane takes one bit of the colour: colour 6 is binary 0110, so planes 1
        // and 2 get a 1 and planes 0 and 3 a 0. In Cga4 the single plane takes both bits at once.
        const auto value = mode == DisplayMode::Ega16 ? (colour >> p) & 1 : colour & 3;
        block[place.byte] = static_cast<std::uint8_t>(block[place.byte] | (value << place.shift));
      }
    }
  }
}

// Reads the pixels without looking at the block's width and height, so the caller must first have
// checked that this is a 16 x 16 block of the given mode, as DecodeGameFile does.
TileGrid DecodeTile(DisplayMode mode, std::span<const std::uint8_t> block) {
  TileGrid tile{};
  for (int r = 0; r < kTileSize; ++r) {
    for (int i = 0; i < kTileSize; ++i) {
      int colour = 0;
      for (int p = 0; p < TilePlanes(mode); ++p) {
        const BitPlace place = TileBitPlace(mode, r, i, p);
        const int value = (block[place.byte] >> place.shift) & place.mask;
        // Gathers the planes back into one number: bits 0, 1, 1, 0 from planes 0 to 3 give 2 + 4 =
        // 6.
        colour |= mode == DisplayMode::Ega16 ? value << p : value;
      }
      tile[static_cast<std::size_t>(r * kTileSize + i)] = static_cast<std::uint8_t>(colour);
    }
  }
  return tile;
}

// ---- The Cga4 display memory ---------------------------------------------------------------------

// Bytes 8000 ... 8191 and 16192 ... 16383 of the display memory show nothing.
bool IsVisibleCgaByte(std::size_t address) {
  // A row of 320 pixels at 4 pixels a byte takes 80 bytes, and each of the two banks holds 100 of
  // the 200 rows, which makes 8000 visible bytes at the start of a bank.
  return address < 8000 || (address >= kCgaOddBank && address < kCgaOddBank + 8000);
}

// Lays the picture out as it would stand in display memory, with the hidden bytes left at 0.
// BuildTitle then picks from it whatever range of addresses the header loads.
std::array<std::uint8_t, kCgaMemorySize> TitleMemory(const TitlePicture& title) {
  std::array<std::uint8_t, kCgaMemorySize> memory{};
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const std::uint8_t colour = title[static_cast<std::size_t>(y * kScreenWidth + x)] & 3;
      // Four pixels share a byte, the leftmost in the top two bits, so x = 5 goes to shift 4. OR
      // works here because the array starts zeroed and each pixel has its own two bits.
      memory[CgaByteOffset(x, y)] |= static_cast<std::uint8_t>(colour << (6 - 2 * (x % 4)));
    }
  }
  return memory;
}

// ---- Building ------------------------------------------------------------------------------------

std::string RoomCellText(int room, std::size_t cell) {
  // Column first, then row, both counted from 0: cell 37 is 37 % 16 = 5 and 37 / 16 = 2, shown as
  // (5,2).
  return "room " + std::to_string(room) + " cell (" + std::to_string(cell % kGridColumns) + "," +
         std::to_string(cell / kGridColumns) + ")";
}

// The header a file gets when kept.txt names none. DeriveKept compares the real header with this
// one, so changing a default changes which files need a header line.
MemoryImageHeader DefaultHeader(GameFileKind kind, const GameContents& contents) {
  MemoryImageHeader header;
  header.marker = kMemorySaveMarker;
  header.segment = FindGameFileLayout(kind).segment;
  header.offset = 0;
  switch (kind) {
    case GameFileKind::Rooms:
      header.length = static_cast<std::uint16_t>(kRoomImageLength);
      break;
    case GameFileKind::EgaTiles:
    case GameFileKind::CgaTiles: {
      const TileSheet& sheet = kind == GameFileKind::EgaTiles ? contents.egaTiles : contents.cgaTiles;
      // The map is ordered by record number, so its last entry is the highest record. The check
      // for an empty sheet must come first, because rbegin() of an empty map cannot be read.
      const int highest = sheet.tiles.empty() ? 0 : sheet.tiles.rbegin()->first;
      // The image runs to the end of the highest record in the sheet but has at least
      // kLowestRecordCount records. A highest record of 20 gives 21 records; a highest of 5, or no
      // tiles, gives 17.
      header.length = static_cast<std::uint16_t>(kRecordSize * static_cast<std::size_t>(std::max(kLowestRecordCount, highest + 1)));
      break;
    }
    case GameFileKind::Title:
      header.length = static_cast<std::uint16_t>(kTitleImageLength);
      break;
    case GameFileKind::Glyphs:
      break;
  }
  return header;
}

// Writes each cell's code as two bytes, low byte first, at a fixed position, and does not consult
// the header. Expects `out` to have its final size already, because that size decides which codes
// are cut off.
void BuildRooms(const GameContents& contents, BuiltFile& out) {
  for (int room = 1; room <= kRoomCount; ++room) {
    const RoomGrid& grid = contents.rooms[static_cast<std::size_t>(room - 1)];
    for (std::size_t cell = 0; cell < grid.size(); ++cell) {
      // Room numbers start at 1 and the offset uses the number itself, so room 1 begins one whole
      // block after the header. The block before it is left unmarked, and a kept patch may fill
      // it. DecodeGameFile computes the same position and must change together with this line.
      const std::size_t at = kHeaderSize + kRoomBlockSize * static_cast<std::size_t>(room) + kRoomCodesOffset + 2 * cell;
      // The conversion keeps the bit pattern of negative codes: -2 becomes 0xFFFE and is written
      // as FE FF.
      const auto word = static_cast<std::uint16_t>(grid[cell]);
      for (std::size_t b = 0; b < 2; ++b) {
        const auto value = static_cast<std::uint8_t>(word >> (8 * b));
        // The test is made for each byte, as a file of odd size can end between the two halves of
        // a code.
        if (at + b < out.bytes.size()) {
          out.bytes[at + b] = value;
          out.used[at + b] = true;
        } else if (value != 0) {
          // The viewer reads bytes past the end as 0, so only zero codes may be cut off.
          Fail(kBadRequest, "VORN.ROO: " + RoomCellText(room, cell) + " has code " + std::to_string(grid[cell]) +
                                " but the file size kept in kept.txt (" + std::to_string(out.bytes.size()) +
                                " bytes) ends the file before it");
        }
      }
    }
  }
}

// `header` is the one the file will carry, kept or default, and limits where blocks may lie.
// `defaults` comes from the contents and says how many records get a block. The caller has made
// `out` large enough for the whole image that `header` announces.
void BuildTiles(GameFileKind kind, const TileSheet& sheet, const MemoryImageHeader& header,
                const MemoryImageHeader& defaults, BuiltFile& out) {
  const DisplayMode mode = TileSheetMode(kind);
  const std::string_view name = FindGameFileLayout(kind).name;
  const std::size_t blockSize = TileBlockSize(mode);
  const std::size_t length = header.length;
  const std::size_t records = defaults.length / kRecordSize;
  // All records are checked before the first is written. The range test has to precede the length
  // test, because a negative record number converted to size_t would turn into a huge offset.
  for (const auto& [record, tile] : sheet.tiles) {
    if (record < 0 || record >= kTileRecordLimit) {
      Fail(kBadRequest, std::string(name) + ": record " + std::to_string(record) + " lies outside the records 0 ... " +
                            std::to_string(kTileRecordLimit - 1) + " the viewer loads");
    }
    if (kRecordSize * static_cast<std::size_t>(record) + blockSize > length) {
      Fail(kBadRequest, std::string(name) + ": record " + std::to_string(record) +
                            " lies past the image length kept in kept.txt (" + std::to_string(length) + " bytes)");
    }
  }
  // Records beyond the default count stay zero and unmarked even when a kept header announces a
  // longer image, so their bytes can come from patches.
  for (std::size_t record = 0; record < records; ++record) {
    const std::size_t start = kRecordSize * record;
    // A kept length may be shorter than the default and leave no room for the last blank records.
    // No tile of the sheet is lost by stopping, since the loop above has already refused tiles
    // that do not fit.
    if (start + blockSize > length) break;
    const auto block = std::span(out.bytes).subspan(kHeaderSize + start, blockSize);
    const auto tile = sheet.tiles.find(static_cast<int>(record));
    if (tile == sheet.tiles.end()) {
      // A blank record: a 16 x 16 block of colour 0, harmless should anything put it. Not used: a
      // kept patch may replace it with whatever the record held.
      EncodeTile(mode, TileGrid{}, block);
      continue;
    }
    EncodeTile(mode, tile->second, block);
    // Only the block is marked. Bytes between the end of the block and the end of its record stay
    // free for patches.
    std::fill_n(out.used.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + start), blockSize, true);
  }
}

// Fills the image through the addresses the header loads it to, so an offset of 80 puts the byte
// for address 80 first in the file. `covered` remembers which addresses were reached, so that a
// picture the header cannot carry is refused and not silently lost.
void BuildTitle(const TitlePicture& title, const MemoryImageHeader& header, BuiltFile& out) {
  const auto memory = TitleMemory(title);
  std::array<bool, kCgaMemorySize> covered{};
  // With another segment no byte reaches the display memory. An all-black title still passes, as
  // the loop below complains only about pixels that are not 0.
  if (header.segment == kCgaSegment) {
    for (std::size_t i = 0; i < header.length; ++i) {
      const std::size_t address = header.offset + i;
      // Image bytes that fall past the display memory or into its hidden parts stay 0 and
      // unmarked, and so remain open to patches.
      if (address >= kCgaMemorySize || !IsVisibleCgaByte(address)) continue;
      out.bytes[kHeaderSize + i] = memory[address];
      out.used[kHeaderSize + i] = true;
      covered[address] = true;
    }
  }
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // Black needs no byte, because DecodeGameFile starts from zeroed memory and sees colour 0
      // wherever nothing was loaded.
      if (title[static_cast<std::size_t>(y * kScreenWidth + x)] != 0 && !covered[CgaByteOffset(x, y)]) {
        Fail(kBadRequest, "VORN.TIT: the title's pixel (" + std::to_string(x) + "," + std::to_string(y) +
                              ") is not black, but the header kept in kept.txt loads no byte to it");
      }
    }
  }
}

// Quotes protect what the unquoted form would lose: a comma, which ParseGlyphLines refuses outside
// quotes, and blanks at the ends, which it trims. So x,y becomes "x,y" while xy stays as it is. An
// empty glyph gives an empty line, and the empty() test keeps front() and back() from being called
// on it.
std::string GlyphItemText(const std::string& glyph) {
  const bool needsQuotes =
      glyph.find(',') != std::string::npos ||
      (!glyph.empty() && (glyph.front() == ' ' || glyph.front() == '\t' || glyph.front() == '"' || glyph.back() == ' '));
  return needsQuotes ? "\"" + glyph + "\"" : glyph;
}

// Has two outcomes that the caller tells apart by `used`: a zeroed file with no byte marked, to be
// filled from patches, or newly written text with each byte marked.
BuiltFile BuildGlyphs(const GameContents& contents, const KeptBytes& kept) {
  BuiltFile out;
  // A matching hash without a kept size is not enough, as the length of the old file would be
  // unknown; the text is then written anew.
  if (kept.glyphsHash && *kept.glyphsHash == GlyphsHash(contents.glyphs) && kept.size) {
    // The glyphs are the ones unpack read: give back that file as it was.
    out.bytes.assign(*kept.size, 0);
    out.used.assign(*kept.size, false);
    return out;
  }
  std::string text;
  // Each glyph adds at least the two line-end bytes, so the text is not empty even when all glyphs
  // are. BuildGameFile depends on this when it looks at used[0].
  for (const std::string& glyph : contents.glyphs) text += GlyphItemText(glyph) + "\r\n";
  out.bytes.assign(text.begin(), text.end());
  out.used.assign(out.bytes.size(), true);
  return out;
}

// Has to run after the contents are written, since `used` must be complete by then. A patch over a
// used byte is refused even if it holds the same value, so each byte has one source.
void ApplyPatches(std::string_view name, const KeptBytes& kept, BuiltFile& out) {
  for (const auto& [offset, bytes] : kept.patches) {
    if (offset + bytes.size() > out.bytes.size()) {
      Fail(kBadRequest, "kept.txt: " + std::string(name) + " bytes at " + Hex(offset, 4) + " reach past the file's " +
                            std::to_string(out.bytes.size()) + " bytes");
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (out.used[offset + i]) {
        Fail(kBadRequest, "kept.txt: " + std::string(name) + " bytes at " + Hex(offset, 4) + " cover byte " +
                              Hex(offset + i, 4) + ", which the sources give");
      }
      out.bytes[offset + i] = bytes[i];
    }
  }
}

// ---- Source text ---------------------------------------------------------------------------------

std::string QuoteCharacter(char32_t c);

// The code points of one line; fails naming the byte where the UTF-8 breaks.
std::vector<char32_t> DecodeUtf8(const SourceText& source, std::size_t line) {
  const std::string& text = source.lines[line - 1];
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // Number of bytes that follow the lead byte, told from its top bits: 0x41 gives 0, 0xC3 gives
    // 1, 0xE2 gives 2, 0xF0 gives 3. A byte from 0x80 to 0xBF cannot start a character and gives
    // -1.
    const int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    // For a longer character the last byte must still lie inside the line: a two-byte lead in the
    // final position has i + 1 equal to the size and fails. The added 1 for single bytes keeps
    // this test from refusing an ASCII character at the end.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size() + (extra == 0)) {
      FailSource(source, line, out.size() + 1, "not UTF-8 text");
    }
    // The mask leaves the payload bits of the lead byte: 5 for one following byte, 4 for two, 3
    // for three. C3 A9 thus gives 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t c = extra == 0 ? b : static_cast<char32_t>(b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) FailSource(source, line, out.size() + 1, "not UTF-8 text");
      c = (c << 6) | (next & 0x3F);
    }
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

// The inverse of DecodeUtf8 for one character. 0xE9 is below 0x800 and becomes 0xC0 | 3 and 0x80 |
// 0x29, that is C3 A9.
std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string QuoteCharacter(char32_t c) { return "'" + EncodeUtf8(c) + "'"; }

bool IsBlank(char32_t c) { return c == ' ' || c == '\t'; }

// One legend entry, "CHARACTER CODE [note]", from the code points of a line.
std::pair<char32_t, std::int16_t> ParseLegendLine(const SourceText& source, std::size_t line,
                                                  const std::vector<char32_t>& cells) {
  // `cells` must not be empty. ParseLegend and ParseRoomMap ensure this by skipping lines of
  // nothing but blanks before they call.
  const char32_t c = cells[0];
  if (IsBlank(c)) FailSource(source, line, 1, "a legend line starts with its map character, not a blank");
  std::size_t at = 1;
  if (at >= cells.size() || !IsBlank(cells[at])) {
    FailSource(source, line, at + 1, "a blank and the tile code must follow the map character");
  }
  while (at < cells.size() && IsBlank(cells[at])) ++at;
  const std::size_t numberStart = at;
  std::string number;
  // Characters outside ASCII become '?', which is no digit, so the number check below refuses
  // them. The code ends at the next blank, and whatever follows is the note, which is ignored.
  for (; at < cells.size() && !IsBlank(cells[at]); ++at) number += static_cast<char>(cells[at] < 0x80 ? cells[at] : '?');
  int value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  // from_chars stops at the first character it cannot use, so the end pointer is compared as well:
  // "12x" would otherwise pass as 12. It takes a minus sign but no plus sign.
  if (number.empty() || result.ec != std::errc() || result.ptr != number.data() + number.size() || value < -32768 ||
      value > 32767) {
    FailSource(source, line, numberStart + 1, "the tile code must be a whole number from -32768 to 32767");
  }
  return {c, static_cast<std::int16_t>(value)};
}

// Carriage returns need no mention here because SplitSourceText has already removed the one at the
// end of a line.
bool IsEmptyLine(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// Characters unpack gives codes that the legend has no character for: letters first.
std::vector<char32_t> LocalCharacterPool(const Legend& legend) {
  std::vector<char32_t> pool;
  auto add = [&](char32_t first, char32_t last) {
    for (char32_t c = first; c <= last; ++c) {
      // 0xD7 and 0xF7 are the multiplication and division signs, which stand among the letters of
      // this range. Characters of the legend are left out because ParseRoomMap refuses a local
      // definition of one.
      if (c != 0xD7 && c != 0xF7 && !legend.contains(c)) pool.push_back(c);
    }
  };
  add('A', 'Z');
  add('a', 'z');
  add(0xC0, 0x24F);  // Latin-1 Supplement and Latin Extended-A and -B letters
  return pool;
}

}  // namespace

// ---- Layout helpers ------------------------------------------------------------------------------

const GameFileLayout& FindGameFileLayout(GameFileKind kind) {
  // The result refers to an entry of the table itself, so callers may hold on to it. A kind that
  // is not in the table yields the first entry instead of a failure.
  for (const GameFileLayout& layout : kGameFileTable) {
    if (layout.kind == kind) return layout;
  }
  return kGameFileTable[0];
}

// Meant for the two tile kinds; each kind other than EgaTiles yields Cga4.
DisplayMode TileSheetMode(GameFileKind kind) {
  return kind == GameFileKind::EgaTiles ? DisplayMode::Ega16 : DisplayMode::Cga4;
}

std::size_t TileBlockSize(DisplayMode mode) { return ImageBlockSize(mode, kTileSize, kTileSize); }

// The width field counts the bits of one plane's row: 16 for Ega16 with 1 bit a pixel, 32 for Cga4
// with 2. DecodeGameFile uses the difference to tell blocks of this mode from other data.
std::uint16_t TileWidthBits(DisplayMode mode) { return mode == DisplayMode::Ega16 ? kTileSize : 2 * kTileSize; }

// Fields are stored low byte first, so the bytes 34 12 read as 0x1234. The range is checked before
// any byte is touched, and `code` lets the caller choose the failure code. The result has 32 bits,
// which limits a field to 4 bytes.
std::uint32_t ReadField(std::span<const std::uint8_t> bytes, std::size_t base, const ByteField& field,
                        std::string_view what, int code) {
  if (base + field.offset + field.size > bytes.size()) {
    Fail(code, std::string(what) + ": ends at byte " + std::to_string(bytes.size()) + ", inside the " +
                   std::string(field.name) + " field at byte " + std::to_string(base + field.offset));
  }
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < field.size; ++i) value |= static_cast<std::uint32_t>(bytes[base + field.offset + i]) << (8 * i);
  return value;
}

// Unlike ReadField it checks no bounds, so the caller must supply a span that reaches past the
// field. Bits of `value` above the field's size are dropped.
void WriteField(std::span<std::uint8_t> bytes, std::size_t base, const ByteField& field, std::uint32_t value) {
  for (std::size_t i = 0; i < field.size; ++i) bytes[base + field.offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Checks only that the header itself is present. Whether the announced image is there too is left
// to MemoryImageBytes, which lets DeriveKept read the header of a file that is cut short.
MemoryImageHeader ReadMemoryImageHeader(std::span<const std::uint8_t> file, std::string_view what) {
  if (file.size() < kHeaderSize) {
    Fail(kFileTooShort, std::string(what) + ": " + std::to_string(file.size()) +
                            " bytes, shorter than the 7-byte memory-image header");
  }
  MemoryImageHeader header;
  header.marker = static_cast<std::uint8_t>(ReadField(file, 0, kHeaderMarker, what, kFileTooShort));
  header.segment = static_cast<std::uint16_t>(ReadField(file, 0, kHeaderSegment, what, kFileTooShort));
  header.offset = static_cast<std::uint16_t>(ReadField(file, 0, kHeaderOffset, what, kFileTooShort));
  header.length = static_cast<std::uint16_t>(ReadField(file, 0, kHeaderLength, what, kFileTooShort));
  return header;
}

void WriteMemoryImageHeader(std::span<std::uint8_t> file, const MemoryImageHeader& header) {
  WriteField(file, 0, kHeaderMarker, header.marker);
  WriteField(file, 0, kHeaderSegment, header.segment);
  WriteField(file, 0, kHeaderOffset, header.offset);
  WriteField(file, 0, kHeaderLength, header.length);
}

// Returns a view into `file`, which must outlive it. `header` should have been read from the same
// file, as the failure text assumes at least the header bytes are there. Extra bytes after the
// image are allowed and left out of the view.
std::span<const std::uint8_t> MemoryImageBytes(std::span<const std::uint8_t> file, const MemoryImageHeader& header,
                                               std::string_view what) {
  if (file.size() < kHeaderSize + header.length) {
    Fail(kFileTooShort, std::string(what) + ": the header announces " + std::to_string(header.length) +
                            " image bytes, the file holds " + std::to_string(file.size() - kHeaderSize) +
                            " after the header");
  }
  return file.subspan(kHeaderSize, header.length);
}

bool IsNothingKept(const KeptBytes& kept) {
  return !kept.header && !kept.size && kept.patches.empty() && !kept.glyphsHash;
}

const KeptBytes& KeptFor(const Kept& kept, std::string_view name) {
  // Static so that the reference returned for an absent name stays valid. A reference to a found
  // entry lives only as long as `kept` and that entry do.
  static const KeptBytes kNothingKept;
  const auto it = kept.files.find(name);
  return it == kept.files.end() ? kNothingKept : it->second;
}

// ---- Building and decoding -----------------------------------------------------------------------

BuiltFile BuildGameFile(GameFileKind kind, const GameContents& contents, const KeptBytes& kept) {
  const std::string_view name = FindGameFileLayout(kind).name;
  if (kind == GameFileKind::Glyphs) {
    BuiltFile out = BuildGlyphs(contents, kept);
    // Freshly written glyph text has its first byte marked, the zeroed kept file does not. An
    // empty kept file has no first byte, hence the test for empty() before it.
    if (!out.used.empty() && out.used[0]) return out;  // glyphs changed: the kept bytes no longer apply
    ApplyPatches(name, kept, out);
    return out;
  }
  const MemoryImageHeader defaults = DefaultHeader(kind, contents);
  const MemoryImageHeader header = kept.header.value_or(defaults);
  // A kept header without a kept size still sets the size, through its length field.
  const std::size_t size = kept.size.value_or(kHeaderSize + header.length);
  if (kind != GameFileKind::Rooms && size < kHeaderSize + header.length) {
    // The viewer would refuse such a file (code 54); the room file's header is never read.
    Fail(kBadRequest, "kept.txt: " + std::string(name) + " size " + std::to_string(size) +
                          " is shorter than the 7 header bytes and the " + std::to_string(header.length) +
                          " image bytes its header announces");
  }
  BuiltFile out;
  const std::size_t canonical = kind == GameFileKind::Rooms ? kHeaderSize + kRoomImageLength : size;
  // The header is written before the room file is cut to size, so the buffer must hold at least
  // the full room image for that moment. With a kept size of 3, all 7 header bytes are written and
  // the first 3 survive the resize below.
  out.bytes.assign(std::max(size, canonical), 0);
  out.used.assign(out.bytes.size(), false);
  WriteMemoryImageHeader(out.bytes, header);
  // Marking the header means patches cannot touch it; a different header has to come from the kept
  // header line.
  std::fill_n(out.used.begin(), kHeaderSize, true);
  if (kind == GameFileKind::Rooms) {
    out.bytes.resize(size);
    out.used.resize(size);
    BuildRooms(contents, out);
  } else if (kind == GameFileKind::Title) {
    BuildTitle(contents.title, header, out);
  } else {
    BuildTiles(kind, kind == GameFileKind::EgaTiles ? contents.egaTiles : contents.cgaTiles, header, defaults, out);
  }
  // Comes last, when the contents have claimed their bytes and the rest may still be set.
  ApplyPatches(name, kept, out);
  return out;
}

// Changes only the member that belongs to `kind`, so a full GameContents is gathered by one call
// for each file, with the glyphs coming from ReadGlyphItems.
void DecodeGameFile(GameFileKind kind, std::span<const std::uint8_t> file, GameContents& contents,
                    std::string_view what) {
  switch (kind) {
    case GameFileKind::Rooms:
      // The viewer reads the codes by position, bytes past the end as 0; the header is not read.
      for (int room = 1; room <= kRoomCount; ++room) {
        RoomGrid& grid = contents.rooms[static_cast<std::size_t>(room - 1)];
        for (std::size_t cell = 0; cell < grid.size(); ++cell) {
          const std::size_t at = kHeaderSize + kRoomBlockSize * static_cast<std::size_t>(room) + kRoomCodesOffset + 2 * cell;
          const std::uint16_t low = at < file.size() ? file[at] : 0;
          const std::uint16_t high = at + 1 < file.size() ? file[at + 1] : 0;
          // Joins low and high byte and reads the result as signed: FE FF gives 0xFFFE, which is
          // -2.
          grid[cell] = static_cast<std::int16_t>(low | (high << 8));
        }
      }
      return;
    case GameFileKind::EgaTiles:
    case GameFileKind::CgaTiles: {
      const DisplayMode mode = TileSheetMode(kind);
      const auto image = MemoryImageBytes(file, ReadMemoryImageHeader(file, what), what);
      TileSheet& sheet = kind == GameFileKind::EgaTiles ? contents.egaTiles : contents.cgaTiles;
      // Drops tiles of an earlier decode, which would otherwise remain for records this file
      // leaves blank.
      sheet.tiles.clear();
      const std::size_t blockSize = TileBlockSize(mode);
      for (int record = 0; record < kTileRecordLimit; ++record) {
        const std::size_t start = kRecordSize * static_cast<std::size_t>(record);
        // Records lie in rising order, so once one does not fit, no later one can. Bytes behind it
        // are left to DeriveKept.
        if (start + blockSize > image.size()) break;
        const auto block = image.subspan(start, blockSize);
        // Records that are not 16 x 16 blocks of this mode are no tiles: kept.txt keeps their bytes.
        if (ReadField(block, 0, kBlockWidthBits, what, kFileTooShort) != TileWidthBits(mode) ||
            ReadField(block, 0, kBlockHeight, what, kFileTooShort) != kTileSize) {
          continue;
        }
        const TileGrid tile = DecodeTile(mode, block);
        // A tile of colour 0 throughout counts as blank and gets no entry. BuildTiles writes the
        // same block for a blank record within the default count, so dropping it loses nothing.
        if (std::any_of(tile.begin(), tile.end(), [](std::uint8_t c) { return c != 0; })) sheet.tiles[record] = tile;
      }
      return;
    }
    case GameFileKind::Title: {
      const MemoryImageHeader header = ReadMemoryImageHeader(file, what);
      const auto image = MemoryImageBytes(file, header, what);
      std::array<std::uint8_t, kCgaMemorySize> memory{};
      if (header.segment == kCgaSegment) {
        // Image byte i belongs at address offset + i. Bytes past the end of the display memory are
        // passed over, and addresses the image does not reach stay 0, which is black.
        for (std::size_t i = 0; i < image.size() && header.offset + i < kCgaMemorySize; ++i) memory[header.offset + i] = image[i];
      }
      for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
          contents.title[static_cast<std::size_t>(y * kScreenWidth + x)] =
              static_cast<std::uint8_t>((memory[CgaByteOffset(x, y)] >> (6 - 2 * (x % 4))) & 3);
        }
      }
      return;
    }
    case GameFileKind::Glyphs:
      Fail(kBadRequest, std::string(what) + ": read with ReadGlyphItems");
  }
}

// Reads the items in file order, so the first belongs to 'a'. The file number is local to the
// table made here and links the open with the reads.
std::array<std::string, kGlyphCount> ReadGlyphItems(const std::filesystem::path& directory, std::string_view name) {
  FileTable files;
  files.directory = directory;
  constexpr int kNumber = 1;
  OpenTextFile(files, name, kNumber);
  std::array<std::string, kGlyphCount> items;
  for (std::string& item : items) item = ReadTextItem(files, kNumber);
  CloseAllFiles(files);
  return items;
}

// Works by trial: it settles header and size first, builds the file with them, and turns the
// remaining differences into patches. `contents` must have been decoded from this same `file`,
// otherwise a used byte differs and the call fails.
KeptBytes DeriveKept(GameFileKind kind, std::span<const std::uint8_t> file, const GameContents& contents) {
  const std::string_view name = FindGameFileLayout(kind).name;
  KeptBytes kept;
  if (kind == GameFileKind::Glyphs) {
    // `kept` is still empty here, so this builds the file as plain text from the glyphs. If that
    // already equals the real file, nothing need be kept.
    const BuiltFile canonical = BuildGameFile(kind, contents, kept);
    if (std::equal(canonical.bytes.begin(), canonical.bytes.end(), file.begin(), file.end())) return kept;
    // Size and hash together make the later build return zeroed, unmarked bytes, so the nonzero
    // bytes of the file all end up in patches.
    kept.size = file.size();
    kept.glyphsHash = GlyphsHash(contents.glyphs);
  } else {
    std::array<std::uint8_t, kHeaderSize> headerBytes{};
    // A file shorter than the header is filled up with zeros, so reading the header cannot fail
    // here. A room file of 3 bytes gets offset 0 and length 0, and its size of 3 differs from 7 +
    // 0 and is kept.
    std::copy_n(file.begin(), std::min(file.size(), kHeaderSize), headerBytes.begin());
    const MemoryImageHeader header = ReadMemoryImageHeader(headerBytes, name);
    if (!SameHeader(header, DefaultHeader(kind, contents))) kept.header = header;
    if (file.size() != kHeaderSize + header.length) kept.size = file.size();
  }
  const BuiltFile built = BuildGameFile(kind, contents, kept);
  // The loop below indexes the built file by positions of the real one, so the two sizes must
  // agree first.
  if (built.bytes.size() != file.size()) Fail(kBadRequest, std::string(name) + ": cannot reproduce the file's size");
  for (std::size_t i = 0; i < file.size();) {
    if (built.bytes[i] == file[i]) {
      ++i;
      continue;
    }
    // Patches may not cover a used byte, so a difference here cannot be kept and means that the
    // contents do not describe this file.
    if (built.used[i]) Fail(kBadRequest, std::string(name) + ": cannot reproduce byte " + Hex(i, 4));
    // One line takes the unused bytes from here on, equal ones between included, so that noise
    // of a few bytes does not become a line each; bytes that already match end it.
    const std::size_t start = i;
    // One past the last differing byte seen so far, which trims equal bytes from the end of the
    // patch. If bytes 100, 110 and 140 differ, the window runs from 100 to 131, `end` becomes 111
    // and the patch holds 11 bytes; 140 starts the next one.
    std::size_t end = i;
    while (i < file.size() && !built.used[i] && i - start < kPatchLineBytes) {
      if (built.bytes[i] != file[i]) end = i + 1;
      ++i;
    }
    kept.patches[start] = std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(start),
                                                    file.begin() + static_cast<std::ptrdiff_t>(end));
    // Goes back to the end of the patch, since the window may have run on over bytes that matched.
    i = end;
  }
  // Builds once more with the patches in place, so a result is returned only if it gives back the
  // file byte for byte.
  const BuiltFile check = BuildGameFile(kind, contents, kept);
  if (!std::equal(check.bytes.begin(), check.bytes.end(), file.begin(), file.end())) {
    Fail(kBadRequest, std::string(name) + ": cannot reproduce the file");
  }
  return kept;
}

// ---- Source text formats -------------------------------------------------------------------------

SourceText SplitSourceText(std::string name, std::string_view text) {
  SourceText source{std::move(name), {}};
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    source.lines.emplace_back(line);
    start = end + 1;
  }
  return source;
}

void FailSource(const SourceText& source, std::size_t line, std::size_t column, const std::string& why) {
  std::string where = source.name;
  if (line > 0) where += ":" + std::to_string(line);
  if (line > 0 && column > 0) where += ":" + std::to_string(column);
  Fail(kBadRequest, where + ": " + why);
}

// Characters must be unique but codes need not be. If several share a code, RenderRoomMap writes
// the one it meets first.
Legend ParseLegend(const SourceText& source) {
  Legend legend;
  for (std::size_t line = 1; line <= source.lines.size(); ++line) {
    if (IsEmptyLine(source.lines[line - 1])) continue;
    const auto [c, code] = ParseLegendLine(source, line, DecodeUtf8(source, line));
    if (!legend.emplace(c, code).second) FailSource(source, line, 1, QuoteCharacter(c) + " is already in the legend");
  }
  return legend;
}

// Must stay readable by ParseLegend: a character, blanks, a code, then a note that is ignored.
// Adding a character here also takes it out of LocalCharacterPool when this legend is in use.
std::string DefaultLegendText() {
  return ".  0  floor: nothing is drawn\n"
         "#  1  wall: record 13, or record 16 in the rooms of the second wall style (6-10, 15-20)\n"
         "+  2  door: record 8\n"
         "~  3  water: record 12\n"
         ",  4  moss: record 14\n"
         "O  5  pillar: record 15\n"
         "$  6  chest: record 6\n"
         "!  7  torch: record 2\n"
         ":  8  hidden wall: nothing, or the hidden-wall overlay with switch 1\n"
         "%  9  walk-through wall: record 13, or the dotted overlay with switch 2\n"
         "^  10 spikes: record 1\n"
         "*  11 gold: record 0\n"
         "&  12 gold, second code: record 0 as well\n";
}

RoomGrid ParseRoomMap(const SourceText& source, const Legend& legend) {
  if (source.lines.size() < static_cast<std::size_t>(kGridRows)) {
    FailSource(source, source.lines.size() + 1, 0,
               "the map ends after " + std::to_string(source.lines.size()) + " rows; a room is 12 rows of 16 cells");
  }
  // Characters defined below the map hold for this room alone. They are read before the map so
  // that the rows above can use them. Repeating a character of the shared legend is refused even
  // if the code is the same.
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
    const auto cells = DecodeUtf8(source, line);
    // Widths are counted in decoded characters, not bytes, so a letter of two bytes still fills
    // one cell. Both width tests must pass before the cells are stored, or a long row would run
    // into the next one.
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
      auto it = legend.find(c);
      if (it == legend.end()) it = local.find(c);
      if (it == local.end()) {
        FailSource(source, line, column + 1,
                   QuoteCharacter(c) + " is neither in the legend nor defined below the map");
      }
      grid[row * kGridColumns + column] = it->second;
    }
  }
  return grid;
}

// Writes what ParseRoomMap reads: 12 rows, and if the room has codes the legend lacks, an empty
// line and their definitions. With the default legend a first unknown code 40 is drawn as 'A', and
// "A 40" follows below the map.
std::string RenderRoomMap(const RoomGrid& room, const Legend& legend) {
  std::map<std::int16_t, char32_t> characters;
  // emplace leaves an existing entry alone, so a code with several characters is drawn with one of
  // them throughout.
  for (const auto& [c, code] : legend) characters.emplace(code, c);
  const std::vector<char32_t> pool = LocalCharacterPool(legend);
  std::vector<std::pair<char32_t, std::int16_t>> local;
  std::string map;
  for (std::size_t cell = 0; cell < room.size(); ++cell) {
    auto it = characters.find(room[cell]);
    if (it == characters.end()) {
      // A room has 192 cells, far fewer than the pool's characters.
      const char32_t c = pool[local.size()];
      local.emplace_back(c, room[cell]);
      // Entering the new character here makes later cells with the same code reuse it, so each
      // code is defined once.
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
  const std::size_t rows = source.lines.size();
  if (rows != static_cast<std::size_t>(kTileSize)) {
    FailSource(source, std::min<std::size_t>(rows, kTileSize) + 1, 0,
               "the tile has " + std::to_string(rows) + " rows; tiles are 16 x 16 pixels");
  }
  const int largest = LargestColour(mode);
  TileGrid tile{};
  for (std::size_t r = 0; r < rows; ++r) {
    const std::string& text = source.lines[r];
    if (text.size() != static_cast<std::size_t>(kTileSize)) {
      FailSource(source, r + 1, std::min<std::size_t>(text.size(), kTileSize) + 1,
                 "the row has " + std::to_string(text.size()) + " pixels; tiles are 16 x 16 pixels");
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      // Stays -1 if no form below matches, which sets a wrong character apart from a colour that
      // is a proper digit but too large for the mode.
      int value = -1;
      if (c == '.') value = 0;
      if (c >= '0' && c <= '9') value = c - '0';
      if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
      if (value < 0) FailSource(source, r + 1, i + 1, std::string("'") + c + "' is not a colour: '.' or a hex digit");
      if (value > largest) {
        FailSource(source, r + 1, i + 1,
                   "colour " + std::to_string(value) + " is above " + std::to_string(largest) + ", the largest of the " +
                       (mode == DisplayMode::Ega16 ? "16" : "4") + "-colour mode");
      }
      tile[r * kTileSize + i] = static_cast<std::uint8_t>(value);
    }
  }
  return tile;
}

std::string RenderTileGrid(const TileGrid& tile) {
  // Colour 0 is written as '.', so the digits start with it. ParseTileGrid takes '.' and '0'
  // alike, and the mask below keeps the index within the 16 digits.
  static constexpr char kDigits[] = ".123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < tile.size(); ++i) {
    text += kDigits[tile[i] & 15];
    if (i % kTileSize == kTileSize - 1) text += '\n';
  }
  return text;
}

// Accepts '.' or 0 for black and 1 to 3 for the rest. The row count and each width are checked
// before pixels are stored, so the index stays inside the picture.
TitlePicture ParseTitleGrid(const SourceText& source) {
  if (source.lines.size() != static_cast<std::size_t>(kScreenHeight)) {
    FailSource(source, std::min<std::size_t>(source.lines.size(), kScreenHeight) + 1, 0,
               "the picture has " + std::to_string(source.lines.size()) + " rows; the title is 320 x 200 pixels");
  }
  TitlePicture title{};
  for (std::size_t y = 0; y < source.lines.size(); ++y) {
    const std::string& text = source.lines[y];
    if (text.size() != static_cast<std::size_t>(kScreenWidth)) {
      FailSource(source, y + 1, std::min<std::size_t>(text.size(), kScreenWidth) + 1,
                 "the row has " + std::to_string(text.size()) + " pixels; the title is 320 x 200 pixels");
    }
    for (std::size_t x = 0; x < text.size(); ++x) {
      const char c = text[x];
      if (c != '.' && (c < '0' || c > '3')) {
        FailSource(source, y + 1, x + 1, std::string("'") + c + "' is not a colour of the 4-colour mode: '.' or 0 ... 3");
      }
      title[y * kScreenWidth + x] = static_cast<std::uint8_t>(c == '.' ? 0 : c - '0');
    }
  }
  return title;
}

// Ends each row after 320 pixels, giving the 200 lines that ParseTitleGrid expects.
std::string RenderTitleGrid(const TitlePicture& title) {
  std::string text;
  for (std::size_t i = 0; i < title.size(); ++i) {
    text += title[i] == 0 ? '.' : static_cast<char>('0' + (title[i] & 3));
    if (i % kScreenWidth == kScreenWidth - 1) text += '\n';
  }
  return text;
}

// Line n holds the glyph of the nth letter, so an empty line must stay in place; removing one
// would shift all later glyphs.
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
    if (start != std::string::npos && text[start] == '"') {
      const std::size_t close = text.find('"', start + 1);
      if (close == std::string::npos) FailSource(source, line, text.size() + 1, "the quoted glyph has no closing quote");
      const std::size_t after = text.find_first_not_of(' ', close + 1);
      if (after != std::string::npos) FailSource(source, line, after + 1, "text after the closing quote");
      // Everything between the quotes is taken as it stands, with its blanks and commas. In a line
      // of a blank, a quote, x,y and a quote, start is 1 and close is 5, so 3 characters are taken
      // from position 2.
      glyphs[line - 1] = text.substr(start + 1, close - start - 1);
      continue;
    }
    const std::size_t comma = text.find(',');
    if (comma != std::string::npos) {
      FailSource(source, line, comma + 1, "a glyph that holds a comma must be in double quotes");
    }
    start = text.find_first_not_of(" \t");
    if (start == std::string::npos) continue;  // an empty line is an empty glyph
    // Cannot fail to find a character, since the line holds one that is neither blank nor tab.
    // Leading tabs are dropped but trailing ones stay.
    const std::size_t last = text.find_last_not_of(' ');
    glyphs[line - 1] = text.substr(start, last + 1 - start);
  }
  return glyphs;
}

std::string RenderGlyphLines(const std::array<std::string, kGlyphCount>& glyphs) {
  std::string text;
  // Takes a copy, because the replacements below change the text and the caller's glyphs must stay
  // as they are.
  for (std::string glyph : glyphs) {
    // Bytes a line cannot hold; only a damaged glyph file has them, and kept.txt keeps that file.
    std::replace_if(glyph.begin(), glyph.end(), [](char c) { return c == '\r' || c == '\n' || c == 0 || c == 26; }, ' ');
    // A double quote inside a glyph would end a quoted item early when the line is read again.
    std::replace(glyph.begin(), glyph.end(), '"', '\'');
    text += GlyphItemText(glyph) + "\n";
  }
  return text;
}

// The value is stored in kept.txt and compared when the file is built, so any change to this
// calculation makes stored hashes stop matching. The added byte after each glyph keeps "ab", "c"
// apart from "a", "bc".
std::uint64_t GlyphsHash(const std::array<std::string, kGlyphCount>& glyphs) {
  // FNV-1a over the glyphs, each followed by a byte no glyph line holds.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  auto add = [&](unsigned char c) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  };
  for (const std::string& glyph : glyphs) {
    for (const char c : glyph) add(static_cast<unsigned char>(c));
    add('\n');
  }
  return hash;
}

void CheckGlyphs(const SourceText& source, const std::array<std::string, kGlyphCount>& glyphs) {
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    // A new surface and a new stroke state for each glyph, so that nothing one glyph sets can
    // affect the check of the next.
    Surface surface;
    StrokeState strokes;
    AttachStrokeState(surface, strokes);
    SetDisplayMode(surface, DisplayMode::Cga4);
    try {
      DrawStrokes(surface, strokes, glyphs[i]);
    } catch (const Failure& failure) {
      // The interpreter is the judge of a glyph: its code 5 is a bad source line, not a failure of pack.
      if (failure.code() != kBadRequest) throw;
      FailSource(source, i + 1, 0,
                 std::string("the glyph of '") + static_cast<char>('a' + i) + "' is not a valid stroke string: " +
                     failure.what());
    }
  }
}

// Lines may come in any order and add to the entry of the file they name. A repeated header, size
// or glyphs line replaces the earlier value, while patches that overlap are refused.
Kept ParseKept(const SourceText& source) {
  Kept kept;
  for (std::size_t line = 1; line <= source.lines.size(); ++line) {
    const std::string& text = source.lines[line - 1];
    // The test for an empty line must come first: on such a line the search finds nothing and its
    // result is no valid index. It also ensures that words[0] exists below.
    if (IsEmptyLine(text) || text[text.find_first_not_of(" \t")] == '#') continue;
    std::vector<std::pair<std::size_t, std::string>> words;  // column, word
    for (std::size_t at = 0; at < text.size();) {
      if (text[at] == ' ' || text[at] == '\t') {
        ++at;
        continue;
      }
      const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
      words.emplace_back(at + 1, text.substr(at, end - at));
      at = end;
    }
    // Takes the index of a word. If the line has too few words, the column points just past its
    // end, where the missing one belongs.
    auto fail = [&](std::size_t word, const std::string& why) {
      FailSource(source, line, word < words.size() ? words[word].first : text.size() + 1, why);
    };
    auto number = [&](std::size_t word, int base, std::uint64_t largest) {
      if (word >= words.size()) fail(word, "a number is missing");
      const std::string& w = words[word].second;
      std::uint64_t value = 0;
      // The whole word must be used up, so "0x10" fails in base 16: reading stops at the x.
      const auto result = std::from_chars(w.data(), w.data() + w.size(), value, base);
      if (result.ec != std::errc() || result.ptr != w.data() + w.size() || value > largest) {
        fail(word, "'" + w + "' is not a " + (base == 16 ? "hex" : "decimal") + " number up to " +
                       (base == 16 ? Hex(largest, 1) : std::to_string(largest)));
      }
      return value;
    };
    const auto layout = std::find_if(kGameFileTable.begin(), kGameFileTable.end(),
                                     [&](const GameFileLayout& l) { return l.name == words[0].second; });
    if (layout == kGameFileTable.end()) fail(0, "'" + words[0].second + "' is not one of the five game files");
    KeptBytes& file = kept.files[std::string(layout->name)];
    const std::string what = words.size() > 1 ? words[1].second : "";
    const bool isGlyphs = layout->kind == GameFileKind::Glyphs;
    std::size_t expected = 0;
    if (what == "header" && !isGlyphs) {
      // Values in braces are evaluated from left to right, so the first bad or missing number is
      // the one reported.
      file.header = MemoryImageHeader{static_cast<std::uint8_t>(number(2, 16, 0xFF)),
                                      static_cast<std::uint16_t>(number(3, 16, 0xFFFF)),
                                      static_cast<std::uint16_t>(number(4, 16, 0xFFFF)),
                                      static_cast<std::uint16_t>(number(5, 16, 0xFFFF))};
      expected = 6;
    } else if (what == "size") {
      file.size = number(2, 10, 1u << 24);
      expected = 3;
    } else if (what == "glyphs" && isGlyphs) {
      file.glyphsHash = number(2, 16, ~0ull);
      expected = 3;
    } else if (what == "bytes") {
      const std::size_t offset = number(2, 16, 1u << 24);
      if (words.size() < 4) fail(3, "the bytes are missing");
      const std::string& hex = words[3].second;
      if (hex.size() % 2 != 0) fail(3, "an odd number of hex digits");
      std::vector<std::uint8_t> bytes;
      for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto result = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        if (result.ec != std::errc() || result.ptr != hex.data() + i + 2) {
          FailSource(source, line, words[3].first + i, "not a hex digit");
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
      }
      // The patches are ordered by offset and free of overlaps, so checking the two neighbours is
      // enough. With 4 bytes kept at 0x10, a new patch at 0x13 overlaps because 0x10 + 4 is
      // greater, and one at 0x14 fits. A repeated offset is caught as the next entry.
      const auto next = file.patches.lower_bound(offset);
      const bool overlapsNext = next != file.patches.end() && next->first < offset + bytes.size();
      const bool overlapsPrevious = next != file.patches.begin() && std::prev(next)->first + std::prev(next)->second.size() > offset;
      if (overlapsNext || overlapsPrevious) fail(2, "these bytes overlap bytes of an earlier line");
      file.patches[offset] = std::move(bytes);
      expected = 4;
    } else {
      fail(1, isGlyphs ? "expected size, glyphs or bytes" : "expected header, size or bytes");
    }
    if (words.size() > expected) fail(expected, "unexpected text at the end of the line");
  }
  return kept;
}

// Writes lines that ParseKept reads back, with files in the order of the table and patches by
// rising offset, so equal contents give equal text. The leading lines begin with '#', which
// ParseKept skips.
std::string RenderKept(const Kept& kept) {
  std::string text =
      "# Bytes of the game files that no reader uses, kept so that pack writes the files back as they were.\n"
      "#   FILE header MARKER SEGMENT OFFSET LENGTH   the memory-image header (hex)\n"
      "#   FILE size BYTES                            the file's length (decimal)\n"
      "#   FILE bytes OFFSET HEX                      bytes at a hex offset from the start of the file\n"
      "#   vorn.dat glyphs HASH                       the glyphs the kept vorn.dat holds; pack writes\n"
      "#                                              the file anew once glyphs.txt changes\n";
  for (const GameFileLayout& layout : kGameFileTable) {
    const auto it = kept.files.find(layout.name);
    if (it == kept.files.end()) continue;
    const KeptBytes& file = it->second;
    const std::string name(layout.name);
    if (file.header) {
      text += name + " header " + Hex(file.header->marker, 2) + " " + Hex(file.header->segment, 4) + " " +
              Hex(file.header->offset, 4) + " " + Hex(file.header->length, 4) + "\n";
    }
    if (file.size) text += name + " size " + std::to_string(*file.size) + "\n";
    if (file.glyphsHash) text += name + " glyphs " + Hex(*file.glyphsHash, 16) + "\n";
    for (const auto& [offset, bytes] : file.patches) {
      // Four digits are the minimum here; a larger offset simply gets more, and ParseKept does not
      // depend on the width.
      text += name + " bytes " + Hex(offset, 4) + " ";
      for (const std::uint8_t b : bytes) text += Hex(b, 2);
      text += "\n";
    }
  }
  return text;
}

// ---- Files of the tool ---------------------------------------------------------------------------

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  // Cleared so that the failure below does not report an error left over from an earlier call.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(FailureCodeForErrno(errno), path.string() + ": cannot open: " + std::strerror(errno));
  // The extra parentheses around the first argument keep the line from being read as a function
  // declaration. These iterators deliver raw bytes, blanks and line ends included.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) Fail(FailureCodeForErrno(errno), path.string() + ": cannot read: " + std::strerror(errno));
  return bytes;
}

// Hands the bytes over unchanged: line ends are left to SplitSourceText and UTF-8 to DecodeUtf8.
std::string ReadFileText(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  WriteFileAtomically(path, bytes);
}

void WriteFileText(const std::filesystem::path& path, std::string_view text) {
  // Views the characters as bytes without copying them, and line feeds go to the file as they are
  // on each platform.
  WriteFileBytes(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace vorn
