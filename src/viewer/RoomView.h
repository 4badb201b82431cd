// The room picture: 16 x 12 cells of 16 x 16 pixels from x 51, the tile codes read from the open
// room file, the markers of each room and the caption of room 18.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "viewer/Viewer.h"

namespace vorn {

// The grid's place on the screen; its size and the codes' layout in VORN.ROO are in data/GameFiles.h.
inline constexpr int kGridLeft = 51;
inline constexpr int kCellSize = 16;

// Loads the tile file into the sheet (the first 9386 bytes of a longer image; sheetLength counts the
// bytes the file filled), clears the drawing page and draws and stores the two overlays, leaving
// their drawings in the page's top-left corner. A tile file that cannot be loaded fails with its
// file's code.
void PrepareRoomView(Viewer& viewer, std::string_view tileFileName);

// The 192 codes of `room` (1 ... 25): the block of 386 bytes at 1-based position 386 * room + 8,
// its first word discarded. Bytes past the file's end read as 0.
RoomGrid ReadRoom(FileTable& files, int room);

// Grid (exclusive-or), markers (or), caption of room 18, on the drawing page the caller cleared.
// A tile record that reaches past the loaded sheet fails with 5 when it is put.
void DrawRoom(Viewer& viewer);

}  // namespace vorn
