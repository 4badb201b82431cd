/*
 * Replaces a set of files in one folder so that a run cut short can be undone by the next one.
 * CommitFiles writes the new bytes to temporary files, then renames a journal into place that
 * names each target, its temporary file and the name its old file is kept under. Only then are old
 * files moved aside and new ones renamed in, and removing the journal completes the commit. A
 * journal found at the start therefore marks an unfinished commit, which RollBack undoes first.
 * Writers hold an exclusive flock on the folder throughout, and FolderLock takes the same lock,
 * shared or exclusive, for other code.
 */
#include "tools/files/Commit.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>

#include "data/Files.h"
#include "display/Failure.h"
#include "tools/files/CommitJournal.h"
#include "tools/files/FileAccess.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kJournalFirstLine = "vornlens commit 1";
// CommitFiles builds kept names as a dot, the target and this suffix, and RemoveLeftovers deletes
// by the same pattern, so the two must stay in step.
constexpr std::string_view kKeptSuffix = ".vornlens-old";

std::string SystemMessage(int error) { return std::generic_category().message(error); }

[[noreturn]] void FailAt(const fs::path& path, const std::string& doing, int error) {
  Fail(FailureCodeForErrno(error), path.string() + ": " + doing + ": " + SystemMessage(error));
}

// A descriptor closed when it goes.
struct Descriptor {
  // May hold the negative result of a failed open, which the caller tests. In CommitFiles the
  // folder's flock hangs on this descriptor, so closing it also gives up the lock.
  int fd = -1;
  explicit Descriptor(int value) : fd(value) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

// Names from a journal are only ever plain names inside the folder.
bool IsPlainName(std::string_view name) {
  // Blanks and line breaks are refused because the journal separates its words and lines with
  // them; a slash or a dot name could lead out of the folder.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos && name.find(' ') == std::string_view::npos &&
         name.find('\n') == std::string_view::npos;
}

struct JournalEntry {
  std::string name;       // the target
  std::string temporary;  // the new file until it is renamed into place
  std::string kept;       // where the old file goes; empty when there was none
};

// A replaced A.DAT gives "file A.DAT .A.DAT.412-7.tmp .A.DAT.vornlens-old"; a target with no old
// file ends in "-" instead, so a line has four words either way.
std::string JournalText(const std::vector<JournalEntry>& entries) {
  std::string text = std::string(kJournalFirstLine) + "\n";
  for (const JournalEntry& e : entries)
    text += "file " + e.name + " " + e.temporary + " " + (e.kept.empty() ? "-" : e.kept) + "\n";
  return text;
}

// The entries of a journal; fails with 75 for one that no commit of ours wrote.
std::vector<JournalEntry> ParseJournal(const fs::path& path, std::string_view text) {
  std::vector<JournalEntry> entries;
  std::size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    // A last line without a line break is still read: find gives npos, which min turns into the
    // end of the text.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (first) {
      if (line != kJournalFirstLine) Fail(kPathFileAccess, path.string() + ": not a journal of vornlens-tool");
      first = false;
      continue;
    }
    JournalEntry e;
    std::string words[4];
    std::size_t count = 0;
    // Running up to and including line.size() makes a trailing blank yield an empty word, which
    // IsPlainName then refuses. Counting stops at five, enough to tell a line with too many words
    // from a good one.
    for (std::size_t i = 0; i <= line.size() && count <= 4;) {
      const std::size_t blank = std::min(line.find(' ', i), line.size());
      if (count < 4) words[count] = std::string(line.substr(i, blank - i));
      ++count;
      i = blank + 1;
    }
    // These names go straight into renames and removals, so one bad line fails the whole journal
    // before RollBack has touched a file.
    if (count != 4 || words[0] != "file" || !IsPlainName(words[1]) || !IsPlainName(words[2]) ||
        !IsPlainName(words[3])) {
      Fail(kPathFileAccess, path.string() + ": damaged journal line " + TextWindow(line, 0));
    }
    entries.push_back({words[1], words[2], words[3] == "-" ? "" : words[3]});
  }
  if (first) Fail(kPathFileAccess, path.string() + ": empty journal");
  return entries;
}

