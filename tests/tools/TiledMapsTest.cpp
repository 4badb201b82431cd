// Rooms as Tiled maps: what unpack writes, and the maps pack refuses. Tiled itself reads and writes
// them in tests/clients/tiled_maps.py.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "data/Files.h"
#include "display/Failure.h"
#include "support/TestSupport.h"
#include "tools/commands/Commands.h"
#include "tools/formats/TiledMaps.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

const fs::path kDemoGame = fs::path(VORN_BINARY_DIR) / "demo-game";

using test::FailureTextOf;

// Call this before starting a capture of stdout: the test library allows one at a time, and this
// function starts and ends its own. A failed ASSERT leaves only this function, not the calling
// test.
void UnpackMaps(const fs::path& out) {
  testing::internal::CaptureStdout();
  UnpackOptions options{kDemoGame, out};
  options.roomsAsTiledMaps = true;
  ASSERT_EQ(RunUnpack(options), 0);
  testing::internal::GetCapturedStdout();
}

std::string ReadText(const fs::path& path) {
  const auto bytes = test::ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

// Replaces the first `from`, or with an empty `from` the whole layer data element.
void Replace(const fs::path& path, const std::string& from, const std::string& to) {
  std::string text = ReadText(path);
  const std::size_t at = text.find(from.empty() ? "<data" : from);
  // A pattern that is not in the file is a test failure, since the map would otherwise stay valid
  // and nothing would be tried.
  ASSERT_NE(at, std::string::npos) << from;
  // 7 is the length of "</data>", so the closing tag goes too and `to` must bring its own.
  const std::size_t end = from.empty() ? text.find("</data>") + 7 : at + from.size();
  text.replace(at, end - at, to);
  test::WriteText(path, text);
}

// Each three bytes become a 24-bit number and then four digits of 6 bits, highest first. The bytes
// 1, 0, 0, 0 give "AQAA" and, from the one byte left over, "AA==": the one-cell layer used in the
// cases below.
std::string Base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t n = static_cast<std::uint32_t>(bytes[i]) << 16 |
                            (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) | (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    for (std::size_t k = 0; k < 4; ++k) {
      // A group of r bytes fills r + 1 digits: with one byte left k = 0 and 1 are digits and the
      // other two are '='; with three or more all four are digits.
      out += k <= bytes.size() - i ? kDigits[(n >> (18 - 6 * k)) & 63] : '=';
    }
  }
  return out;
}

// zlib data that inflates to a megabyte of zeros: far more than a room.
std::string InflationBomb() {
  std::vector<std::uint8_t> zeros(1 << 20);
  // compress takes the buffer's capacity in size and puts the packed length there. compressBound
  // makes the buffer large enough for any input, and the resize afterwards cuts off the unused
  // tail.
  uLongf size = compressBound(static_cast<uLong>(zeros.size()));
  std::vector<std::uint8_t> packed(size);
  compress(packed.data(), &size, zeros.data(), static_cast<uLong>(zeros.size()));
  packed.resize(size);
  return Base64(packed);
}

// The start of room 3's cells in the demo. Cases swap it for a text with another third cell, or
// with one cell fewer or more, so they depend on that room beginning with three tiles 1.
constexpr const char* kCsvStart = "<data encoding=\"csv\">\n1,1,1,";

// One edit to a freshly unpacked folder and a part of the message it must cause. An empty `from`
// replaces the whole layer data, as Replace does.
struct BadMap {
  const char* what;
  const char* file;  // in rooms/
  std::string from;
  std::string to;
  const char* message;
};

