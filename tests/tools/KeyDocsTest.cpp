// The README and the manual page list the key names of replay's --keys; the help takes its list
// from KeyTable, so these copies are checked against it: a key added to the table must be added
// to them.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "input/Keys.h"
#include "tools/files/FileAccess.h"

namespace vorn {
namespace {

// The items of KeyNameList: names, and ranges "fA ... fB" as {fA, fB}.
std::vector<std::vector<std::string>> KeyListItems() {
  std::vector<std::vector<std::string>> items;
  const std::string list = KeyNameList();
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = std::min(list.find(", ", at), list.size());
    const std::string item = list.substr(at, end - at);
    const std::size_t dots = item.find(" ... ");
    items.push_back(dots == std::string::npos ? std::vector<std::string>{item}
                                              : std::vector<std::string>{item.substr(0, dots), item.substr(dots + 5)});
    at = end + 2;
  }
  return items;
}

// Whether `text` holds `word` with no letter or digit either side.
bool HoldsWord(const std::string& text, const std::string& word) {
  const auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool before = at > 0 && isWordChar(text[at - 1]);
    const bool after = at + word.size() < text.size() && isWordChar(text[at + word.size()]);
    if (!before && !after) return true;
  }
  return false;
}

TEST(KeyDocsTest, TheReadmeAndTheManualPageNameEveryKey) {
  const std::filesystem::path source(VORN_SOURCE_DIR);
  const std::string readme = ReadFileText(source / "README.md");
  const std::string manual = ReadFileText(source / "docs/vornlens-tool.1");
  // The manual's paragraph of --keys.
  const std::size_t keys = manual.find(".BI \\-\\-keys");
  ASSERT_NE(keys, std::string::npos);
  const std::string paragraph = manual.substr(keys, manual.find(".IB KEY", keys) - keys);
  for (const auto& item : KeyListItems()) {
    if (item.size() == 1) {
      EXPECT_NE(readme.find("`" + item[0] + "`"), std::string::npos) << item[0] << " is missing from README.md";
      EXPECT_TRUE(HoldsWord(paragraph, item[0])) << item[0] << " is missing from the manual";
    } else {
      EXPECT_NE(readme.find("`" + item[0] + "` \u2026 `" + item[1] + "`"), std::string::npos)
          << item[0] << " ... " << item[1] << " is missing from README.md";
      EXPECT_TRUE(HoldsWord(paragraph, ".BR " + item[0] + " \" ... \" " + item[1]))
          << item[0] << " ... " << item[1] << " is missing from the manual";
    }
  }
}

}  // namespace
}  // namespace vorn
