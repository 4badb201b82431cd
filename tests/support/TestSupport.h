// Helpers shared by the test programs: golden pictures, lit-pixel sets, scratch directories.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/Surface.h"

namespace testing {
class AssertionResult;
}

namespace vorn::test {

using PixelSet = std::set<std::pair<int, int>>;  // (x, y)

// Pixel sets for expectations: x1 ... x2 of row y, y1 ... y2 of column x, and unions of sets.
PixelSet Row(int x1, int x2, int y);
PixelSet Column(int x, int y1, int y2);
PixelSet Join(std::initializer_list<PixelSet> parts);

// The failure code an action throws, 0 when it succeeds.
int FailureCodeOf(const std::function<void()>& action);
// "CODE: message" of the failure an action throws, empty when it succeeds.
std::string FailureTextOf(const std::function<void()>& action);

// The pixels of the drawing page whose colour is not 0.
PixelSet LitPixels(const Surface& surface);
// Every pixel of the drawing page with the given colour.
PixelSet PixelsOfColour(const Surface& surface, std::uint8_t colour);

// Compares colour numbers with the reference `<VORN_TEST_DATA_DIR>/<name>.pgm` (P5, one colour
// number per pixel). A missing reference is written as `<name>.candidate.pgm` and fails; a mismatch
// writes `<name>.actual.pgm` beside it and names the first differing pixel with both colours.
void ExpectMatchesGolden(const PageColours& page, const std::string& name);

// A fresh directory under the system's temporary directory, removed with its contents at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::filesystem::path& path, std::string_view text);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);

// `count` bytes drawn from `random`: the noise of the generated games.
std::vector<std::uint8_t> RandomBytes(std::mt19937& random, std::size_t count);

// A memory-image file: marker FDh, segment, offset, length of `image`, then the image.
std::vector<std::uint8_t> MemoryImageBytes(std::uint16_t segment, std::uint16_t offset,
                                           const std::vector<std::uint8_t>& image);

// Runs `body` with the rights of an ordinary user, so that file permissions deny what they deny
// every user: as it is when the tests do not run as root; as root, in a child process that has
// become "nobody" (uid and gid 65534, no groups), whose failed expectations fail the test. Files
// the body must reach have to be reachable by others.
void AsUnprivilegedUser(const std::function<void()>& body);

// Whether `errors` is exactly one line, the tool's report of a failure with `code` at `path`:
// "failure CODE: PATH: why", or for a usage error (code 2) "vornlens-tool: why". An empty path
// checks the code alone.
::testing::AssertionResult IsOneFailureLine(const std::string& errors, int code,
                                            const std::filesystem::path& path = {});

// Runs a shell command line and returns its exit status and standard output.
struct CommandResult {
  int status = -1;
  std::string output;
};
CommandResult RunCommand(const std::string& commandLine);

}  // namespace vorn::test

namespace vorn::test {

// An image block of width x height pixels with colour(x, y), in the layout of `mode`: the test's
// own encoder, written from the layout rather than with the code under test. A colour above the
// mode's largest is taken as the largest.
std::vector<std::uint8_t> BlockBytes(DisplayMode mode, int width, int height,
                                     const std::function<int(int x, int y)>& colour);

// The five files of a game as the tests write them: the memory images of the room file, the two
// tile sheets and the title (its Cga4 display memory), and vorn.dat's text.
struct GameImages {
  std::vector<std::uint8_t> rooms;
  std::vector<std::uint8_t> egaSheet;
  std::vector<std::uint8_t> cgaSheet;
  std::vector<std::uint8_t> title;
  std::string glyphs;
  std::uint16_t roomSegment = 0x1000;   // no reader looks at it
  std::uint16_t sheetSegment = 0x2000;  // nor at this one
  // Written after each tile sheet's image, as a DOS copy leaves an end-of-file byte there.
  std::vector<std::uint8_t> afterSheet;
};
// The one game writer of the tests.
void WriteGame(const std::filesystem::path& directory, const GameImages& game);

// A small but complete game directory: 26 letter glyphs, a title picture in stripes, tile sheets of
// both modes whose record m is a solid block of colour m mod 15 + 1 (m mod 3 + 1 in Cga4), and 25
// rooms holding every tile code. Callers break one thing in it.
void WriteMinimalGame(const std::filesystem::path& directory);

// The lines the viewer prints on its failure screen for a code other than 53, and for 53.
std::string FailureScreenText(int code);
std::string MissingFileScreenText();
std::string ExitScreenText();

}  // namespace vorn::test
