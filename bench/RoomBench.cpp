// The room picture: one pass of the room loop (clear, grid, markers, panel, page copy) in both
// modes, against the floor of clearing and copying one 64000-byte page; and `export --room all`
// against ImageMagick encoding the same 25 pictures.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "display/Surface.h"
#include "platform/headless/HeadlessPlatform.h"
#include "text/Strokes.h"
#include "tools/Commands.h"
#include "viewer/Flow.h"
#include "viewer/RoomPanel.h"
#include "viewer/RoomView.h"
#include "viewer/Viewer.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> MemoryImage(std::uint16_t segment, const std::vector<std::uint8_t>& image) {
  std::vector<std::uint8_t> bytes(7 + image.size(), 0);
  bytes[0] = 0xFD;
  bytes[1] = static_cast<std::uint8_t>(segment & 0xFF);
  bytes[2] = static_cast<std::uint8_t>(segment >> 8);
  bytes[5] = static_cast<std::uint8_t>(image.size() & 0xFF);
  bytes[6] = static_cast<std::uint8_t>(image.size() >> 8);
  std::copy(image.begin(), image.end(), bytes.begin() + 7);
  return bytes;
}

// 17 records of 16 x 16 pixels, each a different mix of stripes so that xor and or do real work.
std::vector<std::uint8_t> TileSheet(bool ega) {
  std::vector<std::uint8_t> sheet(kTileRecordSize * 17, 0);
  for (std::size_t m = 0; m < 17; ++m) {
    std::uint8_t* record = sheet.data() + kTileRecordSize * m;
    record[0] = ega ? 16 : 32;
    record[2] = 16;
    const std::size_t rowBytes = ega ? 8 : 4;
    for (std::size_t k = 0; k < 16 * rowBytes; ++k) record[4 + k] = static_cast<std::uint8_t>(0x5A ^ (m * 37 + k * 11));
  }
  return sheet;
}

// A walled room of every tile code, different in each room.
std::vector<std::uint8_t> RoomFile() {
  std::vector<std::uint8_t> image;
  for (int n = 0; n <= kRoomCount; ++n) {
    image.push_back(0);
    image.push_back(0);
    for (int r = 0; r < kGridRows; ++r) {
      for (int c = 0; c < kGridColumns; ++c) {
        const bool wall = r == 0 || r == kGridRows - 1 || c == 0 || c == kGridColumns - 1;
        const int code = wall ? 1 : (r * 7 + c * 3 + n) % 15;  // 13 and 14 stay empty, as floors do
        image.push_back(static_cast<std::uint8_t>(code));
        image.push_back(0);
      }
    }
  }
  return image;
}

const char* const kLetters[26] = {
    "bd4u3er2fd3bu2l4br6bu2", "d4r4u2l4br6bu2",  "br4l4d4r4br2bu4",     "br4d4l4u2r4br2bu2",
    "br4l4d4r4bu2l4br6bu2",   "br4l4d4bu2r3br3bu2", "br4l4d2r4d2l4br6bu4", "d4bu2r4u2d4br2bu4",
    "br2d4br4bu4",            "br4d4l4ubr6bu3",  "d4bu2e2bg2f2br4bu4",  "d4r4br2bu4",
    "bd4u4f2e2d4br2bu4",      "bd4u4f4u4br2",    "r4d4l4u4br6",         "bd4u4r4d2l4br6bu2",
    "r4d4l4u4br6",            "bd4u4r4d2l4br2f2br2bu4", "br4l4d2r4d2l4br6bu4", "r4bl2d4br4bu4",
    "d4r4u4br2",              "d2f2e2u2br2",     "d4e2f2u4br2",         "f4bu4g4br6bu4",
    "f2e2bg2d2br4bu4",        "r4g4r4br2bu4",
};

