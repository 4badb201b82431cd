// A folder dropped onto the window: the program starts again in it. The viewer reads the five files
// of its current folder and takes no arguments, so the front end changes the folder and starts the
// same program anew, with the same (empty) arguments.
#pragma once

#include <filesystem>
#include <string_view>

namespace vorn {

// The folder a dropped path stands for: the folder itself, or the folder a dropped file is in.
std::filesystem::path DroppedFolder(std::string_view dropped);

// Replaces the process with `program` (argv[0] as it was started) run in `folder`, its output
// flushed first. Returns only when that fails, with the cause on standard error; the program then
// goes on where it was.
void RestartIn(const std::filesystem::path& folder, const char* program);

}  // namespace vorn
