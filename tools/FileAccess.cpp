#include "tools/FileAccess.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

#include "data/Files.h"
#include "display/Failure.h"

namespace vorn {

namespace {

namespace fs = std::filesystem;

std::string SystemMessage(int error) { return std::generic_category().message(error); }

// Creating a file, a missing entry can only be a directory of its path.
[[noreturn]] void FailWrite(const std::string& doing, const fs::path& path, int error) {
  const int code = error == ENOENT ? kPathNotFound : FailureCodeForErrno(error);
  Fail(code, "cannot " + doing + " " + path.string() + ": " + SystemMessage(error));
}

}  // namespace

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(FailureCodeForErrno(errno), path.string() + ": cannot open: " + std::strerror(errno));
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) Fail(FailureCodeForErrno(errno), path.string() + ": cannot read: " + std::strerror(errno));
  return bytes;
}

std::string ReadFileText(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

PendingFile::PendingFile(fs::path final) : final_(std::move(final)) {
  if (final_.filename().empty()) Fail(kBadFileName, "no file name in " + final_.string());
  std::random_device random;
  for (int attempt = 0;; ++attempt) {
    path_ = final_;
    path_.replace_filename("." + final_.filename().string() + "." + std::to_string(::getpid()) + "-" +
                           std::to_string(random() % 1'000'000) + ".tmp");
    // O_EXCL: a fresh file, never one that a link under this name points at. 0666 before the
    // umask: the file gets the permissions any new file of the user gets.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    if (errno == EINTR || (errno == EEXIST && attempt < 100)) continue;
    FailWrite("write", final_, errno);
  }
}

PendingFile::~PendingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(path_.c_str());
}

void PendingFile::Write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      FailWrite("write", final_, errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
}

// The bytes reach the disk before the rename, so a crash cannot leave a short file under the final
// name.
void PendingFile::Finish() {
  if (fd_ < 0) return;
  if (::fsync(fd_) != 0) FailWrite("write", final_, errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) FailWrite("write", final_, errno);
}

void PendingFile::Commit() {
  Finish();
  if (::rename(path_.c_str(), final_.c_str()) != 0) FailWrite("replace", final_, errno);
  committed_ = true;
}

void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  PendingFile file(path);
  file.Write(bytes);
  file.Commit();
}

void WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  WriteFileAtomically(path, bytes);
}

void WriteFileText(const std::filesystem::path& path, std::string_view text) {
  WriteFileBytes(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace vorn
