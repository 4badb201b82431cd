// The display going away under the running program (the X server ends, X forwarding drops). Xlib
// then ends the process itself with status 1 after a message of its own; with this handler the
// program ends through `lost` instead, which must end the process (it is called from inside Xlib,
// whose connection is gone).
#pragma once

#include <functional>

namespace vorn {

// Installs `lost` for the X connections of the process; call it once SDL's video is up.
void OnDisplayLoss(std::function<void()> lost);

}  // namespace vorn
