/*
 * Looks up rows of the game file table and turns a room's bytes into signed tile codes.
 * RoomCodesOfFile pads the room's block with zeros before RoomCodes decodes it, so decoding needs
 * no length checks. Nothing here keeps state between calls.
 */
#include "data/GameFiles.h"

#include <algorithm>
#include <string>

#include "display/Failure.h"

namespace vorn {

namespace {

constexpr bool TableInKindOrder() {
  for (std::size_t i = 0; i < GameFileTable.size(); ++i) {
    if (static_cast<std::size_t>(GameFileTable[i].kind) != i) return false;
  }
  return true;
}
// FindGameFileLayout indexes by the kind's value, so a reordered row must stop the build.
static_assert(TableInKindOrder());

}  // namespace

const GameFileLayout& FindGameFileLayout(GameFileKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  if (index >= GameFileTable.size()) Fail(kBadRequest, "no game file of kind " + std::to_string(index));
  return GameFileTable[index];
}

std::string GameFileNameList() {
  std::string list;
  for (const GameFileLayout& layout : GameFileTable) list += (list.empty() ? "" : ", ") + std::string(layout.name);
  return list;
}

DisplayMode TileSheetMode(GameFileKind kind) {
  switch (kind) {
    case GameFileKind::EgaTiles:
      return DisplayMode::Ega16;
    case GameFileKind::CgaTiles:
    case GameFileKind::Rooms:
    case GameFileKind::Title:
    case GameFileKind::Glyphs:
      break;
  }
  return DisplayMode::Cga4;
}

RoomGrid RoomCodes(std::span<const std::uint8_t, kRoomBlockSize> block) {
  RoomGrid grid{};
  for (std::size_t i = 0; i < grid.size(); ++i) {
    // The cast restores the sign: word FFFFh becomes code -1.
    grid[i] = static_cast<std::int16_t>(ReadWord(block, kRoomCodesOffset + 2 * i));
  }
  return grid;
}

RoomGrid RoomCodesOfFile(std::span<const std::uint8_t> file, int room) {
  std::array<std::uint8_t, kRoomBlockSize> block{};
  const std::size_t start = RoomBlockOffset(room);
  // Keeps the unsigned subtraction below from wrapping. For room 25, start is 9657; a 9700-byte
  // file supplies 43 bytes: the first word, 20 codes and the 21st's low byte.
  if (start < file.size()) {
    const std::size_t count = std::min(kRoomBlockSize, file.size() - start);
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(start), count, block.begin());
  }
  return RoomCodes(block);
}

}  // namespace vorn
