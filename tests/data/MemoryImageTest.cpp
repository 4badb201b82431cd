// Memory-image loading with both placements: what lands where, what is dropped, short files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <numeric>
#include <vector>

#include "data/Files.h"
#include "display/Failure.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Blocks and display memory are filled with this before a load, so that comparing the whole of
// them also checks the bytes that must stay as they were.
constexpr std::uint8_t kUntouched = 0xAA;

// The value wraps after 255: counting from 1, index 254 holds 255, index 255 holds 0 and index 256
// holds 1 again. Neighbouring bytes differ, so an image placed one byte off does not compare
// equal.
std::vector<std::uint8_t> CountingBytes(std::size_t count, std::uint8_t first = 1) {
  std::vector<std::uint8_t> bytes(count);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

// Linux only. The directory iterator has a descriptor of its own open while it counts, so the
// number means something only when compared with another result of this function.
std::size_t OpenDescriptorCount() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// GoogleTest builds a new fixture for each TEST_F, so files do not pass from one test to the next.
// Within a looping test they do, along with the surface, which is why the loops rewrite the file
// and refill the memory in every pass.
class MemoryImageTest : public ::testing::Test {
 protected:
  MemoryImageTest() { files.directory = dir.path(); }

  // Loads with explicit placement; the failure code, or 0.
  int LoadInto(std::span<std::uint8_t> block, std::size_t start, std::size_t* placed = nullptr) {
    // `placed` is written only once the load has returned. After a failure it still holds the
    // caller's value, so it says nothing about the bytes that landed.
    return test::FailureCodeOf([&] {
      const std::size_t n = LoadMemoryImage(files, "VORN.EGA", block, start);
      if (placed) *placed = n;
    });
  }

  // Without a block and a start, the segment and offset in the file's header decide where the
  // image lands in the surface's cgaMemory.
  int LoadOnScreen() {
    return test::FailureCodeOf([&] { LoadMemoryImage(files, "VORN.TIT", surface); });
  }

  test::ScratchDir dir;
  FileTable files;
  Surface surface;
};

// The header's segment 1234h and offset 5678h must have no effect either: with explicit placement
// the three bytes land at index 0. The file is written in lower case and asked for in upper case,
// so the load also depends on the name lookup ignoring case.
TEST_F(MemoryImageTest, MarkerIsNotLookedAt) {
  auto bytes = test::MemoryImageBytes(0x1234, 0x5678, {9, 8, 7});
  bytes[0] = 0x00;  // marker: not FDh
  test::WriteBytes(dir / "vorn.ega", bytes);
  std::array<std::uint8_t, 3> block{};
  std::size_t placed = 0;
  EXPECT_EQ(LoadInto(block, 0, &placed), 0);
  EXPECT_EQ(placed, 3u);
  EXPECT_EQ(block, (std::array<std::uint8_t, 3>{9, 8, 7}));
}

// The length in the header and the bytes really in the file are set apart, so that a case can make
// them disagree. `placed` is the smallest of headerLength, imageBytesInFile and the room from
// `start` to the block's end, which is 0 when `start` lies at or past it.
struct ExplicitCase {
  const char* label;
  std::size_t blockSize;
  std::size_t start;
  std::uint16_t headerLength;
  std::size_t imageBytesInFile;
  std::size_t placed;  // expected; the block holds image bytes 0 ... placed - 1 from `start` on
  int code;
};

// Whether a file is too short depends on the header's length alone, not on what the block can
// take. With 8 said, 7 held and room for 4, the 4 bytes land and the load still fails; with 8 said
// and held, the same 4 land and it succeeds.
const ExplicitCase kExplicitCases[] = {
    {"fits", 16, 2, 10, 10, 10, 0},
    {"fills the block exactly", 10, 0, 10, 10, 10, 0},
    {"tail past the block dropped", 10, 6, 8, 8, 4, 0},
    {"start at the block's end", 10, 10, 4, 4, 0, 0},
    {"start far past the block", 10, 1'000'000, 4, 4, 0, 0},
    {"empty image", 10, 0, 0, 0, 0, 0},
    {"bytes after the image ignored", 16, 0, 4, 9, 4, 0},
    {"300 said, 250 held: the 250 stay", 400, 0, 300, 250, 250, kFileTooShort},
    {"short within the dropped tail", 10, 6, 8, 7, 4, kFileTooShort},
    {"largest length, few bytes", 400, 0, 65535, 300, 300, kFileTooShort},
};

TEST_F(MemoryImageTest, ExplicitPlacement) {
  for (const ExplicitCase& c : kExplicitCases) {
    SCOPED_TRACE(c.label);
    const auto image = CountingBytes(c.imageBytesInFile);
    auto bytes = test::MemoryImageBytes(0xB800, 0, image);
    // Overwrites the length in the finished file, so that the header can claim more or fewer bytes
    // than follow it.
    bytes[5] = static_cast<std::uint8_t>(c.headerLength & 0xFF);  // length, low byte
    bytes[6] = static_cast<std::uint8_t>(c.headerLength >> 8);    // length, high byte
    test::WriteBytes(dir / "VORN.EGA", bytes);
    std::vector<std::uint8_t> block(c.blockSize, kUntouched);
    std::size_t placed = 0;
    // Taken after the file is written, so that the load is the only thing between the two counts
    // that could leave a descriptor open.
    const std::size_t descriptors = OpenDescriptorCount();
    EXPECT_EQ(LoadInto(block, c.start, &placed), c.code);
    EXPECT_EQ(OpenDescriptorCount(), descriptors) << "the file is closed, on failure too";
    if (c.code == 0) {
      EXPECT_EQ(placed, c.placed);
    }
    std::vector<std::uint8_t> expected(c.blockSize, kUntouched);
    // Failing cases are compared too, since the bytes read before the failure stay in the block.
    // The start is capped because an iterator 1,000,000 past a 10-byte block would be undefined
    // even with nothing to copy.
    std::copy_n(image.begin(), c.placed,
                expected.begin() + static_cast<std::ptrdiff_t>(std::min(c.start, c.blockSize)));
    EXPECT_EQ(block, expected);
  }
}

// The header takes 7 bytes, so 6 is the longest file without a whole one. Nothing may be placed
// then, as there is no length or address to go by.
TEST_F(MemoryImageTest, FewerThanSevenBytes) {
  for (const std::size_t size : {0, 1, 6}) {
    SCOPED_TRACE(size);
    test::WriteBytes(dir / "VORN.EGA", std::vector<std::uint8_t>(size, 0));
    std::array<std::uint8_t, 4> block{};
    EXPECT_EQ(LoadInto(block, 0), kFileTooShort);
    surface.cgaMemory.fill(kUntouched);
    // From the second pass on, the previous pass's VORN.TIT is still there, and without
    // overwrite_existing the copy would throw.
    fs::copy_file(dir / "VORN.EGA", dir / "VORN.TIT", fs::copy_options::overwrite_existing);
    EXPECT_EQ(LoadOnScreen(), kFileTooShort);
    EXPECT_TRUE(
        std::all_of(surface.cgaMemory.begin(), surface.cgaMemory.end(), [](auto b) { return b == kUntouched; }));
  }
}

TEST_F(MemoryImageTest, HeaderPlacementFillsTheDisplayMemory) {
  const auto image = CountingBytes(kCgaMemorySize, 3);
  test::WriteBytes(dir / "VORN.TIT", test::MemoryImageBytes(0xB800, 0, image));
  const auto version = surface.version;
  EXPECT_EQ(LoadOnScreen(), 0);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), surface.cgaMemory.begin()));
  EXPECT_GT(surface.version, version) << "the picture shows without a further drawing step";
}