TEST(TiledMapsTest, PackRefusesBadMapsNamingFileLineAndColumnAndWritesNothing) {
  // A room has 16 x 12 = 192 cells, hence 191 and 193 when one is dropped or added. The tileset
  // starts at gid 1, so tile 15 is id 14, one of the ids 13 to 15 that hold no tile. 2147483649 is
  // 2^31 + 1: tile 1 with the top bit, which Tiled sets for a flip. In "1,1,x" the third cell
  // starts at column 5.
  const std::vector<BadMap> cases{
      {"a DOCTYPE with an external entity", "room-03.tmx", "<map ",
       "<!DOCTYPE map [<!ENTITY leak SYSTEM \"file:///etc/passwd\">]>\n<map ", "room-03.tmx:2:1: a DOCTYPE"},
      {"an entity used without its declaration", "room-03.tmx", "width=\"16\"", "width=\"&leak;\"",
       "room-03.tmx:2:1: <map> width=\"&leak;\" is not a whole number"},
      {"wrong width", "room-03.tmx", "width=\"16\" height=\"12\" tilewidth", "width=\"17\" height=\"12\" tilewidth",
       "room-03.tmx:2:1: a map of 17 x 12 cells"},
      {"wrong tile size", "room-03.tmx", "tilewidth=\"16\"", "tilewidth=\"32\"", "cells of 32 x 16 pixels"},
      {"infinite", "room-03.tmx", "infinite=\"0\"", "infinite=\"1\"", "room-03.tmx:2:1: an infinite map"},
      {"isometric", "room-03.tmx", "orthogonal", "isometric", "orientation \"isometric\""},
      {"no cells layer", "room-03.tmx", "name=\"cells\"", "name=\"floor\"", "no tile layer named \"cells\""},
      {"an unknown tile", "room-03.tmx", kCsvStart, "<data encoding=\"csv\">\n1,1,99,",
       "room-03.tmx:12:5: cell (2,0) holds tile 99"},
      {"an empty tile place", "room-03.tmx", kCsvStart, "<data encoding=\"csv\">\n1,1,15,",
       "cell (2,0) holds tile 15,"},
      {"a flipped tile", "room-03.tmx", kCsvStart, "<data encoding=\"csv\">\n1,1,2147483649,",
       "room-03.tmx:12:5: cell (2,0) holds a flipped or rotated tile"},
      {"a tile without its code", "tiles.tsx", "<property name=\"code\" type=\"int\" value=\"1\"/>", "",
       "room-01.tmx:12:1: cell (0,0) holds tile 1,"},
      {"a cell too few", "room-03.tmx", kCsvStart, "<data encoding=\"csv\">\n1,1,", "the layer holds 191 cells"},
      {"a cell too many", "room-03.tmx", kCsvStart, "<data encoding=\"csv\">\n1,1,1,1,", "the layer holds 193 cells"},
      {"not a number", "room-03.tmx", kCsvStart, "<data encoding=\"csv\">\n1,1,x,",
       "room-03.tmx:12:5: \"x\" in the CSV"},
      {"a tileset outside the folder", "room-03.tmx", "source=\"tiles.tsx\"", "source=\"../../rooms/tiles.tsx\"",
       "room-03.tmx:6:2: the tileset \"../../rooms/tiles.tsx\" is not tiles.tsx"},
      {"an absolute tileset path", "room-03.tmx", "source=\"tiles.tsx\"", "source=\"/etc/passwd\"",
       "the tileset \"/etc/passwd\" is not tiles.tsx"},
      {"the wrong room", "room-03.tmx", "name=\"room\" type=\"int\" value=\"3\"",
       "name=\"room\" type=\"int\" value=\"4\"", "room-03.tmx:4:3: the room property says 4, the file name room 3"},
      {"an inflation bomb", "room-03.tmx", "",
       "<data encoding=\"base64\" compression=\"zlib\">" + InflationBomb() + "</data>", "longer than one room"},
      {"an unknown compression", "room-03.tmx", "", "<data encoding=\"base64\" compression=\"lzma\">AAAA</data>",
       "compressed with \"lzma\""},
      {"plain base64 of one cell", "room-03.tmx", "", "<data encoding=\"base64\">AQAAAA==</data>",
       "the layer holds 1 cells"},
      {"a broken document", "room-03.tmx", "</map>", "", "room-03.tmx:"},
      {"a DOCTYPE in the tileset", "tiles.tsx", "<tileset ", "<!DOCTYPE tileset>\n<tileset ",
       "tiles.tsx:2:1: a DOCTYPE"},
  };
  ScratchDir dir;
  UnpackMaps(dir / "clean");
  for (const BadMap& bad : cases) {
    const fs::path source = dir / "src";
    // Each case starts from an untouched copy, so that its message can come only from its own
    // edit.
    fs::remove_all(source);
    fs::copy(dir / "clean", source, fs::copy_options::recursive);
    Replace(source / "rooms" / bad.file, bad.from, bad.to);
    const std::string message = FailureTextOf([&] { RunPack({source, dir / "out"}); });
    EXPECT_TRUE(message.starts_with("5: ")) << bad.what << ": " << message;
    EXPECT_NE(message.find(bad.message), std::string::npos) << bad.what << ": " << message;
    // "out" is shared and not cleared between cases: once a case has written it, the later ones
    // fail here as well.
    EXPECT_FALSE(fs::exists(dir / "out")) << bad.what;
  }
}

