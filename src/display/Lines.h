// Lines, frames and filled boxes traced pixel for pixel: the start from the endpoint with the
// smaller x, an error term that starts at 4*dy - dx (a row step comes once the exact line has
// passed a quarter of a pixel), the 16-bit style rotated before each pixel. Everything clips at the
// screen's edges, lighting exactly the on-screen pixels of the unclipped trace, and never fails.
#pragma once

#include <cstdint>

#include "display/Surface.h"

namespace vorn {

inline constexpr std::uint16_t kSolidStyle = 0xFFFF;

// Each sets the drawing colour to `colour` (clamped to the mode) and leaves the graphics cursor
// at (x2, y2), its coordinates taken as 16-bit values. Any int coordinates are traced exactly; the
// work is bounded by the on-screen part. In Text80 nothing is drawn.
//
// A clipped segment lights exactly the on-screen pixels of the whole trace, with the style in the
// phase the whole trace gives it; a frame's style carries on from side to side by the full length
// of each side, on screen or not.
void DrawLine(Surface& surface, int x1, int y1, int x2, int y2, int colour, std::uint16_t style = kSolidStyle);
void DrawFrame(Surface& surface, int x1, int y1, int x2, int y2, int colour, std::uint16_t style = kSolidStyle);
void FillBox(Surface& surface, int x1, int y1, int x2, int y2, int colour);

// The stroke interpreter's segment: solid, in the current drawing colour, traced from (x1, y1)
// (the new point) and (x2, y2) (the graphics cursor) by the same rule. Leaves the pen alone.
void TraceSolidSegment(Surface& surface, int x1, int y1, int x2, int y2);

}  // namespace vorn
