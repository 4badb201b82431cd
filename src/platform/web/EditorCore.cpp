// The room editor's side of the program (site/vornlens-editor.js calls it through the instance's
// exported functions; the editor's instance never runs main).
//
// Contracts:
// - vorn_edit_load(directory) checks the five files in `directory` of the instance's file system
//   the way the viewer reads them (start-up, both tile sheets, every room in both modes and with
//   both switches) and only then takes their bytes. Returns 0, or the failure code with
//   vorn_edit_failure_text() naming the file and why; a failed load leaves nothing editable.
// - The files are decoded by the core's codec (data/GameCodec.h) into contents and kept bytes, and
//   every edit changes the contents. The pictures are drawn from a working copy of the bytes edited
//   in place through the layouts the viewer reads: a cell is the one 16-bit word of its room block,
//   a tile pixel exactly its bits in its record's image block.
// - vorn_edit_build() makes the five files from the contents with the codec, and the files handed
//   out are those. It checks them against the working copy: the two must agree byte for byte (an
//   edit changes its word or bits and nothing else), or the build fails with code 5 and nothing is
//   handed out. A game whose files the codec cannot give back exactly is refused at load.
// - A cell past the end of VORN.ROO, and a tile record whose block is not the 16 x 16 tile the room
//   view puts (or does not lie wholly in the loaded sheet), is not editable: the setters refuse it
//   and change nothing.
// - The drawing functions draw with the viewer's own room drawing and return RGBA bytes (R, G, B, A
//   in memory order) in a buffer that stays valid until the next drawing call.
// Modes: 0 is the 16-colour mode (VORN.EGA), 1 the 4-colour mode (VORN.CGA).
#include <emscripten.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/Files.h"
#include "data/GameCodec.h"
#include "data/GameFiles.h"
#include "display/Failure.h"
#include "display/ImageBlock.h"
#include "display/TextPicture.h"
#include "text/Strokes.h"
#include "viewer/Flow.h"
#include "viewer/RoomView.h"
#include "viewer/Viewer.h"

