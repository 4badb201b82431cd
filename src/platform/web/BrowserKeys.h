// The browser's key events as the key texts the screens read: one byte for a key with a character
// code, a zero byte and the PC scan code for an extended key.
//
// A browser names every key press (KeyboardEvent.key) after the keyboard layout has been applied:
// a printable key is the character it types, any other key has a name ("Escape", "ArrowUp", ...).
// The keypad's keys are "ArrowUp" ... with Num Lock off and digits with Num Lock on, so the
// keypad arrows need no rule of their own.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

// The key text of a key press named `key` (UTF-8), or "" when the press has none: keys the PC had
// no code for, characters code page 437 lacks (as typed on the desktop, see input/Typing.h), and
// presses with Ctrl or Meta held, which belong to the browser (Ctrl+R, Ctrl+W, ...).
std::string KeyTextOfBrowserKey(std::string_view key, bool ctrlOrMeta);

// True for the page's own keys, which the program never sees: Alt+Enter toggles full screen, as in
// the desktop window (F11 is the browser's own full screen).
bool IsBrowserFullscreenKey(std::string_view key, bool alt);

}  // namespace vorn
