// The folder watch of `view --watch`: which changes count, and that a burst is one change.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/TestSupport.h"
#include "tools/files/FolderWatch.h"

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

// How many changes come due in the `seconds` after `change` (polled as the view polls, every 20 ms).
int ChangesAfter(FolderWatch& watch, TestClock& clock, const std::function<void()>& change, double seconds = 1) {
  change();
  int due = 0;
  for (int poll = 0; poll < seconds * 50; ++poll) {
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
           clock.Advance(80);  // the burst stays within kLongestWaitSeconds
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

TEST(FolderWatch, TheFolderUnderTheNameIsFollowed) {
  test::ScratchDir dir;
  fs::create_directories(dir / "a" / "rooms");
  fs::create_directories(dir / "b" / "rooms");
  fs::create_directory_symlink("a", dir / "link");
  fs::create_directories(dir / "game" / "rooms");
  TestClock clock;
  FolderWatch replaced(dir / "game", dir / "captures", clock.Reader());
  FolderWatch linked(dir / "link", dir / "captures", clock.Reader());
  const auto put = [&] {
    fs::rename(dir / "game", dir / "game-old");
    fs::create_directories(dir / "new" / "rooms");
    fs::rename(dir / "new", dir / "game");
  };
  EXPECT_GE(ChangesAfter(replaced, clock, put), 1);
  EXPECT_EQ(ChangesAfter(replaced, clock, [&] { Write(dir / "game" / "rooms" / "room-01.txt", "x"); }), 1);
  EXPECT_EQ(ChangesAfter(replaced, clock, [&] { Write(dir / "game-old" / "rooms" / "room-01.txt", "x"); }), 0);
  const auto switchLink = [&] {
    fs::create_directory_symlink("b", dir / "link.new");
    fs::rename(dir / "link.new", dir / "link");
  };
  EXPECT_GE(ChangesAfter(linked, clock, switchLink), 1);
  EXPECT_EQ(ChangesAfter(linked, clock, [&] { Write(dir / "b" / "rooms" / "room-01.txt", "y"); }), 1);
}

// A file that keeps changing (a log, a sync tool) never lets the folder go quiet: the changes are
// still due, at least once every kLongestWaitSeconds.
TEST(FolderWatch, ChangesThatNeverStopAreStillShown) {
  test::ScratchDir dir;
  TestClock clock;
  FolderWatch watch(dir.path(), dir / "captures", clock.Reader());
  int due = 0;
  for (int k = 0; k < 150; ++k) {  // 3 s
    Write(dir / "log.txt", std::to_string(k));
    clock.Advance(20);
    due += watch.ChangeDue() ? 1 : 0;
  }
  EXPECT_GE(due, 2);
  EXPECT_LE(due, 4);
}

// Watches that cannot be added (the user's inotify watches used up): the watch says so once, and
// looks at the folder instead.
TEST(FolderWatch, AWatchThatCannotBeAddedSaysSoAndLooksInstead) {
  test::ScratchDir dir;
  fs::create_directories(dir / "rooms");
  Write(dir / "rooms" / "room-01.txt", "a");
  FolderWatch::FailWatchesForTests() = true;
  TestClock clock;
  FolderWatch watch(dir.path(), dir / "captures", clock.Reader());
  FolderWatch::FailWatchesForTests() = false;
  EXPECT_TRUE(watch.Polling());
  const std::string problem = watch.TakeProblem();
  EXPECT_NE(problem.find("cannot watch " + dir.path().string()), std::string::npos) << problem;
  EXPECT_NE(problem.find("inotify watches are used up"), std::string::npos) << problem;
  EXPECT_EQ(watch.TakeProblem(), "");
  EXPECT_EQ(ChangesAfter(
                watch, clock, [&] { Write(dir / "rooms" / "room-01.txt", "bb"); }, 1.5),
            1);
  EXPECT_EQ(ChangesAfter(
                watch, clock, [&] { Write(dir / "rooms" / ".room-01.txt.swp", "c"); }, 1.5),
            0);
  EXPECT_EQ(ChangesAfter(
                watch, clock, [&] { fs::remove(dir / "rooms" / "room-01.txt"); }, 1.5),
            1);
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
