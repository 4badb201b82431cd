// vornlens: the viewer in a window, started from the game's directory with no arguments. A folder
// (or a file of it) dropped onto the window starts it again in that folder.
#include <SDL.h>

#include "platform/sdl/Arguments.h"
#include "platform/sdl/Restart.h"
#include "platform/sdl/SdlHandles.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/terminal/Terminal.h"
#include "viewer/Flow.h"

int main(int argc, char** argv) {
  if (const auto status = vorn::AnswerArguments(argc, argv)) return *status;
  const std::uint64_t programStart = SDL_GetPerformanceCounter();
  const vorn::SdlSession sdl;

  vorn::Surface surface;
  vorn::Terminal terminal;
  vorn::AttachTerminal(surface, terminal);
  vorn::SdlPlatform platform(surface, sdl.ok(), programStart);
  platform.onDrop = [program = argv[0]](const std::string& path) {
    vorn::RestartIn(vorn::DroppedFolder(path), program);
  };
  const int status = vorn::RunViewer(surface, platform, platform, ".", platform.TitleHooks());
  // The exit screen goes after five seconds by itself; the failure screen waits to be read.
  platform.HoldTextScreen(status == 0, status);
  platform.ReportLatencyProbe();
  vorn::EndProcess(status);
}
