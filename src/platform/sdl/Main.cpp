// vornlens: the viewer in a window, started from the game's directory with no arguments (--version
// alone prints the version).
#include <SDL.h>

#include <cstdio>
#include <string_view>

#include "platform/headless/Terminal.h"
#include "platform/sdl/SdlHandles.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/Signals.h"
#include "viewer/Flow.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::puts("vornlens " VORN_VERSION);
    return 0;
  }
  const std::uint64_t programStart = SDL_GetPerformanceCounter();
  vorn::InstallStopSignals();
  // SIGINT and SIGTERM are this program's to handle: they end the run through the exit screen.
  SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
  const vorn::SdlSession sdl;

  vorn::Surface surface;
  vorn::Terminal terminal;
  vorn::AttachTerminal(surface, terminal);
  int status = 0;
  {
    vorn::SdlPlatform platform(surface, sdl.ok(), programStart);
    status = vorn::RunViewer(surface, platform, platform, ".");
  }
  surface.hooks = {};
  return status;
}
