// Changes under a folder, as `vornlens-tool view --watch` follows them: inotify on the folder and
// every folder below it (new ones are watched as they appear), read without waiting.
//
// Editors save by writing a new file and renaming it over the old one, often with temporary files
// and backups on the way; a burst of such events is one change. The change is due once the
// folder has been quiet for kQuietSeconds after its last event, or kLongestWaitSeconds after the
// burst's first event if it never goes quiet (a log or a sync tool writing in the folder). Ignored:
// names that start with a dot (swap files, the hidden names of a commit in progress, version
// control), backups ending in "~", "#…#" auto-saves, vim's "4913" probe, and one folder given at
// the start (where captures go) with everything in it. The journal of an unfinished commit counts
// although it is hidden: its removal ends the commit.
//
// The watch follows the folder's name, not the folder first found under it: every kLookSeconds
// the name is looked up again, and a folder put in its place (restored, unpacked again, a link
// switched to another) is watched from then on, which is a change. Where inotify cannot watch (the
// user's watches used up, no inotify at all) the watch says so once through TakeProblem and looks
// at the folder's names, sizes and times every kLookSeconds instead.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace vorn {

inline constexpr double kQuietSeconds = 0.2;
inline constexpr double kLongestWaitSeconds = 1.0;
inline constexpr double kLookSeconds = 0.5;

class FolderWatch {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // `clock` tells the time the quiet and the looks are measured in (the steady clock when empty;
  // tests pass one of their own).
  FolderWatch(const std::filesystem::path& folder, const std::filesystem::path& ignored, Clock clock = {});
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Takes the events that arrived; true once, when a change has become due.
  bool ChangeDue();
  // What the watch could not do, once, when it first could not ("" otherwise): a line for the
  // user, naming the folder, the reason and that the folder is looked at every kLookSeconds instead.
  std::string TakeProblem();
  bool Polling() const { return polling_; }

  static bool IsIgnoredName(std::string_view name);
  // For tests: every watch that is added fails as it does when the user's watches are used up.
  static bool& FailWatchesForTests();

 private:
  void Rewatch();
  void WatchTree(const std::filesystem::path& folder);
  void TakeEvents();
  void Note();
  void StartPolling(int error, const std::filesystem::path& where);
  std::string Fingerprint() const;

  std::filesystem::path folder_;
  std::filesystem::path ignored_;
  int fd_ = -1;
  std::map<int, std::filesystem::path> folders_;  // by watch descriptor
  dev_t device_ = 0;                              // of the folder the name led to; 0 for none
  ino_t inode_ = 0;
  bool polling_ = false;
  std::string fingerprint_;  // while polling
  std::string problem_;
  bool problemTaken_ = false;
  bool pending_ = false;
  Clock clock_;
  std::chrono::steady_clock::time_point first_;  // of the pending burst
  std::chrono::steady_clock::time_point last_;
  std::chrono::steady_clock::time_point looked_;
};

}  // namespace vorn
