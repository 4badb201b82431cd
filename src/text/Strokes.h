// The stroke-command language: U D L R E F G H (optional count), M x,y (absolute, or relative when x
// carries a sign), B and N prefixes, C n, S n and P a,b (area fill). Blanks and tabs are skipped
// everywhere; letters work in either case. The pen (graphics cursor, drawing colour) belongs to the
// surface; the interpreter owns only the scale, kept in StrokeState.
//
// Failures: code 5 for a malformed string (what was drawn before the fault stays drawn, the pen
// keeps what the commands before it set), for any string run in text mode and for work past
// StrokeState's workLimit; code 7 when the fill's work list runs out of room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "display/Surface.h"

namespace vorn {

// No fill of a 320 x 200 page can have more stretches pending than this. A stretch is added only
// for a run that has just changed at least one pixel to the fill colour (or for the two rows next to
// the start run), and each run adds at most three: the row beyond and the two overhangs back. A
// pixel changes to the fill colour at most once, so a whole fill adds at most 3 * 64000 + 2
// stretches in all, pending or not. The list grows on demand; a stretch is 8 bytes, so even this
// worst case stays under 1.6 MB; a whole empty page keeps 2 pending, a page of 20 % random specks
// about 2800.
inline constexpr std::size_t kDefaultFillWorkLimit = 3 * static_cast<std::size_t>(kScreenPixels) + 2;

struct StrokeState {
  std::uint8_t scale = 0;  // 0 is unset and acts as 4: one unit, one pixel
  std::size_t fillWorkLimit = kDefaultFillWorkLimit;
  // The interpreter's work so far: one for each command run and for each pixel a fill looks at or
  // paints. It measures what a string costs to draw on any machine, for bounds on that cost.
  std::uint64_t work = 0;
  // Past this much work the string fails with 5: for tools that judge what a string costs.
  std::uint64_t workLimit = UINT64_MAX;
};

void ResetStrokeState(StrokeState& state);

// Installs the surface hook that resets `state` on every mode switch and graphics clear. `state`
// must outlive the surface's use of the hook.
void AttachStrokeState(Surface& surface, StrokeState& state);

// AttachStrokeState for a scope: the hook is installed when this is made and the one before put
// back when it goes, so that no hook outlives the state it points into.
class StrokeStateScope {
 public:
  StrokeStateScope(Surface& surface, StrokeState& state);
  ~StrokeStateScope();
  StrokeStateScope(const StrokeStateScope&) = delete;
  StrokeStateScope& operator=(const StrokeStateScope&) = delete;

 private:
  Surface& surface_;
  std::function<void()> saved_;
};

void DrawStrokes(Surface& surface, StrokeState& state, std::string_view strokes);

// True when `strokes` holds a P, so that what it draws may depend on what the page holds.
bool MayFill(std::string_view strokes);

// Fills the region around the graphics cursor with `fillColour` up to `borderColour` (both taken
// as the C command takes a colour) and makes `fillColour` the drawing colour. Code 7 when more than
// state.fillWorkLimit stretches are pending at once (what was painted stays); code 5 in text mode.
void FillRegion(Surface& surface, StrokeState& state, int fillColour, int borderColour);

}  // namespace vorn