// A symbolic link counts as existing even when its target is missing, since renames and removals
// act on the link itself.
bool Exists(int dir, const std::string& name) {
  struct stat info {};
  return ::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

void SyncDirectory(int dir, const fs::path& path) {
  // EINVAL is let pass because some file systems cannot sync a directory at all.
  if (::fsync(dir) != 0 && errno != EINVAL) FailAt(path, "cannot sync the folder", errno);
}

// Puts the old files of a cut-short commit back and removes its new ones, then the journal. Safe to
// run again after being cut short itself.
void RollBack(int dir, const fs::path& path, const std::vector<JournalEntry>& entries) {
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    // What exists tells how far the commit got. A kept file means the old one was moved aside, and
    // renaming it back also overwrites a new file already in place. With no kept file, the old one
    // was never moved or is already back, so only the temporary file remains to be removed.
    if (!e->kept.empty()) {
      if (Exists(dir, e->kept) && ::renameat(dir, e->kept.c_str(), dir, e->name.c_str()) != 0) {
        FailAt(path / e->name, "cannot put the old file back", errno);
      }
    } else if (!Exists(dir, e->temporary) && Exists(dir, e->name)) {
      // There was no old file and the new one is in place: the folder goes back to not having it.
      if (::unlinkat(dir, e->name.c_str(), 0) != 0) FailAt(path / e->name, "cannot remove the new file", errno);
    }
    if (::unlinkat(dir, e->temporary.c_str(), 0) != 0 && errno != ENOENT) {
      FailAt(path / e->temporary, "cannot remove", errno);
    }
  }
  // The restored names must reach the disk before the journal goes; otherwise a power cut could
  // leave a half-restored folder with nothing to say so.
  SyncDirectory(dir, path);
  if (::unlinkat(dir, std::string(kCommitJournalName).c_str(), 0) != 0 && errno != ENOENT) {
    FailAt(path / std::string(kCommitJournalName), "cannot remove", errno);
  }
  SyncDirectory(dir, path);
}

