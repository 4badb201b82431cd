/*
 * Gives the tests their expectations and fixtures: pixel sets and stored pictures to compare a
 * drawing page with, game files encoded byte by byte, and ways to run code with fewer rights or as
 * a shell command. Pictures go through ReadPgm and WritePgm, so one written after a failed
 * comparison can later serve as the reference. Game files are built in layers: BlockBytes encodes
 * one block, SolidSheet packs blocks into a tile sheet, and WriteMinimalGame fills a GameImages
 * that WriteGame stores, the images behind MemoryImageBytes headers. The functions share no
 * mutable state; what outlasts a call is its result and the files it wrote.
 */
#include "support/TestSupport.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include "data/GameFiles.h"
#include "display/Failure.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

namespace vorn::test {
namespace {

// These bytes are written and also demanded back exactly, so a picture saved again with a comment
// line or other spacing in its header is not accepted.
const std::string kPgmHeader = "P5\n320 200\n255\n";

// False covers a file that cannot be opened, a different header and too few pixels alike; in the
// last case `page` may already be partly overwritten. Bytes after the last pixel are ignored.
bool ReadPgm(const std::filesystem::path& path, PageColours& page) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // A file shorter than the header leaves NUL characters at the end of the string, which cannot
  // match.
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

// Both ends belong to the row, so Row(8, 11, 9) holds four pixels. With x2 below x1 the loop does
// not run and the set is empty.
PixelSet Row(int x1, int x2, int y) {
  PixelSet s;
  for (int x = x1; x <= x2; ++x) s.insert({x, y});
  return s;
}

PixelSet Column(int x, int y1, int y2) {
  PixelSet s;
  for (int y = y1; y <= y2; ++y) s.insert({x, y});
  return s;
}

// A pixel found in several parts counts once, so overlapping shapes can be joined freely.
PixelSet Join(std::initializer_list<PixelSet> parts) {
  PixelSet s;
  for (const PixelSet& p : parts) s.insert(p.begin(), p.end());
  return s;
}

// Only a Failure is turned into a code; an exception of another type passes through to the test.
int FailureCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.code();
  }
  return 0;
}

std::string FailureTextOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return std::to_string(failure.code()) + ": " + failure.what();
  }
  return "";
}

// Asking for colour 0 is allowed and gives the unlit pixels, the complement of LitPixels.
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

// Mismatches are recorded without ending the test, so the caller carries on after this returns.
void ExpectMatchesGolden(const PageColours& page, const std::string& name) {
  const std::filesystem::path dir = VORN_TEST_DATA_DIR;
  const auto reference = dir / (name + ".pgm");
  PageColours expected;
  // A reference with a different header or too few pixels lands here as well as a missing one. The
  // picture goes under a candidate name, so the next run still fails until the file is renamed.
  if (!ReadPgm(reference, expected)) {
    std::filesystem::create_directories(dir);
    const auto candidate = dir / (name + ".candidate.pgm");
    WritePgm(candidate, page);
    ADD_FAILURE() << "no reference picture " << reference << "; wrote the candidate " << candidate
                  << " (look at it, then rename it to accept it)";
    return;
  }
  // Row-major order makes the reported pixel the topmost difference, and the leftmost in its row.
  // Entry 641 is reported as (641 % 320, 641 / 320) = (1, 2).
  for (int i = 0; i < kScreenPixels; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (expected[at] != page[at]) {
      const auto actual = dir / (name + ".actual.pgm");
      WritePgm(actual, page);
      ADD_FAILURE() << "picture differs from " << reference << " first at (" << i % kScreenWidth << ", "
                    << i / kScreenWidth << "): expected colour " << int{expected[at]} << ", got " << int{page[at]}
                    << "; wrote " << actual;
      return;
    }
  }
}

