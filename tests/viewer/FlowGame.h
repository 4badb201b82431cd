// A small game directory that the whole flow runs on: every file valid and as short as the viewer
// allows, so a test breaks one file at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace vorn::test {

// 26 glyph lines, DOS line ends; each letter a different small mark inside its 5 x 5 cell.
inline std::string GlyphFileText(int items = 26) {
  std::string text;
  for (int i = 0; i < items; ++i) {
    text += "r" + std::to_string(i % 5) + "d4l" + std::to_string(i % 5) + "u4br6\r\n";
  }
  return text;
}

// VORN.ROO: header, room 0 (never read) and rooms 1 ... 25, 7 + 386 x 26 = 10043 bytes. Room n
// holds tile codes that differ from room to room and include the switch codes 8 and 9.
inline std::vector<std::uint8_t> RoomFileBytes() {
  std::vector<std::uint8_t> image(386 * 26, 0);
  for (int room = 1; room <= 25; ++room) {
    for (int cell = 0; cell < 192; ++cell) {
      const std::size_t at = static_cast<std::size_t>(386 * room + 2 + 2 * cell);
      image[at] = static_cast<std::uint8_t>((cell + room) % 14);
    }
  }
  return MemoryImageBytes(0x1000, 0, image);
}

// 17 image records of 138 bytes (2346 bytes, the least the room view needs), each a 16 x 16 block
// in the mode's layout with a pattern of its own.
inline std::vector<std::uint8_t> TileSheetBytes(bool ega) {
  std::vector<std::uint8_t> sheet(138 * 17, 0);
  for (std::size_t record = 0; record < 17; ++record) {
    std::uint8_t* block = sheet.data() + 138 * record;
    block[0] = ega ? 16 : 32;  // width in bits
    block[2] = 16;             // height
    const std::size_t rowBytes = ega ? 128 : 64;
    for (std::size_t i = 0; i < rowBytes; ++i) block[4 + i] = static_cast<std::uint8_t>(record * 37 + i * 11);
  }
  return MemoryImageBytes(0x2000, 0, sheet);
}

// The title picture: the whole 16384 bytes of the Cga4 display memory.
inline std::vector<std::uint8_t> TitleBytes() {
  std::vector<std::uint8_t> image(16384);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
  return MemoryImageBytes(0xB800, 0, image);
}

struct GameNames {
  std::string rooms = "VORN.ROO";
  std::string glyphs = "vorn.dat";
  std::string title = "VORN.TIT";
  std::string egaTiles = "VORN.EGA";
  std::string cgaTiles = "VORN.CGA";
};

inline void WriteGame(const std::filesystem::path& dir, const GameNames& names = {}) {
  WriteBytes(dir / names.rooms, RoomFileBytes());
  WriteText(dir / names.glyphs, GlyphFileText());
  WriteBytes(dir / names.title, TitleBytes());
  WriteBytes(dir / names.egaTiles, TileSheetBytes(true));
  WriteBytes(dir / names.cgaTiles, TileSheetBytes(false));
}

}  // namespace vorn::test
