// vornlens on a web page: the viewer on the game folder named by the first argument (the bundled
// demo by default), drawn on the page's canvas. The page starts a fresh instance for every game, so
// a run never has to be cut short: an instance that is no longer wanted is simply not woken again.
#include <emscripten.h>

#include <string>

#include "platform/web/WebPlatform.h"
#include "viewer/Flow.h"

// clang-format off
EM_JS(void, vorn_page_ended, (int status), { Module.vornPage.ended(status); });
// clang-format on

int main(int argc, char** argv) {
  const std::string gameDirectory = argc > 1 ? argv[1] : "/demo";
  vorn::Surface surface;
  vorn::WebPlatform platform(surface);
  const int status = vorn::RunViewer(surface, platform, platform, gameDirectory);
  platform.Present();
  vorn_page_ended(status);
  return status;
}
