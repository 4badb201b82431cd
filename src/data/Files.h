// The viewer's data files: the open-file table by number, byte-position and text reads, and the
// memory-image loader. Files are looked up in the game directory whatever the case of their names
// (the files come from DOS), preferring the exact name. Nothing here writes or creates a file:
// every open is read-only and never creates; symbolic links are followed, so users may link their
// game files into place.
//
// Failures (thrown as Failure where they are found):
//   53 the file is missing (also a dangling symbolic link)
//   76 a directory of its path is missing, or a part of the path is not a directory
//   55 the number is already open (checked before the file is looked at)
//   52 the number is not open (reads)
//   63 ReadWordAt or ReadBytesAt with a position of 0 or less
//   54 a memory image shorter than 7 bytes or than its header's length; bytes read stay placed
//   75 the name is a directory (DOS reported opening a directory as a path/file access error)
//   64 an empty name, a name with a NUL byte, or a name the system rejects (too long, invalid)
//   and the system's other errors as FailureCodeForErrno maps them (57, 67, 68, 70, 71, 72, 75).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "display/ByteLayout.h"
#include "display/Surface.h"

namespace vorn {

// An open file, closed when destroyed. Byte-position reads use pread at `position` and never move
// the descriptor's offset; text reads go through `buffer` with sequential reads. The viewer uses
// each file in one way only, so the two never meet.
class OpenFile {
 public:
  OpenFile(int fd, std::filesystem::path path);
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }

  // Byte-position reads: the current 0-based position; each read moves it by the bytes it got.
  std::uint64_t position = 0;
  // Text reads: the bytes read ahead, [bufferStart, bufferEnd) not yet taken; `atEnd` once a read
  // found the physical end.
  std::array<std::uint8_t, 4096> buffer{};
  std::size_t bufferStart = 0;
  std::size_t bufferEnd = 0;
  bool atEnd = false;

 private:
  int fd_;
  std::filesystem::path path_;
};

// The open files by number, and the directory the data files are looked up in.
struct FileTable {
  std::filesystem::path directory = ".";
  std::map<int, std::unique_ptr<OpenFile>> open;
  // Where a front end that holds a game in memory supplies its files: called with a data file's
  // name before the directory is looked at, it returns an open read-only descriptor (the table
  // takes it over) or -1 for a name it does not hold. Empty: the directory alone.
  std::function<int(std::string_view name)> openData;
  // Called before each read of a text file's next 4096 bytes, so that a front end can end the
  // program at once in the middle of reading a file of any length (see SurfaceHooks).
  std::function<void()> interruptCheck;
};

// The path of a data file: directory / name when that entry exists (a dangling link counts), else
// the entry of the directory equal to the last part of `name` ignoring ASCII case (the first in
// byte order of the names when several match), else directory / name, which then fails to open
// with 53 or 76. Only the last part of `name` is matched without case.
std::filesystem::path FindDataFile(const std::filesystem::path& directory, std::string_view name);

// Maps an errno value of open/read/write to the viewer's failure code. ENOENT gives 53: callers
// that know the directory is missing report 76 themselves.
int FailureCodeForErrno(int error);

// Open `name` (looked up with FindDataFile in files.directory) as file `number`.
void OpenPositionFile(FileTable& files, std::string_view name, int number);
void OpenTextFile(FileTable& files, std::string_view name, int number);
void CloseFile(FileTable& files, int number);  // a number that is not open is skipped
void CloseAllFiles(FileTable& files);

// Signed 16-bit little-endian word at the 1-based byte position; bytes past the end count as 0,
// and the current position moves to position - 1 plus the bytes that existed.
std::int16_t ReadWordAt(FileTable& files, int number, long position);
// The same from the current position.
std::int16_t ReadNextWord(FileTable& files, int number);
// out.size() bytes from the 1-based byte position in one read, as that many ReadWordAt/ReadNextWord
// bytes would give them: bytes past the end are 0, and the current position moves to position - 1
// plus the bytes that existed, which are returned.
std::size_t ReadBytesAt(FileTable& files, int number, long position, std::span<std::uint8_t> out);

// Text reading for ReadTextItem: the next byte without taking it, and taking it. nullopt at the
// physical end of the file (byte 26 is an ordinary byte here). SkipTextByte at the end does nothing.
std::optional<std::uint8_t> PeekTextByte(FileTable& files, int number);
void SkipTextByte(FileTable& files, int number);

// The 7-byte header of a memory-image file (words little-endian).
// The marker byte a memory save writes first; no reader looks at it.
inline constexpr std::uint8_t kMemorySaveMarker = 0xFD;
struct MemoryImageHeader {
  std::uint8_t marker = kMemorySaveMarker;
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  std::uint16_t length = 0;
  friend bool operator==(const MemoryImageHeader&, const MemoryImageHeader&) = default;
};
inline constexpr ByteField kHeaderMarker{"marker", 0, 1};
inline constexpr ByteField kHeaderSegment{"segment", 1, 2};
inline constexpr ByteField kHeaderOffset{"offset", 3, 2};
inline constexpr ByteField kHeaderLength{"length", 5, 2};
inline constexpr std::size_t kMemoryImageHeaderSize = 7;
inline constexpr std::uint16_t kCgaSegment = 0xB800;

// Reads the header from the first 7 bytes; nullopt when there are fewer.
std::optional<MemoryImageHeader> ParseMemoryImageHeader(std::span<const std::uint8_t> bytes);
// The same for a whole file held in memory, failing with 54 (naming `what`) for fewer than 7 bytes.
MemoryImageHeader ReadMemoryImageHeader(std::span<const std::uint8_t> file, std::string_view what);
void WriteMemoryImageHeader(std::span<std::uint8_t> file, const MemoryImageHeader& header);
// The image bytes the header announces; fails with 54 when the file holds fewer.
std::span<const std::uint8_t> MemoryImageBytes(std::span<const std::uint8_t> file, const MemoryImageHeader& header,
                                               std::string_view what);

// Header placement: segment B800h is the Cga4 display memory (surface.cgaMemory); image byte i goes
// to offset + i. Bytes that would land past its 16384 bytes are dropped, and so is the whole image
// of a file saved from any other segment (that memory does not exist here); the file must still
// hold all `length` bytes, or the load fails with 54. Marks the surface changed when any byte
// landed, also before a 54.
void LoadMemoryImage(const FileTable& files, std::string_view name, Surface& surface);
// Explicit placement: image byte i goes to destination[start + i]; bytes past its end are dropped.
// Returns the number of image bytes placed in the destination (the length, less what was dropped).
std::size_t LoadMemoryImage(const FileTable& files, std::string_view name, std::span<std::uint8_t> destination,
                            std::size_t start);

}  // namespace vorn
