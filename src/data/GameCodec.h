// What the game's five files hold, and one codec per file between those contents and the bytes.
//
// Every front end and tool that reads or writes game files goes through here: pack builds the
// files, unpack decodes them, the web page may do both. Each kind of file has one description of
// where its fields lie, run by a reader (file -> contents) and by a writer (contents -> file), so
// the two cannot disagree on a layout. The layouts are the viewer's own (data/GameFiles.h,
// display/ImageBlock.h).
//
// Exact round trip: the contents say only what a reader of the viewer uses. Every other byte (the
// room file's header, room blocks' first words, block 0, record bytes after an image block, bytes
// after the image, an odd file size, a vorn.dat of unusual spacing) is a kept value, KeptBytes.
//
//   DecodedGame game = DecodeGame(files);           // five files -> contents and kept bytes
//   ... edit game.contents ...
//   GameFileSet again = BuildGame(game.contents, game.kept);
//
// Unedited contents give the five files back byte for byte. Edited contents always take effect:
// a kept byte never covers a byte a reader uses, and kept vorn.dat bytes are dropped once the
// glyphs differ from those they were kept for.
//
// Failures: decoding fails with the viewer's own codes (54 for a memory image shorter than its
// header says, 62 for a vorn.dat of fewer than 26 items); building fails with code 5 when the kept
// values contradict the contents (a patch over a used byte, a size that cuts a code or a tile, a
// tile record the viewer does not load, a title pixel no loaded byte shows).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/Files.h"
#include "data/GameFiles.h"
#include "display/Surface.h"

namespace vorn {

// ---- The contents --------------------------------------------------------------------------------

inline constexpr int kLowestRecordCount = 17;  // the room view uses records up to 16

using TileGrid = std::array<std::uint8_t, kTileSize * kTileSize>;  // colour numbers, row-major
struct TileSheet {
  std::map<int, TileGrid> tiles;  // record number -> picture; records without one are blank
  friend bool operator==(const TileSheet&, const TileSheet&) = default;
};
using TitlePicture = std::array<std::uint8_t, kScreenPixels>;  // colour numbers 0 ... 3, row-major

struct GameContents {
  std::array<RoomGrid, kRoomCount> rooms{};
  TileSheet egaTiles;
  TileSheet cgaTiles;
  TitlePicture title{};
  std::array<std::string, kGlyphCount> glyphs;  // the letters a ... z as vorn.dat's items
  friend bool operator==(const GameContents&, const GameContents&) = default;
};

// The tile sheet of VORN.EGA or VORN.CGA; code 5 for any other kind.
TileSheet& TileSheetOf(GameContents& contents, GameFileKind kind);
const TileSheet& TileSheetOf(const GameContents& contents, GameFileKind kind);

// ---- Kept bytes ----------------------------------------------------------------------------------

// What the contents do not say about one game file.
struct KeptBytes {
  std::optional<MemoryImageHeader> header;                   // memory images: all four fields as written
  std::optional<std::size_t> size;                           // the file's length, when not 7 + header length
  std::map<std::size_t, std::vector<std::uint8_t>> patches;  // file offset -> bytes
  std::optional<std::uint64_t> glyphsHash;                   // vorn.dat: the glyphs the patches were made for
  friend bool operator==(const KeptBytes&, const KeptBytes&) = default;
};
bool IsNothingKept(const KeptBytes& kept);

// Which glyphs kept vorn.dat bytes belong to (FNV-1a over the glyphs, each ended by a line feed).
std::uint64_t GlyphsHash(const std::array<std::string, kGlyphCount>& glyphs);

// ---- One file ------------------------------------------------------------------------------------

// A built game file and which of its bytes a reader of the viewer uses.
struct BuiltFile {
  std::vector<std::uint8_t> bytes;
  std::vector<bool> used;
};

// Contents -> file. `kept` may override the header, the size and the unused bytes; code 5 when the
// kept values contradict the contents.
BuiltFile BuildGameFile(GameFileKind kind, const GameContents& contents, const KeptBytes& kept);

// File -> contents: replaces the part of `contents` the file describes. `what` names the file in
// messages. Fails with the viewer's code.
void DecodeGameFile(GameFileKind kind, std::span<const std::uint8_t> file, GameContents& contents,
                    std::string_view what);

// What must be kept so that BuildGameFile(kind, contents, result) gives `file` back, for contents
// that DecodeGameFile read from it (or that say the same). Code 5 when no kept values can.
KeptBytes DeriveKept(GameFileKind kind, std::span<const std::uint8_t> file, const GameContents& contents);

// ---- The whole game ------------------------------------------------------------------------------

// The five files' bytes, and their kept values, in the order of GameFileTable.
using GameFileSet = std::array<std::vector<std::uint8_t>, GameFileTable.size()>;
using KeptSet = std::array<KeptBytes, GameFileTable.size()>;

struct DecodedGame {
  GameContents contents;
  KeptSet kept;
};
// Decodes each file and derives its kept bytes; the first file that fails ends it. The file names
// of GameFileTable name the files in messages.
DecodedGame DecodeGame(const GameFileSet& files);
GameFileSet BuildGame(const GameContents& contents, const KeptSet& kept);

// ---- Text ----------------------------------------------------------------------------------------

// One glyph as an item of vorn.dat: in double quotes when it holds a comma or starts with a blank,
// a tab or a quote, or ends with a blank (the item reader would cut or split it otherwise).
std::string GlyphItemText(const std::string& glyph);

// Lower-case hex digits, at least `digits` of them: offsets in messages and kept values.
std::string HexText(std::uint64_t value, int digits);

}  // namespace vorn
