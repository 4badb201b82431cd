// Replacing a set of files as one step: every step of a commit made to fail or cut short, the lock
// between two commits, leftovers of earlier runs, and what may be replaced.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <set>

#include "display/Failure.h"
#include "support/TestSupport.h"
#include "tools/commands/Commands.h"
#include "tools/files/Commit.h"
#include "tools/files/CommitJournal.h"
#include "tools/files/FileAccess.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

constexpr int kStatusStopped = 99;

// A set of files whose bytes say which version they are.
std::vector<CommitFile> Version(char version, int count = 5) {
  std::vector<CommitFile> files;
  for (int i = 0; i < count; ++i) {
    files.push_back(
        {"file-" + std::to_string(i), std::vector<std::uint8_t>(100 + i, static_cast<std::uint8_t>(version))});
  }
  return files;
}

// The names in the folder, hidden ones included.
std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

std::set<std::string> NamesOf(const std::vector<CommitFile>& files) {
  std::set<std::string> names;
  for (const CommitFile& f : files) names.insert(f.name);
  return names;
}

// The version every file of the folder holds: 0 for a mix, a missing file or a stray entry.
char VersionIn(const fs::path& dir, int count = 5) {
  if (Entries(dir) != NamesOf(Version('x', count))) return 0;
  char seen = 0;
  for (const CommitFile& f : Version('x', count)) {
    const auto bytes = test::ReadBytes(dir / f.name);
    if (bytes.size() != f.bytes.size()) return 0;
    const char version = static_cast<char>(bytes[0]);
    if (seen != 0 && version != seen) return 0;
    seen = version;
  }
  return seen;
}

class CommitTest : public ::testing::Test {
 protected:
  void SetUp() override { CommitFiles(scratch.path(), Version('A')); }
  void TearDown() override { TestCommitSeam() = {}; }
  ScratchDir scratch;
};

// Renames 1 ... 11: the journal, then for each of the five files the old one aside and the new one
// in. Whichever fails, the old files are back and nothing else is left.
TEST_F(CommitTest, AFailedRenameLeavesTheOldFilesAndNothingElse) {
  for (int k = 1; k <= 11; ++k) {
    SCOPED_TRACE("rename " + std::to_string(k));
    TestCommitSeam().failRename = k;
    const int code = test::FailureCodeOf([&] { CommitFiles(scratch.path(), Version('B')); });
    EXPECT_EQ(code, kDeviceIo);
    EXPECT_EQ(VersionIn(scratch.path()), 'A');
    EXPECT_FALSE(HasUnfinishedCommit(scratch.path()));
  }
  TestCommitSeam().failRename = 12;  // past the last rename
  EXPECT_EQ(test::FailureCodeOf([&] { CommitFiles(scratch.path(), Version('B')); }), 0);
  EXPECT_EQ(VersionIn(scratch.path()), 'B');
}

