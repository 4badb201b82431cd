// SDL's key events as the key texts the screens read: one byte for a key with a character code,
// a zero byte and the PC scan code for an extended key.
//
// A printable character comes from SDL's text input, not from the key press, so that the user's
// keyboard layout decides which character a key types. A key press yields a key text only for keys
// that type no text: Esc, Enter, Backspace, Tab, the cursor keys, Home, End, PgUp, PgDn, Ins, Del,
// F1 ... F10, and the keypad's keys when they act as cursor keys (Num Lock off). So one press is one
// keystroke, whichever of the two SDL events carries it.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

namespace vorn {

// The window's own keys, which the program never sees: Alt+Enter and F11 toggle full screen.
bool IsFullscreenKey(const SDL_Keysym& key);

// The key text of a key press, or "" when the press types text (its keystroke comes with the text
// input) or has no PC code. `textFollows` tells that SDL's next event is this press's text input:
// a keypad key with Num Lock on types its digit instead of moving the cursor.
std::string KeyTextOfPress(const SDL_Keysym& key, bool textFollows);

// The keystrokes of a piece of text input (UTF-8): each character that code page 437 has becomes
// one byte; characters it lacks could not be typed on the PC and are dropped.
void AppendKeyTextsOfInput(const char* utf8, std::vector<std::string>& keys);

// The keystrokes of one SDL event, appended to `keys`: those of a key press (KeyTextOfPress) or of
// a text input; none for other events and for the window's own keys. `next` is the event SDL has
// queued after it, null when there is none.
void AppendKeyTextsOfEvent(const SDL_Event& event, const SDL_Event* next, std::vector<std::string>& keys);

}  // namespace vorn