// The process id keeps test programs running side by side apart, and the random number separates
// the directories made by one process.
ScratchDir::ScratchDir() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() /
          ("vornlens-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // A test may have taken away the rights to its directory, and without them the contents could
  // not be removed. Both calls use the error_code forms because an exception leaving a destructor
  // would end the program.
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

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each byte takes one draw and keeps its low 8 bits, so an equally seeded generator gives equal
// bytes and later draws depend on `count`.
std::vector<std::uint8_t> RandomBytes(std::mt19937& random, std::size_t count) {
  std::vector<std::uint8_t> out(count);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

// Words are stored low byte first: an image of 16384 bytes (4000h) puts 00h in byte 5 and 40h in
// byte 6. The length field has 16 bits, so it states the true size only up to 65535 bytes.
std::vector<std::uint8_t> MemoryImageBytes(std::uint16_t segment, std::uint16_t offset,
                                           const std::vector<std::uint8_t>& image) {
  const auto length = static_cast<std::uint16_t>(image.size());
  std::vector<std::uint8_t> bytes(7 + image.size());
  bytes[0] = 0xFD;
  bytes[1] = static_cast<std::uint8_t>(segment & 0xFF);
  bytes[2] = static_cast<std::uint8_t>(segment >> 8);
  bytes[3] = static_cast<std::uint8_t>(offset & 0xFF);
  bytes[4] = static_cast<std::uint8_t>(offset >> 8);
  bytes[5] = static_cast<std::uint8_t>(length & 0xFF);
  bytes[6] = static_cast<std::uint8_t>(length >> 8);
  std::copy(image.begin(), image.end(), bytes.begin() + 7);
  return bytes;
}

void AsUnprivilegedUser(const std::function<void()>& body) {
  if (::geteuid() != 0) {
    body();
    return;
  }
  constexpr uid_t kNobody = 65534;
  // Output still buffered at the fork would exist in both processes and could be printed twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << "fork failed";
  if (child == 0) {
    // The groups go first, then the group ids, then the user ids, because giving up user id 0
    // takes away the right to change the others. Real, effective and saved ids change together, so
    // the child cannot switch back to root.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0) {
      std::fprintf(stderr, "cannot become nobody\n");
      std::_Exit(2);
    }
    body();
    // _Exit runs no destructors, so the child does not delete scratch directories the parent still
    // uses, but it need not flush stdio either, hence this call. The exit status is what carries
    // failed expectations back to the parent.
    std::fflush(nullptr);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  // A signal may interrupt the wait before the child has ended; only that case starts it again.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the part run as nobody failed (wait status " << status << ")";
}

::testing::AssertionResult IsOneFailureLine(const std::string& errors, int code, const std::filesystem::path& path) {
  // For code 53 and path /tmp/a the line must begin with "failure 53: /tmp/a: ". The colon after
  // the number keeps code 5 from matching a report of code 53.
  std::string start = code == 2 ? "vornlens-tool: " : "failure " + std::to_string(code) + ": ";
  if (!path.empty()) start += path.string() + ": ";
  if (!errors.starts_with(start))
    return ::testing::AssertionFailure() << "does not start with \"" << start << "\": " << errors;
  // Exactly one newline, and that at the very end, rules out both a second line and an unfinished
  // one.
  if (std::count(errors.begin(), errors.end(), '\n') != 1 || !errors.ends_with('\n')) {
    return ::testing::AssertionFailure() << "is not one line: " << errors;
  }
  return ::testing::AssertionSuccess();
}

CommandResult RunCommand(const std::string& commandLine) {
  CommandResult result;
  // Only standard output comes through this pipe, unless the command line redirects standard error
  // into it. The status is -1 when the pipe cannot be opened and when the shell is ended by a
  // signal.
  FILE* raw = ::popen(commandLine.c_str(), "r");
  if (!raw) return result;
  std::array<char, 4096> buffer;
  // The output is read to its end before pclose; closing earlier could cut off a command that is
  // still writing.
  std::size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), raw)) > 0) result.output.append(buffer.data(), got);
  const int status = ::pclose(raw);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace vorn::test

