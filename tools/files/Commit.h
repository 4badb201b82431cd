// Replacing a set of files in one folder as one step (pack's five game files, export's room
// pictures): after a failure, or a kill at any moment, the folder holds all the old files or all the
// new ones once the next commit into it has run, and readers refuse it until then
// (tools/files/CommitJournal.h).
//
// The order of a commit:
//  1. an exclusive FolderLock, held to the end; a second commit into the folder, or a reader of it,
//     waits up to kCommitLockWaitSeconds for it, then fails with 75;
//  2. the journal of an earlier commit that was cut short is finished: its old files are put back
//     and its new ones removed; then temporary files of runs that are no longer alive, and old files
//     kept by a commit that ended before removing them, are removed;
//  3. each target is checked: only a regular file (or a link, which is replaced, never written
//     through) may be replaced; a folder, device, FIFO or socket there fails with 75 before
//     anything is written;
//  4. the new files are written and synced under fresh hidden names;
//  5. the journal, naming every target, its new file and the hidden name its old file is kept
//     under, is written, synced and renamed into place;
//  6. for each target, the old file is renamed to its kept name and the new file into its place
//     (SIGINT, SIGTERM and SIGHUP wait until the renames are done);
//  7. the journal is removed, then the kept old files.
// A rename that fails puts the old files back at once and fails with the code of its error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vorn {

struct CommitFile {
  std::string name;  // a plain file name in the folder
  std::vector<std::uint8_t> bytes;
};

inline constexpr double kCommitLockWaitSeconds = 10;

void CommitFiles(const std::filesystem::path& directory, std::span<const CommitFile> files);

// An flock on a folder's own descriptor, held while it lives: shared by the runs that read the
// folder (unpack, export, view and pack reading their sources), exclusive for the one that writes
// into it (a commit, unpack into its new folder), so that no reader sees half of a commit and two
// writers never share a folder. Waits up to kCommitLockWaitSeconds (the seam's lockWaitSeconds)
// for a run holding the other kind, then fails with 75. A folder that cannot be opened is not
// locked: reading it fails, with the reader's own message.
class FolderLock {
 public:
  enum class Kind { Shared, Exclusive };
  FolderLock(const std::filesystem::path& folder, Kind kind);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

// For readers of a game folder: fails with 75, asking for pack to be run again, when the folder
// holds the journal of a commit that was cut short (tools/files/CommitJournal.h).
void RefuseUnfinishedPack(const std::filesystem::path& gameFolder);

// For tests: make the k-th rename of a commit (1-based; 0 none) fail as an I/O error, call a hook
// after every step of parts 5 to 7 (a test ends the process there to stand for a kill), or wait less
// for the lock.
struct CommitSeam {
  int failRename = 0;
  std::function<void(int step)> afterStep;
  double lockWaitSeconds = kCommitLockWaitSeconds;
};
CommitSeam& TestCommitSeam();

}  // namespace vorn
