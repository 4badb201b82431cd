// Typed text as keystrokes: what a front end's text input (SDL's, the browser's key names) becomes
// in the keyboard queue. Each character that code page 437 has is one keystroke of that byte; the
// others could not be typed on the PC and are dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// Appends the keystrokes of `utf8`, one key text of one byte per character. A malformed sequence
// is skipped a byte at a time.
void AppendKeyTextsOfTyping(std::string_view utf8, std::vector<std::string>& keys);

}  // namespace vorn
