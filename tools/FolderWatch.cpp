/*
 * Follows a folder tree with inotify and folds bursts of events into single changes. The
 * constructor watches the folders it finds, and TakeEvents adds ones that appear later; folders_
 * maps a watch descriptor back to its path so that a name in an event can be resolved. An event
 * that counts sets pending_ and moves last_ forward, and ChangeDue reports once the clock is
 * kQuietSeconds past last_. Nothing runs in the background, so the caller has to keep calling
 * ChangeDue.
 */
#include "tools/FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "data/CommitJournal.h"
#include "display/Failure.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// IN_ONLYDIR is no event: it makes adding a watch fail on anything but a directory, which
// WatchTree relies on.
constexpr std::uint32_t kEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return !b.empty() && fs::equivalent(a, b, error);
}

}  // namespace

bool FolderWatch::IsIgnoredName(std::string_view name) {
  // Tested first, because the journal's hidden name would otherwise be dropped by the dot rule.
  if (name == kCommitJournalName) return false;
  if (name.empty() || name.front() == '.' || name.back() == '~' || name == "4913") return true;
  return name.size() >= 2 && name.front() == '#' && name.back() == '#';
}

FolderWatch::FolderWatch(const fs::path& folder, const fs::path& ignored, Clock clock)
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
      ignored_(ignored),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {
  if (fd_ < 0) Fail(kDeviceIo, "cannot watch " + folder.string() + ": " + std::strerror(errno));
  WatchTree(folder);
}

FolderWatch::~FolderWatch() {
  if (fd_ >= 0) ::close(fd_);
}

void FolderWatch::WatchTree(const fs::path& folder) {
  if (SameFolder(folder, ignored_)) return;
  // The watch is set before the listing: a subfolder made in between shows up as an event, in the
  // listing, or both. Adding it twice only rewrites its entry, since inotify returns the same
  // descriptor for the same folder.
  const int wd = ::inotify_add_watch(fd_, folder.c_str(), kEvents);
  if (wd < 0) return;  // gone again, or not a folder: nothing below it to follow
  folders_[wd] = folder;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (IsIgnoredName(name) || it->is_symlink(error) || !it->is_directory(error)) continue;
    WatchTree(it->path());
  }
}

void FolderWatch::TakeEvents() {
  alignas(inotify_event) std::array<char, 16384> buffer;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got <= 0) return;  // EAGAIN: nothing more for now
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // The kernel's queue ran over and events were lost, so this counts as a change.
      if (event->mask & IN_Q_OVERFLOW) {
        pending_ = true;
        last_ = clock_();
        continue;
      }
      if (event->mask & IN_IGNORED) {
        folders_.erase(event->wd);
        continue;
      }
      const auto folder = folders_.find(event->wd);
      const std::string_view name = event->len > 0 ? std::string_view(event->name) : std::string_view();
      if (!name.empty() && IsIgnoredName(name)) continue;
      if (folder != folders_.end() && !name.empty() && (event->mask & IN_ISDIR) &&
          (event->mask & (IN_CREATE | IN_MOVED_TO))) {
        const fs::path added = folder->second / std::string(name);
        if (SameFolder(added, ignored_)) continue;
        WatchTree(added);
      }
      pending_ = true;
      last_ = clock_();
    }
  }
}

bool FolderWatch::ChangeDue() {
  TakeEvents();
  if (!pending_) return false;
  // With 0.2 s of quiet, events at 0, 0.1 and 0.25 s make one change, due from 0.45 s on.
  const std::chrono::duration<double> quiet = clock_() - last_;
  if (quiet.count() < kQuietSeconds) return false;
  pending_ = false;
  return true;
}

}  // namespace vorn
