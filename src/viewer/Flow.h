// The program from start-up to the exit or failure screen.
#pragma once

#include <filesystem>

#include "display/Keyboard.h"
#include "display/Surface.h"

namespace vorn {

// Runs the viewer on the data files of `gameDirectory` and returns the exit status: 0 after the
// exit screen, the failure code after the failure screen. The surface's hooks for the terminal
// must be installed by the caller; the stroke-state hook is installed here.
int RunViewer(Surface& surface, Keyboard& keyboard, Clock& clock, const std::filesystem::path& gameDirectory);

// The room loop's one pass: clear, room, panel, page copy in Ega16.
struct Viewer;
void DrawRoomPicture(Viewer& viewer);

}  // namespace vorn
