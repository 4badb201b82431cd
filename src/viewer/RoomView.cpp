#include "viewer/RoomView.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "data/Files.h"
#include "display/Failure.h"
#include "display/ImageBlock.h"
#include "display/Lines.h"

namespace vorn {
namespace {

using namespace std::string_view_literals;

// One character per room, room n at index n - 1: "1" rooms draw code-1 walls with record 16.
constexpr std::string_view RoomWallStyles = "0000011111000011111100000"sv;

using Marker = RoomMarkerPlace;
struct RoomMarkers {
  std::array<Marker, 3> markers;
  int count;
};

// Per room (room n at index n - 1), in drawing order: record 10, then record 7; room 25 puts
// record 7 a second time.
constexpr std::array<RoomMarkers, kRoomCount> RoomMarkerTable{{
    {{{{10, 7, 1}, {7, 0, 1}}}, 2},                // room 1
    {{{{10, 0, 7}, {7, 0, 1}}}, 2},                // room 2
    {{{{10, 3, 3}, {7, 15, 10}}}, 2},              // room 3
    {{{{10, 0, 5}, {7, 5, 0}}}, 2},                // room 4
    {{{{10, 0, 1}, {7, 15, 9}}}, 2},               // room 5
    {{{{10, 0, 1}, {7, 15, 1}}}, 2},               // room 6
    {{{{10, 15, 6}, {7, 0, 7}}}, 2},               // room 7
    {{{{10, 0, 1}, {7, 3, 5}}}, 2},                // room 8
    {{{{10, 13, 0}, {7, 8, 11}}}, 2},              // room 9
    {{{{10, 2, 11}, {7, 1, 0}}}, 2},               // room 10
    {{{{10, 5, 0}, {7, 15, 8}}}, 2},               // room 11
    {{{{10, 0, 3}, {7, 15, 3}}}, 2},               // room 12
    {{{{10, 0, 1}, {7, 15, 5}}}, 2},               // room 13
    {{{{10, 1, 0}, {7, 9, 11}}}, 2},               // room 14
    {{{{10, 0, 2}, {7, 7, 11}}}, 2},               // room 15
    {{{{10, 7, 1}, {7, 7, 0}}}, 2},                // room 16
    {{{{10, 7, 10}, {7, 12, 0}}}, 2},              // room 17
    {{{{10, 7, 10}, {7, 7, 0}}}, 2},               // room 18
    {{{{10, 15, 1}, {7, 0, 10}}}, 2},              // room 19
    {{{{10, 15, 1}, {7, 0, 3}}}, 2},               // room 20
    {{{{10, 15, 5}, {7, 0, 1}}}, 2},               // room 21
    {{{{10, 15, 10}, {7, 7, 0}}}, 2},              // room 22
    {{{{10, 0, 1}, {7, 15, 4}}}, 2},               // room 23
    {{{{10, 0, 5}, {7, 9, 0}}}, 2},                // room 24
    {{{{10, 1, 10}, {7, 15, 5}, {7, 15, 6}}}, 3},  // room 25
}};

constexpr int kCaptionRoom = 18;
constexpr std::string_view kCaption = "The Crypt of Tesmar!"sv;

bool IsRoom(int room) { return room >= 1 && room <= kRoomCount; }

[[noreturn, gnu::cold, gnu::noinline]] void FailRecordPastSheet(int record, std::size_t filled) {
  Fail(kBadRequest, "tile record " + std::to_string(record) + " lies past the end of the tile sheet (" +
                        std::to_string(filled) + " bytes loaded)");
}

// A cell's or a marker's picture as a put: the block with the memo that goes with it, or nothing.
struct CellPut {
  std::span<const std::uint8_t> block;  // empty: nothing is put
  BlockMemo* memo = nullptr;            // nullptr: a block put without a memo
  int pastSheet = -1;                   // a record the tile file did not reach: its put fails
};

// Record m of the sheet, from byte 138 * m to the end of what the tile file filled, so that a
// record the file did not reach fails when it is put instead of drawing the sheet's unfilled bytes.
CellPut RecordPut(RoomView& view, int record) {
  const std::size_t start = kTileRecordSize * static_cast<std::size_t>(record);
  const std::size_t filled = std::min(view.sheetLength, view.sheet.size());
  if (start + kImageBlockHeaderSize > filled) return {{}, nullptr, record};
  BlockMemo* memo = record < kMemoRecords ? &view.memos[static_cast<std::size_t>(record)] : nullptr;
  return {std::span<const std::uint8_t>(view.sheet).subspan(start, filled - start), memo};
}

CellPut ChoicePut(RoomView& view, CellChoice choice) {
  switch (choice.image) {
    case CellImage::Nothing:
      return {};
    case CellImage::Record:
      return RecordPut(view, choice.record);
    case CellImage::HiddenWallOverlay:
      return {view.hiddenWallOverlay, &view.memos[kMemoRecords]};
    case CellImage::WalkThroughOverlay:
      return {view.walkThroughOverlay, &view.memos[kMemoRecords + 1]};
  }
  return {};
}

// `run` as PutImage takes it: the picture's run number inside DrawRoomCodes, else 0.
void Put(Viewer& viewer, int x, int y, const CellPut& put, PutAction action, std::uint64_t run) {
  if (put.pastSheet >= 0) {
    FailRecordPastSheet(put.pastSheet, std::min(viewer.roomView.sheetLength, viewer.roomView.sheet.size()));
  }
  if (put.block.empty()) return;
  if (put.memo != nullptr) {
    PutImage(viewer.surface, x, y, put.block, action, *put.memo, run);
  } else {
    PutImage(viewer.surface, x, y, put.block, action);
  }
}

}  // namespace

void PrepareRoomView(Viewer& viewer, std::string_view tileFileName) {
  RoomView& view = viewer.roomView;
  view.sheet.fill(0);
  view.sheetLength = 0;
  view.sheetLength = LoadMemoryImage(viewer.files, tileFileName, view.sheet, 0);
  BuildRoomOverlays(viewer);
}

void BuildRoomOverlays(Viewer& viewer) {
  RoomView& view = viewer.roomView;
  Surface& surface = viewer.surface;
  ClearScreen(surface);
  DrawFrame(surface, 0, 0, 15, 15, 1);
  DrawLine(surface, 2, 2, 13, 13, 2);
  DrawLine(surface, 13, 2, 2, 13, 3);
  DrawFrame(surface, 19, 3, 28, 12, viewer.colours.keyColour, 0x5555);
  StoreImage(surface, 0, 0, 15, 15, view.hiddenWallOverlay);
  StoreImage(surface, 16, 0, 31, 15, view.walkThroughOverlay);
}

RoomGrid ReadRoom(FileTable& files, int room) {
  std::array<std::uint8_t, kRoomBlockSize> block{};
  ReadBytesAt(files, kRoomFile, RoomBlockPosition(room), block);
  return RoomCodes(block);
}

CellChoice ChooseCell(const ViewerState& state, std::int16_t code) {
  if (!IsDrawnCode(code)) return {};
  const TileCode& entry = TileCodeTable[static_cast<std::size_t>(code)];
  bool on = false;
  switch (entry.by) {
    case CellSwitch::None:
      break;
    case CellSwitch::WallStyle:
      on = UsesSecondWallStyle(state.room);
      break;
    case CellSwitch::ShowHiddenWalls:
      on = state.showHiddenWalls == 1;
      break;
    case CellSwitch::HideWalkThroughWalls:
      on = state.hideWalkThroughWalls == 1;
      break;
  }
  return on ? entry.whenOn : entry.whenOff;
}

bool UsesSecondWallStyle(int room) { return IsRoom(room) && RoomWallStyles[static_cast<std::size_t>(room - 1)] == '1'; }

std::span<const RoomMarkerPlace> MarkersOfRoom(int room) {
  if (!IsRoom(room)) return {};
  const RoomMarkers& row = RoomMarkerTable[static_cast<std::size_t>(room - 1)];
  return std::span<const RoomMarkerPlace>(row.markers).first(static_cast<std::size_t>(row.count));
}

int CellRecord(const ViewerState& state, std::int16_t code) {
  const CellChoice choice = ChooseCell(state, code);
  return choice.image == CellImage::Record ? choice.record : -1;
}

void DrawCell(Viewer& viewer, int x, int y, std::int16_t code) {
  Put(viewer, x, y, ChoicePut(viewer.roomView, ChooseCell(viewer.state, code)), PutAction::ExclusiveOr, 0);
}

void DrawRoom(Viewer& viewer) { DrawRoomCodes(viewer, ReadRoom(viewer.files, viewer.state.room)); }

void DrawRoomCodes(Viewer& viewer, const RoomGrid& grid) {
  const ViewerState& state = viewer.state;
  RoomView& view = viewer.roomView;
  const std::uint64_t run = ++view.putRun;
  // What each code puts in this room with these switches, chosen once for the picture.
  std::array<CellPut, TileCodeTable.size()> puts{};
  for (std::size_t k = 0; k < puts.size(); ++k)
    puts[k] = ChoicePut(view, ChooseCell(state, static_cast<std::int16_t>(k)));
  for (int r = 0; r < kGridRows; ++r) {
    for (int c = 0; c < kGridColumns; ++c) {
      const std::int16_t code = grid[static_cast<std::size_t>(r * kGridColumns + c)];
      if (!IsDrawnCode(code)) continue;
      Put(viewer, kGridLeft + kCellSize * c, kCellSize * r, puts[static_cast<std::size_t>(code)],
          PutAction::ExclusiveOr, run);
    }
  }
  if (!IsRoom(state.room)) return;
  const RoomMarkers& row = RoomMarkerTable[static_cast<std::size_t>(state.room - 1)];
  for (int i = 0; i < row.count; ++i) {
    const Marker& marker = row.markers[static_cast<std::size_t>(i)];
    Put(viewer, kGridLeft + kCellSize * marker.column, kCellSize * marker.row, RecordPut(view, marker.record),
        PutAction::Or, run);
  }
  if (state.room == kCaptionRoom) {
    SetTextCursor(viewer.surface, 1, 14);
    PrintLine(viewer.surface, kCaption);
  }
}

}  // namespace vorn
