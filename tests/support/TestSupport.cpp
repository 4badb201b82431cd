#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

namespace vorn::test {
namespace {

const std::string kPgmHeader = "P5\n320 200\n255\n";

bool ReadPgm(const std::filesystem::path& path, PageColours& page) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string header(kPgmHeader.size(), '\0');
  in.read(header.data(), static_cast<std::streamsize>(header.size()));
  if (header != kPgmHeader) return false;
  in.read(reinterpret_cast<char*>(page.data()), static_cast<std::streamsize>(page.size()));
  return in.gcount() == static_cast<std::streamsize>(page.size());
}

void WritePgm(const std::filesystem::path& path, const PageColours& page) {
  std::ofstream out(path, std::ios::binary);
  out << kPgmHeader;
  out.write(reinterpret_cast<const char*>(page.data()), static_cast<std::streamsize>(page.size()));
}

}  // namespace

PixelSet PixelsOfColour(const Surface& surface, std::uint8_t colour) {
  PageColours page;
  DrawingPageColours(surface, page);
  PixelSet pixels;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (page[static_cast<std::size_t>(y * kScreenWidth + x)] == colour) pixels.insert({x, y});
    }
  }
  return pixels;
}

PixelSet LitPixels(const Surface& surface) {
  PageColours page;
  DrawingPageColours(surface, page);
  PixelSet pixels;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (page[static_cast<std::size_t>(y * kScreenWidth + x)] != 0) pixels.insert({x, y});
    }
  }
  return pixels;
}

void ExpectMatchesGolden(const PageColours& page, const std::string& name) {
  const std::filesystem::path dir = VORN_TEST_DATA_DIR;
  const auto reference = dir / (name + ".pgm");
  PageColours expected;
  if (!ReadPgm(reference, expected)) {
    std::filesystem::create_directories(dir);
    const auto candidate = dir / (name + ".candidate.pgm");
    WritePgm(candidate, page);
    ADD_FAILURE() << "no reference picture " << reference << "; wrote the candidate " << candidate
                  << " (look at it, then rename it to accept it)";
    return;
  }
  for (int i = 0; i < kScreenPixels; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (expected[at] != page[at]) {
      const auto actual = dir / (name + ".actual.pgm");
      WritePgm(actual, page);
      ADD_FAILURE() << "picture differs from " << reference << " first at (" << i % kScreenWidth << ", "
                    << i / kScreenWidth << "): expected colour " << int{expected[at]} << ", got "
                    << int{page[at]} << "; wrote " << actual;
      return;
    }
  }
}

ScratchDir::ScratchDir() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() /
          ("vornlens-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> MemoryImageBytes(std::uint16_t segment, std::uint16_t offset,
                                           const std::vector<std::uint8_t>& image) {
  const auto length = static_cast<std::uint16_t>(image.size());
  std::vector<std::uint8_t> bytes = {0xFD,
                                     static_cast<std::uint8_t>(segment & 0xFF),
                                     static_cast<std::uint8_t>(segment >> 8),
                                     static_cast<std::uint8_t>(offset & 0xFF),
                                     static_cast<std::uint8_t>(offset >> 8),
                                     static_cast<std::uint8_t>(length & 0xFF),
                                     static_cast<std::uint8_t>(length >> 8)};
  bytes.insert(bytes.end(), image.begin(), image.end());
  return bytes;
}

CommandResult RunCommand(const std::string& commandLine) {
  CommandResult result;
  struct PipeCloser {
    void operator()(FILE* f) const {
      if (f) ::pclose(f);
    }
  };
  FILE* raw = ::popen(commandLine.c_str(), "r");
  if (!raw) return result;
  std::array<char, 4096> buffer;
  std::size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), raw)) > 0) result.output.append(buffer.data(), got);
  const int status = ::pclose(raw);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace vorn::test
