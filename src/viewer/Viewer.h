// What the viewer's screens share: the records of the mode choice and the room loop, and the
// context the flow owns from start-up to the program's end.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

#include "data/Files.h"
#include "data/GameFiles.h"
#include "display/ImageBlock.h"
#include "display/Surface.h"
#include "input/Keyboard.h"
#include "text/Font.h"
#include "text/Stamps.h"
#include "text/Strokes.h"

namespace vorn {

struct ViewerState {
  int room = 1;  // 1 ... 25
  int showHiddenWalls = 0;
  int hideWalkThroughWalls = 0;
  friend bool operator==(const ViewerState&, const ViewerState&) = default;
};

struct ModeColours {
  int frameColour;
  int labelColour;
  int onOffColour;
  int keyColour;
  friend bool operator==(const ModeColours&, const ModeColours&) = default;
};
inline constexpr ModeColours kEgaModeColours{5, 13, 11, 7};
inline constexpr ModeColours kCgaModeColours{2, 3, 1, 1};

// The authors' addresses, fixed when the program is built.
std::string_view ContactEmail();
std::string_view WebAddress();

inline constexpr int kRoomFile = 1;
inline constexpr int kGlyphFile = 2;

// The tile sheet and the two overlays the room view builds once after the mode choice.
inline constexpr std::size_t kOverlaySize = 132;  // a 16 x 16 block in Ega16, the larger layout
inline constexpr int kMemoRecords = 17;
struct RoomView {
  std::array<std::uint8_t, kTileSheetSize> sheet{};
  std::size_t sheetLength = 0;  // bytes of the sheet the tile file filled
  std::array<std::uint8_t, kOverlaySize> hiddenWallOverlay{};
  std::array<std::uint8_t, kOverlaySize> walkThroughOverlay{};
  // The tiles decoded for the mode: records 0 ... 16 (all the grid and the markers use), then the
  // two overlays.
  std::array<BlockMemo, kMemoRecords + 2> memos{};
  // Each room picture is one run of puts for the memos (nothing writes the sheet or the overlays
  // while it is drawn): its number, counted up by every picture.
  std::uint64_t putRun = 0;
};

// What the room panel keeps from one picture to the next: the stamps of its parts, which hold for
// the mode colours and glyph table they were drawn with (DrawRoomPanel starts afresh when either
// differs).
struct PanelCache {
  ModeColours colours{};
  GlyphTable glyphs;
  StampCache stamps;
};

// Holds references to the platform's surface, keyboard and clock, which must outlive it; the open
// files close when it is destroyed.
struct Viewer {
  Viewer(Surface& surface_, Keyboard& keyboard_, Clock& clock_, std::filesystem::path gameDirectory = ".")
      : surface(surface_), keyboard(keyboard_), clock(clock_), files{std::move(gameDirectory), {}, {}, {}} {}

  Surface& surface;
  Keyboard& keyboard;
  Clock& clock;
  FileTable files;
  StrokeState strokes;
  GlyphTable glyphs;
  ViewerState state;
  ModeColours colours = kCgaModeColours;
  RoomView roomView;
  PanelCache panelCache;
};

}  // namespace vorn