// Tiled gives a map's tilesets first gids past 1 once it has a second one: the cells count from
// the tileset's first gid, and another tileset before it changes nothing.
TEST(TiledMapsTest, CellsCountFromTheirTilesetsFirstGid) {
  ScratchDir dir;
  UnpackMaps(dir / "src");
  testing::internal::CaptureStdout();
  // The unedited maps are packed first, as the result the shifted ones must equal.
  EXPECT_EQ(FailureTextOf([&] { RunPack({dir / "src", dir / "plain"}); }), "");
  const fs::path map = dir / "src" / "rooms" / "room-03.tmx";
  std::string text = ReadText(map);
  const std::size_t tileset = text.find("<tileset firstgid=\"1\"");
  ASSERT_NE(tileset, std::string::npos);
  // 21 is the length of the text searched for, so the tileset's other attributes stay in place
  // behind the new first gid. The added tileset takes gids 8 to 14, and the cells' own tileset
  // moves from 1 to 101.
  text.replace(tileset, 21,
               "<tileset firstgid=\"8\" name=\"other\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"7\" "
               "columns=\"7\"/>\n <tileset firstgid=\"101\"");
  const std::size_t start = text.find('>', text.find("<data encoding=\"csv\">")) + 1;
  const std::size_t end = text.find("</data>");
  std::string cells;
  std::string number;
  // The added comma makes sure the last number is written out by the loop; pop_back takes it off
  // again. Commas and line ends are copied as they are.
  for (const char c : text.substr(start, end - start) + ",") {
    if (c >= '0' && c <= '9') {
      number += c;
      continue;
    }
    // Gid 0 is an empty cell in any map and must stay 0. Other gids move with their tileset by
    // 100, so 13 becomes 113.
    if (!number.empty()) cells += std::to_string(std::stoll(number) == 0 ? 0 : std::stoll(number) + 100);
    number.clear();
    cells += c;
  }
  cells.pop_back();
  text.replace(start, end - start, cells);
  test::WriteText(map, text);
  EXPECT_EQ(FailureTextOf([&] { RunPack({dir / "src", dir / "shifted"}); }), "");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(test::ReadBytes(dir / "plain" / "VORN.ROO"), test::ReadBytes(dir / "shifted" / "VORN.ROO"));
}

