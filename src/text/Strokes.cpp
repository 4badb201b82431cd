#include "text/Strokes.h"

namespace vorn {
void ResetStrokeState(StrokeState& state) { state.scale = 0; }
void AttachStrokeState(Surface& surface, StrokeState& state) { surface.hooks.resetStrokeState = [&state] { ResetStrokeState(state); }; }
void DrawStrokes(Surface&, StrokeState&, std::string_view) {}
void FillRegion(Surface&, const StrokeState&, int, int) {}
}  // namespace vorn
