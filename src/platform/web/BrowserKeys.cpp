#include "platform/web/BrowserKeys.h"

#include <array>
#include <utility>
#include <vector>

#include "input/Keys.h"
#include "input/Typing.h"

namespace vorn {
namespace {

struct NamedBrowserKey {
  std::string_view name;  // KeyboardEvent.key
  Key key;
};

// The keys that type no character.
constexpr std::array<NamedBrowserKey, 24> BrowserKeyTable{{
    {"Escape", Key::Escape},
    {"Enter", Key::Enter},
    {"Backspace", Key::Backspace},
    {"Tab", Key::Tab},
    {"ArrowUp", Key::Up},
    {"ArrowDown", Key::Down},
    {"ArrowLeft", Key::Left},
    {"ArrowRight", Key::Right},
    {"Home", Key::Home},
    {"End", Key::End},
    {"PageUp", Key::PageUp},
    {"PageDown", Key::PageDown},
    {"Insert", Key::Insert},
    {"Delete", Key::Delete},
    {"F1", Key::F1},
    {"F2", Key::F2},
    {"F3", Key::F3},
    {"F4", Key::F4},
    {"F5", Key::F5},
    {"F6", Key::F6},
    {"F7", Key::F7},
    {"F8", Key::F8},
    {"F9", Key::F9},
    {"F10", Key::F10},
}};

}  // namespace

std::string KeyTextOfBrowserKey(std::string_view key, bool ctrlOrMeta) {
  if (ctrlOrMeta) return {};
  for (const NamedBrowserKey& named : BrowserKeyTable) {
    if (key == named.name) return std::string(KeyText(named.key));
  }
  // Any other key is named by the character it types, or by a name longer than one character
  // ("Shift", "F11", "Dead"), which types none: one character is one lead byte and its UTF-8
  // continuation bytes.
  for (std::size_t i = 1; i < key.size(); ++i) {
    if ((static_cast<unsigned char>(key[i]) & 0xC0) != 0x80) return {};
  }
  std::vector<std::string> typed;
  AppendKeyTextsOfTyping(key, typed);
  return typed.size() == 1 ? std::move(typed.front()) : std::string();
}

bool IsBrowserFullscreenKey(std::string_view key, bool alt) { return alt && key == "Enter"; }

}  // namespace vorn
