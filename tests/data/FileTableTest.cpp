// The open-file table: lookup whatever the case, opening failures, byte-position and text reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/Files.h"
#include "display/Failure.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

using test::FailureCodeOf;

// Counts the entries of /proc/self/fd. The walk needs a descriptor of its own, which is counted
// too, so compare two results and never read one as an exact number.
std::size_t OpenDescriptorCount() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Every test gets a new directory and an empty table. The directory is declared before the table,
// so it is destroyed after it, when the table no longer needs the files.
class FileTableTest : public ::testing::Test {
 protected:
  FileTableTest() { files.directory = dir.path(); }
  test::ScratchDir dir;
  FileTable files;
};

// A small room file: the 7-byte header, then five image bytes.
const std::vector<std::uint8_t> kRoomBytes = {
    0xFD,        // marker
    0x00, 0xB8,  // segment B800h
    0x00, 0x00,  // offset 0
    0x05, 0x00,  // length 5
    0x34, 0x12,  // position 8: the first image word, 1234h
    0xFE, 0xFF,  // position 10: -2
    0x7F,        // position 12: the last byte
};

// Positions given to the reads count from 1, while the table keeps a 0-based position. A whole
// word read at position p therefore leaves p + 1.
struct WordCase {
  const char* label;
  long position;
  std::int16_t word;
  std::uint64_t positionAfter;  // 0-based
  std::int16_t nextWord;
};

// Position 8 is index 7: the read takes 34 12, leaves index 9, and the next word is FE FF. At
// position 12 just one byte is left, so the position moves by one to 12. Past the end nothing is
// taken, and the position stays where the read was asked to start, 999,999 for position 1,000,000.
const WordCase kWordCases[] = {
    {"first image word", 8, 0x1234, 9, -2},
    {"FE FF is -2", 10, -2, 11, 0x7F},
    {"segment word of the header", 2, static_cast<std::int16_t>(0xB800), 3, 0},
    {"last byte alone, high byte 0", 12, 0x7F, 12, 0},
    {"one past the end", 13, 0, 12, 0},
    {"far past the end", 1'000'000, 0, 999'999, 0},
};

// All cases share one open file, so each also shows that ReadWordAt sets the position afresh,
// whatever the case before left. The position is compared before ReadNextWord, which moves it.
TEST_F(FileTableTest, ReadWordAtAndReadNextWord) {
  test::WriteBytes(dir / "VORN.ROO", kRoomBytes);
  OpenPositionFile(files, "VORN.ROO", 1);
  for (const WordCase& c : kWordCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ReadWordAt(files, 1, c.position), c.word);
    EXPECT_EQ(files.open.at(1)->position, c.positionAfter);
    EXPECT_EQ(ReadNextWord(files, 1), c.nextWord);
  }
}

// `bytes` has `size` elements, zeros included, while `got` counts only those that came from the
// file.
struct BlockCase {
  const char* label;
  long position;
  std::size_t size;
  std::vector<std::uint8_t> bytes;  // what the block holds afterwards
  std::size_t got;
  std::uint64_t positionAfter;  // 0-based
  std::int16_t nextWord;
};