// A game directory for the whole run of the benchmarks, removed at the end.
class BenchGame {
 public:
  BenchGame() : path_(fs::temp_directory_path() / ("vorn-room-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
    WriteFile(path_ / "VORN.ROO", MemoryImage(0x2000, RoomFile()));
    WriteFile(path_ / "VORN.EGA", MemoryImage(0x3000, TileSheet(true)));
    WriteFile(path_ / "VORN.CGA", MemoryImage(0x3000, TileSheet(false)));
    WriteFile(path_ / "VORN.TIT", MemoryImage(0xB800, std::vector<std::uint8_t>(16384, 0)));
    std::ofstream glyphs(path_ / "vorn.dat", std::ios::binary);
    for (const char* letter : kLetters) glyphs << letter << "\r\n";
  }
  ~BenchGame() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const BenchGame& Game() {
  static const BenchGame game;
  return game;
}

// The viewer as the flow leaves it after the mode choice.
struct RoomSession {
  explicit RoomSession(bool ega) : platform(surface, {}), viewer(surface, platform, platform, Game().path()) {
    AttachStrokeState(surface, viewer.strokes);
    OpenPositionFile(viewer.files, "VORN.ROO", kRoomFile);
    OpenTextFile(viewer.files, "vorn.dat", kGlyphFile);
    ReadGlyphFile(viewer.files, kGlyphFile, viewer.glyphs);
    if (ega) {
      SetDisplayMode(surface, DisplayMode::Ega16, 1, 0);
      viewer.colours = kEgaModeColours;
    } else {
      SetDisplayMode(surface, DisplayMode::Cga4);
      SelectPalette(surface, 0);
      viewer.colours = kCgaModeColours;
    }
    PrepareRoomView(viewer, ega ? "VORN.EGA" : "VORN.CGA");
  }
  Surface surface;
  HeadlessPlatform platform;
  Viewer viewer;
};

// One room picture per iteration, stepping through all 25 rooms with the switches on.
void RoomPicture(benchmark::State& state, bool ega) {
  const auto session = std::make_unique<RoomSession>(ega);
  session->viewer.state = {1, 1, 1};
  for (auto _ : state) {
    DrawRoomPicture(session->viewer);
    benchmark::DoNotOptimize(session->surface.egaPages[0][1000]);
    benchmark::DoNotOptimize(session->surface.cgaMemory[1000]);
    ViewerState& shown = session->viewer.state;
    shown.room = shown.room == kRoomCount ? 1 : shown.room + 1;
  }
}
void BM_RoomPicture_Ega(benchmark::State& state) { RoomPicture(state, true); }
void BM_RoomPicture_Cga(benchmark::State& state) { RoomPicture(state, false); }
BENCHMARK(BM_RoomPicture_Ega)->Name("BM_RoomPicture/Ega");
BENCHMARK(BM_RoomPicture_Cga)->Name("BM_RoomPicture/Cga");

// The parts of the picture on their own, to show where its time goes.
void BM_RoomRead(benchmark::State& state) {
  const auto session = std::make_unique<RoomSession>(true);
  int room = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadRoom(session->viewer.files, room));
    room = room == kRoomCount ? 1 : room + 1;
  }
}
BENCHMARK(BM_RoomRead);

void BM_RoomGridAndMarkers_Ega(benchmark::State& state) {
  const auto session = std::make_unique<RoomSession>(true);
  session->viewer.state = {1, 1, 1};
  for (auto _ : state) {
    DrawRoom(session->viewer);
    ViewerState& shown = session->viewer.state;
    shown.room = shown.room == kRoomCount ? 1 : shown.room + 1;
  }
}
BENCHMARK(BM_RoomGridAndMarkers_Ega);

void BM_RoomPanel_Ega(benchmark::State& state) {
  const auto session = std::make_unique<RoomSession>(true);
  session->viewer.state = {1, 1, 1};
  for (auto _ : state) DrawRoomPanel(session->viewer);
}
BENCHMARK(BM_RoomPanel_Ega);

// The least a room picture can cost: clear one page, copy it to the other.
void BM_PageFloor(benchmark::State& state) {
  auto pages = std::make_unique<std::array<PageColours, 2>>();
  for (auto _ : state) {
    std::memset((*pages)[1].data(), 0, kScreenPixels);
    benchmark::ClobberMemory();
    std::memcpy((*pages)[0].data(), (*pages)[1].data(), kScreenPixels);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PageFloor);

void BM_ExportAllRooms(benchmark::State& state) {
  const fs::path out = Game().path() / "export";
  ExportOptions options;
  options.game = Game().path();
  options.room = "all";
  options.out = out;
  for (auto _ : state) {
    if (RunExport(options) != 0) state.SkipWithError("export failed");
  }
}
BENCHMARK(BM_ExportAllRooms)->Unit(benchmark::kMillisecond);

// ImageMagick only encoding the 25 room pictures from PGM to PNG, in one mogrify run.
void BM_MogrifyTwentyFiveRooms(benchmark::State& state) {
  const fs::path pgm = Game().path() / "pgm";
  const fs::path png = Game().path() / "mogrify";
  ExportOptions options;
  options.game = Game().path();
  options.room = "all";
  options.format = ImageFormat::Pgm;
  options.out = pgm;
  RunExport(options);
  fs::remove(pgm / "atlas.pgm");
  fs::create_directories(png);
  const std::string command = "mogrify -path '" + png.string() + "' -format png '" + pgm.string() + "'/room-*.pgm";
  if (std::system("command -v mogrify > /dev/null") != 0) {
    state.SkipWithError("mogrify not found");
    return;
  }
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("mogrify failed");
  }
}
BENCHMARK(BM_MogrifyTwentyFiveRooms)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorn
