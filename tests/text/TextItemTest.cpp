/*
 * Checks how a text file is split into items and how a glyph file fills its table of 26 letters.
 * TextFile writes given bytes to a scratch folder and opens them as a numbered file in a
 * FileTable. ReadTextItem then takes one item per call from the current position, and
 * ReadGlyphFile moves along the same position, so a test can mix the two. The end of the data is
 * reported as a Failure, which the tests expect with its exact code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/Files.h"
#include "display/Failure.h"
#include "support/TestSupport.h"
#include "text/Font.h"

namespace vorn {
namespace {

constexpr int kFile = 2;

// A text file with the given bytes, open as file 2 of a table whose directory is a scratch folder.
struct TextFile {
  explicit TextFile(std::string_view bytes) {
    test::WriteText(dir / "vorn.dat", bytes);
    files.directory = dir.path();
    OpenTextFile(files, "vorn.dat", kFile);
  }
  // Every item up to the end of the file, which must be reported with code 62.
  std::vector<std::string> AllItems() {
    std::vector<std::string> items;
    for (;;) {
      try {
        items.push_back(ReadTextItem(files, kFile));
      } catch (const Failure& failure) {
        // Another failure code is recorded as an error but still ends the loop.
        EXPECT_EQ(failure.code(), kInputPastEnd);
        return items;
      }
      // Stops a reader that never reports the end, so the test fails instead of running forever. A
      // table row therefore has to stay at 100 items or fewer.
      if (items.size() > 100) {
        ADD_FAILURE() << "no end of the items";
        return items;
      }
    }
  }

  // Declared before the table, so it is built first and destroyed last: the table with its open
  // file goes before the folder does.
  test::ScratchDir dir;
  FileTable files;
};

struct ItemCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> items;
};

class TextItems : public testing::TestWithParam<ItemCase> {};

TEST_P(TextItems, ReadsTheseItems) {
  TextFile file(GetParam().bytes);
  EXPECT_EQ(file.AllItems(), GetParam().items);
}

using namespace std::string_literals;

// A carriage return ends an unquoted item, while a line feed inside one is dropped together with a
// carriage return right after it: "ab\n\rcd" is one item, "a\rb" is two. Byte 0x1A ends the file
// even between quotes. Literals are split after \x1a because a following b or c would be read as
// another hex digit, and the s suffix keeps the bytes after a NUL.
const ItemCase kItemCases[] = {
    {"EmptyFile", "", {}},
    {"OnlyBlanks", "    ", {}},
    {"Lines", "abc\r\ndef\r\n", {"abc", "def"}},
    {"LastLineWithoutLineEnd", "abc\r\ndef", {"abc", "def"}},
    {"CommaEndsUnquotedItem", "a,b\r\n", {"a", "b"}},
    {"CommaAtEnd", "a,", {"a"}},
    {"EmptyItemsBetweenCommas", ",,x", {"", "", "x"}},
    {"EmptyLines", "\r\n\r\nx\r\n", {"", "", "x"}},
    {"QuotedKeepsComma", "\"bm1,2\"\r\nx\r\n", {"bm1,2", "x"}},
    {"QuotedKeepsBlanks", "  \"  a b  \"  ,c\r\n", {"  a b  ", "c"}},
    {"QuotedKeepsLineEnds", "\"a\r\nb\"\r\nc", {"a\r\nb", "c"}},
    {"QuotedKeepsNul", "\"a\0b\""s, {"a\0b"s}},
    {"QuotedThenOtherByte", "\"a\"b\r\n", {"a", "b"}},
    {"QuotedWithoutClosingQuote", "\"abc", {"abc"}},
    {"QuotedThenCarriageReturnAlone", "\"a\"\rb", {"a", "b"}},
    {"LoneLineFeedJoinsLines", "ab\ncd\r\n", {"abcd"}},
    {"LineFeedOnlyFileIsOneItem", "a\nb\nc\n", {"abc"}},
    {"CarriageReturnAfterLineFeedDropped", "ab\n\rcd\r\n", {"abcd"}},
    {"CarriageReturnAfterLineFeedsDropped", "ab\n\n\rcd\r\ne", {"abcd", "e"}},
    {"CarriageReturnThenOtherByte", "a\rb\r\n", {"a", "b"}},
    {"SecondLineFeedStartsNextItem", "a\r\n\nb\r\n", {"a", "b"}},
    {"NulDropped", "a\0b\r\n"s, {"ab"}},
    {"EndMarkEndsFile",
     "a\r\n\x1a"
     "b\r\n",
     {"a"}},
    {"EndMarkInsideItem",
     "ab\x1a"
     "cd",
     {"ab"}},
    {"EndMarkInsideQuotedItem",
     "\"ab\x1a"
     "cd\"",
     {"ab"}},
    {"TrailingBlanksRemoved", "ab   \r\ncd  ,e", {"ab", "cd", "e"}},
    {"TrailingTabsKept", "ab\t\r\n", {"ab\t"}},
    {"LeadingBlanksAndTabsRemoved", "  \t ab\r\n", {"ab"}},
    {"TabBeforeQuoteMakesQuoteText", "\t\"a\"\r\n", {"\"a\""}},
    {"BlankLineIsEmptyItem", "   \r\nx", {"", "x"}},
    {"BlanksOnlyAfterLastLine", "a\r\n   ", {"a"}},
};

INSTANTIATE_TEST_SUITE_P(Font, TextItems, testing::ValuesIn(kItemCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::string GlyphLines(int count) {
  std::string text;
  // Each item carries its own index, "r0", "r1" and so on, so a shifted or swapped entry shows up
  // in the comparison.
  for (int i = 0; i < count; ++i) text.append("r").append(std::to_string(i)).append("\r\n");
  return text;
}

TEST(GlyphFile, StoresTwentySixItemsInOrder) {
  TextFile file(GlyphLines(26) + "ignored\r\n");
  GlyphTable glyphs;
  ReadGlyphFile(file.files, kFile, glyphs);
  EXPECT_EQ(glyphs.letters[0], "r0");
  EXPECT_EQ(glyphs.letters[18], "r18");
  EXPECT_EQ(glyphs.letters[25], "r25");
  // The 27th item must still be unread, which shows that the glyph reader stops right after the
  // 26th.
  EXPECT_EQ(ReadTextItem(file.files, kFile), "ignored");
}

TEST(GlyphFile, ItemsAreStoredWithoutTest) {
  TextFile file("not a stroke string\r\n\"m1,2\"\r\n" + GlyphLines(24));
  GlyphTable glyphs;
  ReadGlyphFile(file.files, kFile, glyphs);
  EXPECT_EQ(glyphs.letters[0], "not a stroke string");
  EXPECT_EQ(glyphs.letters[1], "m1,2");
}

TEST(GlyphFile, FewerThanTwentySixItemsIsCode62) {
  // The second input has 30 lines, but the end mark after the tenth hides the other 20.
  for (const std::string& bytes : {GlyphLines(25), GlyphLines(10) + "\x1a" + GlyphLines(20)}) {
    TextFile file(bytes);
    GlyphTable glyphs;
    EXPECT_EQ(test::FailureCodeOf([&] { ReadGlyphFile(file.files, kFile, glyphs); }), kInputPastEnd);
  }
}

}  // namespace
}  // namespace vorn
