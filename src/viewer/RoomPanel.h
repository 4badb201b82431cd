// The panel at the left of the room picture (x 0 ... 50): frame, room number, the two switches with
// their keys and states, the name decoration and the credits.
#pragma once

#include "viewer/Viewer.h"

namespace vorn {

// Draws the panel for viewer.state in viewer.colours on the drawing page, over what is there; it
// does not clear or copy pages. Leaves the stroke scale at 4. A letter glyph of vorn.dat that is
// not a valid stroke string fails with 5 when the first string holding it is run.
void DrawRoomPanel(Viewer& viewer);

}  // namespace vorn
