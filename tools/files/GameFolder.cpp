/*
 * Turns a folder path into a game that commands can read. A source folder is packed into byte
 * vectors held in memory, while a game folder keeps an empty file list and is read from disk.
 * AttachGameFolder then sets the file table's directory and, for a packed game, an opener that
 * copies the wanted bytes into a memory file.
 */
#include "tools/files/GameFolder.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "data/GameFiles.h"
#include "display/AsciiCase.h"
#include "display/Failure.h"
#include "tools/commands/Pack.h"
#include "tools/files/Commit.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// A memory file of the system (no file system entry), read through a descriptor like a file.
int MemoryFile(const CommitFile& file) {
  const int fd = ::memfd_create(file.name.c_str(), MFD_CLOEXEC);
  if (fd < 0) Fail(kDeviceIo, file.name + ": cannot hold in memory: " + std::strerror(errno));
  for (std::size_t done = 0; done < file.bytes.size();) {
    const ssize_t n = ::write(fd, file.bytes.data() + done, file.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // errno is saved first because close may change it.
      const int why = errno;
      ::close(fd);
      Fail(kDeviceIo, file.name + ": cannot hold in memory: " + std::strerror(why));
    }
    done += static_cast<std::size_t>(n);
  }
  ::lseek(fd, 0, SEEK_SET);
  // The offset is back at 0 for the first read, and the descriptor passes to the caller.
  return fd;
}

}  // namespace

bool IsSourceFolder(const fs::path& folder) {
  std::error_code error;
  return fs::is_directory(folder / "rooms", error);
}

bool HoldsGameFile(const fs::path& folder) {
  for (const GameFileLayout& layout : GameFileTable) {
    std::error_code error;
    // symlink_status does not follow links, so a dangling link still counts as a game file.
    if (fs::exists(fs::symlink_status(FindDataFile(folder, layout.name), error))) return true;
  }
  return false;
}

std::shared_ptr<const GameFolder> ReadGameFolder(const fs::path& folder) {
  if (IsSourceFolder(folder))
    return std::make_shared<const GameFolder>(GameFolder{folder, BuildGameFromSource(folder)});
  const FolderLock reading(folder, FolderLock::Kind::Shared);
  RefuseUnfinishedPack(folder);
  return std::make_shared<const GameFolder>(GameFolder{folder, {}});
}

void AttachGameFolder(FileTable& files, const std::shared_ptr<const GameFolder>& game) {
  files.directory = game->folder;
  if (game->files.empty()) return;
  // The lambda captures the shared pointer by value, which keeps the bytes alive as long as the
  // opener.
  files.openData = [game](std::string_view name) {
    for (const CommitFile& file : game->files) {
      if (EqualIgnoringAsciiCase(file.name, name)) return MemoryFile(file);
    }
    return -1;
  };
}

}  // namespace vorn
