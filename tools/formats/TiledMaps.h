// Rooms as maps of the Tiled map editor, written by unpack and read by pack.
//
// A room is rooms/room-NN.tmx: an orthogonal map of 16 x 12 cells of 16 x 16 pixels with one tile
// layer `cells` and an object layer `markers` (where the viewer puts the way in and the way on;
// nothing reads it back), on a black background (the map's colour, and a locked image layer
// `background` under the cells) as the viewer's cleared page. All maps share the
// tileset rooms/tiles.tsx, a collection of one picture per tile: a tile that shows a record of the
// 16-colour sheet points at the source's own tiles/ega/record-NN.png where unpack wrote the tiles
// as PNG, so that Tiled shows a tile as soon as it is edited; the overlays of the switches, the
// numbers of codes the viewer draws nothing for, and with tiles as text every tile, are pictures
// of their own, rooms/tileset/tile-NN.png (NN the tile id).
// Tile ids are fixed: id k - 1 is code k (1 ... 12), id 12 is code 1 as the rooms of the second wall
// style draw it, ids 13 ... 15 are left empty, and from id 16 on each further code the game uses has
// a tile with its number written on it. Cell gid 0 is code 0. Every tile that stands for a code
// carries the properties `code` (what pack reads) and `name`.
//
// Reading: the map is outside input. The reader refuses a document with a DOCTYPE (so no entity is
// ever declared, let alone expanded), opens no file but the one tileset written (tiles.tsx beside
// the map, a regular file, not a link), and inflates layer data into a buffer of exactly one room.
// Every refusal fails with code 5 and "file:line: why".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/formats/ImageFile.h"
#include "viewer/RoomView.h"

namespace vorn {

inline constexpr std::string_view kTilesetFileName = "tiles.tsx";
inline constexpr std::string_view kTilesetPictureFolder = "tileset";
// The black floor under the cells: an image layer of this picture in rooms/tileset/.
inline constexpr std::string_view kBackgroundLayerName = "background";
inline constexpr std::string_view kBackgroundName = "background.png";
inline constexpr int kTilesetColumns = 16;
inline constexpr int kFirstExtraTileId = 16;

struct TilesetTile {
  int id;
  std::int16_t code;
  std::string name;
  int room;    // the room whose wall style draws the picture (1 or 6)
  int record;  // the record of the 16-colour sheet it shows, or -1 (an overlay, a number)
};
struct Tileset {
  std::vector<TilesetTile> tiles;  // by id
};

// The fixed tiles, then one for each code of `rooms` the room view draws nothing for, in order.
Tileset MakeTileset(std::span<const RoomGrid> rooms);
// The tile id a cell of `room` shows (code 0 has none: -1).
int TileIdForCode(const Tileset& tileset, int room, std::int16_t code);

// The tileset's picture in 16 colours, every code drawn as the room view draws it with both
// switches on; `egaSheet` is the 16-colour tile sheet as the viewer loads it (the memory image of
// VORN.EGA, its first 9386 bytes used).
IndexedImage DrawTilesetImage(const Tileset& tileset, std::span<const std::uint8_t> egaSheet);

// Tile `id` of the tileset's picture.
IndexedImage CutTile(const IndexedImage& image, int id);
// Where a tile's picture is, relative to rooms/: tiles/ega/record-NN.png when `hasTilePicture`
// says unpack wrote that record as PNG, else the tile's own picture in rooms/tileset/.
std::string TilePictureSource(const TilesetTile& tile, const std::function<bool(int record)>& hasTilePicture);
std::string TileOwnPictureName(int id);

std::string RenderTilesetXml(const Tileset& tileset, const std::function<bool(int record)>& hasTilePicture);
std::string RenderRoomTmx(int room, const RoomGrid& grid, const Tileset& tileset);

// The codes of the tilesets a run has read, by path: each file is read and parsed once however
// many maps, or mentions in one map, name it.
struct TilesetReads {
  std::map<std::filesystem::path, std::shared_ptr<const std::map<long long, std::int16_t>>> codes;
};

// Reads the codes of `room` from a map written by RenderRoomTmx or by Tiled from one.
RoomGrid ReadRoomTmx(const std::filesystem::path& path, int room, TilesetReads& reads);
RoomGrid ReadRoomTmx(const std::filesystem::path& path, int room);

}  // namespace vorn
