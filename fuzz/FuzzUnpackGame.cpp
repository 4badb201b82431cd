// unpack over a whole game folder of arbitrary VORN.ROO, tile sheets, VORN.TIT and vorn.dat (the
// input laid out as for FuzzGameDirectory), then pack over what it wrote.
//
// What must hold: unpack ends with 0 or 1 and never with an exception; a game it unpacked whole
// (status 0) packs back, byte for byte, into the files it came from.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "data/GameFiles.h"

namespace {

namespace fs = std::filesystem;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorn;
  using fuzz::Quietly;
  using fuzz::ReadAll;
  using fuzz::WriteAll;
  static const fuzz::ScratchFolder folder("vornlens-fuzz-unpack");
  const fs::path& scratch = folder.path();
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  fs::create_directories(scratch / "game");

  fuzz::InputReader input({data, size});
  const std::size_t roomLength = input.Word();
  const std::size_t sheetLength = input.Word();
  const std::size_t titleLength = input.Word();
  WriteAll(scratch / "game" / GameFileName(GameFileKind::Rooms), input.Take(roomLength));
  const auto sheet = input.Take(sheetLength);
  WriteAll(scratch / "game" / GameFileName(GameFileKind::EgaTiles), sheet);
  WriteAll(scratch / "game" / GameFileName(GameFileKind::CgaTiles), sheet);
  WriteAll(scratch / "game" / GameFileName(GameFileKind::Title), input.Take(titleLength));
  WriteAll(scratch / "game" / GameFileName(GameFileKind::Glyphs), input.Rest());

  const int unpacked = Quietly([&] { return RunUnpack({scratch / "game", scratch / "src"}); });
  if (unpacked == 1 || IsKnownFailureCode(unpacked)) return 0;
  if (unpacked != 0) fuzz::Violated("unpack ends with a status outside 0, 1 and the failure table");
  const int packed = Quietly([&] { return RunPack({scratch / "src", scratch / "again"}); });
  if (packed != 0) fuzz::Violated("pack refuses the sources of a game that unpack read whole");
  for (const GameFileLayout& layout : GameFileTable) {
    const std::string_view name = layout.name;
    if (ReadAll(scratch / "game" / name) != ReadAll(scratch / "again" / name)) {
      fuzz::Violated("unpack and pack again change a game file");
    }
  }
  return 0;
}
