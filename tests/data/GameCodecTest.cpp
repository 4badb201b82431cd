// The game files' codecs: the bytes they write, checked field by field and against the viewer's
// own readers, and the round trip of what they read.
#include <gtest/gtest.h>

#include <random>

#include "data/Files.h"
#include "data/GameCodec.h"
#include "display/Failure.h"
#include "display/ImageBlock.h"
#include "support/TestSupport.h"
#include "text/Font.h"

namespace vorn {
namespace {

using test::FailureCodeOf;

using test::ScratchDir;

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t count) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

TEST(GameCodecTest, RoomFileHeaderAndCodesLieWhereTheViewerReadsThem) {
  GameContents contents;
  contents.rooms[0][0] = 0x0102;       // room 1, column 0, row 0
  contents.rooms[0][1 * 16 + 2] = -2;  // room 1, column 2, row 1
  contents.rooms[24][191] = 12;        // room 25, column 15, row 11
  const BuiltFile file = BuildGameFile(GameFileKind::Rooms, contents, {});
  ASSERT_EQ(file.bytes.size(), 10043u);
  EXPECT_EQ(Slice(file.bytes, 0, 7), (std::vector<std::uint8_t>{
                                         0xFD,        // marker
                                         0x00, 0x10,  // segment 1000h
                                         0x00, 0x00,  // offset 0
                                         0x34, 0x27,  // length 10036
                                     }));
  EXPECT_EQ(Slice(file.bytes, 393, 4), (std::vector<std::uint8_t>{
                                           0x00, 0x00,  // room 1's unused first word
                                           0x02, 0x01,  // its first code, 0102h
                                       }));
  EXPECT_EQ(Slice(file.bytes, 393 + 2 + 32 + 4, 2), (std::vector<std::uint8_t>{0xFE, 0xFF}));
  EXPECT_EQ(Slice(file.bytes, 10041, 2), (std::vector<std::uint8_t>{0x0C, 0x00}));
  EXPECT_FALSE(file.used[393]);
  EXPECT_TRUE(file.used[395]);
  EXPECT_FALSE(file.used[7]);  // block 0
}

TEST(GameCodecTest, CgaTileRecordIsAnImageBlockOfTwoBitPixels) {
  GameContents contents;
  TileGrid tile{};
  tile[0] = 1;
  tile[1] = 2;
  tile[2] = 3;
  tile[15 * 16 + 15] = 3;
  contents.cgaTiles.tiles[2] = tile;
  const BuiltFile file = BuildGameFile(GameFileKind::CgaTiles, contents, {});
  ASSERT_EQ(file.bytes.size(), 7u + 17 * 138);
  EXPECT_EQ(Slice(file.bytes, 5, 2), (std::vector<std::uint8_t>{0x2A, 0x09}));  // length 17 x 138 = 2346
  const std::size_t record = 7 + 2 * 138;
  EXPECT_EQ(Slice(file.bytes, record, 8), (std::vector<std::uint8_t>{
                                              0x20,
                                              0x00,  // width in bits: 16 pixels x 2
                                              0x10,
                                              0x00,  // height 16
                                              0x6C,  // pixels 1, 2, 3, 0: 01 10 11 00
                                              0x00,
                                              0x00,
                                              0x00,
                                          }));
  EXPECT_EQ(file.bytes[record + 4 + 15 * 4 + 3], 0x03);  // the last pixel in the last byte's low bits
  EXPECT_EQ(file.bytes[record + 68], 0x00);              // the record's tail
  EXPECT_FALSE(file.used[record + 68]);
  // A record without a picture is a blank 16 x 16 block.
  EXPECT_EQ(Slice(file.bytes, 7, 4), (std::vector<std::uint8_t>{0x20, 0x00, 0x10, 0x00}));
}

TEST(GameCodecTest, EgaTileRecordHoldsFourPlaneRowsARow) {
  GameContents contents;
  TileGrid tile{};
  tile[0] = 5;        // planes 0 and 2
  tile[8] = 8;        // plane 3, second byte
  tile[16 + 15] = 2;  // row 1, plane 1, last pixel
  contents.egaTiles.tiles[0] = tile;
  const BuiltFile file = BuildGameFile(GameFileKind::EgaTiles, contents, {});
  EXPECT_EQ(Slice(file.bytes, 7, 20), (std::vector<std::uint8_t>{
                                          0x10, 0x00,  // width in bits: 16 pixels x 1
                                          0x10, 0x00,  // height 16
                                          0x80, 0x00,  // row 0, plane 0
                                          0x00, 0x00,  // plane 1
                                          0x80, 0x00,  // plane 2
                                          0x00, 0x80,  // plane 3
                                          0x00, 0x00,  // row 1, plane 0
                                          0x00, 0x01,  // plane 1
                                          0x00, 0x00,  // plane 2
                                          0x00, 0x00,  // plane 3
                                      }));
}

// The viewer's PutImage must see exactly the pixels of the tile grid, in both modes.
TEST(GameCodecTest, TileRecordsPutByTheViewerShowTheirGrid) {
  std::mt19937 random(7);
  for (const GameFileKind kind : {GameFileKind::EgaTiles, GameFileKind::CgaTiles}) {
    const DisplayMode mode = TileSheetMode(kind);
    GameContents contents;
    TileGrid tile{};
    for (auto& pixel : tile) pixel = static_cast<std::uint8_t>(random() % (LargestColour(mode) + 1));
    (kind == GameFileKind::EgaTiles ? contents.egaTiles : contents.cgaTiles).tiles[16] = tile;
    const BuiltFile file = BuildGameFile(kind, contents, {});
    Surface surface;
    SetDisplayMode(surface, mode, mode == DisplayMode::Ega16 ? 1 : 0, 0);
    PutImage(surface, 40, 30, std::span(file.bytes).subspan(7 + 16 * 138, 138), PutAction::Copy);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        ASSERT_EQ(GetPixel(surface, 40 + x, 30 + y), tile[static_cast<std::size_t>(y * 16 + x)]) << x << "," << y;
      }
    }
  }
}

