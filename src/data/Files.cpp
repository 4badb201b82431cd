#include "data/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "display/AsciiCase.h"
#include "display/Failure.h"

namespace vorn {

namespace {

namespace fs = std::filesystem;

struct ErrnoCode {
  int error;
  int code;
};

// DOS had its own error numbers; these are the nearest of the failure-code table. ENOTDIR is DOS's
// "path not found" (a part of the path is a file). EROFS is how a write-protected disk shows up,
// which DOS reported as permission denied. A directory opened as a data file was DOS's path/file
// access error. A full disk or quota, which only the tools meet when they write, is a device error.
// Everything unlisted (a symbolic-link loop among them) is a path/file access error too.
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, kFileNotFound},      {ENOTDIR, kPathNotFound},   {EACCES, kPermissionDenied}, {EPERM, kPermissionDenied},
    {EROFS, kPermissionDenied},   {EMFILE, kTooManyFiles},    {ENFILE, kTooManyFiles},     {EIO, kDeviceIo},
    {ENAMETOOLONG, kBadFileName}, {EINVAL, kBadFileName},     {ENXIO, kDeviceUnavailable}, {ENODEV, kDeviceUnavailable},
    {ENOMEDIUM, kDiskNotReady},   {EUCLEAN, kDiskMediaError}, {EISDIR, kPathFileAccess},   {ENOSPC, kDeviceIo},
    {EDQUOT, kDeviceIo},          {EFBIG, kDeviceIo},
};

std::string SystemMessage(int error) { return std::generic_category().message(error); }

