// A room map of the Tiled editor, as pack reads it: the input is the map, beside the tileset that
// unpack writes for a game with codes past the fixed ones.
//
// What must hold: the reader ends with a room or a failure of the table, never with another
// exception or a crash, whatever the XML, the layer data or its compression claims; and a room it
// reads, written as a map again, reads back as the same room.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "tools/formats/TiledMaps.h"

namespace {

namespace fs = std::filesystem;

void WriteAll(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& path, const std::string& text) {
  WriteAll(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorn;
  static const fs::path scratch = [] {
    const fs::path path = fs::temp_directory_path() / ("vornlens-fuzz-tmx-" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
  }();
  static const Tileset tileset = [] {
    std::array<RoomGrid, 2> rooms{};
    rooms[0][0] = 13;
    rooms[1][0] = -1;
    return MakeTileset(rooms);
  }();
  static const bool written = [] {
    WriteText(scratch / kTilesetFileName, RenderTilesetXml(tileset, {}));
    return true;
  }();
  (void)written;

  const fs::path map = scratch / "room-03.tmx";
  WriteAll(map, {data, size});
  RoomGrid grid{};
  try {
    grid = ReadRoomTmx(map, 3);
  } catch (const Failure& failure) {
    fuzz::CheckFailure(failure);
    return 0;
  }
  // Codes outside the tileset cannot be written back; the fixed ones and 13 and -1 can.
  for (const std::int16_t code : grid) {
    if (code != 0 && TileIdForCode(tileset, 3, code) < 0) return 0;
  }
  WriteText(map, RenderRoomTmx(3, grid, tileset));
  if (ReadRoomTmx(map, 3) != grid) fuzz::Violated("a room read from a map does not read back the same");
  return 0;
}