TEST(GameCodecTest, TitleLoadedByTheViewerShowsThePicture) {
  GameContents contents;
  std::mt19937 random(3);
  for (auto& pixel : contents.title) pixel = static_cast<std::uint8_t>(random() % 4);
  const BuiltFile file = BuildGameFile(GameFileKind::Title, contents, {});
  ASSERT_EQ(file.bytes.size(), 7u + 16384);
  EXPECT_EQ(Slice(file.bytes, 0, 7), (std::vector<std::uint8_t>{0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x40}));
  EXPECT_EQ(file.bytes[7 + 8000], 0);  // bytes that show nothing stay 0
  ScratchDir dir;
  test::WriteBytes(dir / "VORN.TIT", file.bytes);
  FileTable files;
  files.directory = dir.path();
  Surface surface;
  SetDisplayMode(surface, DisplayMode::Cga4);
  LoadMemoryImage(files, "VORN.TIT", surface);
  PageColours page;
  DrawingPageColours(surface, page);
  EXPECT_TRUE(std::equal(page.begin(), page.end(), contents.title.begin()));
}

TEST(GameCodecTest, GlyphFileReadsBackExactlyThroughTheViewersItemReader) {
  GameContents contents;
  for (std::size_t i = 0; i < contents.glyphs.size(); ++i) contents.glyphs[i] = "r" + std::to_string(i);
  contents.glyphs[0] = "bm+1,-1r2";  // a comma: quoted
  contents.glyphs[1] = " r2";        // a leading blank: quoted
  contents.glyphs[2] = "r2  ";       // trailing blanks: quoted
  contents.glyphs[3] = "\tr2";       // a leading tab: quoted
  contents.glyphs[4] = "";           // empty
  contents.glyphs[5] = "r2\t";       // a trailing tab stays without quotes
  const BuiltFile file = BuildGameFile(GameFileKind::Glyphs, contents, {});
  const std::string text(file.bytes.begin(), file.bytes.end());
  EXPECT_TRUE(text.starts_with("\"bm+1,-1r2\"\r\n\" r2\"\r\n\"r2  \"\r\n\"\tr2\"\r\n\r\nr2\t\r\n")) << text;
  ScratchDir dir;
  test::WriteBytes(dir / "vorn.dat", file.bytes);
  FileTable files;
  files.directory = dir.path();
  OpenTextFile(files, "vorn.dat", 2);
  GlyphTable glyphs;
  ReadGlyphFile(files, 2, glyphs);
  EXPECT_EQ(glyphs.letters, contents.glyphs);
  GameContents decoded;
  DecodeGameFile(GameFileKind::Glyphs, file.bytes, decoded, "vorn.dat");
  EXPECT_EQ(decoded.glyphs, contents.glyphs);
}

