/*
 * Looks keys up in KeyTable by name or by key text, and lists the names for messages. The searches
 * are linear and the first match wins.
 */
#include "input/Keys.h"

#include <cstddef>
#include <string>

#include "display/AsciiCase.h"
#include "display/Failure.h"

namespace vorn {
namespace {

// KeyText uses a Key's value as its row number, so a row out of order would give another key's
// text. Checked at compile time.
constexpr bool TableInKeyOrder() {
  for (std::size_t i = 0; i < KeyTable.size(); ++i) {
    if (static_cast<std::size_t>(KeyTable[i].key) != i) return false;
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
    // The views compare by length and bytes, so the leading zero of an extended key counts like
    // any other byte.
    if (text == KeyText(entry.key)) return entry.key;
  }
  return std::nullopt;
}

namespace {
// n for a function key named "fn", else 0.
int FunctionKeyNumber(std::string_view name) {
  if (name.size() < 2 || name[0] != 'f') return 0;
  int number = 0;
  for (const char c : name.substr(1)) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}
}  // namespace

std::string KeyNameList() {
  std::string list;
  for (std::size_t i = 0; i < KeyTable.size();) {
    std::size_t last = i;
    // 0 for other names, which keeps them from starting a run.
    const int first = FunctionKeyNumber(KeyTable[i].name);
    while (first != 0 && last + 1 < KeyTable.size() &&
           FunctionKeyNumber(KeyTable[last + 1].name) == first + static_cast<int>(last + 1 - i)) {
      ++last;
    }
    if (!list.empty()) list += ", ";
    list += KeyTable[i].name;
    if (last >= i + 2) {
      list += " ... ";
      list += KeyTable[last].name;
    } else {
      // A run of two is not shortened: back to the first name, and the second gets its own turn.
      // After f1 ... f10, f12 stands alone because 11 was expected.
      last = i;
    }
    i = last + 1;
  }
  return list;
}

}  // namespace vorn
