#include "platform/web/BrowserKeys.h"

#include <array>

namespace vorn {
namespace {

struct NamedBrowserKey {
  std::string_view name;  // KeyboardEvent.key
  std::string_view text;
};

using namespace std::string_view_literals;

// The keys that type no character. The PC gives the grey cursor keys the codes of the keypad's.
constexpr std::array<NamedBrowserKey, 24> kNamedKeys{{
    {"Escape", "\x1b"sv},     {"Enter", "\r"sv},        {"Backspace", "\b"sv},    {"Tab", "\t"sv},
    {"ArrowUp", "\0H"sv},     {"ArrowDown", "\0P"sv},   {"ArrowLeft", "\0K"sv},   {"ArrowRight", "\0M"sv},
    {"Home", "\0G"sv},        {"End", "\0O"sv},         {"PageUp", "\0I"sv},      {"PageDown", "\0Q"sv},
    {"Insert", "\0R"sv},      {"Delete", "\0S"sv},      {"F1", "\0;"sv},          {"F2", "\0<"sv},
    {"F3", "\0="sv},          {"F4", "\0>"sv},          {"F5", "\0?"sv},          {"F6", "\0@"sv},
    {"F7", "\0A"sv},          {"F8", "\0B"sv},          {"F9", "\0C"sv},          {"F10", "\0D"sv},
}};

}  // namespace

std::string KeyTextOfBrowserKey(std::string_view key, bool ctrlOrMeta) {
  if (ctrlOrMeta) return {};
  for (const NamedBrowserKey& named : kNamedKeys) {
    if (key == named.name) return std::string(named.text);
  }
  // A printable character of the ASCII range; names of other keys ("Shift", "F11", "Dead") are
  // longer than one byte.
  if (key.size() == 1 && key[0] >= 0x20 && key[0] < 0x7F) return std::string(key);
  return {};
}

bool IsBrowserFullscreenKey(std::string_view key, bool alt) { return alt && key == "Enter"; }

}  // namespace vorn
