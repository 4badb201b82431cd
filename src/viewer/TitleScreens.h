// The title screen (a framed prompt cycling through three colours until any key) and the
// mode-choice screen (credits, line art, two blinking dots until "1", "2" or Esc).
//
// Both draw in Cga4 with palette 0 over the title picture that start-up put on the screen, and
// leave the screen as drawn. Failures of the drawing (a bad letter glyph: code 5) pass through.
#pragma once

#include <string>
#include <string_view>

#include "viewer/Viewer.h"

namespace vorn {

// Polls once per drawn pass and returns on the first key of any kind, an extended key included;
// the key is used up and not reported. The prompt's colours rotate when more than 0.2 s have
// passed since the last rotation, the clock being read once per pass after the drawing.
void ShowTitleScreen(Viewer& viewer);

// Sets viewer.state.room to 1 once the screen is drawn, then blinks the two dots (a change when
// more than 0.0625 s have passed, the clock read before every poll) until "1", "2" or Esc,
// which it returns ("1", "2" or "\x1b"). Every other key is dropped.
std::string ShowModeChoiceScreen(Viewer& viewer);

// The e-mail address's punctuation drawn a second time: every character other than _ @ . made a
// blank, cut to run from the first kept character to the last. `firstIndex` is the 0-based index
// of that character in the address; an address without any gives an empty text.
struct PunctuationOverlay {
  int firstIndex = 0;
  std::string text;
};
PunctuationOverlay MakePunctuationOverlay(std::string_view address);

}  // namespace vorn