bool IsDirectory(const fs::path& path) {
  struct stat info {};
  return ::stat(path.empty() ? "." : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

[[noreturn]] void FailOpen(const fs::path& path, int error) {
  int code = FailureCodeForErrno(error);
  if (error == ENOENT && !IsDirectory(path.parent_path())) code = kPathNotFound;
  Fail(code, path.string() + ": cannot open: " + SystemMessage(error));
}

[[noreturn]] void FailRead(const OpenFile& file, int error) {
  Fail(FailureCodeForErrno(error), file.path().string() + ": cannot read: " + SystemMessage(error));
}

// Opens a data file read-only. Never creates: a missing file is 53, never an empty new one.
std::unique_ptr<OpenFile> OpenDataFile(const FileTable& files, std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) {
    Fail(kBadFileName, "bad file name \"" + std::string(name.substr(0, name.find('\0'))) + "\"");
  }
  fs::path path;
  int fd = files.openData ? files.openData(name) : -1;
  if (fd >= 0) {
    path = std::string(name);
  } else {
    path = FindDataFile(files.directory, name);
    do {
      // Without O_NONBLOCK a FIFO under a data file's name would stop the viewer in open() forever.
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) FailOpen(path, errno);
  }
  auto file = std::make_unique<OpenFile>(fd, std::move(path));
  struct stat info {};
  if (::fstat(fd, &info) != 0) FailOpen(file->path(), errno);
  if (S_ISDIR(info.st_mode)) {
    Fail(kPathFileAccess, file->path().string() + ": cannot open: it is a directory, not a data file");
  }
  // Only regular files: a FIFO never ends and a device such as /dev/zero would feed the text reader
  // bytes without end.
  if (!S_ISREG(info.st_mode)) {
    Fail(kPathFileAccess, file->path().string() + ": cannot open: not a regular file");
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return file;
}

void OpenNumbered(FileTable& files, std::string_view name, int number) {
  if (files.open.contains(number)) {
    Fail(kFileAlreadyOpen, "file number " + std::to_string(number) + " is already open");
  }
  files.open.emplace(number, OpenDataFile(files, name));
}

OpenFile& FileNumbered(FileTable& files, int number) {
  const auto found = files.open.find(number);
  if (found == files.open.end()) Fail(kFileNotOpen, "file number " + std::to_string(number) + " is not open");
  return *found->second;
}

// Reads up to out.size() bytes at a 0-based offset without moving the descriptor's offset. Returns
// the bytes that existed (fewer at the end of the file).
std::size_t ReadAt(const OpenFile& file, std::uint64_t offset, std::span<std::uint8_t> out) {
  constexpr auto kLargestOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  std::size_t got = 0;
  while (got < out.size()) {
    // No file holds bytes past the largest offset the system can name.
    if (offset > kLargestOffset - out.size()) break;
    const ssize_t n = ::pread(file.fd(), out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailRead(file, errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// True when the text buffer holds a byte; refills it from the file as needed.
bool FillTextBuffer(OpenFile& file) {
  if (file.bufferStart < file.bufferEnd) return true;
  if (file.atEnd) return false;
  ssize_t n;
  do {
    n = ::read(file.fd(), file.buffer.data(), file.buffer.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) FailRead(file, errno);
  file.bufferStart = 0;
  file.bufferEnd = static_cast<std::size_t>(n);
  file.atEnd = n == 0;
  return n > 0;
}

MemoryImageHeader ReadFileHeader(const OpenFile& file) {
  std::array<std::uint8_t, kMemoryImageHeaderSize> bytes{};
  const std::size_t got = ReadAt(file, 0, bytes);
  const auto header = ParseMemoryImageHeader(std::span(bytes).first(got));
  if (!header) {
    Fail(kFileTooShort,
         file.path().string() + ": holds " + std::to_string(got) + " bytes, fewer than the 7 of a memory-image header");
  }
  return *header;
}

// Reads the image into destination[start ...], dropping what lies past its end. Returns the bytes
// placed; `complete` tells whether the file holds all `length` image bytes, placed or dropped.
std::size_t PlaceImageBytes(const OpenFile& file, const MemoryImageHeader& header, std::span<std::uint8_t> destination,
                            std::size_t start, bool& complete) {
  const std::size_t length = header.length;
  const std::size_t room = start < destination.size() ? destination.size() - start : 0;
  const std::size_t wanted = std::min(length, room);
  const std::size_t placed = wanted == 0 ? 0 : ReadAt(file, kMemoryImageHeaderSize, destination.subspan(start, wanted));
  if (placed < wanted) {
    complete = false;
  } else if (placed == length) {
    complete = true;
  } else {
    // The dropped bytes are not read: the image's last byte existing means the file holds them all.
    std::array<std::uint8_t, 1> last{};
    complete = ReadAt(file, kMemoryImageHeaderSize + length - 1, last) == 1;
  }
  return placed;
}

[[noreturn]] void FailShortImage(const OpenFile& file, const MemoryImageHeader& header) {
  Fail(kFileTooShort, file.path().string() + ": holds fewer than the " + std::to_string(header.length) +
                          " image bytes its header gives");
}

}  // namespace

OpenFile::OpenFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}

OpenFile::~OpenFile() {
  if (fd_ >= 0) ::close(fd_);  // read-only: closing cannot lose data
}

std::filesystem::path FindDataFile(const std::filesystem::path& directory, std::string_view name) {
  const fs::path exact = directory / fs::path(std::string(name));
  struct stat info {};
  if (::lstat(exact.c_str(), &info) == 0) return exact;
  const std::string wanted = exact.filename().string();
  if (wanted.empty()) return exact;
  const fs::path folder = exact.parent_path();
  std::error_code error;
  fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
  std::string best;
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const std::string candidate = entries->path().filename().string();
    if (EqualIgnoringAsciiCase(candidate, wanted) && (best.empty() || candidate < best)) best = candidate;
  }
  return best.empty() ? exact : folder / best;
}

int FailureCodeForErrno(int error) {
  for (const ErrnoCode& entry : kErrnoCodes) {
    if (entry.error == error) return entry.code;
  }
  return kPathFileAccess;
}

void OpenPositionFile(FileTable& files, std::string_view name, int number) { OpenNumbered(files, name, number); }

void OpenTextFile(FileTable& files, std::string_view name, int number) { OpenNumbered(files, name, number); }

void CloseFile(FileTable& files, int number) { files.open.erase(number); }

void CloseAllFiles(FileTable& files) { files.open.clear(); }

namespace {
// Two bytes as a signed 16-bit word, low byte first.
std::int16_t WordOf(const std::array<std::uint8_t, 2>& bytes) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)));
}
}  // namespace

std::int16_t ReadWordAt(FileTable& files, int number, long position) {
  std::array<std::uint8_t, 2> bytes{};
  ReadBytesAt(files, number, position, bytes);
  return WordOf(bytes);
}

