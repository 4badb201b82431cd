// The key vocabulary against key texts written out by hand from the PC keyboard: the character
// code of a key that has one, else a zero byte and the key's scan code.
#include "input/Keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <string_view>

namespace vorn {
namespace {

using namespace std::string_view_literals;

TEST(KeysTest, KeyTextsAreTheCharacterCodeOrZeroAndTheScanCode) {
  struct Case {
    Key key;
    std::string_view name;
    std::string_view text;
  };
  const Case cases[] = {
      {Key::Escape, "esc", "\x1b"sv},    {Key::Enter, "enter", "\r"sv},    {Key::Tab, "tab", "\t"sv},
      {Key::Up, "up", "\0\x48"sv},       {Key::Down, "down", "\0\x50"sv},  {Key::Left, "left", "\0\x4b"sv},
      {Key::Right, "right", "\0\x4d"sv}, {Key::Delete, "del", "\0\x53"sv}, {Key::F1, "f1", "\0\x3b"sv},
      {Key::F10, "f10", "\0\x44"sv},     {Key::F12, "f12", "\0\x86"sv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeyText(c.key), c.text);
    EXPECT_EQ(FindKeyNamed(c.name), c.key);
    EXPECT_EQ(FindKeyOfText(c.text), c.key);
  }
}

TEST(KeysTest, NamesIgnoreCaseAndLettersAreNoNamedKeys) {
  EXPECT_EQ(FindKeyNamed("PgUp"), Key::PageUp);
  EXPECT_EQ(FindKeyNamed("ESC"), Key::Escape);
  EXPECT_EQ(FindKeyNamed("escape"), std::nullopt);
  EXPECT_EQ(FindKeyNamed(""), std::nullopt);
  // "M" typed as a letter is not the right arrow, whose scan code is the letter's character code.
  EXPECT_EQ(FindKeyOfText("M"), std::nullopt);
  EXPECT_EQ(FindKeyOfText("\0"sv), std::nullopt);
}

// The list the help texts print names each key of the table once, in the table's order, once its
// ranges are spelled out.
TEST(KeysTest, KeyNameListNamesEveryKeyOnce) {
  const std::string list = KeyNameList();
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = std::min(list.find(", ", at), list.size());
    const std::string item = list.substr(at, end - at);
    const std::size_t dots = item.find(" ... ");
    if (dots == std::string::npos) {
      names.push_back(item);
    } else {
      const int first = std::stoi(item.substr(1, dots - 1));
      const int last = std::stoi(item.substr(dots + 6));
      for (int n = first; n <= last; ++n) names.push_back("f" + std::to_string(n));
    }
    at = end + 2;
  }
  ASSERT_EQ(names.size(), KeyTable.size()) << list;
  for (std::size_t i = 0; i < KeyTable.size(); ++i) EXPECT_EQ(names[i], KeyTable[i].name) << list;
  EXPECT_NE(list.find("f1 ... f10, f12"), std::string::npos) << list;
}

}  // namespace
}  // namespace vorn
