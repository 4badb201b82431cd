// The game's five data files: their names and the layouts of what is read from them, for the
// viewer, the tools and every front end (all words 16-bit little-endian).
//
// - VORN.ROO: memory-image header, then 26 blocks of 386 bytes; block n (1 ... 25) is room n: one
//   word no reader uses, then 12 rows x 16 columns of signed tile codes. Block 0 is never read.
// - VORN.EGA / VORN.CGA: memory-image header, then image records 138 bytes apart, each starting with
//   a 16 x 16 image block in the mode's layout (132 bytes Ega16, 68 bytes Cga4). The viewer loads the
//   first 9386 image bytes, so records 0 ... 67 are the ones that can hold a whole tile.
// - VORN.TIT: memory-image header (segment B800h, offset 0), then the 16384 bytes of the Cga4
//   display memory.
// - vorn.dat: text items, the first 26 of which are the letters' stroke strings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "data/Files.h"
#include "display/Surface.h"

namespace vorn {

enum class GameFileKind : std::uint8_t { Rooms, EgaTiles, CgaTiles, Title, Glyphs };

struct GameFileLayout {
  GameFileKind kind;
  std::string_view name;
  std::uint16_t segment;  // of the header the tools write (memory images only)
};

// No reader looks at the segment of the room file or the tile sheets. The tools name the segment a
// program loaded low in DOS memory would have its data in, the same for all three.
inline constexpr std::uint16_t kDataSegment = 0x1000;

// One row per kind, in the order of GameFileKind.
inline constexpr std::array<GameFileLayout, 5> GameFileTable{{
    {GameFileKind::Rooms, "VORN.ROO", kDataSegment},
    {GameFileKind::EgaTiles, "VORN.EGA", kDataSegment},
    {GameFileKind::CgaTiles, "VORN.CGA", kDataSegment},
    {GameFileKind::Title, "VORN.TIT", kCgaSegment},
    {GameFileKind::Glyphs, "vorn.dat", 0},
}};

// The row of `kind`; a value outside the enumeration (a cast gone wrong) fails with code 5.
const GameFileLayout& FindGameFileLayout(GameFileKind kind);
inline std::string_view GameFileName(GameFileKind kind) { return FindGameFileLayout(kind).name; }
// The names in table order, for messages and help texts: "VORN.ROO, VORN.EGA, ..., vorn.dat".
std::string GameFileNameList();
// Ega16 for VORN.EGA, Cga4 for VORN.CGA (and for the kinds that are no tile sheet).
DisplayMode TileSheetMode(GameFileKind kind);

// ---- VORN.ROO ------------------------------------------------------------------------------------

inline constexpr int kRoomCount = 25;
inline constexpr int kGridColumns = 16;
inline constexpr int kGridRows = 12;
using RoomGrid = std::array<std::int16_t, kGridColumns * kGridRows>;  // row-major

inline constexpr std::size_t kRoomBlockSize = 386;  // 193 words
inline constexpr std::size_t kRoomCodesOffset = 2;  // past the unused first word; 192 codes follow
inline constexpr std::size_t kRoomBlocks = 26;      // block 0 and rooms 1 ... 25
inline constexpr std::size_t kRoomImageLength = kRoomBlockSize * kRoomBlocks;  // 10036
static_assert(kRoomCodesOffset + 2 * std::tuple_size_v<RoomGrid> == kRoomBlockSize);

// Room n is the block at word 193 * n of the memory image, which follows the 7-byte header: its
// 0-based offset in the file, and the 1-based byte position the viewer reads it from (386 n + 8).
constexpr std::size_t RoomBlockOffset(int room) {
  return kMemoryImageHeaderSize + kRoomBlockSize * static_cast<std::size_t>(room);
}
constexpr long RoomBlockPosition(int room) {
  return static_cast<long>(kRoomBlockSize) * room + static_cast<long>(kMemoryImageHeaderSize) + 1;
}
// The 192 codes of a room block.
RoomGrid RoomCodes(std::span<const std::uint8_t, kRoomBlockSize> block);
// The room's block as the viewer reads it from `file` (a whole VORN.ROO): bytes past the end are 0.
RoomGrid RoomCodesOfFile(std::span<const std::uint8_t> file, int room);

// ---- VORN.EGA, VORN.CGA --------------------------------------------------------------------------

inline constexpr int kTileSize = 16;
inline constexpr std::size_t kTileSheetSize = 9386;  // image bytes the viewer loads
inline constexpr std::size_t kTileRecordSize = 138;
inline constexpr int kTileRecordLimit = 68;  // records 0 ... 67 fit wholly in the 9386 bytes
static_assert(kTileRecordSize * (kTileRecordLimit - 1) + 132 <= kTileSheetSize &&
              kTileRecordSize * kTileRecordLimit + 132 > kTileSheetSize);

// ---- VORN.TIT, vorn.dat --------------------------------------------------------------------------

inline constexpr std::size_t kTitleImageLength = kCgaMemorySize;
inline constexpr int kGlyphCount = 26;  // the letters a ... z

}  // namespace vorn
