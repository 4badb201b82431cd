#include "platform/sdl/KeyText.h"

#include <array>
#include <cstdint>
#include <optional>

#include "input/Keys.h"
#include "input/Typing.h"

namespace vorn {
namespace {

struct ScanCodeKey {
  SDL_Scancode scancode;
  Key key;
};

// The keys a press gives a key text for. The grey cursor keys and the keypad's (as cursor keys,
// Num Lock off; keypad 5 has no such meaning) are the same keys to the PC.
constexpr std::array<ScanCodeKey, 26> PressKeyTable{{
    {SDL_SCANCODE_ESCAPE, Key::Escape},
    {SDL_SCANCODE_RETURN, Key::Enter},
    {SDL_SCANCODE_KP_ENTER, Key::Enter},
    {SDL_SCANCODE_BACKSPACE, Key::Backspace},
    {SDL_SCANCODE_TAB, Key::Tab},
    {SDL_SCANCODE_UP, Key::Up},
    {SDL_SCANCODE_DOWN, Key::Down},
    {SDL_SCANCODE_LEFT, Key::Left},
    {SDL_SCANCODE_RIGHT, Key::Right},
    {SDL_SCANCODE_HOME, Key::Home},
    {SDL_SCANCODE_END, Key::End},
    {SDL_SCANCODE_PAGEUP, Key::PageUp},
    {SDL_SCANCODE_PAGEDOWN, Key::PageDown},
    {SDL_SCANCODE_INSERT, Key::Insert},
    {SDL_SCANCODE_DELETE, Key::Delete},
    {SDL_SCANCODE_F1, Key::F1},
    {SDL_SCANCODE_F2, Key::F2},
    {SDL_SCANCODE_F3, Key::F3},
    {SDL_SCANCODE_F4, Key::F4},
    {SDL_SCANCODE_F5, Key::F5},
    {SDL_SCANCODE_F6, Key::F6},
    {SDL_SCANCODE_F7, Key::F7},
    {SDL_SCANCODE_F8, Key::F8},
    {SDL_SCANCODE_F9, Key::F9},
    {SDL_SCANCODE_F10, Key::F10},
    {SDL_SCANCODE_F12, Key::F12},
}};
constexpr std::array<ScanCodeKey, 10> KeypadKeyTable{{
    {SDL_SCANCODE_KP_8, Key::Up},
    {SDL_SCANCODE_KP_2, Key::Down},
    {SDL_SCANCODE_KP_4, Key::Left},
    {SDL_SCANCODE_KP_6, Key::Right},
    {SDL_SCANCODE_KP_7, Key::Home},
    {SDL_SCANCODE_KP_1, Key::End},
    {SDL_SCANCODE_KP_9, Key::PageUp},
    {SDL_SCANCODE_KP_3, Key::PageDown},
    {SDL_SCANCODE_KP_0, Key::Insert},
    {SDL_SCANCODE_KP_PERIOD, Key::Delete},
}};

template <std::size_t N>
std::optional<Key> FindPressKey(const std::array<ScanCodeKey, N>& table, SDL_Scancode scancode) {
  for (const ScanCodeKey& entry : table) {
    if (entry.scancode == scancode) return entry.key;
  }
  return std::nullopt;
}

}  // namespace

bool IsFullscreenKey(const SDL_Keysym& key) {
  if (key.scancode == SDL_SCANCODE_F11) return true;
  const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
  return enter && (key.mod & KMOD_ALT) != 0;
}

std::string KeyTextOfPress(const SDL_Keysym& key, bool textFollows) {
  if (const auto pressed = FindPressKey(PressKeyTable, key.scancode)) return std::string(KeyText(*pressed));
  if (const auto cursor = FindPressKey(KeypadKeyTable, key.scancode)) {
    // With Num Lock on the key types a digit, which arrives as text input (some input methods send
    // it a little later, so Num Lock's state decides when no text follows at once).
    if (textFollows || (key.mod & KMOD_NUM) != 0) return "";
    return std::string(KeyText(*cursor));
  }
  return "";
}

void AppendKeyTextsOfInput(const char* utf8, std::vector<std::string>& keys) { AppendKeyTextsOfTyping(utf8, keys); }

void AppendKeyTextsOfEvent(const SDL_Event& event, const SDL_Event* next, std::vector<std::string>& keys) {
  if (event.type == SDL_TEXTINPUT) {
    AppendKeyTextsOfInput(event.text.text, keys);
    return;
  }
  if (event.type != SDL_KEYDOWN || IsFullscreenKey(event.key.keysym)) return;
  std::string text = KeyTextOfPress(event.key.keysym, next != nullptr && next->type == SDL_TEXTINPUT);
  if (!text.empty()) keys.push_back(std::move(text));
}

}  // namespace vorn
