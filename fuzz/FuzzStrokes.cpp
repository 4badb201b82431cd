// Stroke strings on arbitrary bytes, in either graphics mode, from an arbitrary pen state.
#include "FuzzSupport.h"
#include "text/Strokes.h"

// The first seven input bytes pick the mode, pen position, colour and scale, and the rest is the
// stroke string; drawing may fail with two codes only, and the surface is checked either way.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorn;
  fuzz::InputReader input({data, size});
  Surface surface;
  StrokeState state;
  AttachStrokeState(surface, state);
  const std::uint8_t setup = input.Byte();
  if (setup & 1) {
    SetDisplayMode(surface, DisplayMode::Ega16, 1, 0);
  } else {
    SetDisplayMode(surface, DisplayMode::Cga4);
  }
  // Signed, so the pen can start left of or above the screen: bytes FF FF give -1.
  surface.pen.x = static_cast<std::int16_t>(input.Word());
  surface.pen.y = static_cast<std::int16_t>(input.Word());
  SetDrawingColour(surface, input.Byte());
  state.scale = input.Byte();
  const auto text = input.Rest();
  try {
    DrawStrokes(surface, state, {reinterpret_cast<const char*>(text.data()), text.size()});
  } catch (const Failure& failure) {
    fuzz::CheckFailure(failure);
    if (failure.code() != kBadRequest && failure.code() != kFillOverflow) fuzz::Violated("stroke failure not 5 or 7");
  }
  // Also reached after a caught failure, so strokes drawn before it count too.
  if (surface.mode == DisplayMode::Cga4 && !fuzz::CgaGapsClear(surface)) fuzz::Violated("drawn outside the screen");
  if (surface.pen.colour > LargestColour(surface.mode)) fuzz::Violated("drawing colour out of range");
  return 0;
}