TEST(TiledMapsTest, TheTilesetIsReadOnlyAsTheRegularFileBesideTheMaps) {
  ScratchDir dir;
  UnpackMaps(dir / "src");
  fs::rename(dir / "src" / "rooms" / "tiles.tsx", dir / "tiles.tsx");
  // The link has the expected name and leads to a good tileset, so only the kind of file can be
  // the reason for the refusal.
  fs::create_symlink(dir / "tiles.tsx", dir / "src" / "rooms" / "tiles.tsx");
  EXPECT_NE(FailureTextOf([&] {
              RunPack({dir / "src", dir / "out"});
            }).find("tiles.tsx is not a regular file"),
            std::string::npos);
  // This removes the link, not the file it leads to. With nothing under that name the failure has
  // code 53, not the code 5 of a bad map.
  fs::remove(dir / "src" / "rooms" / "tiles.tsx");
  EXPECT_TRUE(FailureTextOf([&] { RunPack({dir / "src", dir / "out"}); }).starts_with("53: "));
}

TEST(TiledMapsTest, ARoomWithATextMapAndATiledMapIsRefusedNamingBoth) {
  ScratchDir dir;
  UnpackMaps(dir / "src");
  // An empty file is enough, since the message is about two files for one room and not about the
  // grid.
  test::WriteText(dir / "src" / "rooms" / "room-07.txt", "");
  const std::string message = FailureTextOf([&] { RunPack({dir / "src", dir / "out"}); });
  EXPECT_NE(message.find("room-07.txt and "), std::string::npos) << message;
  EXPECT_NE(message.find("room-07.tmx: two maps of room 7"), std::string::npos) << message;
}

TEST(TiledMapsTest, TextAndTiledRoomsMixInOneSourceFolder) {
  ScratchDir dir;
  UnpackMaps(dir / "maps");
  testing::internal::CaptureStdout();
  ASSERT_EQ(RunUnpack({kDemoGame, dir / "text"}), 0);
  fs::copy(dir / "text" / "rooms" / "room-04.txt", dir / "maps" / "rooms" / "room-04.txt");
  // The text room needs the legend to turn its characters into codes.
  fs::copy(dir / "text" / "rooms" / "legend.txt", dir / "maps" / "rooms" / "legend.txt");
  // With both maps of room 4 in place, pack would refuse the folder.
  fs::remove(dir / "maps" / "rooms" / "room-04.tmx");
  RunPack({dir / "maps", dir / "out"});
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(test::ReadBytes(dir / "out" / "VORN.ROO"), test::ReadBytes(kDemoGame / "VORN.ROO"));
}

