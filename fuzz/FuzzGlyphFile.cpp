// vorn.dat on arbitrary contents: ReadGlyphFile, then ReadTextItem until the file has no item.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "data/Files.h"
#include "text/Font.h"

namespace {

const std::filesystem::path& ScratchDirectory() {
  static const std::filesystem::path dir = [] {
    auto path = std::filesystem::temp_directory_path() / ("vornlens-fuzz-glyphs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorn;
  {
    std::ofstream out(ScratchDirectory() / "vorn.dat", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  FileTable files;
  files.directory = ScratchDirectory();
  GlyphTable glyphs;
  try {
    OpenTextFile(files, "vorn.dat", 2);
    ReadGlyphFile(files, 2, glyphs);
    // Items past the 26th: every further read ends in 62 at the latest when the bytes run out.
    for (std::size_t items = 0;; ++items) {
      const std::string item = ReadTextItem(files, 2);
      if (items > size + 1) fuzz::Violated("more items than bytes");
    }
  } catch (const Failure& failure) {
    fuzz::CheckFailure(failure);
    if (failure.code() != kInputPastEnd) fuzz::Violated("glyph file failure other than 62");
  }
  return 0;
}