// A replaced file keeps its permissions and its group, whether one file is written or a set is
// committed; set-id bits are never carried over. A new file gets what the umask gives.
TEST_F(CommitTest, ReplacedFilesKeepTheirModeAndGroup) {
  const mode_t modes[] = {0600, 0640, 0664, 0755, 04755};
  const bool root = ::geteuid() == 0;
  const gid_t otherGroup = 4242;  // any group: root may give a file any
  for (int i = 0; i < 5; ++i) {
    const fs::path file = scratch / ("file-" + std::to_string(i));
    ASSERT_EQ(::chmod(file.c_str(), modes[i]), 0);
    if (root) {
      ASSERT_EQ(::chown(file.c_str(), static_cast<uid_t>(-1), otherGroup), 0);
    }
  }
  const auto check = [&](const char* how) {
    for (int i = 0; i < 5; ++i) {
      struct stat info {};
      ASSERT_EQ(::stat((scratch / ("file-" + std::to_string(i))).c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, modes[i] & 0777) << how << " file-" << i;
      if (root) {
        EXPECT_EQ(info.st_gid, otherGroup) << how << " file-" << i;
      }
    }
  };
  CommitFiles(scratch.path(), Version('B'));
  check("committed");
  for (int i = 0; i < 5; ++i) WriteFileText(scratch / ("file-" + std::to_string(i)), "again");
  check("written");

  const mode_t mask = ::umask(0022);
  ::umask(mask);
  WriteFileText(scratch / "new", "new");
  struct stat info {};
  ASSERT_EQ(::stat((scratch / "new").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

// While the renames run, the signals that would cut them short wait.
TEST_F(CommitTest, InterruptsWaitWhileTheFilesAreRenamed) {
  std::vector<int> blockedAt;
  TestCommitSeam().afterStep = [&](int step) {
    sigset_t now;
    ::sigprocmask(SIG_BLOCK, nullptr, &now);
    if (sigismember(&now, SIGINT) && sigismember(&now, SIGTERM) && sigismember(&now, SIGHUP)) blockedAt.push_back(step);
  };
  CommitFiles(scratch.path(), Version('B'));
  // The journal in place (step 1), then each file's old one aside and new one in (2 ... 11).
  ASSERT_GE(blockedAt.size(), 11u);
  EXPECT_EQ(std::vector<int>(blockedAt.begin(), blockedAt.begin() + 11),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  sigset_t after;
  ::sigprocmask(SIG_BLOCK, nullptr, &after);
  EXPECT_FALSE(sigismember(&after, SIGTERM));
}

TEST_F(CommitTest, NewFilesAmongOldOnesAreRemovedAgainOnFailure) {
  std::vector<CommitFile> more = Version('B', 7);  // two files the folder does not have yet
  TestCommitSeam().failRename = 13;                // the sixth file's new one is in, the seventh's fails
  EXPECT_EQ(test::FailureCodeOf([&] { CommitFiles(scratch.path(), more); }), kDeviceIo);
  EXPECT_EQ(VersionIn(scratch.path()), 'A');
}

// A commit cut short after any of its steps (the process ends there, as a kill would end it): until
// the next commit the folder is marked unfinished; the next commit first puts it right. A commit
// that fails at once after that shows what the putting right gave: the old files, or the new ones
// once the journal was gone.
TEST_F(CommitTest, ACommitCutShortAfterAnyStepIsPutRightByTheNext) {
  constexpr int kSteps = 1 + 10 + 1 + 5;  // journal, ten renames, journal removed, five old removed
  for (int k = 1; k <= kSteps; ++k) {
    SCOPED_TRACE("stopped after step " + std::to_string(k));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TestCommitSeam().afterStep = [k](int step) {
        if (step == k) ::_exit(kStatusStopped);
      };
      CommitFiles(scratch.path(), Version(static_cast<char>('B' + k)));
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), kStatusStopped);
    const bool journalGone = k >= 12;
    EXPECT_EQ(HasUnfinishedCommit(scratch.path()), !journalGone);

    TestCommitSeam().failRename = 1;  // the next commit puts things right, then fails on its journal
    EXPECT_EQ(test::FailureCodeOf([&] { CommitFiles(scratch.path(), Version('Z')); }), kDeviceIo);
    TestCommitSeam() = {};
    const char expected = journalGone ? static_cast<char>('B' + k) : 'A';
    EXPECT_EQ(VersionIn(scratch.path()), expected);
    CommitFiles(scratch.path(), Version('A'));  // the next round starts from A again
  }
}

TEST_F(CommitTest, ASecondCommitWaitsForTheLockThenGivesUp) {
  const int dir = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  ASSERT_EQ(::flock(dir, LOCK_EX), 0);
  TestCommitSeam().lockWaitSeconds = 0.1;
  try {
    CommitFiles(scratch.path(), Version('B'));
    ADD_FAILURE() << "committed without the lock";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), kPathFileAccess);
    EXPECT_NE(std::string(failure.what()).find("another run of vornlens-tool is writing into this folder"),
              std::string::npos);
  }
  ::close(dir);
  EXPECT_EQ(VersionIn(scratch.path()), 'A');
}

// Two processes committing into one folder over and over: each commit is whole.
TEST_F(CommitTest, CommitsAtTheSameTimeNeverMix) {
  std::vector<pid_t> children;
  for (const char version : {'B', 'C'}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int round = 0; round < 30; ++round) CommitFiles(scratch.path(), Version(version));
      ::_exit(0);
    }
    children.push_back(child);
  }
  int seen = 0;
  for (int look = 0; look < 200 && seen < 2; ++look) {
    // A look between commits must find one whole version; during one it may not look at all.
    const int dir = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    if (::flock(dir, LOCK_EX | LOCK_NB) == 0) {
      EXPECT_NE(VersionIn(scratch.path()), 0);
      ::flock(dir, LOCK_UN);
    }
    ::close(dir);
    ::usleep(1000);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const char last = VersionIn(scratch.path());
  EXPECT_TRUE(last == 'B' || last == 'C') << int{last};
}

TEST_F(CommitTest, LeftoversOfDeadRunsGoAndThoseOfLiveOnesStay) {
  // A child that has ended gives a process number that is surely not running.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string dead = ".file-1." + std::to_string(child) + "-123.tmp";
  const std::string live = ".file-1.1-123.tmp";  // process 1 always runs
  test::WriteText(scratch / dead, "half");
  test::WriteText(scratch / live, "busy");
  test::WriteText(scratch / ".file-2.vornlens-old", "old");
  test::WriteText(scratch / ".file-9.tmp", "not ours");
  CommitFiles(scratch.path(), Version('B'));
  EXPECT_FALSE(fs::exists(scratch / dead));
  EXPECT_FALSE(fs::exists(scratch / ".file-2.vornlens-old"));
  EXPECT_TRUE(fs::exists(scratch / live));
  EXPECT_TRUE(fs::exists(scratch / ".file-9.tmp"));
}

