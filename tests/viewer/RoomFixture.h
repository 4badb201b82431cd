// A small game for the room-picture tests, written by the tests themselves: a room file with
// chosen codes, tile sheets whose records are recognisable from their pixels, a font of simple
// letter shapes, and a viewer set up as the flow leaves it after the mode choice.
//
// Tile record m (both modes) is filled with colour 1 + m mod L (L the mode's largest colour), and
// the record number is written into it as five bars of colour 0: bar b, columns 3b+1 ... 3b+2 of
// rows 4 ... 11, is cut out when bit b of m is set. So no two records look alike, and the marker
// records 7 and 10 have colour-0 pixels beside lit ones.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/Files.h"
#include "display/Surface.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/TestSupport.h"
#include "text/Font.h"
#include "text/Strokes.h"
#include "viewer/Flow.h"
#include "viewer/RoomView.h"
#include "viewer/Viewer.h"

namespace vorn::test {

inline constexpr int kFixtureRecords = 17;  // records 0 ... 16, all the room view uses

inline std::uint8_t TileRecordPixel(DisplayMode mode, int record, int i, int j) {
  const int largest = mode == DisplayMode::Cga4 ? 3 : 15;
  const int bar = (i - 1) / 3;
  const bool inBar = i >= 1 && i <= 15 && (i - 1) % 3 < 2 && j >= 4 && j <= 11;
  if (inBar && ((record >> bar) & 1)) return 0;
  return static_cast<std::uint8_t>(1 + record % largest);
}

// The memory image of a tile sheet: `records` records 138 bytes apart.
inline std::vector<std::uint8_t> TileSheetImage(DisplayMode mode, int records = kFixtureRecords) {
  std::vector<std::uint8_t> image(kTileRecordSize * static_cast<std::size_t>(records), 0xEE);
  for (int m = 0; m < records; ++m) {
    const auto block = BlockBytes(mode, 16, 16, [&](int i, int j) { return TileRecordPixel(mode, m, i, j); });
    std::copy(block.begin(), block.end(), image.begin() + static_cast<std::ptrdiff_t>(kTileRecordSize * m));
  }
  return image;
}

// Rooms by number; a room not given is all code 0. `firstWord` goes into every block's unused word.
struct RoomFile {
  std::map<int, RoomGrid> rooms;
  std::int16_t firstWord = 0;
};

// The memory image of VORN.ROO: 26 blocks of 193 words, block 0 unused, room n in block n.
inline std::vector<std::uint8_t> RoomFileImage(const RoomFile& file) {
  std::vector<std::uint8_t> image;
  auto word = [&image](std::int16_t value) {
    const auto u = static_cast<std::uint16_t>(value);
    image.push_back(static_cast<std::uint8_t>(u & 0xFF));
    image.push_back(static_cast<std::uint8_t>(u >> 8));
  };
  for (int n = 0; n <= kRoomCount; ++n) {
    word(file.firstWord);
    const auto found = file.rooms.find(n);
    for (int k = 0; k < kGridColumns * kGridRows; ++k) {
      word(found == file.rooms.end() ? std::int16_t{0} : found->second[static_cast<std::size_t>(k)]);
    }
  }
  return image;
}

inline RoomGrid FilledGrid(std::int16_t code) {
  RoomGrid grid;
  grid.fill(code);
  return grid;
}

inline std::int16_t& Cell(RoomGrid& grid, int column, int row) {
  return grid[static_cast<std::size_t>(row * kGridColumns + column)];
}

// A room with every code the table knows and some it does not, for whole pictures.
inline RoomGrid SampleGrid() {
  RoomGrid grid{};
  for (int c = 0; c < kGridColumns; ++c) {
    Cell(grid, c, 0) = 1;
    Cell(grid, c, kGridRows - 1) = 1;
  }
  for (int r = 0; r < kGridRows; ++r) {
    Cell(grid, 0, r) = 1;
    Cell(grid, kGridColumns - 1, r) = 1;
  }
  const std::array<std::int16_t, 17> codes{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 13, -1, 8, 9, 1};
  for (std::size_t k = 0; k < codes.size(); ++k) {
    const int column = 2 + static_cast<int>(k % 12);
    const int row = 2 + 2 * static_cast<int>(k / 12);
    Cell(grid, column, row) = codes[k];
    Cell(grid, column, row + 5) = codes[(k + 5) % codes.size()];
  }
  return grid;
}

// 26 letters as simple strokes inside the 4 x 4 unit box, each ending on the next cell's corner.
inline constexpr std::array<const char*, 26> kFixtureLetters{
    "bd4u3er2fd3bu2l4br6bu2",
    "d4r4u2l4br6bu2",
    "br4l4d4r4br2bu4",
    "br4d4l4u2r4br2bu2",
    "br4l4d4r4bu2l4br6bu2",
    "br4l4d4bu2r3br3bu2",
    "br4l4d2r4d2l4br6bu4",
    "d4bu2r4u2d4br2bu4",
    "br2d4br4bu4",
    "br4d4l4ubr6bu3",
    "d4bu2e2bg2f2br4bu4",
    "d4r4br2bu4",
    "bd4u4f2e2d4br2bu4",
    "bd4u4f4u4br2",
    "r4d4l4u4br6",
    "bd4u4r4d2l4br6bu2",
    "r4d4l4u4br6",
    "bd4u4r4d2l4br2f2br2bu4",
    "br4l4d2r4d2l4br6bu4",
    "r4bl2d4br4bu4",
    "d4r4u4br2",
    "d2f2e2u2br2",
    "d4e2f2u4br2",
    "f4bu4g4br6bu4",
    "f2e2bg2d2br4bu4",
    "r4g4r4br2bu4",
};

inline std::string FixtureGlyphFile() {
  std::string text;
  for (const char* letter : kFixtureLetters) text += std::string(letter) + "\r\n";
  return text;
}

// Writes VORN.ROO, VORN.EGA, VORN.CGA, vorn.dat and a blank VORN.TIT into `directory`.
inline void WriteFixtureGame(const std::filesystem::path& directory, const RoomFile& rooms) {
  WriteGame(directory, GameImages{.rooms = RoomFileImage(rooms),
                                  .egaSheet = TileSheetImage(DisplayMode::Ega16),
                                  .cgaSheet = TileSheetImage(DisplayMode::Cga4),
                                  .title = std::vector<std::uint8_t>(16384, 0),
                                  .glyphs = FixtureGlyphFile(),
                                  .roomSegment = 0x2000,
                                  .sheetSegment = 0x3000,
                                  .afterSheet = {}});
}

// A viewer in one mode, as the flow has it after the mode choice, on the files of `directory`.
struct RoomRig {
  RoomRig(const std::filesystem::path& directory, DisplayMode mode, std::string_view tileFile = {})
      : platform(surface, {}), viewer(surface, platform, platform, directory) {
    AttachStrokeState(surface, viewer.strokes);
    OpenGameFiles(viewer);
    const std::string_view modeTileFile = SetUpRoomMode(viewer, mode);
    PrepareRoomView(viewer, tileFile.empty() ? modeTileFile : tileFile);
  }
  RoomRig(const RoomRig&) = delete;
  RoomRig& operator=(const RoomRig&) = delete;

  PageColours Page() const {
    PageColours page;
    DrawingPageColours(surface, page);
    return page;
  }

  Surface surface;
  HeadlessPlatform platform;
  Viewer viewer;
};

inline std::uint8_t PixelAt(const PageColours& page, int x, int y) {
  return page[static_cast<std::size_t>(y * kScreenWidth + x)];
}

inline std::string ModeLabel(DisplayMode mode) { return mode == DisplayMode::Ega16 ? "Ega16" : "Cga4"; }

}  // namespace vorn::test
