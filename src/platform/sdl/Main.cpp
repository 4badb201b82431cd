// vornlens: the viewer in a window, started from the game's directory with no arguments.
#include <SDL.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "platform/headless/Terminal.h"
#include "platform/sdl/Arguments.h"
#include "platform/sdl/SdlHandles.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/Signals.h"
#include "viewer/Flow.h"

int main(int argc, char** argv) {
  if (const auto status = vorn::AnswerArguments(argc, argv)) return *status;
  const std::uint64_t programStart = SDL_GetPerformanceCounter();
  std::setlocale(LC_CTYPE, "C.UTF-8");
  vorn::InstallStopSignals();
  // SIGINT and SIGTERM are this program's to handle: they end the run through the exit screen.
  SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
  const vorn::SdlSession sdl;

  vorn::Surface surface;
  vorn::Terminal terminal;
  vorn::AttachTerminal(surface, terminal);
  vorn::SdlPlatform platform(surface, sdl.ok(), programStart);
  const int status = vorn::RunViewer(surface, platform, platform, ".", platform.TitleHooks());
  // The exit screen goes after five seconds by itself; the failure screen waits to be read.
  platform.HoldTextScreen(status == 0, status);
  // The process ends here, with its window still up: taking the window down first races with SDL's
  // own wake-up messages to it (SDL 2.26 on X11), a failed request that Xlib answers by ending the
  // process with status 1. The X server takes the window with the connection; the terminal's lines
  // are out.
  platform.ReportLatencyProbe();
  std::fflush(nullptr);
  std::_Exit(status);
}
