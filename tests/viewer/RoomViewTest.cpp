#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/Failure.h"
#include "display/Lines.h"
#include "support/TestSupport.h"
#include "viewer/Flow.h"
#include "viewer/RoomFixture.h"
#include "viewer/RoomView.h"

namespace vorn::test {
namespace {

// What a cell of the grid should show.
struct Shows {
  enum Kind { Blank, Record, HiddenWall, WalkThrough } kind = Blank;
  int record = 0;
};
constexpr Shows kBlank{Shows::Blank, 0};
constexpr Shows RecordOf(int m) { return {Shows::Record, m}; }
constexpr Shows kHiddenWall{Shows::HiddenWall, 0};
constexpr Shows kWalkThrough{Shows::WalkThrough, 0};

std::uint8_t ExpectedPixel(DisplayMode mode, Shows shows, int keyColour, int i, int j) {
  switch (shows.kind) {
    case Shows::Blank:
      return 0;
    case Shows::Record:
      return TileRecordPixel(mode, shows.record, i, j);
    case Shows::HiddenWall:
      if (i == 0 || i == 15 || j == 0 || j == 15) return 1;
      if (i == j && i >= 2 && i <= 13) return 2;
      if (i + j == 15 && i >= 2 && i <= 13) return 3;
      return 0;
    case Shows::WalkThrough: {
      const bool dotRow = (j == 3 || j == 12) && i >= 4 && i <= 12 && i % 2 == 0;
      const bool dotColumn = (i == 3 || i == 12) && j >= 4 && j <= 12 && j % 2 == 0;
      return dotRow || dotColumn ? static_cast<std::uint8_t>(keyColour) : 0;
    }
  }
  return 0;
}

// Compares the 16 x 16 pixels from (left, top) pixel for pixel and names the first that differs.
::testing::AssertionResult BlockShows(const PageColours& page, DisplayMode mode, int keyColour, int left, int top,
                                      Shows shows) {
  for (int j = 0; j < kCellSize; ++j) {
    for (int i = 0; i < kCellSize; ++i) {
      const int x = left + i;
      const int y = top + j;
      const std::uint8_t want = ExpectedPixel(mode, shows, keyColour, i, j);
      if (PixelAt(page, x, y) != want) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << int{PixelAt(page, x, y)} << ", expected " << int{want};
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The same for one cell of the grid.
::testing::AssertionResult CellShows(const PageColours& page, DisplayMode mode, int keyColour, int column, int row,
                                     Shows shows) {
  const ::testing::AssertionResult result =
      BlockShows(page, mode, keyColour, kGridLeft + kCellSize * column, kCellSize * row, shows);
  if (!result) return ::testing::AssertionFailure() << "cell (" << column << ", " << row << "): " << result.message();
  return result;
}

// Draws one room on a cleared page, as the room loop does before the panel.
PageColours DrawOneRoom(RoomRig& rig, int room, int showHiddenWalls = 0, int hideWalkThroughWalls = 0) {
  rig.viewer.state = {room, showHiddenWalls, hideWalkThroughWalls};
  ClearScreen(rig.surface);
  DrawRoom(rig.viewer);
  return rig.Page();
}

class RoomViewModes : public ::testing::TestWithParam<DisplayMode> {};
INSTANTIATE_TEST_SUITE_P(Modes, RoomViewModes, ::testing::Values(DisplayMode::Cga4, DisplayMode::Ega16),
                         [](const auto& info) { return ModeLabel(info.param); });

// Every cell of the room holds `code`; the cell checked, (8, 6), lies under no room's marker.
struct CodeCase {
  std::int16_t code;
  int room;
  int showHiddenWalls;
  int hideWalkThroughWalls;
  Shows shows;
};
const CodeCase kCodeCases[] = {
    {1, 2, 0, 0, RecordOf(13)},  {1, 5, 0, 0, RecordOf(13)},  {1, 6, 0, 0, RecordOf(16)},  {1, 10, 0, 0, RecordOf(16)},
    {1, 11, 0, 0, RecordOf(13)}, {1, 14, 0, 0, RecordOf(13)}, {1, 15, 0, 0, RecordOf(16)}, {1, 20, 0, 0, RecordOf(16)},
    {1, 21, 0, 0, RecordOf(13)}, {1, 25, 0, 0, RecordOf(13)}, {2, 2, 0, 0, RecordOf(8)},   {3, 2, 0, 0, RecordOf(12)},
    {4, 2, 0, 0, RecordOf(14)},  {5, 2, 0, 0, RecordOf(15)},  {6, 2, 0, 0, RecordOf(6)},   {7, 2, 0, 0, RecordOf(2)},
    {10, 2, 0, 0, RecordOf(1)},  {11, 2, 0, 0, RecordOf(0)},  {12, 2, 0, 0, RecordOf(0)},  {8, 2, 0, 0, kBlank},
    {8, 2, 1, 0, kHiddenWall},   {8, 7, 1, 1, kHiddenWall},   {8, 2, 2, 0, kBlank},        {9, 2, 0, 0, RecordOf(13)},
    {9, 6, 0, 0, RecordOf(13)},  {9, 17, 1, 0, RecordOf(13)}, {9, 2, 0, 1, kWalkThrough},  {9, 8, 0, 1, kWalkThrough},
    {9, 2, 0, 2, RecordOf(13)},  {0, 2, 1, 1, kBlank},        {13, 2, 1, 1, kBlank},       {14, 6, 1, 1, kBlank},
    {255, 2, 1, 1, kBlank},      {32767, 2, 1, 1, kBlank},    {-1, 2, 1, 1, kBlank},       {-8, 2, 1, 1, kBlank},
    {-32768, 2, 1, 1, kBlank},   {0x0101, 2, 1, 1, kBlank},
};

TEST_P(RoomViewModes, EachTileCodeShowsItsImage) {
  const DisplayMode mode = GetParam();
  for (const CodeCase& c : kCodeCases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " room " + std::to_string(c.room) + " switches " +
                 std::to_string(c.showHiddenWalls) + "," + std::to_string(c.hideWalkThroughWalls));
    ScratchDir dir;
    WriteFixtureGame(dir.path(), RoomFile{.rooms = {{c.room, FilledGrid(c.code)}}});
    RoomRig rig(dir.path(), mode);
    const PageColours page = DrawOneRoom(rig, c.room, c.showHiddenWalls, c.hideWalkThroughWalls);
    EXPECT_TRUE(CellShows(page, mode, rig.viewer.colours.keyColour, 8, 6, c.shows));
  }
}

// The cells that differ between two pictures.
std::set<std::pair<int, int>> ChangedCells(const PageColours& a, const PageColours& b) {
  std::set<std::pair<int, int>> cells;
  for (int y = 0; y < kGridRows * kCellSize; ++y) {
    for (int x = kGridLeft; x < kGridLeft + kGridColumns * kCellSize; ++x) {
      if (PixelAt(a, x, y) != PixelAt(b, x, y)) cells.insert({(x - kGridLeft) / kCellSize, y / kCellSize});
    }
  }
  return cells;
}

std::set<std::pair<int, int>> CellsWithCode(const RoomGrid& grid, std::int16_t code) {
  std::set<std::pair<int, int>> cells;
  for (int r = 0; r < kGridRows; ++r) {
    for (int c = 0; c < kGridColumns; ++c) {
      if (grid[static_cast<std::size_t>(r * kGridColumns + c)] == code) cells.insert({c, r});
    }
  }
  return cells;
}

TEST_P(RoomViewModes, EachSwitchChangesOnlyItsOwnCells) {
  const DisplayMode mode = GetParam();
  const RoomGrid grid = SampleGrid();
  for (const int room : {3, 9}) {  // a wall-style "0" room and a "1" room
    SCOPED_TRACE("room " + std::to_string(room));
    ScratchDir dir;
    WriteFixtureGame(dir.path(), RoomFile{.rooms = {{room, grid}}});
    RoomRig rig(dir.path(), mode);
    const PageColours base = DrawOneRoom(rig, room, 0, 0);
    EXPECT_EQ(ChangedCells(base, DrawOneRoom(rig, room, 1, 0)), CellsWithCode(grid, 8));
    EXPECT_EQ(ChangedCells(base, DrawOneRoom(rig, room, 0, 1)), CellsWithCode(grid, 9));
  }
}

TEST_P(RoomViewModes, FirstWordOfEachBlockNeverShows) {
  const DisplayMode mode = GetParam();
  RoomFile plain{.rooms = {{4, SampleGrid()}, {5, SampleGrid()}}, .firstWord = 0};
  RoomFile marked = plain;
  marked.firstWord = 2;  // would be record 8 if it were read as a cell
  ScratchDir a;
  ScratchDir b;
  WriteFixtureGame(a.path(), plain);
  WriteFixtureGame(b.path(), marked);
  RoomRig plainRig(a.path(), mode);
  RoomRig markedRig(b.path(), mode);
  for (const int room : {1, 4, 5, 25}) {
    SCOPED_TRACE("room " + std::to_string(room));
    EXPECT_EQ(DrawOneRoom(plainRig, room), DrawOneRoom(markedRig, room));
  }
}

// Room n's block is found at byte 7 + 386 * n of the file: its first cell two bytes later.
TEST_P(RoomViewModes, BlocksLieAtTheirByteOffsets) {
  const DisplayMode mode = GetParam();
  ScratchDir dir;
  WriteFixtureGame(dir.path(), RoomFile{});
  std::vector<std::uint8_t> file = ReadBytes(dir / "VORN.ROO");
  ASSERT_EQ(file.size(), 10043u);  // room 25 ends at byte offset 10042
  file[393] = 2;                   // room 1's unused word
  file[395] = 3;                   // room 1, cell (0, 0): record 12
  file[397] = 4;                   // room 1, cell (1, 0): record 14
  file[10041] = 5;                 // room 25, cell (15, 11): record 15
  file[10039] = 0x0A;              // room 25, cell (14, 11): record 1
  WriteBytes(dir / "VORN.ROO", file);
  RoomRig rig(dir.path(), mode);
  const int key = rig.viewer.colours.keyColour;
  PageColours page = DrawOneRoom(rig, 1);
  EXPECT_TRUE(CellShows(page, mode, key, 0, 0, RecordOf(12)));
  EXPECT_TRUE(CellShows(page, mode, key, 1, 0, RecordOf(14)));
  page = DrawOneRoom(rig, 25);
  EXPECT_TRUE(CellShows(page, mode, key, 15, 11, RecordOf(15)));
  EXPECT_TRUE(CellShows(page, mode, key, 14, 11, RecordOf(1)));
}

// Cells of a room are 0 where the file has no bytes; a word cut after its low byte keeps it.
TEST_P(RoomViewModes, RoomPastTheFileEndShowsEmptyCellsAndItsMarkers) {
  const DisplayMode mode = GetParam();
  ScratchDir dir;
  RoomGrid cut = FilledGrid(3);
  Cell(cut, 4, 0) = 0x0102;  // read whole it is no tile; its low byte alone is code 2
  WriteFixtureGame(dir.path(), RoomFile{.rooms = {{24, FilledGrid(2)}, {25, cut}}});
  std::vector<std::uint8_t> file = ReadBytes(dir / "VORN.ROO");
  // Keep room 25 up to and including the low byte of cell (4, 0): 7 + 386 * 25 + 2 + 8.
  file.resize(7 + 386 * 25 + 2 + 8 + 1);
  WriteBytes(dir / "VORN.ROO", file);
  RoomRig rig(dir.path(), mode);
  const int key = rig.viewer.colours.keyColour;
  const PageColours page = DrawOneRoom(rig, 25);
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(CellShows(page, mode, key, c, 0, RecordOf(12)));  // code 3
  EXPECT_TRUE(CellShows(page, mode, key, 4, 0, RecordOf(8)));  // low byte 2, high byte missing
  EXPECT_TRUE(CellShows(page, mode, key, 5, 0, kBlank));
  EXPECT_TRUE(CellShows(page, mode, key, 8, 6, kBlank));
  EXPECT_TRUE(CellShows(page, mode, key, 1, 10, RecordOf(10)));
  EXPECT_TRUE(CellShows(page, mode, key, 15, 5, RecordOf(7)));
  EXPECT_TRUE(CellShows(page, mode, key, 15, 6, RecordOf(7)));

  // A file that ends before room 3 begins: room 10 is all background with its two markers.
  file.resize(7 + 386 * 3);
  WriteBytes(dir / "VORN.ROO", file);
  RoomRig shortRig(dir.path(), mode);
  const PageColours empty = DrawOneRoom(shortRig, 10);
  EXPECT_TRUE(CellShows(empty, mode, key, 2, 11, RecordOf(10)));
  EXPECT_TRUE(CellShows(empty, mode, key, 1, 0, RecordOf(7)));
  EXPECT_EQ(ChangedCells(empty, PageColours{}), (std::set<std::pair<int, int>>{{2, 11}, {1, 0}}));
}

// The markers of every room over an empty grid, record 10 first, as the pixel each one's top-left
// corner lands on. The positions are written out by hand from the game's list of markers, which
// gives each as a pixel as well as a cell: the test does not take them from RoomMarkerTable, so a
// slip in the table or in the step from cell to pixel shows up here. Room 18's caption covers the
// top row, where its record-7 marker lies (the caption test checks that one).
struct MarkerCase {
  int room;
  std::vector<std::pair<int, std::pair<int, int>>> markers;  // record, pixel (x, y)
};
const MarkerCase kMarkerCases[] = {
    {1, {{10, {163, 16}}, {7, {51, 16}}}},   {2, {{10, {51, 112}}, {7, {51, 16}}}},
    {3, {{10, {99, 48}}, {7, {291, 160}}}},  {4, {{10, {51, 80}}, {7, {131, 0}}}},
    {5, {{10, {51, 16}}, {7, {291, 144}}}},  {6, {{10, {51, 16}}, {7, {291, 16}}}},
    {7, {{10, {291, 96}}, {7, {51, 112}}}},  {8, {{10, {51, 16}}, {7, {99, 80}}}},
    {9, {{10, {259, 0}}, {7, {179, 176}}}},  {10, {{10, {83, 176}}, {7, {67, 0}}}},
    {11, {{10, {131, 0}}, {7, {291, 128}}}}, {12, {{10, {51, 48}}, {7, {291, 48}}}},
    {13, {{10, {51, 16}}, {7, {291, 80}}}},  {14, {{10, {67, 0}}, {7, {195, 176}}}},
    {15, {{10, {51, 32}}, {7, {163, 176}}}}, {16, {{10, {163, 16}}, {7, {163, 0}}}},
    {17, {{10, {163, 160}}, {7, {243, 0}}}}, {19, {{10, {291, 16}}, {7, {51, 160}}}},
    {20, {{10, {291, 16}}, {7, {51, 48}}}},  {21, {{10, {291, 80}}, {7, {51, 16}}}},
    {22, {{10, {291, 160}}, {7, {163, 0}}}}, {23, {{10, {51, 16}}, {7, {291, 64}}}},
    {24, {{10, {51, 80}}, {7, {195, 0}}}},   {25, {{10, {67, 160}}, {7, {291, 80}}, {7, {291, 96}}}},
};

TEST_P(RoomViewModes, EachRoomPutsItsMarkers) {
  const DisplayMode mode = GetParam();
  ScratchDir dir;
  WriteFixtureGame(dir.path(), RoomFile{});
  RoomRig rig(dir.path(), mode);
  const int key = rig.viewer.colours.keyColour;
  for (const MarkerCase& c : kMarkerCases) {
    SCOPED_TRACE("room " + std::to_string(c.room));
    const PageColours page = DrawOneRoom(rig, c.room);
    std::set<std::pair<int, int>> cells;
    for (const auto& [record, pixel] : c.markers) {
      cells.insert({(pixel.first - kGridLeft) / kCellSize, pixel.second / kCellSize});
      EXPECT_TRUE(BlockShows(page, mode, key, pixel.first, pixel.second, RecordOf(record)));
    }
    EXPECT_EQ(ChangedCells(page, PageColours{}), cells);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        if (x >= kGridLeft && x < kGridLeft + kGridColumns * kCellSize && y < kGridRows * kCellSize) continue;
        ASSERT_EQ(PixelAt(page, x, y), 0) << "outside the grid at (" << x << ", " << y << ")";
      }
    }
  }
  EXPECT_TRUE(BlockShows(DrawOneRoom(rig, 18), mode, key, 163, 160, RecordOf(10)));
}

// Room 1's record-10 marker lies on cell (7, 1). Under it a code-2 tile (record 8): colour-0
// marker pixels leave the tile, the others are or-ed with it (EGA 9 | 11 = 11, CGA 3 | 2 = 3).
TEST_P(RoomViewModes, MarkersAreOredOntoTheTiles) {
  const DisplayMode mode = GetParam();
  ScratchDir dir;
  WriteFixtureGame(dir.path(), RoomFile{.rooms = {{1, FilledGrid(2)}}});
  RoomRig rig(dir.path(), mode);
  const PageColours page = DrawOneRoom(rig, 1);
  int keptTile = 0;
  for (int j = 0; j < kCellSize; ++j) {
    for (int i = 0; i < kCellSize; ++i) {
      const std::uint8_t tile = TileRecordPixel(mode, 8, i, j);
      const std::uint8_t marker = TileRecordPixel(mode, 10, i, j);
      if (marker == 0 && tile != 0) ++keptTile;
      ASSERT_EQ(PixelAt(page, kGridLeft + 7 * kCellSize + i, kCellSize + j), tile | marker)
          << "pixel (" << i << ", " << j << ") of the marker cell";
    }
  }
  EXPECT_GT(keptTile, 0);  // the fixture really has colour-0 marker pixels over lit tile pixels
}

// "The Crypt of Tesmar!" fills the character cells of row 1, columns 14 ... 33: pixels x 104 ...
// 263, y 0 ... 7, over the tiles and over the upper half of the marker at cell (7, 0).
TEST_P(RoomViewModes, RoomEighteenCaptionCoversTheTopRow) {
  const DisplayMode mode = GetParam();
  ScratchDir dir;
  WriteFixtureGame(dir.path(), RoomFile{.rooms = {{18, FilledGrid(4)}, {17, FilledGrid(4)}}});
  RoomRig rig(dir.path(), mode);

  ClearScreen(rig.surface);
  SetTextCursor(rig.surface, 1, 14);
  PrintLine(rig.surface, "The Crypt of Tesmar!");
  const PageColours captionAlone = rig.Page();

  const PageColours page = DrawOneRoom(rig, 18);
  for (int y = 0; y < 8; ++y) {
    for (int x = 104; x <= 263; ++x) {
      ASSERT_EQ(PixelAt(page, x, y), PixelAt(captionAlone, x, y)) << "caption pixel (" << x << ", " << y << ")";
    }
  }
  // Left and right of the caption and below it the tiles and the marker show as usual.
  for (int i = 0; i < kCellSize; ++i) {
    for (int j = 8; j < kCellSize; ++j) {
      ASSERT_EQ(PixelAt(page, 163 + i, j), TileRecordPixel(mode, 14, i, j) | TileRecordPixel(mode, 7, i, j));
    }
    ASSERT_EQ(PixelAt(page, 51 + i, 0), TileRecordPixel(mode, 14, i, 0));
  }
  const auto tileAt = [mode](int x, int y) { return TileRecordPixel(mode, 14, (x - kGridLeft) % kCellSize, y); };
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(PixelAt(page, 103, y), tileAt(103, y));
    EXPECT_EQ(PixelAt(page, 264, y), tileAt(264, y));
  }

