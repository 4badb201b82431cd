#include "platform/sdl/KeyText.h"

#include <array>
#include <cstdint>
#include <optional>

#include "display/Keys.h"

namespace vorn {
namespace {

struct ScanCodeKey {
  SDL_Scancode scancode;
  Key key;
};

// The keys a press gives a key text for. The grey cursor keys and the keypad's (as cursor keys,
// Num Lock off; keypad 5 has no such meaning) are the same keys to the PC.
constexpr std::array<ScanCodeKey, 25> PressKeyTable{{
    {SDL_SCANCODE_ESCAPE, Key::Escape},     {SDL_SCANCODE_RETURN, Key::Enter},   {SDL_SCANCODE_KP_ENTER, Key::Enter},
    {SDL_SCANCODE_BACKSPACE, Key::Backspace}, {SDL_SCANCODE_TAB, Key::Tab},      {SDL_SCANCODE_UP, Key::Up},
    {SDL_SCANCODE_DOWN, Key::Down},         {SDL_SCANCODE_LEFT, Key::Left},      {SDL_SCANCODE_RIGHT, Key::Right},
    {SDL_SCANCODE_HOME, Key::Home},         {SDL_SCANCODE_END, Key::End},        {SDL_SCANCODE_PAGEUP, Key::PageUp},
    {SDL_SCANCODE_PAGEDOWN, Key::PageDown}, {SDL_SCANCODE_INSERT, Key::Insert},  {SDL_SCANCODE_DELETE, Key::Delete},
    {SDL_SCANCODE_F1, Key::F1},             {SDL_SCANCODE_F2, Key::F2},          {SDL_SCANCODE_F3, Key::F3},
    {SDL_SCANCODE_F4, Key::F4},             {SDL_SCANCODE_F5, Key::F5},          {SDL_SCANCODE_F6, Key::F6},
    {SDL_SCANCODE_F7, Key::F7},             {SDL_SCANCODE_F8, Key::F8},          {SDL_SCANCODE_F9, Key::F9},
    {SDL_SCANCODE_F10, Key::F10},
}};
constexpr std::array<ScanCodeKey, 10> KeypadKeyTable{{
    {SDL_SCANCODE_KP_8, Key::Up},       {SDL_SCANCODE_KP_2, Key::Down},    {SDL_SCANCODE_KP_4, Key::Left},
    {SDL_SCANCODE_KP_6, Key::Right},    {SDL_SCANCODE_KP_7, Key::Home},    {SDL_SCANCODE_KP_1, Key::End},
    {SDL_SCANCODE_KP_9, Key::PageUp},   {SDL_SCANCODE_KP_3, Key::PageDown}, {SDL_SCANCODE_KP_0, Key::Insert},
    {SDL_SCANCODE_KP_PERIOD, Key::Delete},
}};

template <std::size_t N>
std::optional<Key> FindPressKey(const std::array<ScanCodeKey, N>& table, SDL_Scancode scancode) {
  for (const ScanCodeKey& entry : table) {
    if (entry.scancode == scancode) return entry.key;
  }
  return std::nullopt;
}

// Code page 437's upper half as Unicode code points (byte 128 + index).
constexpr std::array<std::uint16_t, 128> kCp437UpperHalf{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The next UTF-8 character of `text` at `at`, moving `at` past it; 0 for a malformed sequence
// (its first byte is skipped).
std::uint32_t NextCodePoint(const unsigned char* text, std::size_t& at) {
  const unsigned char lead = text[at++];
  if (lead < 0x80) return lead;
  int more = 0;
  std::uint32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    more = 1;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
    code = lead & 0x07;
  } else {
    return 0;
  }
  for (int k = 0; k < more; ++k) {
    if ((text[at] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (text[at++] & 0x3F);
  }
  return code;
}

int Cp437Byte(std::uint32_t code) {
  if (code >= 0x20 && code < 0x7F) return static_cast<int>(code);
  for (std::size_t k = 0; k < kCp437UpperHalf.size(); ++k) {
    if (kCp437UpperHalf[k] == code) return 0x80 + static_cast<int>(k);
  }
  return -1;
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

void AppendKeyTextsOfInput(const char* utf8, std::vector<std::string>& keys) {
  const auto* text = reinterpret_cast<const unsigned char*>(utf8);
  std::size_t at = 0;
  while (text[at] != 0) {
    const int byte = Cp437Byte(NextCodePoint(text, at));
    if (byte >= 0) keys.emplace_back(1, static_cast<char>(byte));
  }
}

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
