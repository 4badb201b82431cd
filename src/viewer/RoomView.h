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

}  // namespace vorn
