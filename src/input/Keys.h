// The named keys of the PC keyboard, as every part of the program and every front end names them,
// and the key texts they arrive as from Keyboard::PollKey: one byte for a key with a character
// code, a zero byte and the PC scan code for an extended key. Printable characters are their own
// key texts and have no entry here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

enum class Key : std::uint8_t {
  Escape,
  Enter,
  Space,
  Tab,
  Backspace,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F12,  // the enhanced keyboard's; F11 is the window's own (full screen)
};

struct KeyEntry {
  Key key;
  std::string_view name;  // in key scripts, in any case
  char code;              // the character code; 0 for an extended key
  std::uint8_t scanCode;  // the PC scan code of an extended key; 0 for the others
};

// One row per key, in the order of Key. The enhanced keyboard's grey cursor keys give the codes of
// the keypad's.
inline constexpr std::array<KeyEntry, 26> KeyTable{{
    {Key::Escape, "esc", 27, 0},
    {Key::Enter, "enter", '\r', 0},
    {Key::Space, "space", ' ', 0},
    {Key::Tab, "tab", '\t', 0},
    {Key::Backspace, "backspace", '\b', 0},
    {Key::Up, "up", 0, 72},
    {Key::Down, "down", 0, 80},
    {Key::Left, "left", 0, 75},
    {Key::Right, "right", 0, 77},
    {Key::Home, "home", 0, 71},
    {Key::End, "end", 0, 79},
    {Key::PageUp, "pgup", 0, 73},
    {Key::PageDown, "pgdn", 0, 81},
    {Key::Insert, "ins", 0, 82},
    {Key::Delete, "del", 0, 83},
    {Key::F1, "f1", 0, 59},
    {Key::F2, "f2", 0, 60},
    {Key::F3, "f3", 0, 61},
    {Key::F4, "f4", 0, 62},
    {Key::F5, "f5", 0, 63},
    {Key::F6, "f6", 0, 64},
    {Key::F7, "f7", 0, 65},
    {Key::F8, "f8", 0, 66},
    {Key::F9, "f9", 0, 67},
    {Key::F10, "f10", 0, 68},
    {Key::F12, "f12", 0, 134},
}};

namespace detail {
// The key texts' bytes: the character code, or a zero byte and the scan code.
using KeyBytes = std::array<std::array<char, 2>, KeyTable.size()>;
constexpr KeyBytes MakeKeyBytes() {
  KeyBytes bytes{};
  for (std::size_t i = 0; i < KeyTable.size(); ++i) {
    const KeyEntry& entry = KeyTable[i];
    bytes[i] = entry.code != 0 ? std::array<char, 2>{entry.code, 0}
                               : std::array<char, 2>{0, static_cast<char>(entry.scanCode)};
  }
  return bytes;
}
inline constexpr KeyBytes kKeyBytes = MakeKeyBytes();
[[noreturn]] void FailUnknownKey(Key key);
}  // namespace detail

// The key text of `key` (static storage); a value outside the enumeration fails with code 5.
constexpr std::string_view KeyText(Key key) {
  const auto index = static_cast<std::size_t>(key);
  if (index >= KeyTable.size()) detail::FailUnknownKey(key);
  return {detail::kKeyBytes[index].data(), KeyTable[index].code != 0 ? std::size_t{1} : std::size_t{2}};
}
// The key whose name is `name`, ignoring ASCII case.
std::optional<Key> FindKeyNamed(std::string_view name);
// The named key whose key text is `text`; nullopt for printable characters and unknown texts.
std::optional<Key> FindKeyOfText(std::string_view text);
inline bool IsKeyText(std::string_view text, Key key) { return text == KeyText(key); }
// The names of KeyTable in its order, for help texts: "esc, enter, ..., f1 ... f10, f12" (a run of
// three or more numbered function keys given by its first and last).
std::string KeyNameList();

}  // namespace vorn
