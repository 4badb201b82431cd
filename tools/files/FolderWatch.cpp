/*
 * Turns inotify events, or differences between two folder snapshots when polling, into one "change
 * due" answer per burst. The caller drives everything by calling ChangeDue repeatedly: it drains
 * the events, looks the folder name up again when that is due, and then judges the burst by its
 * first and last times. Both sources report through Note, which keeps those times. Polling, once
 * begun, lasts for the object's life, and the snapshot it compares against is renewed whenever the
 * tree is watched afresh.
 */
#include "tools/files/FolderWatch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "display/Failure.h"
#include "tools/files/CommitJournal.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Without IN_MODIFY, a write counts when the file is closed, not at each chunk. IN_ONLYDIR is a
// flag rather than an event: adding a watch on a non-folder fails with ENOTDIR.
constexpr std::uint32_t kEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Compares the entries themselves, so different spellings or links to one folder match. An empty
// `b` means no folder is ignored, and a path that can't be examined matches nothing.
bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return !b.empty() && fs::equivalent(a, b, error);
}

}  // namespace

// The journal is tested first because its leading dot would otherwise hide it. A lone "#" is not
// ignored: the auto-save form needs two characters.
bool FolderWatch::IsIgnoredName(std::string_view name) {
  if (name == kCommitJournalName) return false;
  if (name.empty() || name.front() == '.' || name.back() == '~' || name == "4913") return true;
  return name.size() >= 2 && name.front() == '#' && name.back() == '#';
}

bool& FolderWatch::FailWatchesForTests() {
  static bool fail = false;
  return fail;
}

// `looked_` calls `clock_`, so `clock_` must stay declared before it in the class.
FolderWatch::FolderWatch(const fs::path& folder, const fs::path& ignored, Clock clock)
    : folder_(folder),
      ignored_(ignored),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      looked_(clock_()) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) {
    StartPolling(errno, folder_);
    return;
  }
  Rewatch();
}

FolderWatch::~FolderWatch() {
  if (fd_ >= 0) ::close(fd_);
}

// Only the first failure counts, so the problem text never changes afterwards. The snapshot is
// taken here as the baseline for later looks.
void FolderWatch::StartPolling(int error, const fs::path& where) {
  if (polling_) return;
  polling_ = true;
  fingerprint_ = Fingerprint();
  const std::string why = error == ENOSPC   ? "the user's inotify watches are used up (fs.inotify.max_user_watches)"
                          : error == EMFILE ? "the user's inotify instances are used up (fs.inotify.max_user_instances)"
                                            : std::strerror(error);
  char every[16];
  std::snprintf(every, sizeof every, "%g", kLookSeconds);
  problem_ = "cannot watch " + where.string() + " for changes: " + why + "; looking at " + folder_.string() +
             " every " + every + " s instead";
}

// Drops every watch and watches the folder the name leads to now.
void FolderWatch::Rewatch() {
  for (const auto& [wd, path] : folders_) ::inotify_rm_watch(fd_, wd);
  folders_.clear();
  struct stat info {};
  if (::stat(folder_.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    device_ = info.st_dev;
    inode_ = info.st_ino;
  } else {
    // Zero marks "no folder", so ChangeDue reports a disappearance once, not at every look.
    device_ = 0;
    inode_ = 0;
  }
  if (!polling_) WatchTree(folder_);
  // Not an else: WatchTree may itself have switched to polling.
  if (polling_) fingerprint_ = Fingerprint();
}

void FolderWatch::WatchTree(const fs::path& folder) {
  if (polling_ || SameFolder(folder, ignored_)) return;
  const int wd = FailWatchesForTests() ? (errno = ENOSPC, -1) : ::inotify_add_watch(fd_, folder.c_str(), kEvents);
  if (wd < 0) {
    // Gone again, or not a folder: nothing below it to follow. Anything else leaves it unwatched.
    if (errno != ENOENT && errno != ENOTDIR && errno != EACCES) StartPolling(errno, folder);
    return;
  }
  // The watch is added before the folder is listed, so a subfolder made in between is either
  // listed or announced by an event.
  folders_[wd] = folder;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // Links aren't followed, which keeps the walk inside the tree and out of cycles.
    if (IsIgnoredName(name) || it->is_symlink(error) || !it->is_directory(error)) continue;
    WatchTree(it->path());
  }
}