  // Room 17, with the same grid, has no caption.
  const PageColours other = DrawOneRoom(rig, 17);
  EXPECT_EQ(PixelAt(other, 104, 0), tileAt(104, 0));
  EXPECT_NE(ChangedCells(page, other).count({4, 0}), 0u);
}

// PrepareRoomView clears the drawing page, leaves the two overlay drawings in its top-left corner
// and stores them as 16 x 16 blocks of the mode.
TEST_P(RoomViewModes, PrepareClearsAndStoresTheOverlays) {
  const DisplayMode mode = GetParam();
  ScratchDir dir;
  WriteFixtureGame(dir.path(), RoomFile{});
  RoomRig rig(dir.path(), mode);
  FillBox(rig.surface, 0, 0, 319, 199, 2);
  PrepareRoomView(rig.viewer, mode == DisplayMode::Ega16 ? "VORN.EGA" : "VORN.CGA");
  const PageColours page = rig.Page();
  const int key = rig.viewer.colours.keyColour;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      std::uint8_t want = 0;
      if (y < 16 && x < 16) want = ExpectedPixel(mode, kHiddenWall, key, x, y);
      if (y < 16 && x >= 16 && x < 32) want = ExpectedPixel(mode, kWalkThrough, key, x - 16, y);
      ASSERT_EQ(PixelAt(page, x, y), want) << "(" << x << ", " << y << ")";
    }
  }
  const auto& hidden = rig.viewer.roomView.hiddenWallOverlay;
  EXPECT_EQ(hidden[0], mode == DisplayMode::Ega16 ? 16 : 32);
  EXPECT_EQ(hidden[2], 16);
  EXPECT_EQ(rig.viewer.roomView.sheetLength, kTileRecordSize * kFixtureRecords);
}

