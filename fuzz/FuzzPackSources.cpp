// pack over a source folder: the demo's sources with a few files replaced, spliced or removed, and
// the names pack looks for that the demo lacks (kept.txt, PNG pictures, tile records of their own).
//
// What must hold: pack ends with 0 or a code of the failure table, never with an exception; and a
// game that pack wrote is one unpack reads whole (status 0), whose sources pack turns into the same
// bytes again.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "FuzzSupport.h"
#include "data/GameFiles.h"

namespace {

namespace fs = std::filesystem;

// Files the demo does not have but pack reads when they are there.
constexpr std::array<const char*, 6> kExtraNames{
    "kept.txt",         "title.png", "tiles/ega/record-67.txt", "tiles/cga/record-00.png", "tiles/ega/record-20.txt",
    "rooms/room-01.txt"};

// The demo's sources by relative name.
std::map<std::string, std::vector<std::uint8_t>> DemoSources() {
  std::map<std::string, std::vector<std::uint8_t>> files;
  const fs::path demo = fs::path(VORN_SOURCE_DIR) / "demo";
  for (const auto& entry : fs::recursive_directory_iterator(demo)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), demo).string();
    if (name.ends_with(".txt")) files[name] = vorn::fuzz::ReadAll(entry.path());
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorn;
  using fuzz::Quietly;
  static const auto demo = DemoSources();
  static const fuzz::ScratchFolder folder("vornlens-fuzz-pack");
  const fs::path& scratch = folder.path();
  std::error_code ignored;
  fs::remove_all(scratch, ignored);

  auto sources = demo;
  fuzz::InputReader input({data, size});
  const int edits = input.Byte() % 3 + 1;
  for (int e = 0; e < edits; ++e) {
    const std::size_t pick = input.Byte() % (sources.size() + kExtraNames.size());
    std::string name;
    if (pick < kExtraNames.size()) {
      name = kExtraNames[pick];
    } else {
      auto it = sources.begin();
      std::advance(it, static_cast<long>(pick - kExtraNames.size()));
      name = it->first;
    }
    std::vector<std::uint8_t>& file = sources[name];
    switch (input.Byte() % 3) {
      case 0: {  // replaced
        const auto bytes = input.Take(input.Word() % 4096);
        file.assign(bytes.begin(), bytes.end());
        break;
      }
      case 1: {  // a stretch replaced by other bytes
        const std::size_t at = file.empty() ? 0 : input.Word() % file.size();
        const std::size_t cut = std::min<std::size_t>(input.Byte(), file.size() - at);
        const auto bytes = input.Take(input.Byte());
        file.erase(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + cut));
        file.insert(file.begin() + static_cast<long>(at), bytes.begin(), bytes.end());
        break;
      }
      default:
        sources.erase(name);
        break;
    }
  }
  for (const auto& [name, bytes] : sources) fuzz::WriteAll(scratch / "src" / name, bytes);

  const int packed = Quietly([&] { return RunPack({scratch / "src", scratch / "game"}); });
  if (packed != 0) return 0;
  const int unpacked = Quietly([&] { return RunUnpack({scratch / "game", scratch / "unpacked"}); });
  if (unpacked != 0) fuzz::Violated("unpack refuses a game that pack wrote");
  const int repacked = Quietly([&] { return RunPack({scratch / "unpacked", scratch / "again"}); });
  if (repacked != 0) fuzz::Violated("pack refuses what unpack made of its own game");
  for (const GameFileLayout& layout : GameFileTable) {
    const std::string_view name = layout.name;
    if (fuzz::ReadAll(scratch / "game" / name) != fuzz::ReadAll(scratch / "again" / name)) {
      fuzz::Violated("unpack and pack again change a game file");
    }
  }
  return 0;
}