std::size_t ReadBytesAt(FileTable& files, int number, long position, std::span<std::uint8_t> out) {
  OpenFile& file = FileNumbered(files, number);
  if (position <= 0) Fail(kBadPosition, "byte position " + std::to_string(position) + " is not 1 or more");
  const auto offset = static_cast<std::uint64_t>(position) - 1;
  const std::size_t got = ReadAt(file, offset, out);
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), std::uint8_t{0});
  file.position = offset + got;
  return got;
}

std::int16_t ReadNextWord(FileTable& files, int number) {
  const OpenFile& file = FileNumbered(files, number);
  std::array<std::uint8_t, 2> bytes{};
  ReadBytesAt(files, number, static_cast<long>(file.position) + 1, bytes);
  return WordOf(bytes);
}

namespace {
bool FillTextBufferOf(FileTable& files, OpenFile& file) {
  if (file.bufferStart == file.bufferEnd && !file.atEnd && files.interruptCheck) files.interruptCheck();
  return FillTextBuffer(file);
}
}  // namespace

std::optional<std::uint8_t> PeekTextByte(FileTable& files, int number) {
  OpenFile& file = FileNumbered(files, number);
  if (!FillTextBufferOf(files, file)) return std::nullopt;
  return file.buffer[file.bufferStart];
}

void SkipTextByte(FileTable& files, int number) {
  OpenFile& file = FileNumbered(files, number);
  if (FillTextBufferOf(files, file)) ++file.bufferStart;
}

std::optional<MemoryImageHeader> ParseMemoryImageHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kMemoryImageHeaderSize) return std::nullopt;
  const auto field = [&](const ByteField& f) { return ReadField(bytes, 0, f, "memory-image header", kFileTooShort); };
  return MemoryImageHeader{.marker = static_cast<std::uint8_t>(field(kHeaderMarker)),
                           .segment = static_cast<std::uint16_t>(field(kHeaderSegment)),
                           .offset = static_cast<std::uint16_t>(field(kHeaderOffset)),
                           .length = static_cast<std::uint16_t>(field(kHeaderLength))};
}

MemoryImageHeader ReadMemoryImageHeader(std::span<const std::uint8_t> file, std::string_view what) {
  const auto header = ParseMemoryImageHeader(file);
  if (!header) {
    Fail(kFileTooShort, std::string(what) + ": " + std::to_string(file.size()) +
                            " bytes, shorter than the 7-byte memory-image header");
  }
  return *header;
}

void WriteMemoryImageHeader(std::span<std::uint8_t> file, const MemoryImageHeader& header) {
  WriteField(file, 0, kHeaderMarker, header.marker);
  WriteField(file, 0, kHeaderSegment, header.segment);
  WriteField(file, 0, kHeaderOffset, header.offset);
  WriteField(file, 0, kHeaderLength, header.length);
}

std::span<const std::uint8_t> MemoryImageBytes(std::span<const std::uint8_t> file, const MemoryImageHeader& header,
                                               std::string_view what) {
  if (file.size() < kMemoryImageHeaderSize + header.length) {
    Fail(kFileTooShort, std::string(what) + ": the header announces " + std::to_string(header.length) +
                            " image bytes, the file holds " + std::to_string(file.size() - kMemoryImageHeaderSize) +
                            " after the header");
  }
  return file.subspan(kMemoryImageHeaderSize, header.length);
}

void LoadMemoryImage(const FileTable& files, std::string_view name, Surface& surface) {
  const auto file = OpenDataFile(files, name);
  const MemoryImageHeader header = ReadFileHeader(*file);
  // Only the CGA display memory exists here; an image saved from elsewhere has nowhere to go.
  const std::span<std::uint8_t> memory =
      header.segment == kCgaSegment ? std::span<std::uint8_t>(surface.cgaMemory) : std::span<std::uint8_t>();
  bool complete = false;
  if (PlaceImageBytes(*file, header, memory, header.offset, complete) > 0) Touch(surface);
  if (!complete) FailShortImage(*file, header);
}

std::size_t LoadMemoryImage(const FileTable& files, std::string_view name, std::span<std::uint8_t> destination,
                            std::size_t start) {
  const auto file = OpenDataFile(files, name);
  const MemoryImageHeader header = ReadFileHeader(*file);
  bool complete = false;
  const std::size_t placed = PlaceImageBytes(*file, header, destination, start, complete);
  if (!complete) FailShortImage(*file, header);
  return placed;
}

}  // namespace vorn