// Only a regular file, or a link (replaced itself, never written through), is replaced; anything
// else under a target's name stops the commit before anything changed.
TEST_F(CommitTest, OnlyRegularFilesAndLinksAreReplaced) {
  struct Case {
    const char* name;
    std::function<bool(const fs::path&)> make;  // false: cannot be made here
  };
  const Case cases[] = {
      {"folder", [](const fs::path& p) { return fs::create_directory(p); }},
      {"FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
      {"socket",
       [](const fs::path& p) {
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string name = p.string();
         if (name.size() >= sizeof address.sun_path) return false;
         std::copy(name.begin(), name.end(), address.sun_path);
         const bool made = ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
         ::close(s);
         return made;
       }},
      {"link to a device", [](const fs::path& p) { return ::symlink("/dev/null", p.c_str()) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    CommitFiles(dir.path(), Version('A'));
    fs::remove(dir / "file-3");
    if (!c.make(dir / "file-3")) continue;
    const auto before = Entries(dir.path());
    try {
      CommitFiles(dir.path(), Version('B'));
      ADD_FAILURE() << "replaced";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), kPathFileAccess);
      EXPECT_EQ(std::string(failure.what()).rfind((dir / "file-3").string() + ": cannot write: ", 0), 0u)
          << failure.what();
    }
    EXPECT_EQ(Entries(dir.path()), before);
    EXPECT_EQ(test::ReadBytes(dir / "file-0"), Version('A')[0].bytes);
  }
  // A link to a regular file is replaced by the new file; what it pointed at stays as it was.
  test::WriteText(scratch / "elsewhere", "mine");
  fs::remove(scratch / "file-3");
  fs::create_symlink(scratch / "elsewhere", scratch / "file-3");
  CommitFiles(scratch.path(), Version('B'));
  EXPECT_FALSE(fs::is_symlink(scratch / "file-3"));
  EXPECT_EQ(test::ReadBytes(scratch / "file-3"), Version('B')[3].bytes);
  EXPECT_EQ(test::ReadBytes(scratch / "elsewhere"), (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));
}

TEST_F(CommitTest, AJournalThatNoCommitWroteIsRefused) {
  for (const std::string& journal : {std::string("rm -rf /\n"), std::string("vornlens commit 1\nfile ../x .t -\n"),
                                     std::string("vornlens commit 1\nfile a b\n")}) {
    SCOPED_TRACE(journal);
    test::WriteText(scratch / std::string(kCommitJournalName), journal);
    EXPECT_EQ(test::FailureCodeOf([&] { CommitFiles(scratch.path(), Version('B')); }), kPathFileAccess);
    EXPECT_EQ(Entries(scratch.path()).size(), 6u);
  }
}

// pack commits the five game files through the same steps: a failure in the middle of the renames
// leaves the earlier game, and a cut-short pack makes unpack refuse the folder until pack runs again.
TEST(PackCommitTest, APackCutShortLeavesTheOldGameOrIsRefusedUntilPackedAgain) {
  constexpr std::array<const char*, 5> kGameFiles{"VORN.ROO", "VORN.EGA", "VORN.CGA", "VORN.TIT", "vorn.dat"};
  ScratchDir dir;
  const fs::path demo = fs::path(VORN_SOURCE_DIR) / "demo";
  fs::copy(demo, dir / "src", fs::copy_options::recursive);
  auto glyphs = test::ReadBytes(demo / "glyphs.txt");
  glyphs.insert(glyphs.begin(), {'r', '1'});  // the letter a one step longer
  test::WriteBytes(dir / "src" / "glyphs.txt", glyphs);
  testing::internal::CaptureStdout();
  RunPack({demo, dir / "old"});
  RunPack({dir / "src", dir / "new"});
  RunPack({demo, dir / "game"});
  testing::internal::GetCapturedStdout();
  const auto holds = [&](const char* version) {
    for (const char* name : kGameFiles) {
      if (test::ReadBytes(dir / "game" / name) != test::ReadBytes(dir / version / name)) return false;
    }
    return Entries(dir / "game").size() == kGameFiles.size();
  };
  ASSERT_FALSE(holds("new"));

  TestCommitSeam().failRename = 6;
  EXPECT_EQ(test::FailureCodeOf([&] { RunPack({dir / "src", dir / "game"}); }), kDeviceIo);
  TestCommitSeam() = {};
  EXPECT_TRUE(holds("old"));

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TestCommitSeam().afterStep = [](int step) {
      if (step == 4) ::_exit(kStatusStopped);
    };
    RunPack({dir / "src", dir / "game"});
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kStatusStopped);
  try {
    RunUnpack({dir / "game", dir / "sources"});
    ADD_FAILURE() << "unpacked a folder with an unfinished pack";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), kPathFileAccess);
    EXPECT_NE(std::string(failure.what()).find("run pack into it again"), std::string::npos) << failure.what();
  }
  EXPECT_FALSE(fs::exists(dir / "sources"));

  testing::internal::CaptureStdout();
  RunPack({dir / "src", dir / "game"});
  EXPECT_EQ(RunUnpack({dir / "game", dir / "sources"}), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(holds("new"));
}

}  // namespace
}  // namespace vorn