std::string ReadJournal(int dir, const fs::path& path) {
  // O_NONBLOCK keeps the open from hanging on a pipe of this name, and O_NOFOLLOW makes a symbolic
  // link fail. The path serves the messages only; the file is opened relative to the locked
  // folder.
  const Descriptor file(
      ::openat(dir, std::string(kCommitJournalName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (file.fd < 0) FailAt(path, "cannot read", errno);
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) FailAt(path, "cannot read", errno);
  // A journal names a few files; anything else under its name was not written by a commit.
  if (!S_ISREG(info.st_mode) || info.st_size > 65536)
    Fail(kPathFileAccess, path.string() + ": not a journal of vornlens-tool");
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t got = 0;
  // A read may return less than asked, so it repeats until the size is reached or the file ends
  // early; the text is then cut to what came.
  while (got < text.size()) {
    const ssize_t n = ::read(file.fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailAt(path, "cannot read", errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

// A temporary file of ours: ".NAME.PID-NUMBER.tmp". Returns the PID, or 0 for any other name.
long TemporaryOwner(std::string_view name) {
  // ".A.DAT.412-7.tmp" loses ".tmp", the last dot leaves the stamp "412-7", and the digits before
  // the dash give 412. A dot at position 0 means there is no NAME part, as in ".412-7.tmp", and
  // gives 0.
  if (!name.starts_with(".") || !name.ends_with(".tmp")) return 0;
  name.remove_suffix(4);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return 0;
  const std::string_view stamp = name.substr(dot + 1);
  const std::size_t dash = stamp.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == stamp.size()) return 0;
  long pid = 0;
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    if (i == dash) continue;
    if (stamp[i] < '0' || stamp[i] > '9') return 0;
    if (i < dash) pid = pid * 10 + (stamp[i] - '0');
    // Tested after each character, so a long row of digits stops early and the result fits the
    // cast to pid_t.
    if (pid > 1L << 30) return 0;
  }
  return pid;
}

// Leftovers of earlier runs: temporary files whose process is gone, and old files a commit kept
// and did not get to remove (there is no journal by now, so nothing needs them).
void RemoveLeftovers(int dir, const fs::path& path) {
  std::error_code error;
  // Names are gathered first and removed afterwards, so the folder does not change under the
  // iterator and a failed listing removes nothing.
  std::vector<std::string> stale;
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const long owner = TemporaryOwner(name);
    // Signal 0 only asks whether the process exists. ESRCH alone counts as gone: EPERM means it
    // lives under another user. The test for owner > 0 matters because kill with 0 would address
    // our own process group.
    const bool deadTemporary =
        owner > 0 && owner != ::getpid() && ::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH;
    const bool keptOld = name.starts_with(".") && name.ends_with(kKeptSuffix);
    if (deadTemporary || keptOld) stale.push_back(name);
  }
  if (error) FailAt(path, "cannot list", error.value());
  for (const std::string& name : stale) {
    if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) FailAt(path / name, "cannot remove", errno);
  }
}

// Polls every 20 ms instead of blocking, so the wait can end; even a wait of 0 seconds makes one
// attempt. flock ties the lock to one open of the folder, so a FolderLock alive in this same
// process also holds up CommitFiles on that folder until the wait runs out.
void Lock(int dir, const fs::path& path, int operation, double waitSeconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
  for (;;) {
    if (::flock(dir, operation | LOCK_NB) == 0) return;
    if (errno != EWOULDBLOCK && errno != EINTR) FailAt(path, "cannot lock", errno);
    if (std::chrono::steady_clock::now() >= until) {
      Fail(kPathFileAccess,
           path.string() +
               (operation == LOCK_SH ? ": another run of vornlens-tool is writing into this folder"
                                     : ": another run of vornlens-tool is writing into this folder or reading it") +
               "; try again once it has ended");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// SIGINT, SIGTERM and SIGHUP held back while it lives: the renames are quick, and a folder left
// half renamed would wait for the next commit to be put right.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  // Restores the earlier mask rather than unblocking the three, so a signal the caller had blocked
  // stays blocked. One that arrived meanwhile is delivered now.
  ~HeldSignals() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

class Steps {
 public:
  // A rename, counted for the seam that makes one fail.
  int Rename(int dir, const std::string& from, const std::string& to) {
    // Counted from 1, the journal's rename being the first; with one replaced file, 2 moves the
    // old file aside and 3 puts the new one in. RollBack calls renameat directly and is not
    // counted.
    ++renames_;
    if (TestCommitSeam().failRename == renames_) {
      errno = EIO;
      return -1;
    }
    return ::renameat(dir, from.c_str(), dir, to.c_str());
  }
  void Done() {
    // One replaced file makes five steps: journal in place, old file aside, new file in, journal
    // removed, kept file removed. Without an old file there are four, since the skipped move still
    // counts.
    ++steps_;
    if (TestCommitSeam().afterStep) TestCommitSeam().afterStep(steps_);
  }

 private:
  int renames_ = 0;
  int steps_ = 0;
};

}  // namespace

CommitSeam& TestCommitSeam() {
  static CommitSeam seam;
  return seam;
}

FolderLock::FolderLock(const fs::path& folder, Kind kind)
    : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  // A folder that cannot be opened gives an object without a lock, not a failure.
  if (fd_ < 0) return;
  // The destructor does not run for a constructor that throws, so the descriptor has to be closed
  // here.
  try {
    Lock(fd_, folder, kind == Kind::Shared ? LOCK_SH : LOCK_EX, TestCommitSeam().lockWaitSeconds);
  } catch (...) {
    ::close(fd_);
    throw;
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

void RefuseUnfinishedPack(const fs::path& gameFolder) {
  if (HasUnfinishedCommit(gameFolder)) {
    Fail(kPathFileAccess, gameFolder.string() +
                              ": a pack into this folder was cut short and it may hold old and new "
                              "game files; run pack into it again");
  }
}

void CommitFiles(const fs::path& directory, std::span<const CommitFile> files) {
  const Descriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) FailAt(directory, "cannot open the folder", errno);
  Lock(dir.fd, directory, LOCK_EX, TestCommitSeam().lockWaitSeconds);

  const fs::path journalPath = directory / std::string(kCommitJournalName);
  // Must come before RemoveLeftovers, which deletes the kept old files this rollback needs.
  if (Exists(dir.fd, std::string(kCommitJournalName))) {
    RollBack(dir.fd, directory, ParseJournal(journalPath, ReadJournal(dir.fd, journalPath)));
  }
  RemoveLeftovers(dir.fd, directory);
  // Every name is checked before the first temporary file is written. A name may occur only once,
  // because the kept name is built from it alone.
  for (const CommitFile& file : files) {
    if (!IsPlainName(file.name)) Fail(kBadFileName, (directory / file.name).string() + ": not a plain file name");
    CheckReplaceable(directory / file.name);
  }

  std::vector<std::unique_ptr<PendingFile>> pending;
  std::vector<JournalEntry> entries;
  for (const CommitFile& file : files) {
    pending.push_back(std::make_unique<PendingFile>(directory / file.name));
    pending.back()->Write(file.bytes);
    pending.back()->Finish();
    // Decides what a rollback does with this target: put the old file back, or remove the new one.
    const bool hasOld = Exists(dir.fd, file.name);
    entries.push_back({file.name, pending.back()->temporary().filename().string(),
                       hasOld ? "." + file.name + std::string(kKeptSuffix) : ""});
  }
  // Written under a temporary name too, so the journal's own name never shows half a text.
  PendingFile journal(journalPath);
  const std::string journalText = JournalText(entries);
  journal.Write({reinterpret_cast<const std::uint8_t*>(journalText.data()), journalText.size()});
  journal.Finish();

  Steps steps;
  // Held from the first rename until the function is left, by return or failure. A signal during
  // the preparation above can leave only temporary files, which a later commit clears away.
  const HeldSignals held;
  const std::string journalTemporary = journal.temporary().filename().string();
  if (steps.Rename(dir.fd, journalTemporary, std::string(kCommitJournalName)) != 0) {
    FailAt(journalPath, "cannot write", errno);
  }
  journal.Release();
  // From here the journal owns the temporary files: a rollback removes them.
  for (auto& file : pending) file->Release();
  // The journal must be on disk before the first old file moves, or a power cut could leave moved
  // files that no journal explains.
  SyncDirectory(dir.fd, directory);
  steps.Done();

  for (const JournalEntry& e : entries) {
    const bool movedOld = e.kept.empty() || steps.Rename(dir.fd, e.name, e.kept) == 0;
    if (movedOld) steps.Done();
    if (!movedOld || steps.Rename(dir.fd, e.temporary, e.name) != 0) {
      // Saved at once, since RollBack makes system calls of its own and the failure must report
      // the rename's error.
      const int error = errno;
      try {
        // All entries are passed, including those not reached yet: for them RollBack finds no kept
        // file and just removes the temporary one.
        RollBack(dir.fd, directory, entries);
      } catch (const Failure& failure) {
        Fail(FailureCodeForErrno(error), (directory / e.name).string() + ": cannot replace: " + SystemMessage(error) +
                                             "; nor could the old files be put back (" + failure.what() +
                                             "): run the same command again to put them back");
      }
      Fail(FailureCodeForErrno(error), (directory / e.name).string() + ": cannot replace: " + SystemMessage(error) +
                                           "; the old files are back in place");
    }
    steps.Done();
  }
  SyncDirectory(dir.fd, directory);
  // Until the journal is gone, the next commit would undo this one, so the new names are synced
  // before it is removed.
  if (::unlinkat(dir.fd, std::string(kCommitJournalName).c_str(), 0) != 0) FailAt(journalPath, "cannot remove", errno);
  // Synced before kept files go: a journal that came back after a power cut could then restore
  // only some old files, and would remove new files that had no old one.
  SyncDirectory(dir.fd, directory);
  steps.Done();
  for (const JournalEntry& e : entries) {
    if (e.kept.empty()) continue;
    ::unlinkat(dir.fd, e.kept.c_str(), 0);  // a leftover is removed by the next commit
    steps.Done();
  }
}

}  // namespace vorn
