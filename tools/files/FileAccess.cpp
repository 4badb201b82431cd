#include "tools/files/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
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
  Fail(code, path.string() + ": cannot " + doing + ": " + SystemMessage(error));
}

bool IsFolder(const fs::path& path) {
  struct stat info {};
  return ::stat(path.empty() ? "." : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Reading, a missing entry is a missing file unless its folder is missing too.
[[noreturn]] void FailRead(const std::string& doing, const fs::path& path, int error) {
  const bool missingFolder = (error == ENOENT && !IsFolder(path.parent_path())) || error == ENOTDIR;
  Fail(missingFolder ? kPathNotFound : FailureCodeForErrno(error),
       path.string() + ": cannot " + doing + ": " + SystemMessage(error));
}

[[noreturn]] void FailKind(const fs::path& path, mode_t mode, const std::string& doing) {
  Fail(kPathFileAccess, path.string() + ": cannot " + doing + ": " +
                            (S_ISDIR(mode) ? "a folder stands under this name" : "not a regular file"));
}

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The temporary files being written, for the signal handler: fixed storage, so that the handler
// touches nothing but these bytes and unlink(). A commit writes at most 27 files at once.
constexpr std::size_t kTemporarySlots = 64;
struct TemporarySlot {
  std::atomic<bool> used{false};
  std::array<char, 4096> path{};
};
std::array<TemporarySlot, kTemporarySlots> temporaries;

int RegisterTemporary(const fs::path& path) {
  if (path.native().size() >= TemporarySlot{}.path.size()) return -1;
  for (std::size_t i = 0; i < temporaries.size(); ++i) {
    if (temporaries[i].used.load()) continue;
    std::memcpy(temporaries[i].path.data(), path.c_str(), path.native().size() + 1);
    temporaries[i].used.store(true);
    return static_cast<int>(i);
  }
  return -1;  // not removed at an interrupt; the next commit into the folder removes it
}

void ForgetTemporary(int slot) {
  if (slot >= 0) temporaries[static_cast<std::size_t>(slot)].used.store(false);
}

extern "C" void RemoveTemporariesAndEnd(int signal) {
  for (TemporarySlot& slot : temporaries) {
    if (slot.used.load()) ::unlink(slot.path.data());
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void RemoveTemporariesOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporariesAndEnd;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

namespace {

std::function<void()>& ReadInterruptCheck() {
  static std::function<void()> check;
  return check;
}

}  // namespace

void SetReadInterruptCheck(std::function<void()> check) { ReadInterruptCheck() = std::move(check); }

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path, std::uint64_t limit) {
  const std::function<void()>& interruptCheck = ReadInterruptCheck();
  if (interruptCheck) interruptCheck();
  int fd;
  do {
    // O_NONBLOCK: a FIFO under the name must not stop the open; it is refused below.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) FailRead("read", path, errno);
  const Descriptor file{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) FailRead("read", path, errno);
  if (!S_ISREG(info.st_mode)) FailKind(path, info.st_mode, "read");
  if (static_cast<std::uint64_t>(info.st_size) > limit) {
    Fail(kBadRequest, path.string() + ": " + std::to_string(info.st_size) + " bytes, more than the " +
                          std::to_string(limit) + " the tools read from such a file");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t got = 0;
  for (;;) {
    // A file that grows while it is read is read up to the limit and one byte more, to see it.
    if (got == bytes.size()) {
      if (bytes.size() > limit) {
        Fail(kBadRequest, path.string() + ": grew past the " + std::to_string(limit) + " bytes the tools read");
      }
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() + 65536, limit + 1)));
    }
    if (interruptCheck) interruptCheck();
    // In steps of 64 KiB, so that the check above comes often.
    const ssize_t n = ::read(fd, bytes.data() + got, std::min<std::size_t>(bytes.size() - got, 65536));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailRead("read", path, errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

bool EntryExists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

std::vector<std::filesystem::path> ListFolder(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) FailRead("list", path, errno);
  if (!S_ISDIR(info.st_mode)) Fail(kPathFileAccess, path.string() + ": cannot list: not a folder");
  std::error_code error;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path());
  if (error) FailRead("list", path, error.value());
  std::sort(entries.begin(), entries.end());
  return entries;
}

void MakeFolder(const std::filesystem::path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (!error) return;
  // A file where a folder must be is a wrong kind of entry, not a missing path.
  const int code =
      error.value() == EEXIST || error.value() == ENOTDIR ? kPathFileAccess : FailureCodeForErrno(error.value());
  Fail(code, path.string() + ": cannot create the folder: " + error.message());
}

void CheckReplaceable(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return;
    FailWrite("write", path, errno);
  }
  if (S_ISREG(info.st_mode)) return;
  if (S_ISLNK(info.st_mode)) {
    // /dev/stdout is such a link: replacing it would take the system's name away.
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0 || S_ISREG(target.st_mode)) return;
    FailKind(path, target.st_mode, "write");
  }
  FailKind(path, info.st_mode, "write");
}

std::string ReadFileText(const std::filesystem::path& path, std::uint64_t limit) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path, limit);
  return std::string(bytes.begin(), bytes.end());
}

PendingFile::PendingFile(fs::path final) : final_(std::move(final)) {
  if (final_.filename().empty()) Fail(kBadFileName, final_.string() + ": no file name");
  CheckReplaceable(final_);
  // The file replaced keeps its permissions and group: a private picture stays private, a file of
  // a group's shared folder stays the group's. Until they are set the new file is the user's alone,
  // so no one opens it on the way under wider permissions than the old file had.
  struct stat old {};
  const bool replacing = ::stat(final_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  std::random_device random;
  for (int attempt = 0;; ++attempt) {
    path_ = final_;
    path_.replace_filename("." + final_.filename().string() + "." + std::to_string(::getpid()) + "-" +
                           std::to_string(random() % 1'000'000) + ".tmp");
    // O_EXCL: a fresh file, never one that a link under this name points at. 0666 before the
    // umask: the file gets the permissions any new file of the user gets.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
    if (fd_ >= 0) {
      slot_ = RegisterTemporary(path_);
      if (replacing) {
        // The group where the user may give it (a member of it, or root); the set-id bits never.
        (void)!::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
        if (::fchmod(fd_, old.st_mode & 0777) != 0) {
          const int error = errno;
          ::close(fd_);
          ::unlink(path_.c_str());
          ForgetTemporary(slot_);
          FailWrite("write", final_, error);
        }
      }
      return;
    }
    if (errno == EINTR || (errno == EEXIST && attempt < 100)) continue;
    FailWrite("write", final_, errno);
  }
}

PendingFile::~PendingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(path_.c_str());
  ForgetTemporary(slot_);
}

void PendingFile::Release() {
  committed_ = true;
  ForgetTemporary(slot_);
  slot_ = -1;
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
  CheckReplaceable(final_);
  if (::rename(path_.c_str(), final_.c_str()) != 0) FailWrite("replace", final_, errno);
  Release();
}

void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  PendingFile file(path);
  file.Write(bytes);
  file.Commit();
}

void WriteFileText(const std::filesystem::path& path, std::string_view text) {
  WriteFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace vorn