// Here the header's length always matches the file, so the cases differ only in where the image
// goes. Bytes outside the display memory are dropped without a failure.
struct HeaderCase {
  const char* label;
  std::uint16_t segment;
  std::uint16_t offset;
  std::size_t length;
  std::size_t placed;  // image bytes 0 ... placed - 1 land at offset on
  int code;
};

// At offset 16380 of the 16384 bytes, 4 of 10 image bytes fit. The segment must be B800h exactly:
// B801h:0 is the address B8010h, 16 bytes into the display memory, and yet nothing is placed.
const HeaderCase kHeaderCases[] = {
    {"within the memory", 0xB800, 100, 50, 50, 0},
    {"reaches the last byte", 0xB800, 16384 - 8, 8, 8, 0},
    {"past the end dropped", 0xB800, 16380, 10, 4, 0},
    {"offset past the memory", 0xB800, 0xFFFF, 2, 0, 0},
    {"whole largest image from the odd bank", 0xB800, 8192, 65535, 8192, 0},
    {"another segment dropped", 0xA000, 0, 64, 0, 0},
    {"B800h plus one paragraph is another segment", 0xB801, 0, 64, 0, 0},
};

TEST_F(MemoryImageTest, HeaderPlacementStaysInTheDisplayMemory) {
  for (const HeaderCase& c : kHeaderCases) {
    SCOPED_TRACE(c.label);
    const auto image = CountingBytes(c.length);
    test::WriteBytes(dir / "VORN.TIT", test::MemoryImageBytes(c.segment, c.offset, image));
    surface.cgaMemory.fill(kUntouched);
    EXPECT_EQ(LoadOnScreen(), c.code);
    std::array<std::uint8_t, kCgaMemorySize> expected;
    expected.fill(kUntouched);
    // The cap keeps the iterator inside the array for offset FFFFh, where no byte is copied.
    std::copy_n(image.begin(), c.placed, expected.begin() + std::min<std::size_t>(c.offset, kCgaMemorySize));
    EXPECT_EQ(surface.cgaMemory, expected);
  }
}