TEST(GameCodecTest, ShortMemoryImagesFailWithTheViewersCode) {
  GameContents contents;
  const std::vector<std::uint8_t> sixBytes(6, 0);
  const std::vector<std::uint8_t> shortImage = test::MemoryImageBytes(0xB800, 0, std::vector<std::uint8_t>(300, 0));
  const std::vector<std::uint8_t> cut(shortImage.begin(), shortImage.end() - 50);
  for (const GameFileKind kind : {GameFileKind::EgaTiles, GameFileKind::CgaTiles, GameFileKind::Title}) {
    EXPECT_EQ(FailureCodeOf([&] { DecodeGameFile(kind, sixBytes, contents, "file"); }), kFileTooShort);
    EXPECT_EQ(FailureCodeOf([&] { DecodeGameFile(kind, cut, contents, "file"); }), kFileTooShort);
  }
  // The viewer never reads the room file's header: any length reads, missing bytes as 0.
  EXPECT_EQ(FailureCodeOf([&] { DecodeGameFile(GameFileKind::Rooms, sixBytes, contents, "file"); }), 0);
}

TEST(GameCodecTest, KeptPatchesMayNotCoverWhatTheSourcesGive) {
  GameContents contents;
  KeptBytes kept;
  kept.patches[393] = {1, 2};  // room 1's unused word: allowed
  EXPECT_EQ(FailureCodeOf([&] { BuildGameFile(GameFileKind::Rooms, contents, kept); }), 0);
  kept.patches[393] = {1, 2, 3};  // reaches room 1's first code
  EXPECT_EQ(FailureCodeOf([&] { BuildGameFile(GameFileKind::Rooms, contents, kept); }), kBadRequest);
  KeptBytes shorter;
  shorter.size = 500;  // cuts room 1 inside
  contents.rooms[0][100] = 3;
  EXPECT_EQ(FailureCodeOf([&] { BuildGameFile(GameFileKind::Rooms, contents, shorter); }), kBadRequest);
  contents.rooms[0][100] = 0;
  EXPECT_EQ(BuildGameFile(GameFileKind::Rooms, contents, shorter).bytes.size(), 500u);
}

// What the sources give that the kept bytes would lose is refused, naming the file and the place.
TEST(GameCodecTest, KeptValuesThatWouldLoseThePicturesAreRefusedByName) {
  GameContents contents;
  contents.rooms[24][191] = 12;  // room 25, column 15, row 11: the file's last two bytes
  KeptBytes cutRooms;
  cutRooms.size = 10041;          // ends before the last code's low byte
  contents.title[199 * 320] = 2;  // pixel (0,199): byte 8192 + 99 x 80 of the display memory
  KeptBytes shortTitle;
  shortTitle.header = MemoryImageHeader{0xFD, 0xB800, 0, 8000};
  struct Case {
    GameFileKind kind;
    const KeptBytes& kept;
    std::string message;
  };
  const Case cases[] = {
      {GameFileKind::Rooms, cutRooms,
       "VORN.ROO: room 25 cell (15,11) has code 12 but the file size kept in kept.txt (10041 bytes) ends the file "
       "before it"},
      {GameFileKind::Title, shortTitle,
       "VORN.TIT: the title's pixel (0,199) is not black, but the header kept in kept.txt loads no byte to it"},
  };
  for (const Case& c : cases) {
    try {
      BuildGameFile(c.kind, contents, c.kept);
      ADD_FAILURE() << c.message;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), kBadRequest);
      EXPECT_EQ(std::string(failure.what()), c.message);
    }
  }
}

