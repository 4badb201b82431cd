// A whole game directory with arbitrary VORN.ROO, tile sheet, VORN.TIT and vorn.dat: start-up,
// the title and mode-choice screens, the room view, and all 25 rooms drawn with every switch
// state, in both modes, through the headless platform.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "data/GameFiles.h"
#include "platform/headless/HeadlessPlatform.h"
#include "viewer/Flow.h"

namespace {

const std::filesystem::path& ScratchDirectory() {
  static const std::filesystem::path dir = [] {
    auto path = std::filesystem::temp_directory_path() / ("vornlens-fuzz-game-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return dir;
}

void WriteFile(std::string_view name, std::span<const std::uint8_t> bytes) {
  std::ofstream out(ScratchDirectory() / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Title, the mode key, then in every room the four switch states and a step to the next room.
std::string WalkScript(char mode) {
  std::string keys = std::string("a,") + mode;
  for (int room = 1; room <= 25; ++room) keys += ",1,2,1,2,right";
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorn;
  fuzz::InputReader input({data, size});
  const std::size_t roomLength = input.Word();
  const std::size_t sheetLength = input.Word();
  const std::size_t titleLength = input.Word();
  WriteFile(GameFileName(GameFileKind::Rooms), input.Take(roomLength));
  const auto sheet = input.Take(sheetLength);
  WriteFile(GameFileName(GameFileKind::EgaTiles), sheet);
  WriteFile(GameFileName(GameFileKind::CgaTiles), sheet);
  WriteFile(GameFileName(GameFileKind::Title), input.Take(titleLength));
  WriteFile(GameFileName(GameFileKind::Glyphs), input.Rest());

  for (const char mode : {'1', '2'}) {
    std::vector<ScriptStep> script;
    std::string error;
    if (!ParseKeyScript(WalkScript(mode), script, error)) fuzz::Violated("walk script rejected");
    Surface surface;
    HeadlessPlatform platform(surface, std::move(script));
    const int status = RunViewer(surface, platform, platform, ScratchDirectory());
    if (status != 0 && !IsKnownFailureCode(status)) fuzz::Violated("exit status outside the failure table");
    if (!fuzz::CgaGapsClear(surface)) fuzz::Violated("drawn outside the screen");
  }
  return 0;
}