// Times are those of reading the event, not of its happening. Only the first call of a burst sets
// `first_`; each call moves `last_`.
void FolderWatch::Note() {
  const auto now = clock_();
  if (!pending_) first_ = now;
  pending_ = true;
  last_ = now;
}

// The names, sizes, times and file numbers below the folder, as polling compares them; at most a
// few thousand entries are looked at, far more than any game or source folder holds.
std::string FolderWatch::Fingerprint() const {
  constexpr int kMostEntries = 4096;
  std::string print;
  int entries = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder_, error), end; !error && it != end && entries < kMostEntries;
       it.increment(error), ++entries) {
    const std::string name = it->path().filename().string();
    if (IsIgnoredName(name) || (it->is_directory(error) && SameFolder(it->path(), ignored_))) {
      // Keeps the walk out of an ignored folder; otherwise its contents would still be compared.
      if (it->is_directory(error)) it.disable_recursion_pending();
      continue;
    }
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0) continue;
    print += it->path().string();
    // A folder's own times change with any name in it, ignored ones too: its entries tell.
    if (S_ISDIR(info.st_mode)) {
      print += '\n';
      continue;
    }
    // The file number reveals a file renamed over another of equal size and time.
    print += ' ' + std::to_string(info.st_size) + ' ' + std::to_string(info.st_mtim.tv_sec) + '.' +
             std::to_string(info.st_mtim.tv_nsec) + ' ' + std::to_string(info.st_ino) + '\n';
  }
  return print;
}

void FolderWatch::TakeEvents() {
  if (fd_ < 0) return;
  // A read returns whole events only, each a header plus `len` name bytes, so the buffer needs the
  // header's alignment.
  alignas(inotify_event) std::array<char, 16384> buffer;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got <= 0) return;  // EAGAIN: nothing more for now
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // The kernel's queue overflowed and events were lost, so a change is assumed.
      if (event->mask & IN_Q_OVERFLOW) {
        Note();
        continue;
      }
      // The kernel has dropped this watch; its descriptor no longer stands for a folder.
      if (event->mask & IN_IGNORED) {
        folders_.erase(event->wd);
        continue;
      }
      const auto folder = folders_.find(event->wd);
      const std::string_view name = event->len > 0 ? std::string_view(event->name) : std::string_view();
      // Events about a watched folder itself carry no name and must pass, though IsIgnoredName
      // calls an empty name ignored.
      if (!name.empty() && IsIgnoredName(name)) continue;
      if (folder != folders_.end() && !name.empty() && (event->mask & IN_ISDIR) &&
          (event->mask & (IN_CREATE | IN_MOVED_TO))) {
        const fs::path added = folder->second / std::string(name);
        if (SameFolder(added, ignored_)) continue;
        // Recursive, since folders may already have been made inside the new one before its watch
        // existed.
        WatchTree(added);
      }
      Note();
    }
  }
}

bool FolderWatch::ChangeDue() {
  const bool wasPending = pending_;
  TakeEvents();
  const auto now = clock_();
  // The name is looked up again now and then, and at once when something happened.
  if ((pending_ && !wasPending) || std::chrono::duration<double>(now - looked_).count() >= kLookSeconds) {
    looked_ = now;
    // The name may lead to another folder now: a folder put in the place of the old one, or a
    // link switched.
    struct stat info {};
    const bool there = ::stat(folder_.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    // Device and inode together identify the folder, so another one under the same name differs
    // even with equal contents.
    if (there ? (info.st_dev != device_ || info.st_ino != inode_) : device_ != 0) {
      Rewatch();
      Note();
    } else if (polling_) {
      std::string print = Fingerprint();
      if (print != fingerprint_) {
        fingerprint_ = std::move(print);
        Note();
      }
    }
  }
  if (!pending_) return false;
  const double quiet = std::chrono::duration<double>(now - last_).count();
  const double waited = std::chrono::duration<double>(now - first_).count();
  // With events read at 0, 0.15 and 0.3 s, the change is due from 0.5 s; with one every 0.1 s,
  // quiet never reaches 0.2 and it is due at 1.0 s.
  if (quiet < kQuietSeconds && waited < kLongestWaitSeconds) return false;
  pending_ = false;
  return true;
}

std::string FolderWatch::TakeProblem() {
  if (problem_.empty() || problemTaken_) return {};
  problemTaken_ = true;
  return problem_;
}

}  // namespace vorn
