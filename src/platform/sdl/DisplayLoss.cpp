#include "platform/sdl/DisplayLoss.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <utility>

#include "display/Failure.h"

namespace vorn {
namespace {

std::function<void()>& LostHandler() {
  static std::function<void()> handler;
  return handler;
}

extern "C" int NoteDisplayLoss(Display*) {
  if (LostHandler()) LostHandler()();
  // `lost` must not return; should it, the process still ends here rather than in Xlib.
  std::_Exit(kDeviceUnavailable);
}

}  // namespace

void OnDisplayLoss(std::function<void()> lost) {
  LostHandler() = std::move(lost);
  XSetIOErrorHandler(NoteDisplayLoss);
}

}  // namespace vorn
