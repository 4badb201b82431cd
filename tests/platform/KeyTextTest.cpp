// SDL's key events as the key texts the screens read.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/KeyText.h"

namespace vorn {
namespace {

// Feeds SDL key events filled in by hand through AppendKeyTextsOfEvent and compares the collected
// strings with the expected key texts. KeyPressTest sends one press with nothing after it,
// KeySeriesTest sends presses and text input in sequence, and both go through KeysOf, which shows
// each event its successor. The split under test is that a printable character comes from its text
// input and other keys from the press, so no keystroke is lost or counted twice. IsFullscreenKey
// is checked apart from this, directly on a key description.
SDL_Event KeyDown(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 mod = KMOD_NONE) {
  // Zeroed first, so the fields not set below have fixed values; the repeat count stays 0, which
  // makes this a first press and not an auto-repeat.
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = keycode;
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event TextInput(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  // The event holds its text in a fixed array. SDL_strlcpy cuts what does not fit and still ends
  // it with a zero byte, so keep test strings shorter than the array.
  SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
  return event;
}

// The keystrokes of a series of events, each seen with the one after it as SDL queues them.
std::vector<std::string> KeysOf(const std::vector<SDL_Event>& events) {
  std::vector<std::string> keys;
  for (std::size_t k = 0; k < events.size(); ++k) {
    // The last event has no successor and gets a null pointer. The look-ahead matters for the
    // keypad: a press of its 6 without Num Lock is the right arrow when it stands alone, but adds
    // nothing when the text "6" follows, and the text then adds the "6".
    AppendKeyTextsOfEvent(events[k], k + 1 < events.size() ? &events[k + 1] : nullptr, keys);
  }
  return keys;
}

// The braces build a string of exactly two characters, so the leading zero byte is kept; made from
// a plain C string it would end at that zero and be empty. Extended(72) is the bytes 00 48 in hex.
// The cast keeps the low byte for codes above 127 too, such as 134 for F12.
std::string Extended(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

// One key press and the key text it must give; an empty text means that the press gives no
// keystroke at all.
struct PressCase {
  const char* name;
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  Uint16 mod;
  std::string text;
};

class KeyPressTest : public testing::TestWithParam<PressCase> {};

TEST_P(KeyPressTest, GivesItsKeyTextOnce) {
  const PressCase& c = GetParam();
  const std::vector<std::string> keys = KeysOf({KeyDown(c.scancode, c.keycode, c.mod)});
  // No keystroke means an empty list, which differs from a list holding one empty string, so the
  // two cases need separate checks.
  if (c.text.empty()) {
    EXPECT_TRUE(keys.empty());
  } else {
    // Comparing the whole list also fails when the right text is added twice.
    EXPECT_EQ(keys, std::vector<std::string>{c.text});
  }
}

// Scan codes are in decimal here. A grey key and its keypad twin share a code, as Up and Keypad8
// do with 72, but Num Lock changes only the keypad one: GreyArrowWithNumLock still gives 77, while
// Keypad8WithNumLock gives nothing.
const PressCase kPressCases[] = {
    {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, "\x1b"},
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, "\r"},
    {"KeypadEnter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, "\r"},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, "\b"},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, "\t"},
    {"Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, Extended(72)},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, Extended(75)},
    {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE, Extended(77)},
    {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, Extended(80)},
    {"GreyArrowWithNumLock", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NUM, Extended(77)},
    {"Keypad8", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, Extended(72)},
    {"Keypad4", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NONE, Extended(75)},
    {"Keypad6", SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_NONE, Extended(77)},
    {"Keypad2", SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_NONE, Extended(80)},
    {"Keypad7Home", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NONE, Extended(71)},
    {"Keypad0Ins", SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NONE, Extended(82)},
    {"KeypadPeriodDel", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NONE, Extended(83)},
    // With Num Lock on the keypad types its digit, which comes as text input.
    {"Keypad8WithNumLock", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, ""},
    {"Keypad5", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NONE, ""},
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE, Extended(71)},
    {"End", SDL_SCANCODE_END, SDLK_END, KMOD_NONE, Extended(79)},
    {"PageUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_NONE, Extended(73)},
    {"PageDown", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, Extended(81)},
    {"Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_NONE, Extended(82)},
    {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, Extended(83)},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, Extended(59)},
    {"F2", SDL_SCANCODE_F2, SDLK_F2, KMOD_NONE, Extended(60)},
    {"F5", SDL_SCANCODE_F5, SDLK_F5, KMOD_NONE, Extended(63)},
    {"F9", SDL_SCANCODE_F9, SDLK_F9, KMOD_NONE, Extended(67)},
    {"F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, Extended(68)},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, Extended(134)},
    // The window's own keys, and keys the PC had no code for.
    {"F11", SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, ""},
    {"AltEnter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, ""},
    {"AltKeypadEnter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT, ""},
    {"F13", SDL_SCANCODE_F13, SDLK_F13, KMOD_NONE, ""},
    // A printable key's character comes with its text input, not with the press.
    {"DigitPressAlone", SDL_SCANCODE_1, SDLK_1, KMOD_NONE, ""},
    {"LetterPressAlone", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, ""},
};

// The case's name becomes part of the test's name. GoogleTest accepts only letters, digits and
// underscores there, and each name must be unique within the table.
INSTANTIATE_TEST_SUITE_P(Keys, KeyPressTest, testing::ValuesIn(kPressCases),
                         [](const testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

// A sequence of events and all the keystrokes it must give, in order; an empty list means none.
struct SeriesCase {
  const char* name;
  std::vector<SDL_Event> events;
  std::vector<std::string> keys;
};

class KeySeriesTest : public testing::TestWithParam<SeriesCase> {};

TEST_P(KeySeriesTest, GivesEachKeystrokeOnceInOrder) { EXPECT_EQ(KeysOf(GetParam().events), GetParam().keys); }

// The keypad 6 without Num Lock is the case that depends on the following event: KeyPressTest
// expects Extended(77) for the same press alone, here only "6" may come out. One text event may
// also give several keystrokes, one for each character.
const SeriesCase kSeriesCases[] = {
    {"TypedDigit", {KeyDown(SDL_SCANCODE_1, SDLK_1), TextInput("1")}, {"1"}},
    {"TypedDigitsInOrder",
     {KeyDown(SDL_SCANCODE_2, SDLK_2), TextInput("2"), KeyDown(SDL_SCANCODE_1, SDLK_1), TextInput("1")},
     {"2", "1"}},
    {"KeypadDigitWithItsText", {KeyDown(SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_NUM), TextInput("6")}, {"6"}},
    // An input method may report the keypad's text with Num Lock's state unknown to the press.
    {"KeypadDigitTextFollowsWithoutNumLock", {KeyDown(SDL_SCANCODE_KP_6, SDLK_KP_6), TextInput("6")}, {"6"}},
    {"ArrowThenDigit",
     {KeyDown(SDL_SCANCODE_LEFT, SDLK_LEFT), KeyDown(SDL_SCANCODE_1, SDLK_1), TextInput("1")},
     {Extended(75), "1"}},
    {"ShiftedLetter", {KeyDown(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), TextInput("A")}, {"A"}},
    {"TextOfSeveralCharacters", {TextInput("ab")}, {"a", "b"}},
    // Code page 437 has e-acute (130) and the pound sign (156), not the euro sign.
    {"TextInCodePage437", {TextInput("\xc3\xa9\xc2\xa3")}, {"\x82", "\x9c"}},
    {"TextOutsideCodePage437", {TextInput("\xe2\x82\xac")}, {}},
    {"AltEnterNeverQueued", {KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)}, {}},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeySeriesTest, testing::ValuesIn(kSeriesCases),
                         [](const testing::TestParamInfo<SeriesCase>& info) { return std::string(info.param.name); });

TEST(FullscreenKeyTest, IsF11OrAltWithEnter) {
  // Zeroed, so no modifier is held and the key code stays unset: the answers below rest on the
  // scan code and the modifiers alone.
  SDL_Keysym key{};
  key.scancode = SDL_SCANCODE_F11;
  EXPECT_TRUE(IsFullscreenKey(key));
  key.scancode = SDL_SCANCODE_RETURN;
  EXPECT_FALSE(IsFullscreenKey(key));
  // Alt stays held for the remaining checks, so the last one shows that Alt with a key other than
  // Enter is not enough.
  key.mod = KMOD_RALT;
  EXPECT_TRUE(IsFullscreenKey(key));
  key.scancode = SDL_SCANCODE_1;
  EXPECT_FALSE(IsFullscreenKey(key));
}

}  // namespace
}  // namespace vorn
