/*
 * Moves the process into a dropped folder and replaces its program image with execv, which returns
 * only on failure. The folder change comes first because the new image inherits the current
 * directory; if execv fails, RestartIn tries to go back to the remembered one.
 */
#include "platform/sdl/Restart.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace vorn {

std::filesystem::path DroppedFolder(std::string_view dropped) {
  const std::filesystem::path path(dropped);
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return path;
  // A bare file name has an empty parent, which stands for the current folder.
  return path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
}

void RestartIn(const std::filesystem::path& folder, const char* program) {
  std::fflush(nullptr);
  char* const arguments[] = {const_cast<char*>(program), nullptr};
  const std::filesystem::path before = std::filesystem::current_path();
  if (::chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "vornlens: cannot open the dropped folder %s: %s\n", folder.c_str(), std::strerror(errno));
    return;
  }
  std::fprintf(stderr, "vornlens: starting again in %s\n", folder.c_str());
  std::fflush(stderr);
  // The program's own file, whatever folder or PATH it was started from.
  ::execv("/proc/self/exe", arguments);
  // Kept at once, since the printing below may change errno.
  const int why = errno;
  std::fprintf(stderr, "vornlens: cannot start again in %s: %s\n", folder.c_str(), std::strerror(why));
  if (::chdir(before.c_str()) != 0) std::fprintf(stderr, "vornlens: cannot return to %s\n", before.c_str());
}

}  // namespace vorn
