#include "display/Lines.h"

namespace vorn {
void DrawLine(Surface&, int, int, int, int, int, std::uint16_t) {}
void DrawFrame(Surface&, int, int, int, int, int, std::uint16_t) {}
void FillBox(Surface&, int, int, int, int, int) {}
void TraceSolidSegment(Surface&, int, int, int, int) {}
}  // namespace vorn