// Position 11 with size 5 starts at index 10 of 12: FF and 7F are read, three bytes become 0,
// `got` is 2 and the position stops at 12. The odd start at position 2 leaves index 4, where 00 05
// gives 0500h as the next word.
const BlockCase kBlockCases[] = {
    {"the whole file", 1, 12, {0xFD, 0x00, 0xB8, 0x00, 0x00, 0x05, 0x00, 0x34, 0x12, 0xFE, 0xFF, 0x7F}, 12, 12, 0},
    {"the image words", 8, 4, {0x34, 0x12, 0xFE, 0xFF}, 4, 11, 0x7F},
    {"one byte", 9, 1, {0x12}, 1, 9, -2},
    {"odd start within the header", 2, 3, {0x00, 0xB8, 0x00}, 3, 4, 0x0500},
    {"running past the end", 11, 5, {0xFF, 0x7F, 0x00, 0x00, 0x00}, 2, 12, 0},
    {"one past the end", 13, 3, {0x00, 0x00, 0x00}, 0, 12, 0},
    {"far past the end", 1'000'000, 2, {0x00, 0x00}, 0, 999'999, 0},
    {"an empty block moves to the position", 10, 0, {}, 0, 9, -2},
};

TEST_F(FileTableTest, ReadBytesAtAndReadNextWord) {
  test::WriteBytes(dir / "VORN.ROO", kRoomBytes);
  OpenPositionFile(files, "VORN.ROO", 1);
  for (const BlockCase& c : kBlockCases) {
    SCOPED_TRACE(c.label);
    std::vector<std::uint8_t> block(c.size, 0xAA);  // stale bytes must not survive
    EXPECT_EQ(ReadBytesAt(files, 1, c.position, block), c.got);
    EXPECT_EQ(block, c.bytes);
    EXPECT_EQ(files.open.at(1)->position, c.positionAfter);
    EXPECT_EQ(ReadNextWord(files, 1), c.nextWord);
  }
}

// One block read gives the bytes, and leaves the position, of the word reads it stands for.
TEST_F(FileTableTest, ReadBytesAtMatchesWordReads) {
  test::WriteBytes(dir / "VORN.ROO", kRoomBytes);
  OpenPositionFile(files, "VORN.ROO", 1);
  // A block of 8 fits in the 12 bytes up to position 5. From 6 on it runs over the end, at 13 it
  // starts on the end, and at 14 beyond it.
  for (long position = 1; position <= 14; ++position) {
    SCOPED_TRACE(position);
    std::vector<std::uint8_t> words;
    for (int i = 0; i < 4; ++i) {
      // The signed word is made unsigned before it is split, so the shift brings in zeros: -2
      // becomes FFFEh and gives FE, then FF.
      const auto word = static_cast<std::uint16_t>(i == 0 ? ReadWordAt(files, 1, position) : ReadNextWord(files, 1));
      words.push_back(static_cast<std::uint8_t>(word & 0xFF));
      words.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    // Taken before the block read below, which moves the same position.
    const std::uint64_t wordPosition = files.open.at(1)->position;
    std::vector<std::uint8_t> block(8);
    ReadBytesAt(files, 1, position, block);
    EXPECT_EQ(block, words);
    EXPECT_EQ(files.open.at(1)->position, wordPosition);
  }
}

TEST_F(FileTableTest, ReadsPositionsPastFourGigabytes) {
  // A sparse file: positions beyond 32 bits must reach the right byte, and nothing reads the holes.
  constexpr off_t kAt = (off_t{5} << 30) + 3;
  {
    // pwrite places the two bytes at the far offset without writing what lies before them, so the
    // file takes hardly any disk space.
    const int fd = ::open((dir / "VORN.ROO").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::uint8_t word[] = {0x01, 0x80};
    ASSERT_EQ(::pwrite(fd, word, 2, kAt), 2);
    ::close(fd);
  }
  OpenPositionFile(files, "VORN.ROO", 1);
  // The offset is 0-based and the position 1-based, hence the + 1. An offset cut to 32 bits would
  // land 1 GiB + 3 into the file, in the hole, and read 0 instead of 8001h.
  EXPECT_EQ(ReadWordAt(files, 1, static_cast<long>(kAt) + 1), static_cast<std::int16_t>(0x8001));
  EXPECT_EQ(ReadNextWord(files, 1), 0);
}

TEST_F(FileTableTest, NumberFailures) {
  test::WriteBytes(dir / "VORN.ROO", kRoomBytes);
  // The text file must exist, so that opening it under number 1 can fail only because of the
  // number.
  test::WriteText(dir / "vorn.dat", "a\r\n");
  OpenPositionFile(files, "VORN.ROO", 1);
  std::array<std::uint8_t, 4> block{};
  struct Case {
    const char* label;
    std::function<void()> action;
    int code;
  };
  // Number 1 stays open through all the cases and number 3 is never opened, so each action has the
  // cause of its failure in its own arguments.
  const Case cases[] = {
      {"position 0", [&] { ReadWordAt(files, 1, 0); }, kBadPosition},
      {"negative position", [&] { ReadWordAt(files, 1, -7); }, kBadPosition},
      {"ReadWordAt, number not open", [&] { ReadWordAt(files, 3, 8); }, kFileNotOpen},
      {"ReadNextWord, number not open", [&] { ReadNextWord(files, 3); }, kFileNotOpen},
      {"ReadBytesAt, position 0", [&] { ReadBytesAt(files, 1, 0, block); }, kBadPosition},
      {"ReadBytesAt, negative position", [&] { ReadBytesAt(files, 1, -7, block); }, kBadPosition},
      {"ReadBytesAt, number not open", [&] { ReadBytesAt(files, 3, 8, block); }, kFileNotOpen},
      // The number is checked before the position, as ReadWordAt checks it.
      {"ReadBytesAt, number not open, position 0", [&] { ReadBytesAt(files, 3, 0, block); }, kFileNotOpen},
      {"PeekTextByte, number not open", [&] { PeekTextByte(files, 3); }, kFileNotOpen},
      {"SkipTextByte, number not open", [&] { SkipTextByte(files, 3); }, kFileNotOpen},
      {"number already open", [&] { OpenTextFile(files, "vorn.dat", 1); }, kFileAlreadyOpen},
      // The number is checked first: a second open of an open number is 55 even for a missing file.
      {"number already open, missing file", [&] { OpenPositionFile(files, "NONE.ROO", 1); }, kFileAlreadyOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(FailureCodeOf(c.action), c.code);
  }
  EXPECT_EQ(ReadWordAt(files, 1, 8), 0x1234) << "file 1 survives the failed second open";
}

TEST_F(FileTableTest, CloseFileClosesAndSkipsNumbersNotOpen) {
  test::WriteBytes(dir / "VORN.ROO", kRoomBytes);
  // Taken before any open, as the base for the differences below.
  const std::size_t before = OpenDescriptorCount();
  CloseFile(files, 4);  // never opened: nothing happens
  OpenPositionFile(files, "VORN.ROO", 1);
  // The same file under a second number gets a descriptor of its own, so closing number 1 leaves
  // number 2 open.
  OpenTextFile(files, "VORN.ROO", 2);
  EXPECT_EQ(OpenDescriptorCount(), before + 2);
  CloseFile(files, 1);
  EXPECT_EQ(OpenDescriptorCount(), before + 1);
  EXPECT_EQ(FailureCodeOf([&] { ReadWordAt(files, 1, 8); }), kFileNotOpen);
  OpenPositionFile(files, "VORN.ROO", 1);  // a closed number can be opened again
  // Numbers 1 and 2 are both open here, so the count must fall by two to reach the base again.
  CloseAllFiles(files);
  EXPECT_EQ(OpenDescriptorCount(), before);
  EXPECT_TRUE(files.open.empty());
}

// Each file of a lookup directory holds one distinguishing byte at position 1.
struct LookupCase {
  const char* label;
  std::vector<const char*> entries;
  const char* asked;
  const char* found;
};

// Upper-case letters come before lower-case ones in byte order, so "VORN.ROO" wins over "Vorn.Roo"
// and "vorn.roo", though it is created last. Entries that differ only in case need a file system
// that tells case apart.
const LookupCase kLookupCases[] = {
    {"exact name", {"VORN.ROO"}, "VORN.ROO", "VORN.ROO"},
    {"lower case on disk", {"vorn.roo"}, "VORN.ROO", "vorn.roo"},
    {"mixed case on disk", {"Vorn.Roo"}, "VORN.ROO", "Vorn.Roo"},
    {"upper case on disk", {"VORN.DAT"}, "vorn.dat", "VORN.DAT"},
    {"exact preferred over an earlier match", {"VORN.ROO", "Vorn.Roo", "vorn.roo"}, "vorn.roo", "vorn.roo"},
    {"several matches: first in byte order", {"vorn.roo", "Vorn.Roo", "VORN.ROO"}, "vORN.ROO", "VORN.ROO"},
    {"similar names do not match", {"VORN.RO", "VORN.ROO.BAK", "xVORN.ROO", "Vorn.Roo"}, "VORN.ROO", "Vorn.Roo"},
};

TEST_F(FileTableTest, FindsDataFilesWhateverTheirCase) {
  for (const LookupCase& c : kLookupCases) {
    SCOPED_TRACE(c.label);
    // A directory for each case, since files left by an earlier one would match as well.
    test::ScratchDir game;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      // The content tells which file was opened: the first entry holds 1, the second 2, and so on.
      test::WriteBytes(game / c.entries[i], {static_cast<std::uint8_t>(i + 1)});
    }
    EXPECT_EQ(FindDataFile(game.path(), c.asked), game.path() / c.found);
    FileTable table;
    table.directory = game.path();
    OpenPositionFile(table, c.asked, 1);
    const auto want =
        std::find_if(c.entries.begin(), c.entries.end(), [&](const char* e) { return std::string(e) == c.found; }) -
        c.entries.begin();
    // `want` is the index of the expected entry. With "VORN.ROO" third in the list it is 2, and
    // the one-byte file reads as the word 3, its high byte being 0.
    EXPECT_EQ(ReadWordAt(table, 1, 1), want + 1);
  }
}

TEST_F(FileTableTest, FollowsSymbolicLinks) {
  test::WriteBytes(dir / "rooms.bin", kRoomBytes);
  // The link's name differs in case from the name asked for, so the lookup has to match the link
  // itself before the target is reached.
  fs::create_symlink(dir / "rooms.bin", dir / "vorn.roo");
  OpenPositionFile(files, "VORN.ROO", 1);
  EXPECT_EQ(ReadWordAt(files, 1, 8), 0x1234);
}

// Every way of opening fails alike.
void ExpectEveryOpenFails(const fs::path& directory, std::string_view name, int code) {
  const std::size_t before = OpenDescriptorCount();
  // A table of its own keeps both numbers free, so no failure can come from a number already open.
  FileTable table;
  table.directory = directory;
  std::array<std::uint8_t, 16> block{};
  Surface surface;
  EXPECT_EQ(FailureCodeOf([&] { OpenPositionFile(table, name, 1); }), code) << "OpenPositionFile";
  EXPECT_EQ(FailureCodeOf([&] { OpenTextFile(table, name, 2); }), code) << "OpenTextFile";
  EXPECT_EQ(FailureCodeOf([&] { LoadMemoryImage(table, name, block, 0); }), code) << "explicit placement";
  EXPECT_EQ(FailureCodeOf([&] { LoadMemoryImage(table, name, surface); }), code) << "header placement";
  EXPECT_TRUE(table.open.empty());
  EXPECT_EQ(OpenDescriptorCount(), before) << "a failed open leaves no descriptor behind";
}

TEST_F(FileTableTest, OpenFailures) {
  test::WriteBytes(dir / "plain", {1, 2});
  fs::create_directory(dir / "VORN.TIT");
  // The link has a directory entry but no target: the name can be matched, yet the open must still
  // report a missing file.
  fs::create_symlink(dir / "gone", dir / "VORN.EGA");
  struct Case {
    const char* label;
    fs::path directory;
    std::string name;
    int code;
  };
  // The length 9 is passed for the name with the NUL byte because a plain literal would end at
  // "VORN". The 300 letters exceed the 255 bytes Linux file systems usually allow in one name. The
  // directory is asked for in lower case, so it is found by the lookup that ignores case and then
  // refused.
  const Case cases[] = {
      {"missing file", dir.path(), "VORN.ROO", kFileNotFound},
      {"dangling link", dir.path(), "VORN.EGA", kFileNotFound},
      {"missing directory", dir / "nowhere", "VORN.ROO", kPathNotFound},
      {"missing directory in the name", dir.path(), "nowhere/VORN.ROO", kPathNotFound},
      {"a file where a directory should be", dir / "plain", "VORN.ROO", kPathNotFound},
      {"name is a directory", dir.path(), "vorn.tit", kPathFileAccess},
      {"empty name", dir.path(), "", kBadFileName},
      {"name with a NUL byte", dir.path(), std::string("VORN\0.ROO", 9), kBadFileName},
      {"name too long", dir.path(), std::string(300, 'V'), kBadFileName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ExpectEveryOpenFails(c.directory, c.name, c.code);
  }
  EXPECT_FALSE(fs::exists(dir / "VORN.ROO")) << "opening never creates a file";
}

TEST_F(FileTableTest, PermissionDenied) {
  test::WriteBytes(dir / "VORN.ROO", kRoomBytes);
  fs::permissions(dir / "VORN.ROO", fs::perms::none);
  // Root is not held back by permission bits, so the opens have to run as another user to be
  // refused.
  test::AsUnprivilegedUser([&] { ExpectEveryOpenFails(dir.path(), "VORN.ROO", kPermissionDenied); });
}

// Whatever the system reports, the user sees a code of the failure table, never a status the
// tools end with otherwise (0, 1, 2). What each real fault gives is checked where it happens, above.
TEST(FailureCodeForErrnoTest, EverySystemErrorIsACodeOfTheTable) {
  // The range covers Linux's error numbers and goes beyond them; 0, which is no error, and
  // unassigned numbers must give a known code too.
  for (int error = 0; error < 256; ++error) {
    const int code = FailureCodeForErrno(error);
    EXPECT_TRUE(IsKnownFailureCode(code)) << "errno " << error << " gives " << code;
  }
}

TEST_F(FileTableTest, TextBytesInOrderAcrossBufferRefills) {
  // Longer than the read-ahead buffer, with a byte 26 inside: the text reader decides what it means.
  std::vector<std::uint8_t> bytes(10'000);
  // Adding i / 256 shifts the pattern by one every 256 bytes. Bytes 4096 apart differ by 16, so a
  // block that is lost, repeated or swapped shows up in the comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  bytes[5000] = 26;
  test::WriteBytes(dir / "vorn.dat", bytes);
  OpenTextFile(files, "VORN.DAT", 2);
  std::vector<std::uint8_t> got;
  // The loop tests whether there is a byte, not its value, so the zeros in the data do not end it.
  while (const auto byte = PeekTextByte(files, 2)) {
    EXPECT_EQ(PeekTextByte(files, 2), byte) << "peeking does not take the byte";
    got.push_back(*byte);
    SkipTextByte(files, 2);
  }
  EXPECT_EQ(got, bytes);
  SkipTextByte(files, 2);  // at the end: nothing to take
  EXPECT_EQ(PeekTextByte(files, 2), std::nullopt);
}

TEST_F(FileTableTest, EmptyTextFileIsAtItsEnd) {
  test::WriteText(dir / "vorn.dat", "");
  // Opening an empty file succeeds; the end shows only at the first peek.
  OpenTextFile(files, "vorn.dat", 2);
  EXPECT_EQ(PeekTextByte(files, 2), std::nullopt);
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// A front end that holds a game in memory supplies its files through openData; the names it does
// not hold come from the folder as before.
TEST_F(FileTableTest, FilesSuppliedByTheFrontEndComeFirst) {
  test::WriteBytes(dir / "held.bin", kRoomBytes);
  std::vector<std::uint8_t> onDisk = kRoomBytes;
  // Index 7 is the low byte of the word at position 8, so the folder's copies read 1299h and the
  // supplied file 1234h.
  onDisk[7] = 0x99;
  test::WriteBytes(dir / "VORN.ROO", onDisk);
  test::WriteBytes(dir / "VORN.TIT", onDisk);
  std::vector<std::string> asked;
  // The callback answers with a newly opened descriptor, or -1 for a name it does not hold. It
  // refers to the local `asked`, so it must not be called once this test's body has ended.
  files.openData = [&](std::string_view name) {
    asked.emplace_back(name);
    return name == "VORN.ROO" ? ::open((dir / "held.bin").c_str(), O_RDONLY | O_CLOEXEC) : -1;
  };
  OpenPositionFile(files, "VORN.ROO", 1);
  EXPECT_EQ(ReadWordAt(files, 1, 8), 0x1234) << "the supplied file, not the folder's";
  OpenPositionFile(files, "VORN.TIT", 2);
  EXPECT_EQ(ReadWordAt(files, 2, 8), 0x1299) << "a name the front end does not hold comes from the folder";
  // One question for each open, with the name as the caller gave it, even when the folder supplies
  // the file in the end.
  EXPECT_EQ(asked, (std::vector<std::string>{"VORN.ROO", "VORN.TIT"}));
  CloseAllFiles(files);
}

// Reading a text file of any length gives the front end a look at every block, so that it can end
// the program in the middle of it.
TEST_F(FileTableTest, TextReadingLooksForAnInterruptAtEveryBlock) {
  // Ten full blocks of 4096 and one of 5 bytes. The short block does not count as the end: one
  // more read, which gets nothing, has to find it, and that makes 12 looks.
  const std::string text(10 * 4096 + 5, 'x');
  test::WriteBytes(dir / "vorn.dat", std::vector<std::uint8_t>(text.begin(), text.end()));
  int looks = 0;
  // The counter is captured by reference, so the table must not read on after the test's body.
  files.interruptCheck = [&looks] { ++looks; };
  OpenTextFile(files, "vorn.dat", 2);
  std::size_t read = 0;
  while (PeekTextByte(files, 2)) {
    SkipTextByte(files, 2);
    ++read;
  }
  EXPECT_EQ(read, text.size());
  EXPECT_EQ(looks, 12) << "one look before each of the 11 blocks read and the read that finds the end";
  CloseAllFiles(files);
}

}  // namespace
}  // namespace vorn
