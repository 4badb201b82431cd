// The folder watch of `view --watch`: which changes count, and that a burst is one change.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/TestSupport.h"
#include "tools/FolderWatch.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// The watch's time, moved by the test: the kernel queues an event as the change happens, so no
// real time needs to pass.
struct TestClock {
  std::chrono::steady_clock::time_point now{};
  void Advance(int milliseconds) { now += std::chrono::milliseconds(milliseconds); }
  FolderWatch::Clock Reader() {
    return [this] { return now; };
  }
};

// How many changes come due in the second after `change` (polled as the view polls, every 20 ms).
int ChangesAfter(FolderWatch& watch, TestClock& clock, const std::function<void()>& change) {
  change();
  int due = 0;
  for (int poll = 0; poll < 50; ++poll) {
    clock.Advance(20);
    due += watch.ChangeDue() ? 1 : 0;
  }
  return due;
}

TEST(FolderWatch, ChangesBelowTheFolderCountOnceABurst) {
  test::ScratchDir dir;
  fs::create_directories(dir / "rooms");
  fs::create_directories(dir / "captures");
  Write(dir / "rooms" / "room-01.txt", "a");
  TestClock clock;
  FolderWatch watch(dir.path(), dir / "captures", clock.Reader());
  struct Case {
    const char* name;
    std::function<void()> change;
    int changes;
  };
  const Case cases[] = {
      {"a file written in place", [&] { Write(dir / "rooms" / "room-01.txt", "b"); }, 1},
      {"saved as editors do, a new file renamed over the old",
       [&] {
         Write(dir / "rooms" / "room-01.txt.new", "c");
         fs::rename(dir / "rooms" / "room-01.txt.new", dir / "rooms" / "room-01.txt");
       },
       1},
      {"a burst of ten saves, each within the quiet of the one before",
       [&] {
         for (int k = 0; k < 10; ++k) {
           Write(dir / "rooms" / "tmp", std::to_string(k));
           fs::rename(dir / "rooms" / "tmp", dir / "rooms" / "room-01.txt");
           clock.Advance(150);
           EXPECT_FALSE(watch.ChangeDue());
         }
       },
       1},
      {"a file in a new sub-folder",
       [&] {
         fs::create_directories(dir / "tiles" / "ega");
         EXPECT_FALSE(watch.ChangeDue());  // takes the folder's event and watches it
         Write(dir / "tiles" / "ega" / "record-00.txt", "d");
       },
       1},
      {"a file removed", [&] { fs::remove(dir / "rooms" / "room-01.txt"); }, 1},
      {"editors' swap and backup files",
       [&] {
         Write(dir / "rooms" / ".room-01.txt.swp", "e");
         Write(dir / "rooms" / "room-01.txt~", "f");
         Write(dir / "rooms" / "#room-01.txt#", "g");
       },
       0},
      {"the captures folder", [&] { Write(dir / "captures" / "capture-001.png", "h"); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChangesAfter(watch, clock, c.change), c.changes);
  }
}

// A change is due once the folder has been quiet for kQuietSeconds, and not before.
TEST(FolderWatch, AChangeIsDueAfterTheQuiet) {
  test::ScratchDir dir;
  TestClock clock;
  FolderWatch watch(dir.path(), {}, clock.Reader());
  Write(dir / "room-01.txt", "a");
  EXPECT_FALSE(watch.ChangeDue());
  clock.Advance(static_cast<int>(kQuietSeconds * 1000) - 1);
  EXPECT_FALSE(watch.ChangeDue());
  clock.Advance(1);
  EXPECT_TRUE(watch.ChangeDue());
  EXPECT_FALSE(watch.ChangeDue());
}

TEST(FolderWatch, TheJournalOfACommitCountsThoughHidden) {
  EXPECT_FALSE(FolderWatch::IsIgnoredName(".vornlens-commit"));
  for (const char* name : {".room-01.txt.swp", "room-01.txt~", "#room-01.txt#", "4913", ".git"}) {
    EXPECT_TRUE(FolderWatch::IsIgnoredName(name)) << name;
  }
  EXPECT_FALSE(FolderWatch::IsIgnoredName("room-01.txt"));
}

}  // namespace
}  // namespace vorn
