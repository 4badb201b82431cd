// The one description of the game's five file layouts, shared by `pack` (sources -> files) and
// `unpack` (files -> sources), and of the source folder's text formats.
//
// Game files (all words 16-bit little-endian):
// - VORN.ROO: memory-image header, then 26 blocks of 386 bytes; block n (1 ... 25) is room n: one
//   word no reader uses, then 12 rows x 16 columns of signed tile codes. Block 0 is never read.
// - VORN.EGA / VORN.CGA: memory-image header, then image records 138 bytes apart, each starting with
//   a 16 x 16 image block in the mode's layout (132 bytes Ega16, 68 bytes Cga4). The viewer loads the
//   first 9386 image bytes, so records 0 ... 67 are the ones that can hold a whole tile.
// - VORN.TIT: memory-image header (segment B800h, offset 0), then the 16384 bytes of the Cga4
//   display memory.
// - vorn.dat: 26 text items, one per line ending in CR LF, quoted when the item needs it.
//
// Bytes that no reader of the viewer uses (header fields of the room file, room blocks' first
// words, block 0, record bytes after the image block, bytes after the image, the odd size of a
// file) are not in the sources: they are `Kept` values, stored in the source folder's kept.txt so
// that unpack followed by pack gives the same bytes. A kept patch may never cover a byte a reader
// uses, so editing the sources always takes effect.
//
// Failures: readers of game files fail with the viewer's codes (54 for a memory image shorter than
// its header says); readers of source text fail with code 5 and a "file:line:column: why" message.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/Files.h"
#include "display/Surface.h"
#include "viewer/RoomView.h"
#include "viewer/Viewer.h"

