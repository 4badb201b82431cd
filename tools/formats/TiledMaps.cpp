// The writing half of the Tiled maps: the tileset, its picture and the room maps.
#include "tools/formats/TiledMaps.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <set>

#include "platform/headless/HeadlessPlatform.h"
#include "tools/formats/Lettering.h"
#include "viewer/Flow.h"
#include "viewer/Viewer.h"

namespace vorn {
namespace {

// The code-1 tile is the only fixed one without id code - 1. Being the 13th tile pushed, it also
// has vector index 12, which TileIdForCode counts on.
constexpr int kSecondStyleWallId = 12;
constexpr int kFirstStyleRoom = 1;
// The room whose wall style the second-style wall is drawn in: the first of that style.
int FirstRoomOfSecondWallStyle() {
  int room = 1;
  while (room < kRoomCount && !UsesSecondWallStyle(room)) ++room;
  // The search starts at room 1 and never asks about a room past kRoomCount, which is the result
  // when no earlier room matches.
  return room;
}
constexpr std::uint8_t kLabelColour = 15;

// The number of a code the room view draws nothing for, in the 8 x 8 font: two characters to a row
// in two rows; a number of five or six characters (codes of 10000 and more, -1000 and less) three
// to a row, five pixels apart, so the shapes touch but every digit shows.
IndexedImage CodeLabel(std::int16_t code) {
  IndexedImage tile{kCellSize, kCellSize, std::vector<std::uint8_t>(kCellSize * kCellSize)};
  const std::string text = std::to_string(code);
  // Up to four characters fit two by two: 300 becomes "30" over "0". The longest 16-bit number,
  // -32768, has six and becomes "-32" over "768", so two rows are enough.
  const std::size_t perRow = text.size() <= 4 ? 2 : 3;
  for (std::size_t at = 0; at < text.size(); at += perRow) {
    WriteLettering(tile, 0, static_cast<int>(at / perRow) * 8, std::string_view(text).substr(at, perRow), kLabelColour,
                   perRow == 2 ? 8 : 5);
  }
  return tile;
}

// Returns the attribute with a leading space, so calls can be chained straight after an element
// name. Each source character is tested once, so the ampersand of an inserted entity is not
// escaped again. The name goes in as it is and must already be valid XML.
std::string Attribute(std::string_view name, const std::string& value) {
  std::string escaped;
  for (const char c : value) {
    if (c == '&')
      escaped += "&amp;";
    else if (c == '<')
      escaped += "&lt;";
    else if (c == '"')
      escaped += "&quot;";
    else
      escaped += c;
  }
  return " " + std::string(name) + "=\"" + escaped + "\"";
}
std::string Attribute(std::string_view name, int value) { return Attribute(name, std::to_string(value)); }

// Has to stay the very first text of a document: XML allows nothing before the declaration, not
// even a space.
constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// What Tiled 1.8 writes and every later version reads.
constexpr std::string_view kFormatVersion = "1.8";

}  // namespace

// Pushes tiles in ascending id order, which the rest of this code relies on: DrawTilesetImage
// takes the last tile's id as the highest, and TileIdForCode skips the fixed tiles by position.
Tileset MakeTileset(std::span<const RoomGrid> rooms) {
  Tileset tileset;
  // Both switches on, as the pictures are drawn.
  const auto recordOf = [](int room, int code) {
    return CellRecord(ViewerState{room, 1, 1}, static_cast<std::int16_t>(code));
  };
  // Stops at the first code the room view does not draw, so the drawn codes must run from 1
  // without a gap. Codes 1 to 12 get ids 0 to 11.
  for (std::int16_t code = 1; IsDrawnCode(code); ++code) {
    tileset.tiles.push_back({code - 1, code, std::string(TileCodeTable[static_cast<std::size_t>(code)].name),
                             kFirstStyleRoom, recordOf(kFirstStyleRoom, code)});
  }
  // A second tile with code 1: both wall pictures carry the same `code` property, so the choice of
  // style does not change the code a cell stands for.
  tileset.tiles.push_back({kSecondStyleWallId, 1, std::string(TileCodeTable[1].name) + ", second style",
                           FirstRoomOfSecondWallStyle(), recordOf(FirstRoomOfSecondWallStyle(), 1)});
  // The set drops duplicates and sorts, so ids do not depend on the order of the rooms: codes 300,
  // 40, 300 give 40 id 16 and 300 id 17. A further code can shift the ids after it, so maps and
  // tileset must be written from the same Tileset.
  std::set<std::int16_t> extra;
  for (const RoomGrid& grid : rooms) {
    for (const std::int16_t code : grid) {
      if (code != 0 && !IsDrawnCode(code)) extra.insert(code);
    }
  }
  int id = kFirstExtraTileId;
  for (const std::int16_t code : extra)
    tileset.tiles.push_back({id++, code, "code " + std::to_string(code), kFirstStyleRoom, -1});
  return tileset;
}

int TileIdForCode(const Tileset& tileset, int room, std::int16_t code) {
  if (code == 0) return -1;
  // Must come before the general test: code 1 is a drawn code too and would get id 0, the
  // first-style wall.
  if (code == 1 && UsesSecondWallStyle(room)) return kSecondStyleWallId;
  if (IsDrawnCode(code)) return code - 1;
  // Here i is a position, not an id. Positions 0 to 12 hold the fixed tiles; position 13 holds id
  // 16, as ids 13 to 15 have no entry.
  for (std::size_t i = kSecondStyleWallId + 1; i < tileset.tiles.size(); ++i) {
    if (tileset.tiles[i].code == code) return tileset.tiles[i].id;
  }
  // A map shows this like an empty cell, so the tileset has to be made from rooms that include the
  // one being looked up.
  return -1;
}

IndexedImage DrawTilesetImage(const Tileset& tileset, std::span<const std::uint8_t> egaSheet) {
  const int highest = tileset.tiles.empty() ? 0 : tileset.tiles.back().id;
  // Sized by the highest id, not the number of tiles: highest id 12 needs one row, id 16 needs
  // two.
  const int rows = highest / kTilesetColumns + 1;
  IndexedImage image{kTilesetColumns * kCellSize, rows * kCellSize, {}};
  // Colour 0 stays in the places no tile fills, such as ids 13 to 15.
  image.pixels.assign(static_cast<std::size_t>(image.width * image.height), 0);

  // The viewer itself draws the pictures: its tile sheet, its overlays, its cell choice.
  const auto surface = std::make_unique<Surface>();
  HeadlessPlatform platform(*surface, {});
  const auto viewer = std::make_unique<Viewer>(*surface, platform, platform);
  SetUpRoomMode(*viewer, DisplayMode::Ega16);
  // The smaller of the two sizes bounds both the read and the write, so a short or an overlong
  // sheet is accepted.
  const std::size_t length = std::min(egaSheet.size(), viewer->roomView.sheet.size());
  std::copy_n(egaSheet.begin(), length, viewer->roomView.sheet.begin());
  viewer->roomView.sheetLength = length;
  BuildRoomOverlays(*viewer);
  // These two switches match the state MakeTileset passes to CellRecord, so a tile's picture and
  // its record number describe the same drawing.
  viewer->state.showHiddenWalls = 1;
  viewer->state.hideWalkThroughWalls = 1;

  PageColours page{};
  for (const TilesetTile& tile : tileset.tiles) {
    std::array<std::uint8_t, kCellSize * kCellSize> cell{};
    if (IsDrawnCode(tile.code)) {
      // The page is shared by all tiles, so it is cleared before each one to keep the last picture
      // from showing through.
      ClearScreen(*surface);
      // The room picks the wall style, which is how code 1 gives different pictures for ids 0 and
      // 12.
      viewer->state.room = tile.room;
      DrawCell(*viewer, 0, 0, tile.code);
      DrawingPageColours(*surface, page);
      for (int y = 0; y < kCellSize; ++y) {
        // The cell was drawn in the page's top left corner, so its rows begin kScreenWidth apart
        // from offset 0.
        std::copy_n(page.begin() + y * kScreenWidth, kCellSize, cell.begin() + y * kCellSize);
      }
    } else {
      const IndexedImage label = CodeLabel(tile.code);
      std::copy(label.pixels.begin(), label.pixels.end(), cell.begin());
    }
    // The place follows from the id, not the position in the list: id 17 goes to column 1, row 1,
    // at pixel (16, 16).
    const int left = (tile.id % kTilesetColumns) * kCellSize;
    const int top = (tile.id / kTilesetColumns) * kCellSize;
    for (int y = 0; y < kCellSize; ++y) {
      std::copy_n(cell.begin() + y * kCellSize, kCellSize, image.pixels.begin() + (top + y) * image.width + left);
    }
  }
  return image;
}

// Uses the same id-to-place sum as DrawTilesetImage. The id must not be negative and the image
// must be kTilesetColumns cells wide.
IndexedImage CutTile(const IndexedImage& image, int id) {
  IndexedImage tile{kCellSize, kCellSize, std::vector<std::uint8_t>(kCellSize * kCellSize)};
  const int left = (id % kTilesetColumns) * kCellSize;
  const int top = (id / kTilesetColumns) * kCellSize;
  // Rows below the image's bottom edge are not read and stay colour 0, so an id past the last row
  // gives a blank tile.
  for (int y = 0; y < kCellSize && top + y < image.height; ++y) {
    std::copy_n(image.pixels.begin() + (top + y) * image.width + left, kCellSize, tile.pixels.begin() + y * kCellSize);
  }
  return tile;
}

std::string TileOwnPictureName(int id) {
  char name[32];
  // Two digits are a minimum: id 7 gives tile-07.png, id 123 gives tile-123.png.
  std::snprintf(name, sizeof name, "tile-%02d.png", id);
  return name;
}

std::string TilePictureSource(const TilesetTile& tile, const std::function<bool(int record)>& hasTilePicture) {
  // The order matters: record -1 never reaches the callback, and an empty function, which would
  // throw if called, counts as no picture written.
  if (tile.record >= 0 && hasTilePicture && hasTilePicture(tile.record)) {
    char name[48];
    std::snprintf(name, sizeof name, "../tiles/ega/record-%02d.png", tile.record);
    return name;
  }
  return std::string(kTilesetPictureFolder) + "/" + TileOwnPictureName(tile.id);
}

std::string RenderTilesetXml(const Tileset& tileset, const std::function<bool(int record)>& hasTilePicture) {
  // The number of entries, not the highest id plus one: 13 fixed tiles and two further codes make
  // 15, though the last id is 17.
  const int count = static_cast<int>(tileset.tiles.size());
  std::string xml(kXmlDeclaration);
  // A collection of images (columns 0): each tile names its own picture.
  xml += "<tileset" + Attribute("version", std::string(kFormatVersion)) + Attribute("name", "vorn") +
         Attribute("tilewidth", kCellSize) + Attribute("tileheight", kCellSize) + Attribute("tilecount", count) +
         Attribute("columns", 0) + ">\n";
  xml += " <grid orientation=\"orthogonal\" width=\"1\" height=\"1\"/>\n";
  for (const TilesetTile& tile : tileset.tiles) {
    xml += " <tile" + Attribute("id", tile.id) + ">\n  <properties>\n";
    xml += "   <property name=\"code\" type=\"int\"" + Attribute("value", tile.code) + "/>\n";
    xml += "   <property name=\"name\"" + Attribute("value", tile.name) + "/>\n";
    xml += "  </properties>\n";
    // Colour 0 is transparent, so the map's black background shows through as the cleared page.
    xml += "  <image" + Attribute("width", kCellSize) + Attribute("height", kCellSize) +
           Attribute("source", TilePictureSource(tile, hasTilePicture)) + Attribute("trans", "000000") + "/>\n";
    xml += " </tile>\n";
  }
  xml += "</tileset>\n";
  return xml;
}

std::string RenderRoomTmx(int room, const RoomGrid& grid, const Tileset& tileset) {
  const std::span<const RoomMarkerPlace> markers = MarkersOfRoom(room);
  std::string xml(kXmlDeclaration);
  xml += "<map" + Attribute("version", std::string(kFormatVersion)) + Attribute("orientation", "orthogonal") +
         Attribute("renderorder", "right-down") + Attribute("width", kGridColumns) + Attribute("height", kGridRows) +
         Attribute("tilewidth", kCellSize) + Attribute("tileheight", kCellSize) + Attribute("infinite", 0) +
         Attribute("backgroundcolor", "#000000") + Attribute("nextlayerid", 4) +
         Attribute("nextobjectid", static_cast<int>(markers.size()) + 1) + ">\n";
  xml += " <properties>\n  <property name=\"room\" type=\"int\"" + Attribute("value", room) + "/>\n </properties>\n";
  // With firstgid 1, a cell's gid is its tile id plus 1; the cell loop below adds that 1 and must
  // change together with this value.
  xml += " <tileset firstgid=\"1\"" + Attribute("source", std::string(kTilesetFileName)) + "/>\n";
  // The map's background colour is the editor's; a locked black picture under the cells is also
  // what renderers without it (tmxrasterizer) draw the floor with.
  xml += " <imagelayer id=\"3\"" + Attribute("name", std::string(kBackgroundLayerName)) + " locked=\"1\">\n";
  xml += "  <image" + Attribute("source", std::string(kTilesetPictureFolder) + "/" + std::string(kBackgroundName)) +
         Attribute("width", kGridColumns * kCellSize) + Attribute("height", kGridRows * kCellSize) + "/>\n";
  xml += " </imagelayer>\n";
  xml += " <layer id=\"1\" name=\"cells\"" + Attribute("width", kGridColumns) + Attribute("height", kGridRows) + ">\n";
  xml += "  <data encoding=\"csv\">\n";
  for (int r = 0; r < kGridRows; ++r) {
    for (int c = 0; c < kGridColumns; ++c) {
      const int id = TileIdForCode(tileset, room, grid[static_cast<std::size_t>(r * kGridColumns + c)]);
      // Id -1 turns into gid 0, the empty cell. Code 3 has id 2 and is written as 3; the
      // second-style wall is written as 13.
      xml += std::to_string(id + 1);
      // The comma also ends each row but the last, because the line breaks do not separate values
      // in this CSV.
      if (r < kGridRows - 1 || c < kGridColumns - 1) xml += ",";
    }
    xml += "\n";
  }
  xml += "</data>\n </layer>\n";
  xml += " <objectgroup id=\"2\" name=\"markers\">\n";
  // Object ids count from 1, which makes the map's nextobjectid the number of markers plus 1.
  int objectId = 1;
  for (const RoomMarkerPlace& marker : markers) {
    const std::string name = marker.record == 10 ? "way in" : "way on";
    // Markers are placed in pixels, not cells: column 3, row 2 becomes x 48, y 32.
    xml += "  <object" + Attribute("id", objectId++) + Attribute("name", name) + Attribute("type", "marker") +
           Attribute("x", marker.column * kCellSize) + Attribute("y", marker.row * kCellSize) +
           Attribute("width", kCellSize) + Attribute("height", kCellSize) + "/>\n";
  }
  xml += " </objectgroup>\n</map>\n";
  return xml;
}

}  // namespace vorn
