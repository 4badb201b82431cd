// What the game's five files hold, as the tools edit it, and the two ways between contents and
// files: BuildGameFile (pack) and DecodeGameFile (unpack), with DeriveKept for the bytes the
// contents do not say. The files' layouts are the viewer's own (data/GameFiles.h, display/ImageBlock.h).
//
// Failures: readers of game files fail with the viewer's codes (54 for a memory image shorter than
// its header says); contradictions between contents and kept bytes fail with code 5.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/GameFiles.h"
#include "display/Surface.h"
#include "tools/Kept.h"

namespace vorn {

inline constexpr int kLowestRecordCount = 17;  // the room view uses records up to 16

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

// A built game file and which of its bytes a reader of the viewer uses.
struct BuiltFile {
  std::vector<std::uint8_t> bytes;
  std::vector<bool> used;
};

// Contents -> file. `kept` may override the header, the size and the unused bytes. Fails with code 5
// when the kept values contradict the contents (a patch over a used byte, a size that cuts a tile).
BuiltFile BuildGameFile(GameFileKind kind, const GameContents& contents, const KeptBytes& kept);

// File -> contents: the part of `contents` the file describes. Fails with the viewer's code.
void DecodeGameFile(GameFileKind kind, std::span<const std::uint8_t> file, GameContents& contents,
                    std::string_view what);
// vorn.dat is read through the viewer's own item reader.
std::array<std::string, kGlyphCount> ReadGlyphItems(const std::filesystem::path& directory, std::string_view name);

// What kept.txt must hold so that BuildGameFile(kind, contents, result) gives `file` back.
KeptBytes DeriveKept(GameFileKind kind, std::span<const std::uint8_t> file, const GameContents& contents);

}  // namespace vorn