namespace vorn::test {
namespace {

// The low byte goes first. Both `at` and `at` + 1 must already lie inside the vector.
void PutWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Record m a solid block of colour m mod 15 + 1 (m mod 3 + 1 in Cga4).
std::vector<std::uint8_t> SolidSheet(DisplayMode mode) {
  constexpr int kRecords = 68;  // 68 records of 138 bytes fill the 9386-byte sheet
  // A record is longer than its block, which takes 4 + 16 * 4 * 2 = 132 bytes in Ega16 and 4 + 16
  // * 4 = 68 in Cga4. The rest of the record stays zero.
  std::vector<std::uint8_t> sheet(kRecords * 138, 0);
  for (int m = 0; m < kRecords; ++m) {
    const int colour = mode == DisplayMode::Ega16 ? m % 15 + 1 : m % 3 + 1;
    const auto block = BlockBytes(mode, 16, 16, [&](int, int) { return colour; });
    std::copy(block.begin(), block.end(), sheet.begin() + 138 * m);
  }
  return sheet;
}

}  // namespace

std::vector<std::uint8_t> BlockBytes(DisplayMode mode, int width, int height,
                                     const std::function<int(int x, int y)>& colour) {
  const int bits = mode == DisplayMode::Cga4 ? 2 : 1;
  const int planes = mode == DisplayMode::Ega16 ? 4 : 1;
  // Rows are rounded up to whole bytes: 10 pixels in Cga4 are 20 bits and take 3 bytes.
  const std::size_t rowBytes = (static_cast<std::size_t>(width * bits) + 7) / 8;
  std::vector<std::uint8_t> block(4 + static_cast<std::size_t>(height * planes) * rowBytes, 0);
  PutWord(block, 0, static_cast<std::uint16_t>(width * bits));  // width in bits
  PutWord(block, 2, static_cast<std::uint16_t>(height));
  for (int r = 0; r < height; ++r) {
    // All planes of one row come before the next row. At 16 pixels in Ega16 a plane's row is 2
    // bytes, so row 1 starts at byte 4 + 1 * 4 * 2 = 12.
    const std::size_t row = 4 + static_cast<std::size_t>(r * planes) * rowBytes;
    for (int i = 0; i < width; ++i) {
      const int c = ClampColour(mode, colour(i, r));
      if (mode == DisplayMode::Cga4) {
        // Four pixels a byte, the leftmost in the high bits.
        block[row + static_cast<std::size_t>(i / 4)] |= static_cast<std::uint8_t>(c << (6 - 2 * (i % 4)));
      } else {
        // A row of each plane in turn, bit p of the colour in plane p, the leftmost pixel in bit 7.
        for (int p = 0; p < 4; ++p) {
          // Pixel 9 in colour 5 sets bit 40h of byte 1 in planes 0 and 2. The block starts zeroed,
          // so clear bits need no write.
          if ((c >> p) & 1) {
            block[row + static_cast<std::size_t>(p) * rowBytes + static_cast<std::size_t>(i / 8)] |=
                static_cast<std::uint8_t>(0x80 >> (i % 8));
          }
        }
      }
    }
  }
  return block;
}

void WriteGame(const std::filesystem::path& directory, const GameImages& game) {
  // The enumerator's value is the index, so GameFileTable must keep the order of GameFileKind.
  const auto name = [](GameFileKind kind) { return GameFileTable[static_cast<std::size_t>(kind)].name; };
  std::filesystem::create_directories(directory);
  WriteBytes(directory / name(GameFileKind::Rooms), MemoryImageBytes(game.roomSegment, 0, game.rooms));
  for (const auto& [kind, sheet] :
       {std::pair{GameFileKind::EgaTiles, &game.egaSheet}, {GameFileKind::CgaTiles, &game.cgaSheet}}) {
    std::vector<std::uint8_t> file = MemoryImageBytes(game.sheetSegment, 0, *sheet);
    // These bytes are added after the header is made, so its length field does not count them.
    file.insert(file.end(), game.afterSheet.begin(), game.afterSheet.end());
    WriteBytes(directory / name(kind), file);
  }
  WriteBytes(directory / name(GameFileKind::Title), MemoryImageBytes(kCgaSegment, 0, game.title));
  WriteText(directory / name(GameFileKind::Glyphs), game.glyphs);
}

void WriteMinimalGame(const std::filesystem::path& directory) {
  GameImages game;
  // Every letter is a small box with a diagonal, ending on the next cell's corner.
  for (int i = 0; i < 26; ++i) game.glyphs += "r4d4l4u4f4bu4br2\r\n";
  // Rooms are numbered from 1, so record 0 stays zero. Each record is 386 bytes: one word left at
  // 0, then 192 cell words.
  game.rooms.assign(386 * 26, 0);
  for (std::size_t room = 1; room <= 25; ++room) {
    for (std::size_t cell = 0; cell < 192; ++cell) {
      // The codes 0 to 13 shift by one from room to room: cell 0 holds 1 in room 1 and 2 in room
      // 2.
      const auto code = static_cast<std::uint16_t>((cell + room) % 14);
      PutWord(game.rooms, 386 * room + 2 + 2 * cell, code);
    }
  }
  game.title.assign(16384, 0);
  // Multiplying by 55h copies a 2-bit colour into all four pixels of a byte, so colour 2 gives
  // AAh. The colour changes every 80 bytes.
  for (std::size_t i = 0; i < game.title.size(); ++i) game.title[i] = static_cast<std::uint8_t>((i / 80) % 4 * 0x55);
  game.egaSheet = SolidSheet(DisplayMode::Ega16);
  game.cgaSheet = SolidSheet(DisplayMode::Cga4);
  WriteGame(directory, game);
}

std::string FailureScreenText(int code) {
  // The first literal is made a std::string because two plain literals cannot be joined with +.
  return std::string("Oops, something went wrong and it's probably my fault.\n") + "E-mail me at " +
         VORN_TEST_CONTACT_EMAIL + " and\n" + "report this number:  " + std::to_string(code) + " so I can fix it.\n" +
         "Thanks\n";
}

std::string MissingFileScreenText() {
  return "Vorn.tit, Vorn.dat, Vorn.cga, Vorn.ega and/or Vorn.roo haven't been detected.\n"
         "Please make sure you've put this program in your Bellomarti directory.\n";
}

std::string ExitScreenText() {
  return std::string("\n\nFeel free to send suggestions or report bugs to:\n") + VORN_TEST_CONTACT_EMAIL + "\n\n" +
         "Or pay a visit to our site at:\n" + VORN_TEST_WEB_ADDRESS + "\n";
}

}  // namespace vorn::test
