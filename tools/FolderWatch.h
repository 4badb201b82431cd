// Changes under a folder, as `vornlens-tool view --watch` follows them: inotify on the folder and
// every folder below it (new ones are watched as they appear), read without waiting.
//
// Editors save by writing a new file and renaming it over the old one, often with temporary files
// and backups on the way; a burst of such events is one change. The change is due once the
// folder has been quiet for kQuietSeconds after its last event. Ignored: names that start with a
// dot (swap files, the hidden names of a commit in progress, version control), backups ending in
// "~", "#…#" auto-saves, vim's "4913" probe, and one folder given at the start (where captures go)
// with everything in it. The journal of an unfinished commit counts although it is hidden: its
// removal ends the commit.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string_view>

namespace vorn {

inline constexpr double kQuietSeconds = 0.2;

class FolderWatch {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Fails with code 57 (and the system's reason) when inotify cannot be set up. `clock` tells the
  // time the quiet is measured in (the steady clock when empty; tests pass one of their own).
  FolderWatch(const std::filesystem::path& folder, const std::filesystem::path& ignored, Clock clock = {});
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Takes the events that arrived; true once, when a change has become due.
  bool ChangeDue();

  static bool IsIgnoredName(std::string_view name);

 private:
  void WatchTree(const std::filesystem::path& folder);
  void TakeEvents();

  int fd_ = -1;
  std::filesystem::path ignored_;
  std::map<int, std::filesystem::path> folders_;  // by watch descriptor
  bool pending_ = false;
  Clock clock_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace vorn
