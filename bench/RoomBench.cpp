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
#include "tools/commands/Commands.h"
#include "viewer/Flow.h"
#include "viewer/RoomPanel.h"
#include "viewer/RoomView.h"
#include "viewer/Viewer.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// A copy of the demo game for the whole run of the benchmarks (the export cases write beside it),
// removed at the end.
class BenchGame {
 public:
  BenchGame() : path_(fs::temp_directory_path() / ("vorn-room-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
    fs::copy(VORN_DEMO_GAME_DIR, path_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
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
    OpenGameFiles(viewer);
    EnterRoomView(viewer, ega ? DisplayMode::Ega16 : DisplayMode::Cga4);
  }
  Surface surface;
  HeadlessPlatform platform;
  Viewer viewer;
};

// One room picture per iteration, stepping through all 25 rooms with the switches on. A first walk
// through the rooms comes before: the figure is that of a room seen before, as nearly every picture
// of a session is (the first picture of a room also stamps its room number: BM_RoomPanelFirst).
void RoomPicture(benchmark::State& state, bool ega) {
  const auto session = std::make_unique<RoomSession>(ega);
  session->viewer.state = {1, 1, 1};
  for (int room = 1; room <= kRoomCount; ++room) {
    session->viewer.state.room = room;
    DrawRoomPicture(session->viewer);
  }
  session->viewer.state.room = 1;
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

// The panel as the first picture draws it: every part from its strings, and stamped.
void BM_RoomPanelFirst(benchmark::State& state, bool ega) {
  const auto session = std::make_unique<RoomSession>(ega);
  session->viewer.state = {1, 1, 1};
  for (auto _ : state) {
    ClearStamps(session->viewer.panelCache.stamps);
    DrawRoomPanel(session->viewer);
  }
}
BENCHMARK_CAPTURE(BM_RoomPanelFirst, Ega, true);
BENCHMARK_CAPTURE(BM_RoomPanelFirst, Cga, false);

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
  options.room = std::nullopt;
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
  options.room = std::nullopt;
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
