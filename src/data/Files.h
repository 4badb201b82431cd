// The viewer's data files: the open-file table by number, byte-position and text reads, and the
// memory-image loader. Files are looked up in the game directory whatever the case of their names
// (the files come from DOS), preferring the exact name. Nothing here writes or creates a file.
//
// Failures (thrown as Failure): 53 missing file, 76 missing directory, 55 number already open,
// 52 number not open, 63 position of 0 or less, 54 memory image shorter than its header says or
// than 7 bytes, and the system's errors mapped to 57, 64, 67, 68, 70, 71, 72, 75.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "display/Surface.h"

namespace vorn {

// An open file, closed when destroyed.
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
  // Text reads: a small read-ahead buffer.
  std::array<std::uint8_t, 4096> buffer{};
  std::size_t bufferStart = 0;
  std::size_t bufferEnd = 0;
  bool atEnd = false;

 private:
  int fd_;
  std::filesystem::path path_;
};

struct FileTable {
  std::filesystem::path directory = ".";
  std::map<int, std::unique_ptr<OpenFile>> open;
};

// The path of a data file: the exact name when it exists, else the first entry of the directory
// (in byte order of the names) equal to it ignoring ASCII case, else the exact name (which then
// fails to open with 53).
std::filesystem::path FindDataFile(const std::filesystem::path& directory, std::string_view name);

// Maps an errno value of open/read to the viewer's failure code.
int FailureCodeForErrno(int error);

void OpenPositionFile(FileTable& files, std::string_view name, int number);
void OpenTextFile(FileTable& files, std::string_view name, int number);
void CloseFile(FileTable& files, int number);  // a number that is not open is skipped
void CloseAllFiles(FileTable& files);

// Signed 16-bit little-endian word at the 1-based byte position; bytes past the end count as 0.
std::int16_t ReadWordAt(FileTable& files, int number, long position);
// The same from the current position.
std::int16_t ReadNextWord(FileTable& files, int number);

// Text reading for ReadTextItem: the next byte without taking it, and taking it. nullopt at the
// physical end of the file.
std::optional<std::uint8_t> PeekTextByte(FileTable& files, int number);
void SkipTextByte(FileTable& files, int number);

// The 7-byte header of a memory-image file.
struct MemoryImageHeader {
  std::uint8_t marker = 0xFD;
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  std::uint16_t length = 0;
};
inline constexpr std::size_t kMemoryImageHeaderSize = 7;
inline constexpr std::uint16_t kCgaSegment = 0xB800;

// Header placement: segment B800h is the Cga4 display memory; image byte i goes to offset + i.
// Bytes that would land outside the 16384 bytes of that memory, or an image saved from another
// segment, are dropped.
void LoadMemoryImage(const FileTable& files, std::string_view name, Surface& surface);
// Explicit placement: image byte i goes to destination[start + i]; bytes past its end are dropped.
// Returns the number of image bytes placed in the destination (the length, less what was dropped).
std::size_t LoadMemoryImage(const FileTable& files, std::string_view name, std::span<std::uint8_t> destination,
                            std::size_t start);

}  // namespace vorn
