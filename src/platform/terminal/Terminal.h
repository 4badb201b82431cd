// The terminal the program was started from, as the Text80 screen of the exit and failure screens.
// Both front ends (the window and the headless replay) send their text lines here.
#pragma once

#include <cstdio>

#include "display/Surface.h"

namespace vorn {

struct Terminal {
  std::FILE* stream = stdout;
  // Muted: lines and clears are dropped (the replay mutes it once the page it was asked for is
  // captured, while the flow walks to its end).
  bool muted = false;
  // The start-up clear of the screen; false leaves the terminal's contents alone.
  bool clearsScreen = true;
};

// Installs the surface's terminalLine and clearTerminal hooks. Each line is written followed by a
// line break and flushed at once, so the lines are out even if the process is killed afterwards.
// The clear is sent only when the stream is a terminal, so that output piped to a file or another
// program holds the lines and nothing else. `terminal` must outlive the surface's use of the hooks.
void AttachTerminal(Surface& surface, Terminal& terminal);

}  // namespace vorn