// Without a readable 16-colour sheet the maps are still written, their tiles drawn from the blank
// sheet pack would write, and they read back as the rooms.
TEST(TiledMapsTest, MapsAreWrittenWhenTheSixteenColourSheetCannotBeRead) {
  ScratchDir dir;
  fs::copy(kDemoGame, dir / "game");
  fs::remove(dir / "game" / "VORN.EGA");
  UnpackOptions options{dir / "game", dir / "src"};
  options.roomsAsTiledMaps = true;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Unpack reports the missing sheet by its status and on stderr, yet goes on to write the rest.
  EXPECT_EQ(RunUnpack(options), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("VORN.EGA"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(dir / "src" / "rooms" / "tileset" / "tile-00.png"));
  const auto roo = test::ReadBytes(kDemoGame / "VORN.ROO");
  for (int room = 1; room <= kRoomCount; ++room) {
    char name[32];
    std::snprintf(name, sizeof name, "room-%02d.tmx", room);
    const RoomGrid grid = ReadRoomTmx(dir / "src" / "rooms" / name, room);
    for (std::size_t cell = 0; cell < grid.size(); ++cell) {
      // After the 7-byte header each room has 386 bytes: 2 and then 192 cells of 2 bytes.
      // Numbering starts at 0, so room 1 begins one record in, and its first cell is at 7 + 386 +
      // 2 = 395.
      const std::size_t at = 7 + 386 * static_cast<std::size_t>(room) + 2 + 2 * cell;
      // Cells are stored low byte first. The cast makes FF FF the code -1 and not 65535.
      ASSERT_EQ(grid[cell], static_cast<std::int16_t>(roo[at] | roo[at + 1] << 8)) << name << " cell " << cell;
    }
  }
}

// Tile ids never move: codes 1 ... 12 at ids 0 ... 11, the second wall style's code 1 at 12, the
// other codes from 16 on in order, each with its code and name.
TEST(TiledMapsTest, TheTilesetHasFixedPlacesAndEveryOtherCodeATileOfItsOwn) {
  std::array<RoomGrid, 2> rooms{};
  rooms[0][0] = 13;
  rooms[0][1] = -1;
  rooms[1][5] = 13;
  rooms[1][6] = 300;
  const Tileset tileset = MakeTileset(rooms);
  // 12 fixed tiles, the second wall style and one each for -1, 13 and 300. Code 13 is in both
  // rooms but counts once, and the zeros that fill the grids add no tile.
  ASSERT_EQ(tileset.tiles.size(), 16u);
  EXPECT_EQ(TileIdForCode(tileset, 1, 0), -1);
  EXPECT_EQ(TileIdForCode(tileset, 5, 1), 0);
  // The room number decides between the wall styles: code 1 is id 0 in room 5 and id 12 in room 6.
  // The other codes here do not depend on it.
  EXPECT_EQ(TileIdForCode(tileset, 6, 1), 12);
  EXPECT_EQ(TileIdForCode(tileset, 6, 9), 8);
  EXPECT_EQ(TileIdForCode(tileset, 20, 12), 11);
  EXPECT_EQ(TileIdForCode(tileset, 1, -1), 16);
  EXPECT_EQ(TileIdForCode(tileset, 1, 13), 17);
  EXPECT_EQ(TileIdForCode(tileset, 1, 300), 18);
  EXPECT_EQ(tileset.tiles[7].name, "hidden wall");
  // Positions in tiles and ids part after 12, because ids 13 to 15 are left out: id 18 is at
  // position 15.
  EXPECT_EQ(tileset.tiles[15].name, "code 300");

  const std::vector<std::uint8_t> sheet = test::ReadBytes(kDemoGame / "VORN.EGA");
  const IndexedImage picture = DrawTilesetImage(tileset, std::span(sheet).subspan(kMemoryImageHeaderSize));
  // The picture keeps the gaps: 16 tiles to a row, so ids up to 18 need a second row and a height
  // of 2 x 16.
  EXPECT_EQ(picture.width, 256);
  EXPECT_EQ(picture.height, 32);
  // A collection of pictures: a tile that shows a record points at the record's own PNG where there
  // is one, every other tile at a picture of its own.
  const auto hasTilePicture = [](int record) { return record != 16; };
  const std::string xml = RenderTilesetXml(tileset, hasTilePicture);
  // The count is of tiles present, not the highest id plus one. In Tiled's format 0 columns marks
  // a collection of single pictures.
  EXPECT_NE(xml.find("tilecount=\"16\" columns=\"0\""), std::string::npos);
  EXPECT_NE(xml.find("<tile id=\"18\">\n  <properties>\n   <property name=\"code\" type=\"int\" value=\"300\"/>"),
            std::string::npos);
  struct Case {
    int id;
    std::string source;
  };
  const Case cases[] = {
      {0, "../tiles/ega/record-13.png"},  // wall, first style
      {12, "tileset/tile-12.png"},        // wall, second style: record 16, which has no PNG here
      {6, "../tiles/ega/record-02.png"},  // torch
      {7, "tileset/tile-07.png"},         // hidden wall: the overlay
      {8, "tileset/tile-08.png"},         // walk-through wall: the overlay
      {18, "tileset/tile-18.png"},        // code 300: its number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::size_t at = xml.find("<tile id=\"" + std::to_string(c.id) + "\">");
    ASSERT_NE(at, std::string::npos);
    // Both searches start at the tile's tag, so the expected attribute must be the very first
    // source after it. A match in a later tile gives another position, and a missing one gives
    // npos.
    EXPECT_EQ(xml.find("source=\"" + c.source + "\" trans=\"000000\"", at), xml.find("source=", at));
  }
}

}  // namespace
}  // namespace vorn