namespace vorn {
namespace {

constexpr int kGridWidth = kGridColumns * kCellSize;  // 256
constexpr int kGridHeight = kGridRows * kCellSize;    // 192
constexpr std::array<DisplayMode, 2> kEditModes{DisplayMode::Ega16, DisplayMode::Cga4};
constexpr std::array<GameFileKind, 2> kSheetKinds{GameFileKind::EgaTiles, GameFileKind::CgaTiles};

// The room drawing never reads a key or the clock.
class NoInput : public Keyboard, public Clock {
 public:
  std::string PollKey() override { return {}; }
  void FlushKeyboard() override {}
  float ClockSeconds() override { return 0; }
};

// One mode's drawing: the viewer's surface, tile sheet and overlays as the room view builds them.
struct ModeDrawing {
  Surface surface;
  NoInput input;
  Viewer viewer{surface, input, input, "/"};
  StrokeState strokes;
  PageColours page{};
};

struct Session {
  bool loaded = false;
  GameFileSet files;      // the working copy, edited in place
  GameFileSet originals;  // as loaded
  GameFileSet built;      // by the codec, at the last vorn_edit_build
  DecodedGame game;
  std::array<std::string, GameFileTable.size()> names;  // as found in the folder
  std::array<std::unique_ptr<ModeDrawing>, 2> modes;
  std::string failureText;
  std::vector<std::uint32_t> rgba;
  std::array<std::uint8_t, kTileSize * kTileSize> pixels{};
  TextPicture textPicture{};
};

Session& TheSession() {
  static Session session;
  return session;
}

std::uint32_t CanvasColour(const Rgb& colour) {
  return 0xFF000000u | (std::uint32_t{colour.b} << 16) | (std::uint32_t{colour.g} << 8) | colour.r;
}

std::vector<std::uint8_t>& FileOf(GameFileKind kind) { return TheSession().files[static_cast<std::size_t>(kind)]; }

// A room cell's word in VORN.ROO, from the cell's offset.
constexpr ByteField kCellCode{"tile code", 0, 2};

bool IsEditMode(int mode) { return mode == 0 || mode == 1; }

// The sheet the room view loads from a tile file held in memory, as LoadMemoryImage places it:
// the image bytes the header announces (the file must hold them all), the first 9386 of them.
void LoadSheet(ModeDrawing& drawing, std::span<const std::uint8_t> file, std::string_view name) {
  const std::span<const std::uint8_t> image = MemoryImageBytes(file, ReadMemoryImageHeader(file, name), name);
  RoomView& view = drawing.viewer.roomView;
  view.sheet.fill(0);
  view.sheetLength = std::min(image.size(), view.sheet.size());
  std::copy_n(image.begin(), view.sheetLength, view.sheet.begin());
}

std::unique_ptr<ModeDrawing> MakeDrawing(int mode) {
  auto drawing = std::make_unique<ModeDrawing>();
  AttachStrokeState(drawing->surface, drawing->strokes);
  SetUpRoomMode(drawing->viewer, kEditModes[static_cast<std::size_t>(mode)]);
  const GameFileKind kind = kSheetKinds[static_cast<std::size_t>(mode)];
  LoadSheet(*drawing, FileOf(kind), TheSession().names[static_cast<std::size_t>(kind)]);
  BuildRoomOverlays(drawing->viewer);
  return drawing;
}

// Room n's codes from the held file, as the viewer reads them (bytes past the end are 0).
RoomGrid HeldRoom(int room) { return RoomCodesOfFile(FileOf(GameFileKind::Rooms), room); }

std::size_t CellOffset(int room, int cell) {
  return RoomBlockOffset(room) + kRoomCodesOffset + 2 * static_cast<std::size_t>(cell);
}

bool IsCell(int room, int cell) {
  return room >= 1 && room <= kRoomCount && cell >= 0 && cell < kGridColumns * kGridRows;
}

// The rows of tile record `record` in the held sheet of `mode`, or an empty span when the record is
// not a 16 x 16 block of that mode lying wholly in the sheet the viewer loads.
std::span<std::uint8_t> TileRows(int mode, int record) {
  if (!IsEditMode(mode) || record < 0 || record >= kTileRecordLimit) return {};
  const DisplayMode displayMode = kEditModes[static_cast<std::size_t>(mode)];
  std::vector<std::uint8_t>& file = FileOf(kSheetKinds[static_cast<std::size_t>(mode)]);
  const std::size_t sheetLength = TheSession().modes[static_cast<std::size_t>(mode)]->viewer.roomView.sheetLength;
  const std::size_t start = kTileRecordSize * static_cast<std::size_t>(record);
  const std::size_t size = ImageBlockSize(displayMode, kTileSize, kTileSize);
  if (start + size > sheetLength) return {};
  const std::span<std::uint8_t> block = std::span<std::uint8_t>(file).subspan(kMemoryImageHeaderSize + start, size);
  if (ReadWord(block, kBlockWidthBits.offset) != BlockWidthBits(displayMode, kTileSize) ||
      ReadWord(block, kBlockHeight.offset) != kTileSize) {
    return {};
  }
  return block.subspan(kImageBlockHeaderSize);
}

// The whole file, read after the viewer's reading found it (so failures here are unusual). Plain
// reads: the C++ streams would add a third to the program's size.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(FailureCodeForErrno(errno), path.filename().string() + ": cannot open");
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 4096> chunk{};
  for (;;) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      Fail(FailureCodeForErrno(error), path.filename().string() + ": cannot read");
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
  }
  ::close(fd);
  return bytes;
}

// The viewer's whole reading of the game, both modes: what fails here would fail in the viewer.
void CheckAsTheViewerReads(const std::filesystem::path& directory) {
  Surface surface;
  NoInput input;
  Viewer viewer(surface, input, input, directory);
  StrokeState strokes;
  AttachStrokeState(surface, strokes);
  OpenGameFiles(viewer);
  SetDisplayMode(surface, DisplayMode::Cga4);
  SelectPalette(surface, 0);
  LoadMemoryImage(viewer.files, GameFileName(GameFileKind::Title), surface);
  for (const DisplayMode mode : kEditModes) {
    const std::string_view tileFile = SetUpRoomMode(viewer, mode);
    try {
      PrepareRoomView(viewer, tileFile);
      for (int room = 1; room <= kRoomCount; ++room) {
        viewer.state = {room, 0, 0};
        ClearScreen(surface);
        DrawRoom(viewer);
        viewer.state = {room, 1, 1};
        ClearScreen(surface);
        DrawRoom(viewer);
      }
    } catch (const Failure& failure) {
      // The file's own failures name it; a record the sheet lacks is found when it is put.
      if (failure.code() != kBadRequest) throw;
      Fail(failure.code(), std::string(tileFile) + ": " + failure.what());
    }
  }
}