namespace vorn {

// ---- Binary layouts ------------------------------------------------------------------------------

// A field of a fixed layout: where it lies from the start of its record and how many bytes it has.
struct ByteField {
  std::string_view name;
  std::size_t offset;
  std::size_t size;
};

// The memory-image header.
inline constexpr ByteField kHeaderMarker{"marker", 0, 1};
inline constexpr ByteField kHeaderSegment{"segment", 1, 2};
inline constexpr ByteField kHeaderOffset{"offset", 3, 2};
inline constexpr ByteField kHeaderLength{"length", 5, 2};
inline constexpr std::array<ByteField, 4> kHeaderFields{kHeaderMarker, kHeaderSegment, kHeaderOffset, kHeaderLength};

// The image-block header at the start of every tile record.
inline constexpr ByteField kBlockWidthBits{"width in bits", 0, 2};
inline constexpr ByteField kBlockHeight{"height", 2, 2};
inline constexpr std::size_t kBlockHeaderSize = 4;

// A room block of VORN.ROO.
inline constexpr ByteField kRoomUnusedWord{"unused first word", 0, 2};
inline constexpr std::size_t kRoomCodesOffset = 2;  // 192 codes follow, row-major
inline constexpr std::size_t kRoomBlockSize = 386;
inline constexpr std::size_t kRoomBlocks = 26;  // block 0 and rooms 1 ... 25
inline constexpr std::size_t kRoomImageLength = kRoomBlockSize * kRoomBlocks;  // 10036

inline constexpr int kTileSize = 16;
inline constexpr int kTileRecordLimit = 68;  // records 0 ... 67 fit wholly in the 9386-byte sheet
inline constexpr int kLowestRecordCount = 17;  // the room view uses records up to 16
inline constexpr std::size_t kTitleImageLength = kCgaMemorySize;
inline constexpr int kGlyphCount = 26;

// No reader looks at the segment of the room file or the tile sheets. Pack names the segment a
// program loaded low in DOS memory would have its data in, the same for all three.
inline constexpr std::uint16_t kDataSegment = 0x1000;

enum class GameFileKind { Rooms, EgaTiles, CgaTiles, Title, Glyphs };

struct GameFileLayout {
  GameFileKind kind;
  std::string_view name;
  std::uint16_t segment;  // of the header pack writes (memory images only)
};
inline constexpr std::array<GameFileLayout, 5> kGameFileTable{{
    {GameFileKind::Rooms, "VORN.ROO", kDataSegment},
    {GameFileKind::EgaTiles, "VORN.EGA", kDataSegment},
    {GameFileKind::CgaTiles, "VORN.CGA", kDataSegment},
    {GameFileKind::Title, "VORN.TIT", kCgaSegment},
    {GameFileKind::Glyphs, "vorn.dat", 0},
}};
const GameFileLayout& FindGameFileLayout(GameFileKind kind);
DisplayMode TileSheetMode(GameFileKind kind);  // Ega16 for VORN.EGA, Cga4 for VORN.CGA

// Size of one 16 x 16 block: 132 in Ega16, 68 in Cga4. Its header's first word is 16 x bits per pixel.
std::size_t TileBlockSize(DisplayMode mode);
std::uint16_t TileWidthBits(DisplayMode mode);

// Bounds-checked steps over a span; `what` names the file in the message. Fails with `code`.
std::uint32_t ReadField(std::span<const std::uint8_t> bytes, std::size_t base, const ByteField& field,
                        std::string_view what, int code);
void WriteField(std::span<std::uint8_t> bytes, std::size_t base, const ByteField& field, std::uint32_t value);

// The header of a memory-image file; fails with 54 for a file of fewer than 7 bytes.
MemoryImageHeader ReadMemoryImageHeader(std::span<const std::uint8_t> file, std::string_view what);
void WriteMemoryImageHeader(std::span<std::uint8_t> file, const MemoryImageHeader& header);
// The image bytes the header announces; fails with 54 when the file holds fewer.
std::span<const std::uint8_t> MemoryImageBytes(std::span<const std::uint8_t> file, const MemoryImageHeader& header,
                                               std::string_view what);

// ---- Contents ------------------------------------------------------------------------------------

using TileGrid = std::array<std::uint8_t, kTileSize * kTileSize>;  // colour numbers, row-major
struct TileSheet {
  std::map<int, TileGrid> tiles;  // record number -> picture; records without one are blank
};
using TitlePicture = std::array<std::uint8_t, kScreenPixels>;  // colour numbers 0 ... 3, row-major

struct GameContents {
  std::array<RoomGrid, kRoomCount> rooms{};
  TileSheet egaTiles;
  TileSheet cgaTiles;
  TitlePicture title{};
  std::array<std::string, kGlyphCount> glyphs;
};

// What the sources do not say about one game file.
struct KeptBytes {
  std::optional<MemoryImageHeader> header;  // memory images: all four fields as written
  std::optional<std::size_t> size;          // the file's length, when not 7 + header length
  std::map<std::size_t, std::vector<std::uint8_t>> patches;  // file offset -> bytes
  std::optional<std::uint64_t> glyphsHash;  // vorn.dat: the glyphs the patches were made for
};
bool IsNothingKept(const KeptBytes& kept);
struct Kept {
  std::map<std::string, KeptBytes, std::less<>> files;  // by game file name
};
const KeptBytes& KeptFor(const Kept& kept, std::string_view name);

// A built game file and which of its bytes a reader of the viewer uses.
struct BuiltFile {
  std::vector<std::uint8_t> bytes;
  std::vector<bool> used;
};

// Sources -> file. `kept` may override the header, the size and the unused bytes. Fails with code 5
// when the kept values contradict the sources (a patch over a used byte, a size that cuts a tile).
BuiltFile BuildGameFile(GameFileKind kind, const GameContents& contents, const KeptBytes& kept);

// File -> sources: the part of `contents` the file describes. Fails with the viewer's code.
void DecodeGameFile(GameFileKind kind, std::span<const std::uint8_t> file, GameContents& contents,
                    std::string_view what);
// vorn.dat is read through the viewer's own item reader.
std::array<std::string, kGlyphCount> ReadGlyphItems(const std::filesystem::path& directory, std::string_view name);

// What kept.txt must hold so that BuildGameFile(kind, contents, result) gives `file` back.
KeptBytes DeriveKept(GameFileKind kind, std::span<const std::uint8_t> file, const GameContents& contents);

// ---- Source text formats -------------------------------------------------------------------------

// A text source: its name for messages and its lines (CR before LF dropped, no final empty line).
struct SourceText {
  std::string name;
  std::vector<std::string> lines;
};
SourceText SplitSourceText(std::string name, std::string_view text);
[[noreturn]] void FailSource(const SourceText& source, std::size_t line, std::size_t column, const std::string& why);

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
std::string RenderTitleGrid(const TitlePicture& title);

// glyphs.txt: 26 lines, each an item as vorn.dat would hold it: quoted when it holds a comma or
// starts or ends with blanks, otherwise as it stands.
std::array<std::string, kGlyphCount> ParseGlyphLines(const SourceText& source);
std::string RenderGlyphLines(const std::array<std::string, kGlyphCount>& glyphs);
std::uint64_t GlyphsHash(const std::array<std::string, kGlyphCount>& glyphs);
// Fails with code 5 naming the line when a glyph is not a stroke string the interpreter accepts.
void CheckGlyphs(const SourceText& source, const std::array<std::string, kGlyphCount>& glyphs);

Kept ParseKept(const SourceText& source);
std::string RenderKept(const Kept& kept);

// ---- Files of the tool ---------------------------------------------------------------------------

// Whole-file reads and writes; failures carry the viewer's code for the system's error (53 missing).
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
std::string ReadFileText(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void WriteFileText(const std::filesystem::path& path, std::string_view text);

}  // namespace vorn
