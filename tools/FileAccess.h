// Whole-file reads and writes of the tools. Writes go under a fresh temporary name in the same
// directory, are flushed to the disk and renamed, so nothing half-written is ever left under the
// final name and a failed write leaves no temporary file behind.
//
// Failures carry the viewer's code for the system's error: 53 missing, 76 a directory of the path
// missing (writes), and the others as FailureCodeForErrno maps them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
std::string ReadFileText(const std::filesystem::path& path);

// A file written under a fresh temporary name beside its final one (created exclusively, so never
// through a link that stands there) and renamed over the final name by Commit, after its bytes reach
// the disk. Destroyed before Commit, it removes what it wrote. Failures throw Failure with the code
// of the system error.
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
  void Release() { committed_ = true; }
  const std::filesystem::path& temporary() const { return path_; }
  void Commit();

 private:
  std::filesystem::path final_;
  std::filesystem::path path_;
  int fd_ = -1;
  bool committed_ = false;
};

void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void WriteFileText(const std::filesystem::path& path, std::string_view text);

}  // namespace vorn