TEST(GameCodecTest, DecodesEachKindFromItsFields) {
  GameContents contents;
  // VORN.ROO of 7 + 386 + 6 bytes: room 1's block is cut after two codes; the rest reads as 0.
  std::vector<std::uint8_t> rooms(7 + 386 + 6, 0x55);
  const std::vector<std::uint8_t> roomOne{
      0x99, 0x99,  // room 1's unused first word
      0xFE, 0xFF,  // column 0, row 0: code -2
      0x0B, 0x00,  // column 1, row 0: code 11
  };
  std::copy(roomOne.begin(), roomOne.end(), rooms.begin() + 393);
  DecodeGameFile(GameFileKind::Rooms, rooms, contents, "VORN.ROO");
  EXPECT_EQ(contents.rooms[0][0], -2);
  EXPECT_EQ(contents.rooms[0][1], 11);
  EXPECT_EQ(contents.rooms[0][2], 0);
  EXPECT_EQ(contents.rooms[1][0], 0);

  // VORN.CGA with two records: record 0 a tile, record 1 not a 16 x 16 block of the mode.
  std::vector<std::uint8_t> sheet{
      0xFD, 0x00, 0x20, 0x00, 0x00, 0x14, 0x01,  // header: segment 2000h, offset 0, length 276
      0x20, 0x00,                                // record 0: width in bits 32 (16 pixels x 2)
      0x10, 0x00,                                // height 16
      0xE4,                                      // row 0: pixels 3, 2, 1, 0: 11 10 01 00
  };
  sheet.resize(7 + 138, 0);
  const std::vector<std::uint8_t> notATile{
      0x10, 0x00,  // record 1: width in bits 16, an Ega16 block
      0x10, 0x00,  // height 16
      0xFF,        // pixels, of no tile
  };
  sheet.insert(sheet.end(), notATile.begin(), notATile.end());
  sheet.resize(7 + 276, 0);
  contents.cgaTiles.tiles[40] = TileGrid{};  // replaced, not merged
  DecodeGameFile(GameFileKind::CgaTiles, sheet, contents, "VORN.CGA");
  ASSERT_EQ(contents.cgaTiles.tiles.size(), 1u);
  const TileGrid& tile = contents.cgaTiles.tiles.at(0);
  EXPECT_EQ(std::vector<int>(tile.begin(), tile.begin() + 5), (std::vector<int>{3, 2, 1, 0, 0}));

  // VORN.TIT loading 3 bytes at offset 8192, the first row of the odd bank: row 1 of the picture.
  const std::vector<std::uint8_t> title{
      0xFD, 0x00, 0xB8,  // marker, segment B800h
      0x00, 0x20,        // offset 2000h
      0x03, 0x00,        // length 3
      0x1B,              // pixels (0,1) ... (3,1): 00 01 10 11
      0x00, 0xC0,        // pixels (4,1) ... (7,1): 0; pixel (8,1): 11
  };
  DecodeGameFile(GameFileKind::Title, title, contents, "VORN.TIT");
  const auto pixel = [&](int x, int y) { return contents.title[static_cast<std::size_t>(y * 320 + x)]; };
  EXPECT_EQ((std::vector<int>{pixel(0, 1), pixel(1, 1), pixel(2, 1), pixel(3, 1)}), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(pixel(8, 1), 3);
  EXPECT_EQ(pixel(0, 0), 0);

  // vorn.dat: items as the viewer reads them; the file ends at byte 26.
  std::string glyphs = "  \"a, b\"  ,r2\r\n";
  for (int i = 2; i < 26; ++i) glyphs += "u" + std::to_string(i) + "  \r\n";
  glyphs += "\x1a\"more\"";
  DecodeGameFile(GameFileKind::Glyphs, std::vector<std::uint8_t>(glyphs.begin(), glyphs.end()), contents, "vorn.dat");
  EXPECT_EQ(contents.glyphs[0], "a, b");
  EXPECT_EQ(contents.glyphs[1], "r2");
  EXPECT_EQ(contents.glyphs[25], "u25");
  glyphs.pop_back();
  const std::string cut = glyphs.substr(0, glyphs.find("u25"));
  try {
    DecodeGameFile(GameFileKind::Glyphs, std::vector<std::uint8_t>(cut.begin(), cut.end()), contents, "vorn.dat");
    ADD_FAILURE() << "25 items decoded as 26";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), kInputPastEnd);
    EXPECT_STREQ(failure.what(), "vorn.dat: input past the end of the file");
  }
}