void WriteGrid(ModeDrawing& drawing, int left, int top, int width, int height) {
  std::vector<std::uint32_t>& rgba = TheSession().rgba;
  DrawingPageColours(drawing.surface, drawing.page);
  const std::span<const Rgb, 16> palette = ModePalette(drawing.surface.mode);
  rgba.resize(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t colour = drawing.page[static_cast<std::size_t>((top + y) * kScreenWidth + left + x)];
      rgba[static_cast<std::size_t>(y * width + x)] = CanvasColour(palette[colour & 15]);
    }
  }
}

template <typename Work>
int Guarded(Work work) {
  try {
    return work();
  } catch (const Failure& failure) {
    TheSession().failureText = failure.what();
    return -failure.code();
  }
}

}  // namespace
}  // namespace vorn

using namespace vorn;

extern "C" {

EMSCRIPTEN_KEEPALIVE int vorn_edit_load(const char* directory) {
  Session& session = TheSession();
  session.loaded = false;
  for (auto& mode : session.modes) mode.reset();
  const int result = Guarded([&] {
    const std::filesystem::path folder(directory);
    CheckAsTheViewerReads(folder);
    for (const GameFileLayout& layout : GameFileTable) {
      const std::filesystem::path path = FindDataFile(folder, layout.name);
      const auto k = static_cast<std::size_t>(layout.kind);
      session.files[k] = ReadWholeFile(path);
      session.originals[k] = session.files[k];
      session.names[k] = path.filename().string();
    }
    session.game = DecodeGame(session.files);
    session.built = BuildGame(session.game.contents, session.game.kept);
    for (const GameFileLayout& layout : GameFileTable) {
      if (session.built[static_cast<std::size_t>(layout.kind)] !=
          session.files[static_cast<std::size_t>(layout.kind)]) {
        Fail(kBadRequest, session.names[static_cast<std::size_t>(layout.kind)] +
                              ": the editor cannot give this file back byte for byte");
      }
    }
    for (int mode = 0; mode < 2; ++mode) session.modes[static_cast<std::size_t>(mode)] = MakeDrawing(mode);
    return 0;
  });
  if (result != 0) return -result;
  session.failureText.clear();
  session.loaded = true;
  return 0;
}

EMSCRIPTEN_KEEPALIVE const char* vorn_edit_failure_text() { return TheSession().failureText.c_str(); }

// Builds the five files from the contents (see the contract); 0, or the failure code.
EMSCRIPTEN_KEEPALIVE int vorn_edit_build() {
  Session& session = TheSession();
  if (!session.loaded) return kBadRequest;
  return -Guarded([&] {
    GameFileSet built = BuildGame(session.game.contents, session.game.kept);
    for (const GameFileLayout& layout : GameFileTable) {
      const auto k = static_cast<std::size_t>(layout.kind);
      if (built[k] != session.files[k]) {
        Fail(kBadRequest, session.names[k] + ": the file built from the edits differs from the edited bytes");
      }
    }
    session.built = std::move(built);
    return 0;
  });
}

// The built files, by the order of the game file table: VORN.ROO, VORN.EGA, VORN.CGA, VORN.TIT,
// vorn.dat, each under its name in the folder.
EMSCRIPTEN_KEEPALIVE const char* vorn_edit_file_name(int kind) {
  return TheSession().names.at(static_cast<std::size_t>(kind)).c_str();
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vorn_edit_file_bytes(int kind) {
  return TheSession().built.at(static_cast<std::size_t>(kind)).data();
}
EMSCRIPTEN_KEEPALIVE int vorn_edit_file_size(int kind) {
  return static_cast<int>(TheSession().built.at(static_cast<std::size_t>(kind)).size());
}

// The name of a code the room view draws, "" for the others.
EMSCRIPTEN_KEEPALIVE const char* vorn_edit_code_name(int code) {
  if (code < 0 || code >= static_cast<int>(TileCodeTable.size())) return "";
  return TileCodeTable[static_cast<std::size_t>(code)].name.data();
}
// What the room view puts tile record m for: bit k for code k (1 ... 12), bit 13 for a room's way in
// or way on (the markers).
EMSCRIPTEN_KEEPALIVE int vorn_edit_record_uses(int record) {
  int uses = 0;
  for (std::size_t k = 0; k < TileCodeTable.size(); ++k) {
    for (const CellChoice& choice : {TileCodeTable[k].whenOff, TileCodeTable[k].whenOn}) {
      if (choice == TileRecordChoice(record)) uses |= 1 << k;
    }
  }
  for (int room = 1; room <= kRoomCount; ++room) {
    for (const RoomMarkerPlace& marker : MarkersOfRoom(room)) {
      if (marker.record == record) uses |= 1 << 13;
    }
  }
  return uses;
}

// A cell's code, or of the loaded file with `original`; -32769 for a cell the file does not hold.
EMSCRIPTEN_KEEPALIVE int vorn_edit_cell(int room, int cell, int original) {
  if (!TheSession().loaded || !IsCell(room, cell)) return -32769;
  const std::vector<std::uint8_t>& file =
      original ? TheSession().originals[static_cast<std::size_t>(GameFileKind::Rooms)] : FileOf(GameFileKind::Rooms);
  const std::size_t at = CellOffset(room, cell);
  if (at + 2 > file.size()) return -32769;
  return static_cast<std::int16_t>(ReadWord(file, at));
}

// Writes the cell's word; 1 when done, 0 for a cell the file does not hold (nothing changes).
EMSCRIPTEN_KEEPALIVE int vorn_edit_set_cell(int room, int cell, int code) {
  if (!TheSession().loaded || !IsCell(room, cell) || code < -32768 || code > 32767) return 0;
  std::vector<std::uint8_t>& file = FileOf(GameFileKind::Rooms);
  const std::size_t at = CellOffset(room, cell);
  if (at + 2 > file.size()) return 0;
  WriteField(file, at, kCellCode, static_cast<std::uint16_t>(code));
  TheSession().game.contents.rooms[static_cast<std::size_t>(room - 1)][static_cast<std::size_t>(cell)] =
      static_cast<std::int16_t>(code);
  return 1;
}

// Whether room n's 192 codes differ from the loaded file's.
EMSCRIPTEN_KEEPALIVE int vorn_edit_room_changed(int room) {
  if (!TheSession().loaded || room < 1 || room > kRoomCount) return 0;
  const auto& original = TheSession().originals[static_cast<std::size_t>(GameFileKind::Rooms)];
  return HeldRoom(room) != RoomCodesOfFile(original, room) ? 1 : 0;
}

// A tile pixel's colour, -1 for a record that is not editable (see the contract).
EMSCRIPTEN_KEEPALIVE int vorn_edit_pixel(int mode, int record, int x, int y) {
  if (!TheSession().loaded || x < 0 || y < 0 || x >= kTileSize || y >= kTileSize) return -1;
  const std::span<std::uint8_t> rows = TileRows(mode, record);
  if (rows.empty()) return -1;
  const DisplayMode displayMode = kEditModes[static_cast<std::size_t>(mode)];
  return BlockPixel(displayMode, rows, BlockRowBytes(displayMode, kTileSize), static_cast<std::size_t>(x),
                    static_cast<std::size_t>(y));
}

// Sets a tile pixel; 1 when done, 0 when the record is not editable or the colour is not the mode's.
EMSCRIPTEN_KEEPALIVE int vorn_edit_set_pixel(int mode, int record, int x, int y, int colour) {
  if (!TheSession().loaded || x < 0 || y < 0 || x >= kTileSize || y >= kTileSize) return 0;
  const std::span<std::uint8_t> rows = TileRows(mode, record);
  if (rows.empty()) return 0;
  const DisplayMode displayMode = kEditModes[static_cast<std::size_t>(mode)];
  if (colour < 0 || colour > LargestColour(displayMode)) return 0;
  SetBlockPixel(displayMode, rows, BlockRowBytes(displayMode, kTileSize), static_cast<std::size_t>(x),
                static_cast<std::size_t>(y), static_cast<std::uint8_t>(colour));
  const GameFileKind sheetKind = kSheetKinds[static_cast<std::size_t>(mode)];
  TileSheetOf(TheSession().game.contents, sheetKind).tiles[record][static_cast<std::size_t>(y * kTileSize + x)] =
      static_cast<std::uint8_t>(colour);
  ModeDrawing& drawing = *TheSession().modes[static_cast<std::size_t>(mode)];
  const GameFileKind kind = kSheetKinds[static_cast<std::size_t>(mode)];
  return Guarded([&] {
    LoadSheet(drawing, FileOf(kind), TheSession().names[static_cast<std::size_t>(kind)]);
    return 1;
  });
}

// The 256 colour numbers of a record (row-major), or null when it is not editable.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vorn_edit_record_pixels(int mode, int record, int original) {
  Session& session = TheSession();
  if (!session.loaded) return nullptr;
  const std::span<std::uint8_t> rows = TileRows(mode, record);
  if (rows.empty()) return nullptr;
  const DisplayMode displayMode = kEditModes[static_cast<std::size_t>(mode)];
  const std::size_t k = static_cast<std::size_t>(kSheetKinds[static_cast<std::size_t>(mode)]);
  const std::size_t at = static_cast<std::size_t>(rows.data() - session.files[k].data());
  const std::span<const std::uint8_t> from =
      original ? std::span<const std::uint8_t>(session.originals[k]).subspan(at, rows.size()) : rows;
  for (int y = 0; y < kTileSize; ++y) {
    for (int x = 0; x < kTileSize; ++x) {
      session.pixels[static_cast<std::size_t>(y * kTileSize + x)] =
          BlockPixel(displayMode, from, BlockRowBytes(displayMode, kTileSize), static_cast<std::size_t>(x),
                     static_cast<std::size_t>(y));
    }
  }
  return session.pixels.data();
}

// The mode's 16 colours as RGBA words (the 4-colour mode's first four are its palette).
EMSCRIPTEN_KEEPALIVE const std::uint32_t* vorn_edit_palette(int mode) {
  std::vector<std::uint32_t>& rgba = TheSession().rgba;
  const std::span<const Rgb, 16> palette = ModePalette(kEditModes.at(static_cast<std::size_t>(mode)));
  rgba.resize(16);
  std::transform(palette.begin(), palette.end(), rgba.begin(), CanvasColour);
  return rgba.data();
}

// Room n's grid (256 x 192) as the viewer draws it in the mode with the switches; null on failure.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* vorn_edit_draw_room(int mode, int room, int showHidden, int hideWalk) {
  Session& session = TheSession();
  if (!session.loaded || !IsEditMode(mode) || room < 1 || room > kRoomCount) return nullptr;
  ModeDrawing& drawing = *session.modes[static_cast<std::size_t>(mode)];
  const int result = Guarded([&] {
    drawing.viewer.state = {room, showHidden ? 1 : 0, hideWalk ? 1 : 0};
    ClearScreen(drawing.surface);
    DrawRoomCodes(drawing.viewer, HeldRoom(room));
    WriteGrid(drawing, kGridLeft, 0, kGridWidth, kGridHeight);
    return 0;
  });
  return result == 0 ? session.rgba.data() : nullptr;
}