TEST_F(MemoryImageTest, ShortTitleKeepsWhatWasRead) {
  auto bytes = test::MemoryImageBytes(0xB800, 0, CountingBytes(250));
  bytes[5] = 0x2C;  // length 300 (012Ch), low byte
  bytes[6] = 0x01;  // high byte
  test::WriteBytes(dir / "VORN.TIT", bytes);
  surface.cgaMemory.fill(kUntouched);
  const auto version = surface.version;
  EXPECT_EQ(LoadOnScreen(), kFileTooShort);
  const auto image = CountingBytes(250);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), surface.cgaMemory.begin()));
  // The first byte the file did not hold: a short read must not clear or fill the rest of the
  // claimed 300.
  EXPECT_EQ(surface.cgaMemory[250], kUntouched);
  EXPECT_GT(surface.version, version) << "the bytes that landed are shown";

  // Off the display memory, a short file is still short.
  bytes[2] = 0xA0;  // segment A000h
  // The segment's low byte was already 0, so changing its high byte alone gives A000h. The length
  // must be checked even when every image byte would be dropped.
  test::WriteBytes(dir / "VORN.TIT", bytes);
  EXPECT_EQ(LoadOnScreen(), kFileTooShort);
}

TEST(ParseMemoryImageHeaderTest, ReadsLittleEndianWords) {
  const std::uint8_t bytes[] = {
      0xFD,        // marker
      0x00, 0xB8,  // segment B800h
      0x34, 0x12,  // offset 1234h
      0xFF, 0xFF,  // length 65535
      0x99,        // first image byte: not part of the header
  };
  const auto header = ParseMemoryImageHeader(bytes);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->marker, 0xFD);
  EXPECT_EQ(header->segment, 0xB800);
  EXPECT_EQ(header->offset, 0x1234);
  EXPECT_EQ(header->length, 0xFFFF);
  // Six bytes lack the length's high byte, so there is no header at all rather than one filled up
  // with zero.
  EXPECT_FALSE(ParseMemoryImageHeader(std::span(bytes).first(6)));
}

}  // namespace
}  // namespace vorn
