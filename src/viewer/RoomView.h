// The room picture: 16 x 12 cells of 16 x 16 pixels from x 51, the tile codes read from the open
// room file, the markers of each room and the caption of room 18.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "viewer/Viewer.h"

namespace vorn {

// The grid's place on the screen; its size and the codes' layout in VORN.ROO are in data/GameFiles.h.
inline constexpr int kGridLeft = 51;
inline constexpr int kCellSize = 16;

// Whether code 1 shows record 16 (rooms 6 ... 10 and 15 ... 20) rather than record 13.
bool UsesSecondWallStyle(int room);

// What a cell shows: nothing, a record of the tile sheet, or one of the two overlays.
enum class CellImage : std::uint8_t { Nothing, Record, HiddenWallOverlay, WalkThroughOverlay };
struct CellChoice {
  CellImage image = CellImage::Nothing;
  int record = 0;
  friend bool operator==(const CellChoice&, const CellChoice&) = default;
};
constexpr CellChoice TileRecordChoice(int record) { return {CellImage::Record, record}; }

// What chooses between a code's two pictures: nothing (both are the same), the room's wall style
// (the second style is UsesSecondWallStyle), or one of the two switches of ViewerState.
enum class CellSwitch : std::uint8_t { None, WallStyle, ShowHiddenWalls, HideWalkThroughWalls };

// The tile codes the room view draws, code k at index k: its name (the legend's and the Tiled
// tileset's word for it) and its pictures, `whenOff` with the switch off or the first wall style.
// Every other code draws nothing.
struct TileCode {
  std::string_view name;
  CellSwitch by;
  CellChoice whenOff;
  CellChoice whenOn;
};
inline constexpr std::array<TileCode, 13> TileCodeTable{{
    {"floor", CellSwitch::None, {}, {}},
    {"wall", CellSwitch::WallStyle, TileRecordChoice(13), TileRecordChoice(16)},
    {"door", CellSwitch::None, TileRecordChoice(8), TileRecordChoice(8)},
    {"water", CellSwitch::None, TileRecordChoice(12), TileRecordChoice(12)},
    {"moss", CellSwitch::None, TileRecordChoice(14), TileRecordChoice(14)},
    {"pillar", CellSwitch::None, TileRecordChoice(15), TileRecordChoice(15)},
    {"chest", CellSwitch::None, TileRecordChoice(6), TileRecordChoice(6)},
    {"torch", CellSwitch::None, TileRecordChoice(2), TileRecordChoice(2)},
    {"hidden wall", CellSwitch::ShowHiddenWalls, {}, {CellImage::HiddenWallOverlay, 0}},
    // Record 13 in every room, whatever the wall style.
    {"walk-through wall", CellSwitch::HideWalkThroughWalls, TileRecordChoice(13), {CellImage::WalkThroughOverlay, 0}},
    {"spikes", CellSwitch::None, TileRecordChoice(1), TileRecordChoice(1)},
    {"gold", CellSwitch::None, TileRecordChoice(0), TileRecordChoice(0)},
    {"gold, second code", CellSwitch::None, TileRecordChoice(0), TileRecordChoice(0)},
}};
// True for the codes of TileCodeTable that draw something (1 ... 12).
constexpr bool IsDrawnCode(std::int16_t code) {
  return code >= 1 && code < static_cast<std::int16_t>(TileCodeTable.size());
}
// What a cell of `code` shows in the state's room with its switches.
CellChoice ChooseCell(const ViewerState& state, std::int16_t code);

// The marker images of a room, in drawing order: record 10 (the way in), then record 7 (the way
// on), twice in room 25. Empty for a number outside 1 ... 25.
struct RoomMarkerPlace {
  int record;
  int column;
  int row;
};
std::span<const RoomMarkerPlace> MarkersOfRoom(int room);

// Loads the tile file into the sheet (the first 9386 bytes of a longer image; sheetLength counts the
// bytes the file filled), clears the drawing page and draws and stores the two overlays, leaving
// their drawings in the page's top-left corner. A tile file that cannot be loaded fails with its
// file's code.
void PrepareRoomView(Viewer& viewer, std::string_view tileFileName);
// The second half of PrepareRoomView, for callers that fill viewer.roomView.sheet themselves:
// clears the drawing page, then draws and stores the two overlays.
void BuildRoomOverlays(Viewer& viewer);

// The 192 codes of `room` (1 ... 25): the block of 386 bytes at 1-based position 386 * room + 8,
// its first word discarded. Bytes past the file's end read as 0.
RoomGrid ReadRoom(FileTable& files, int room);

// Grid (exclusive-or), markers (or), caption of room 18, on the drawing page the caller cleared.
// A tile record that reaches past the loaded sheet fails with 5 when it is put.
void DrawRoom(Viewer& viewer);
// DrawRoom with the room's codes given instead of read from the open room file: what DrawRoom draws
// for a file that holds `grid` as the block of viewer.state.room. Fails as DrawRoom does.
void DrawRoomCodes(Viewer& viewer, const RoomGrid& grid);
// One cell as DrawRoom puts it for `code`, with the wall style of viewer.state.room and the
// state's switches, its top-left pixel at (x, y). Fails as DrawRoom does.
void DrawCell(Viewer& viewer, int x, int y, std::int16_t code);
// The tile record a cell of `code` shows in `state` (its room and switches) on a cleared page, the
// record's picture itself; -1 when it shows an overlay or nothing.
int CellRecord(const ViewerState& state, std::int16_t code);

}  // namespace vorn
