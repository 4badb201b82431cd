// Owning handles for the SDL objects of the window front end: each is destroyed by its own SDL
// call when the handle goes, in the reverse order of the members that hold them.
#pragma once

#include <SDL.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/sdl/Signals.h"

namespace vorn {

struct WindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

using WindowHandle = std::unique_ptr<SDL_Window, WindowDeleter>;
using SurfaceHandle = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// SDL_Init and SDL_Quit around the program's run; `ok()` is false when there is no display to open
// a window on, which the window reports as a display that cannot provide a mode. SDL falls back to
// its window-less drivers when no display is reachable (a shell without DISPLAY): a viewer nobody
// can see counts as none, unless the user chose such a driver for SDL.
// Before SDL starts, the process is set up for a window: SIGINT and SIGTERM are the program's own
// (Signals.h), and text is UTF-8, without which Xlib will not set a window title that is not ASCII.
class SdlSession {
 public:
  SdlSession() : ok_(Start()) {
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool windowless =
        driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (ok_ && windowless && SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr) {
      SDL_SetError("no display to open a window on");
      ok_ = false;
    }
  }
  ~SdlSession() { SDL_Quit(); }
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
  bool ok() const { return ok_; }

 private:
  static bool Start() {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    InstallStopSignals();
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    return SDL_Init(SDL_INIT_VIDEO) == 0;
  }
  bool ok_;
};

// Ends a window front end's process with `status` (or a stop signal's, Signals.h), its output
// flushed and its window still up:
// taking the window down first races with SDL's own wake-up messages to it (SDL 2.26 on X11), a
// failed request that Xlib answers by ending the process with status 1. The X server takes the
// window with the connection.
[[noreturn]] inline void EndProcess(int status) {
  std::fflush(nullptr);
  std::_Exit(StatusAfterStop(status));
}

}  // namespace vorn
