// PutImage and StoreImage with arbitrary block bytes, positions and actions.
#include <vector>

#include "FuzzSupport.h"
#include "display/ImageBlock.h"

// Decodes one input into a display mode, a put and a store, and runs both on the same surface, so
// the store works on the page as the put left it. Either call may end in a Failure, provided
// CheckFailure accepts it and the call's target is unchanged. The order of the reads is the input
// format: moving one gives saved inputs another meaning.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorn;
  fuzz::InputReader input({data, size});
  Surface surface;
  const std::uint8_t setup = input.Byte();
  if (setup & 1) {
    SetDisplayMode(surface, DisplayMode::Ega16, 1, 0);
  } else {
    SetDisplayMode(surface, DisplayMode::Cga4);
  }
  // The signed cast turns 0xFFFF into -1, so positions left of and above the screen are reached.
  const auto x = static_cast<std::int16_t>(input.Word());
  const auto y = static_cast<std::int16_t>(input.Word());
  // The remainder keeps the cast within 0 to 4: a byte of 7 gives action 2.
  const auto action = static_cast<PutAction>(input.Byte() % 5);
  const auto sx1 = static_cast<std::int16_t>(input.Word());
  const auto sy1 = static_cast<std::int16_t>(input.Word());
  const auto sx2 = static_cast<std::int16_t>(input.Word());
  const auto sy2 = static_cast<std::int16_t>(input.Word());
  const std::size_t room = input.Word();
  // The block is copied into storage of its own exact size so that any read past it is caught.
  const auto bytes = input.Rest();
  const std::vector<std::uint8_t> block(bytes.begin(), bytes.end());

  PageColours before;
  DrawingPageColours(surface, before);
  try {
    PutImage(surface, x, y, block, action);
    if (surface.pen.x != x || surface.pen.y != y) fuzz::Violated("put left the cursor elsewhere");
  } catch (const Failure& failure) {
    fuzz::CheckFailure(failure);
    PageColours after;
    DrawingPageColours(surface, after);
    if (after != before) fuzz::Violated("a failed put changed the page");
  }
  if (surface.mode == DisplayMode::Cga4 && !fuzz::CgaGapsClear(surface)) fuzz::Violated("drawn outside the screen");

  // The nonzero fill lets the comparison below notice even stray zeros.
  std::vector<std::uint8_t> destination(room, 0xA5);
  const std::vector<std::uint8_t> untouched = destination;
  try {
    StoreImage(surface, sx1, sy1, sx2, sy2, destination);
  } catch (const Failure& failure) {
    fuzz::CheckFailure(failure);
    if (destination != untouched) fuzz::Violated("a failed store wrote into the destination");
  }
  return 0;
}