// Whatever a game file holds, the decoded contents and the kept bytes give it back.
TEST(GameCodecTest, DecodedContentsAndKeptBytesRebuildGeneratedFiles) {
  std::mt19937 random(11);
  const auto bytes = [&](std::size_t count) { return test::RandomBytes(random, count); };
  struct Case {
    GameFileKind kind;
    std::vector<std::uint8_t> file;
  };
  std::vector<std::uint8_t> tiles = test::MemoryImageBytes(0x2345, 0x10, bytes(20 * 138 + 5));
  for (int record = 0; record < 20; record += 3) {  // some records real tiles, the rest noise
    tiles[7 + 138 * record] = 0x10;
    tiles[8 + 138 * record] = 0;
    tiles[9 + 138 * record] = 0x10;
    tiles[10 + 138 * record] = 0;
  }
  std::vector<std::uint8_t> title = test::MemoryImageBytes(0xB800, 100, bytes(9000));
  title.push_back(0x1A);  // a byte after the image
  const std::vector<Case> cases{
      {GameFileKind::Rooms, bytes(10043)},
      {GameFileKind::Rooms, bytes(4000)},
      {GameFileKind::Rooms, bytes(3)},
      {GameFileKind::Rooms, bytes(10100)},
      {GameFileKind::EgaTiles, tiles},
      {GameFileKind::CgaTiles, test::MemoryImageBytes(0, 0, bytes(2346))},
      {GameFileKind::CgaTiles, test::MemoryImageBytes(0, 0, bytes(100))},
      {GameFileKind::Title, title},
      {GameFileKind::Title, test::MemoryImageBytes(0xA000, 0, bytes(16384))},
      {GameFileKind::Title, test::MemoryImageBytes(0xB800, 0, bytes(16384))},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    GameContents contents;
    DecodeGameFile(cases[i].kind, cases[i].file, contents, "file");
    const KeptBytes kept = DeriveKept(cases[i].kind, cases[i].file, contents);
    EXPECT_EQ(BuildGameFile(cases[i].kind, contents, kept).bytes, cases[i].file) << "case " << i;
  }
}

// The page's way: five files decoded and built back unchanged, and edits taking effect while the
// kept bytes stay.
TEST(GameCodecTest, WholeGameComesBackAndTakesEdits) {
  ScratchDir dir;
  test::WriteMinimalGame(dir.path());
  GameFileSet files;
  for (std::size_t i = 0; i < GameFileTable.size(); ++i) files[i] = test::ReadBytes(dir / GameFileTable[i].name);
  files[0][7] = 0x42;                       // VORN.ROO: block 0, which no reader uses
  files[1].insert(files[1].end(), {1, 2});  // VORN.EGA: bytes after the image
  files[4].insert(files[4].begin(), ' ');   // vorn.dat: a blank before the first item
  DecodedGame game = DecodeGame(files);
  EXPECT_EQ(BuildGame(game.contents, game.kept), files);

  game.contents.rooms[4][17] = 9;
  game.contents.egaTiles.tiles[3][0] = 14;
  game.contents.glyphs[7] = "r3d3";
  const GameFileSet edited = BuildGame(game.contents, game.kept);
  const DecodedGame again = DecodeGame(edited);
  EXPECT_EQ(again.contents, game.contents);
  EXPECT_EQ(edited[0][7], 0x42);
  EXPECT_EQ(std::vector<std::uint8_t>(edited[1].end() - 2, edited[1].end()), (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(edited[4][0], 'r');  // new glyphs: vorn.dat written anew
}

}  // namespace
}  // namespace vorn