// The sheet's limits: records the tile file did not fill fail with 5 when they are put; bytes of an
// image past the sheet's 9386 are not kept.
struct SheetCase {
  const char* name;
  std::size_t imageBytes;  // of the tile file's memory image
  std::int16_t code;       // every cell of room 2
  int expectedFailure;     // 0: draws
};

std::size_t BlockBytesOfMode(DisplayMode mode) { return mode == DisplayMode::Ega16 ? 132 : 68; }

TEST_P(RoomViewModes, ShortSheetFailsWhenAMissingRecordIsPut) {
  const DisplayMode mode = GetParam();
  const std::size_t record16End = 16 * kTileRecordSize + BlockBytesOfMode(mode);
  const SheetCase cases[] = {
      {"all 17 records", 17 * kTileRecordSize, 1, 0},
      {"record 16 ends with the image", record16End, 5, 0},  // code 5: record 15, markers 10 and 7
      {"record 16 one byte short, not needed", record16End - 1, 5, 0},
      {"record 16 one byte short, needed by code 1", record16End - 1, 1, 0},  // room 2 is style 0: record 13
      {"records up to 12, code 1 needs 13", 13 * kTileRecordSize, 1, kBadRequest},
      {"records up to 12, code 3 needs 12", 13 * kTileRecordSize, 3, 0},
      {"record 12 cut inside its rows", 12 * kTileRecordSize + 40, 3, kBadRequest},
      {"record 12 cut inside its header", 12 * kTileRecordSize + 3, 3, kBadRequest},
      {"only records 0 ... 9: the marker record 10 fails", 10 * kTileRecordSize, 0, kBadRequest},
      {"empty image: the first marker fails", 0, 0, kBadRequest},
  };
  for (const SheetCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFixtureGame(dir.path(), RoomFile{.rooms = {{2, FilledGrid(c.code)}}});
    std::vector<std::uint8_t> image = TileSheetImage(mode);
    image.resize(c.imageBytes);
    WriteBytes(dir / "TILES.BIN", MemoryImageBytes(0x3000, 0, image));
    RoomRig rig(dir.path(), mode, "TILES.BIN");
    EXPECT_EQ(rig.viewer.roomView.sheetLength, c.imageBytes);
    rig.viewer.state = {2, 0, 0};
    ClearScreen(rig.surface);
    EXPECT_EQ(FailureCodeOf([&] { DrawRoom(rig.viewer); }), c.expectedFailure);
  }
  // The record-16 case that needs record 16: a wall-style "1" room.
  ScratchDir dir;
  WriteFixtureGame(dir.path(), RoomFile{.rooms = {{6, FilledGrid(1)}}});
  std::vector<std::uint8_t> image = TileSheetImage(mode);
  image.resize(record16End - 1);
  WriteBytes(dir / "TILES.BIN", MemoryImageBytes(0x3000, 0, image));
  RoomRig rig(dir.path(), mode, "TILES.BIN");
  rig.viewer.state = {6, 0, 0};
  ClearScreen(rig.surface);
  EXPECT_EQ(FailureCodeOf([&] { DrawRoom(rig.viewer); }), kBadRequest);
}

TEST_P(RoomViewModes, LongImageKeepsTheFirst9386Bytes) {
  const DisplayMode mode = GetParam();
  ScratchDir dir;
  WriteFixtureGame(dir.path(), RoomFile{.rooms = {{2, SampleGrid()}}});
  std::vector<std::uint8_t> image = TileSheetImage(mode);
  image.resize(12000, 0x5A);
  image[kTileSheetSize - 1] = 0x11;
  image[kTileSheetSize] = 0x22;
  WriteBytes(dir / "TILES.BIN", MemoryImageBytes(0x3000, 0, image));
  RoomRig longRig(dir.path(), mode, "TILES.BIN");
  const RoomView& view = longRig.viewer.roomView;
  EXPECT_EQ(view.sheetLength, kTileSheetSize);
  EXPECT_TRUE(std::equal(view.sheet.begin(), view.sheet.end(), image.begin()));
  RoomRig plainRig(dir.path(), mode);
  EXPECT_EQ(DrawOneRoom(longRig, 2), DrawOneRoom(plainRig, 2));
}

}  // namespace
}  // namespace vorn::test
