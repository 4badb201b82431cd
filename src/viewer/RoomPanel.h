// The panel at the left of the room picture: frame, room number, the two switches with their keys
// and states, the name decoration and the credits.
#pragma once

#include "viewer/Viewer.h"

namespace vorn {

void DrawRoomPanel(Viewer& viewer);

}  // namespace vorn
