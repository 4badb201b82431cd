// Whole-file reads and writes of the tools. Writes go under a fresh temporary name in the same
// directory, are flushed to the disk and renamed, so nothing half-written is ever left under the
// final name and a failed write leaves no temporary file behind.
//
// Failures carry the viewer's code for the system's error: 53 missing, 76 a directory of the path
// missing (writes), and the others as FailureCodeForErrno maps them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// The most bytes the tools read from one file, and so the largest game file unpack takes (kept.txt
// can name no larger size): far above any real source or game file, and a bound on what a hostile
// one makes us allocate.
inline constexpr std::uint64_t kLargestToolFile = std::uint64_t{1} << 24;  // 16 MiB
// kept.txt spells each kept byte as two hex digits, 32 to a line: a game file of kLargestToolFile
// bytes that no reader uses needs about 2.7 times as much text.
inline constexpr std::uint64_t kLargestKeptText = 4 * kLargestToolFile;

// Whole-file reads of regular files only, as the viewer reads: a FIFO would block, and a device
// such as /dev/zero never ends. Fails with 53 for a missing file (76 when its folder is missing),
// 75 for a folder, a link loop or anything but a regular file, 5 for a file past `limit`, and the system's other errors
// as FailureCodeForErrno maps them (70, 57, ...).
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path, std::uint64_t limit = kLargestToolFile);
std::string ReadFileText(const std::filesystem::path& path, std::uint64_t limit = kLargestToolFile);

// Called by every whole-file read before it starts and after each 64 KiB it takes: a front end
// that must end at once on an interrupt (view's window) sets one that ends the process, so that a
// folder of many or large sources does not hold the window up. Empty by default.
void SetReadInterruptCheck(std::function<void()> check);

// True when anything stands under `path` that reading might find: a file, a folder, a link that
// loops or an entry that cannot be looked at (the read then says what is wrong). False only for
// nothing there.
bool EntryExists(const std::filesystem::path& path);
// The entries of a folder, sorted; fails with 53 when it is missing, 75 when it is not a folder, and
// the code of the system error when it cannot be listed.
std::vector<std::filesystem::path> ListFolder(const std::filesystem::path& path);

// Makes the folder and any missing folders above it; a folder already there is fine. Fails with 75
// when a file or anything but a folder stands under one of the names, and with the code of the
// system error otherwise.
void MakeFolder(const std::filesystem::path& path);

// Fails with 75 unless `path` may be replaced by a new file: nothing there, a regular file, or a
// link to a regular file or to nothing (the link itself is replaced, never written through). A
// device, FIFO, socket or folder, or a link to one, is never replaced.
void CheckReplaceable(const std::filesystem::path& path);

// A file written under a fresh temporary name beside its final one (created exclusively, so never
// through a link that stands there) and renamed over the final name by Commit, after its bytes reach
// the disk. Destroyed before Commit, it removes what it wrote. Failures throw Failure with the code
// of the system error; the final name is checked with CheckReplaceable when the file is made and
// again just before the rename.
class PendingFile {
 public:
  explicit PendingFile(std::filesystem::path final);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  void Write(std::span<const std::uint8_t> bytes);
  // Syncs the bytes to the disk and closes the file; Commit renames it. After Release the
  // temporary file is the caller's to rename or remove: it is no longer removed when destroyed.
  void Finish();
  void Release();
  const std::filesystem::path& temporary() const { return path_; }
  void Commit();

 private:
  std::filesystem::path final_;
  std::filesystem::path path_;
  int fd_ = -1;
  bool committed_ = false;
  int slot_ = -1;  // where the signal handler finds the temporary name
};

// From the first call on, SIGINT, SIGTERM and SIGHUP end the process at once as they would
// without it, after removing the temporary files of PendingFiles still being written: an
// interrupted run leaves nothing half-written behind.
void RemoveTemporariesOnInterrupt();

// A whole file written through a PendingFile and committed: the old file or the new one, never
// part of either, stands under `path`.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void WriteFileText(const std::filesystem::path& path, std::string_view text);

}  // namespace vorn
