// vornlens on a web page: the viewer on the game folder named by the first argument (the bundled
// demo by default), drawn on the page's canvas. The page starts a fresh instance for every game, so
// a run never has to be cut short: an instance that is no longer wanted is simply not woken again.
#include <emscripten.h>

#include <string>

#include "display/Failure.h"
#include "platform/sdl/WindowTitle.h"
#include "platform/web/WebPlatform.h"
#include "viewer/Flow.h"

// clang-format off
EM_JS(void, vorn_page_ended, (int status, const char* cause), { Module.vornPage.ended(status, UTF8ToString(cause)); });
// The tab's title, as the desktop's window title says where the user is.
EM_JS(void, vorn_page_title, (const char* title), { Module.vornPage.title(UTF8ToString(title)); });
// clang-format on

int main(int argc, char** argv) {
  const std::string gameDirectory = argc > 1 ? argv[1] : "/demo";
  vorn::Surface surface;
  vorn::WebPlatform platform(surface);
  std::string cause;
  vorn::FlowHooks hooks;
  hooks.screenEntered = [](vorn::FlowScreen screen) {
    if (screen != vorn::FlowScreen::Room && screen != vorn::FlowScreen::Failure) {
      vorn_page_title(vorn::ScreenTitle(screen).c_str());
    }
  };
  hooks.roomShown = [](const vorn::Viewer& viewer) {
    vorn_page_title(vorn::RoomTitle(viewer.state, viewer.surface.mode).c_str());
  };
  hooks.failed = [&cause](const vorn::Failure& failure) {
    cause = failure.what();
    vorn_page_title(vorn::FailureTitle(failure.code(), failure.what()).c_str());
  };
  const int status = vorn::RunViewer(surface, platform, platform, gameDirectory, hooks);
  platform.Present();
  vorn_page_ended(status, cause.c_str());
  return status;
}
