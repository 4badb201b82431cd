// vornlens-tool draw from outside: the picture it writes, its messages and its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace vorn::test {
namespace {

using test::Row;

namespace fs = std::filesystem;

constexpr std::string_view kPgmHeader = "P5\n320 200\n255\n";

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct DrawRun {
  int status = -1;
  std::string errors;
  std::vector<std::uint8_t> page;  // colour numbers, empty when no picture was written
  int At(int x, int y) const { return page[static_cast<std::size_t>(y * 320 + x)]; }
  PixelSet Lit() const {
    PixelSet s;
    for (std::size_t i = 0; i < page.size(); ++i) {
      if (page[i] != 0) s.insert({static_cast<int>(i % 320), static_cast<int>(i / 320)});
    }
    return s;
  }
};

// Runs the tool with `options` before the arguments, writing a PGM into `dir`.
DrawRun Draw(const ScratchDir& dir, const std::string& options, const std::vector<std::string>& args) {
  const fs::path out = dir / "page.pgm";
  fs::remove(out);
  std::string command = std::string(VORN_TOOL) + " draw --format pgm --out " + Quote(out.string()) + " " + options;
  for (const std::string& a : args) command.append(" ").append(Quote(a));
  command.append(" 2>").append(Quote((dir / "errors.txt").string()));
  DrawRun run;
  run.status = RunCommand(command).status;
  const auto errors = ReadBytes(dir / "errors.txt");
  run.errors.assign(errors.begin(), errors.end());
  if (fs::exists(out)) {
    const auto bytes = ReadBytes(out);
    if (bytes.size() == kPgmHeader.size() + 64000 &&
        std::string(bytes.begin(), bytes.begin() + static_cast<long>(kPgmHeader.size())) == kPgmHeader) {
      run.page.assign(bytes.begin() + static_cast<long>(kPgmHeader.size()), bytes.end());
    } else {
      ADD_FAILURE() << "not a 320 x 200 PGM: " << bytes.size() << " bytes";
    }
  }
  return run;
}

// 16 colours unless told, as export and view: strokes in each mode's default colour.
TEST(ToolDraw, StrokesInTheDefaultColourOfEachMode) {
  struct Case {
    std::string options;
    int colour;
  };
  for (const Case& c : {Case{"", 15}, Case{"--mode ega", 15}, Case{"--mode cga", 3}}) {
    SCOPED_TRACE(c.options);
    ScratchDir dir;
    const DrawRun run = Draw(dir, c.options, {"bm10,10r3"});
    EXPECT_EQ(run.status, 0) << run.errors;
    ASSERT_FALSE(run.page.empty());
    EXPECT_EQ(run.Lit(), Row(10, 13, 10));
    EXPECT_EQ(run.At(10, 10), c.colour);
  }
}

TEST(ToolDraw, EgaPenCarriesFromOneArgumentToTheNext) {
  ScratchDir dir;
  const DrawRun run = Draw(dir, "--mode ega", {"c12s8", "bm10,10", "r2"});
  EXPECT_EQ(run.status, 0) << run.errors;
  ASSERT_FALSE(run.page.empty());
  EXPECT_EQ(run.Lit(), Row(10, 14, 10));
  EXPECT_EQ(run.At(12, 10), 12);
}

TEST(ToolDraw, TextWithoutGameDrawsDigitsAndMarks) {
  ScratchDir dir;
  const DrawRun run = Draw(dir, "--mode ega", {"text:10,20,9, 1"});
  EXPECT_EQ(run.status, 0) << run.errors;
  ASSERT_FALSE(run.page.empty());
  PixelSet one;
  for (int y = 20; y <= 24; ++y) one.insert({18, y});
  EXPECT_EQ(run.Lit(), one);
  EXPECT_EQ(run.At(18, 22), 9);
}

// Without a game the letters have no glyphs: drawing nothing for them would look like a fault of
// the glyphs, so the text fails and names them (5 borrows the glyph of s). q and z never have one.
TEST(ToolDraw, TextWithoutGameNamesTheLettersItCannotDraw) {
  struct Case {
    const char* text;
    const char* named;
  };
  const Case cases[] = {
      {"text:10,20,9,a1", "no glyphs for a without --game"},
      {"text:0,0,1,Hello 5", "no glyphs for h, e, l, o, 5 without"},
      {"text:0,0,1,@q:z/x", "no glyphs for x without"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const DrawRun run = Draw(dir, "", {"bm10,10r3", c.text});
    EXPECT_EQ(run.status, 5) << c.text;
    EXPECT_NE(run.errors.find(std::string("failure 5: argument 2: ") + c.named), std::string::npos) << run.errors;
    ASSERT_FALSE(run.page.empty());
    EXPECT_EQ(run.Lit(), Row(10, 13, 10)) << "the page as drawn up to the text";
  }
}

TEST(ToolDraw, TextUsesTheLettersOfTheGame) {
  ScratchDir dir;
  std::string font = "\"r4\"\r\n";  // a
  for (int i = 1; i < 26; ++i) font += "d1\r\n";
  WriteText(dir / "vorn.dat", font);
  // Cells at 10, 16, 22, 28: A, the comma (no glyph), the blank, a.
  const DrawRun run = Draw(dir, "--game " + Quote(dir.path().string()), {"text:10,20,2,A, a"});
  EXPECT_EQ(run.status, 0) << run.errors;
  ASSERT_FALSE(run.page.empty());
  PixelSet expected = Row(10, 14, 20);
  expected.merge(Row(28, 32, 20));
  EXPECT_EQ(run.Lit(), expected);
  EXPECT_EQ(run.At(28, 20), 2);
}

TEST(ToolDraw, FailureWritesThePageSoFarAndExitsWithTheCode) {
  ScratchDir dir;
  const DrawRun run = Draw(dir, "", {"bm10,10r3", "r2x", "r40"});
  EXPECT_EQ(run.status, 5);
  ASSERT_FALSE(run.page.empty());
  EXPECT_EQ(run.Lit(), Row(10, 15, 10));
  EXPECT_NE(run.errors.find("failure 5"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("failure 5: argument 2: stroke string at character 3 \"r2x\""), std::string::npos)
      << run.errors;
}

// A fault deep in a long argument is shown by its place and a few characters around it, never by
// the whole argument.
TEST(ToolDraw, MessagesShowAShortWindowOfALongArgument) {
  ScratchDir dir;
  const std::string strokes =
      std::string(100000, 'r') + "x";  // r alone is a step of 1; an argument holds at most 128 KiB
  const DrawRun run = Draw(dir, "", {strokes});
  EXPECT_EQ(run.status, 5);
  EXPECT_LT(run.errors.size(), 200u) << run.errors.substr(0, 300);
  EXPECT_NE(run.errors.find("at character 100001 \"...rrrrrrrrrrrrrrrrrrrrrrrrx\""), std::string::npos) << run.errors;
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1);
}

TEST(ToolDraw, FillOverflowIsNeverReachedOnAFullPage) {
  ScratchDir dir;
  const DrawRun run = Draw(dir, "--mode ega", {"bm0,0p4,4"});
  EXPECT_EQ(run.status, 0) << run.errors;
  ASSERT_FALSE(run.page.empty());
  EXPECT_EQ(run.Lit().size(), 64000u);
}

TEST(ToolDraw, MissingGlyphFileIsCode53) {
  ScratchDir dir;
  const DrawRun run = Draw(dir, "--game " + Quote(dir.path().string()), {"text:0,0,1,abc"});
  EXPECT_EQ(run.status, 53);
  EXPECT_NE(run.errors.find("failure 53"), std::string::npos) << run.errors;
}

TEST(ToolDraw, MalformedTextArgumentIsAUsageError) {
  for (const char* arg : {"text:", "text:1,2", "text:1,2,3", "text:x,2,3,a", "text:1,,3,a", "text:1 ,2,3,a"}) {
    ScratchDir dir;
    const DrawRun run = Draw(dir, "", {"bm10,10r3", arg});
    EXPECT_EQ(run.status, 2) << arg;
    EXPECT_TRUE(run.page.empty()) << arg;
    EXPECT_TRUE(IsOneFailureLine(run.errors, 2));
  }
}

}  // namespace
}  // namespace vorn::test