// One cell (16 x 16) as the room view puts `code` in room n with the switches; null on failure.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* vorn_edit_draw_cell(int mode, int room, int code, int showHidden,
                                                              int hideWalk) {
  Session& session = TheSession();
  if (!session.loaded || !IsEditMode(mode)) return nullptr;
  ModeDrawing& drawing = *session.modes[static_cast<std::size_t>(mode)];
  const int result = Guarded([&] {
    drawing.viewer.state = {room, showHidden ? 1 : 0, hideWalk ? 1 : 0};
    ClearScreen(drawing.surface);
    DrawCell(drawing.viewer, kGridLeft, 0, static_cast<std::int16_t>(code));
    WriteGrid(drawing, kGridLeft, 0, kCellSize, kCellSize);
    return 0;
  });
  return result == 0 ? session.rgba.data() : nullptr;
}

// The viewer's failure screen for a code (640 x 400).
EMSCRIPTEN_KEEPALIVE const std::uint32_t* vorn_edit_failure_screen(int code) {
  Session& session = TheSession();
  Surface surface;
  SetDisplayMode(surface, DisplayMode::Text80);
  for (const std::string& line : FailureScreenLines(code)) PrintLine(surface, line);
  DrawTextPicture(surface, session.textPicture);
  const std::span<const Rgb, 16> palette = ModePalette(DisplayMode::Ega16);
  session.rgba.resize(session.textPicture.size());
  std::transform(session.textPicture.begin(), session.textPicture.end(), session.rgba.begin(),
                 [&](std::uint8_t c) { return CanvasColour(palette[c & 15]); });
  return session.rgba.data();
}

}  // extern "C"
