// The title screen (a framed prompt cycling through three colours until any key) and the
// mode-choice screen (credits, line art, two blinking dots until "1", "2" or Esc).
#pragma once

#include <string>

#include "viewer/Viewer.h"

namespace vorn {

void ShowTitleScreen(Viewer& viewer);
// Returns "1", "2" or "\x1b"; sets viewer.state.room to 1.
std::string ShowModeChoiceScreen(Viewer& viewer);

}  // namespace vorn
