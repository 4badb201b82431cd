#include "data/Files.h"

#include <unistd.h>

namespace vorn {
OpenFile::OpenFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
OpenFile::~OpenFile() { if (fd_ >= 0) ::close(fd_); }
std::filesystem::path FindDataFile(const std::filesystem::path& directory, std::string_view name) { return directory / name; }
int FailureCodeForErrno(int) { return 57; }
void OpenPositionFile(FileTable&, std::string_view, int) {}
void OpenTextFile(FileTable&, std::string_view, int) {}
void CloseFile(FileTable& files, int number) { files.open.erase(number); }
void CloseAllFiles(FileTable& files) { files.open.clear(); }
std::int16_t ReadWordAt(FileTable&, int, long) { return 0; }
std::int16_t ReadNextWord(FileTable&, int) { return 0; }
std::optional<std::uint8_t> PeekTextByte(FileTable&, int) { return std::nullopt; }
void SkipTextByte(FileTable&, int) {}
void LoadMemoryImage(const FileTable&, std::string_view, Surface&) {}
std::size_t LoadMemoryImage(const FileTable&, std::string_view, std::span<std::uint8_t>, std::size_t) { return 0; }
}  // namespace vorn
