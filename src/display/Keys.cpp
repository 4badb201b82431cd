/*
 * Looks keys up in KeyTable by name or by text, walking it from the front so the first match wins
 * and no match gives nullopt. A compile-time check keeps every entry at the index equal to its
 * key's number.
 */
#include "display/Keys.h"

#include <cstddef>
#include <string>

#include "display/AsciiCase.h"
#include "display/Failure.h"

namespace vorn {
namespace {

constexpr bool TableInKeyOrder() {
  for (std::size_t i = 0; i < KeyTable.size(); ++i) {
    if (static_cast<std::size_t>(KeyTable[i].key) != i) return false;
    // Equal truth values mean both codes are zero or both are set, and either stops the build.
    if ((KeyTable[i].code == 0) == (KeyTable[i].scanCode == 0)) return false;  // one of the two
  }
  return true;
}
static_assert(TableInKeyOrder());

}  // namespace

namespace detail {
void FailUnknownKey(Key key) { Fail(kBadRequest, "no key " + std::to_string(static_cast<int>(key))); }
}  // namespace detail

std::optional<Key> FindKeyNamed(std::string_view name) {
  for (const KeyEntry& entry : KeyTable) {
    if (EqualIgnoringAsciiCase(name, entry.name)) return entry.key;
  }
  return std::nullopt;
}

std::optional<Key> FindKeyOfText(std::string_view text) {
  for (const KeyEntry& entry : KeyTable) {
    if (text == KeyText(entry.key)) return entry.key;
  }
  return std::nullopt;
}

}  // namespace vorn
