// What the tool harnesses share: whole-file reads and writes, a subcommand run with its output
// dropped, and a scratch folder with the demo's sources ("src") and the game packed from them
// ("game"), put back as they were whenever a run changed them, and removed at the end.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "tools/commands/Commands.h"

namespace vorn::fuzz {

inline std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes the folders on the way.
inline void WriteAll(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A folder of its own under the temporary folder, named for the harness and the process, removed
// when the process ends.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& stem)
      : path_(std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(::getpid()))) {}
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The status of a subcommand run with its output dropped; a Failure that escapes must carry a code
// of the table, and gives that code.
inline int Quietly(const std::function<int()>& run) {
  std::streambuf* out = std::cout.rdbuf(nullptr);
  std::streambuf* errors = std::cerr.rdbuf(nullptr);
  int status = 0;
  try {
    status = run();
  } catch (const Failure& failure) {
    CheckFailure(failure);
    status = failure.code();
  }
  std::cout.rdbuf(out);
  std::cerr.rdbuf(errors);
  return status;
}

class ToolScratch {
 public:
  ToolScratch() {
    path_ = std::filesystem::temp_directory_path() / ("vornlens-fuzz-tool-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    Restore();
  }
  ~ToolScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

  // Everything but "src" and "game" goes; those two are made again when a run added or removed
  // anything in them (the tool only ever writes the same bytes over what is there).
  void Reset() {
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      const std::string name = entry.path().filename().string();
      if (name != "src" && name != "game") std::filesystem::remove_all(entry.path());
    }
    if (Count(path_ / "src") != sourceCount_ || Count(path_ / "game") != 5) Restore();
  }

 private:
  static std::size_t Count(const std::filesystem::path& dir) {
    std::error_code error;
    std::size_t n = 0;
    for (std::filesystem::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
      ++n;
    return error ? 0 : n;
  }
  void Restore() {
    std::filesystem::remove_all(path_ / "src");
    std::filesystem::remove_all(path_ / "game");
    std::filesystem::copy(std::filesystem::path(VORN_SOURCE_DIR) / "demo", path_ / "src",
                          std::filesystem::copy_options::recursive);
    sourceCount_ = Count(path_ / "src");
    std::streambuf* out = std::cout.rdbuf(nullptr);
    const int status = RunPack({path_ / "src", path_ / "game"});
    std::cout.rdbuf(out);
    if (status != 0) std::abort();
  }

  std::filesystem::path path_;
  std::size_t sourceCount_ = 0;
};

}  // namespace vorn::fuzz
