// docs/strokes.md: every draw command on the page, run as written, gives the picture beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ImageReading.h"
#include "support/TestSupport.h"
#include "tools/formats/ImageFile.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

const fs::path kDocs = fs::path(VORN_SOURCE_DIR) / "docs";

struct Example {
  std::string command;  // as the page writes it
  std::string picture;  // relative to docs/
};

// The indented "vornlens-tool draw" lines, each with the first picture that follows it.
std::vector<Example> Examples() {
  // A page that cannot be opened gives no lines and so an empty list, which the count check in the
  // test turns into a failure.
  std::ifstream in(kDocs / "strokes.md");
  std::vector<Example> examples;
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("    vornlens-tool draw ")) {
      // The picture stays empty until an image line follows. Of two commands in a row the first is
      // left without one, and the test fails on it.
      examples.push_back({line.substr(4), ""});
    } else if (line.starts_with("![") && !examples.empty() && examples.back().picture.empty()) {
      const std::size_t open = line.find("](");
      // For "![a](p.png)" open is 3, so the path starts at 5 and runs up to the closing bracket.
      examples.back().picture = line.substr(open + 2, line.find(')', open) - open - 2);
    }
  }
  return examples;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // Only the first match is replaced, and text without a match comes back unchanged.
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(StrokesDocTest, EveryExampleDrawsThePictureBesideIt) {
  const std::vector<Example> examples = Examples();
  ASSERT_GE(examples.size(), 5u);
  ScratchDir out;
  for (const Example& example : examples) {
    SCOPED_TRACE(example.command);
    ASSERT_FALSE(example.picture.empty()) << "no picture after the command";
    const std::size_t outAt = example.command.find("--out ");
    ASSERT_NE(outAt, std::string::npos);
    // The name starts 6 characters on, past "--out ", and ends at the next space. If it ends the
    // command, find gives npos and the oversized count takes the rest of the text.
    const std::string outName = example.command.substr(outAt + 6, example.command.find(' ', outAt + 6) - outAt - 6);
    // The single quotes keep a path with spaces in one piece for the shell.
    std::string command = Replace(example.command, "vornlens-tool", std::string("'") + VORN_TOOL + "'");
    command = Replace(command, "--game GAME", "--game '" + (fs::path(VORN_BINARY_DIR) / "demo-game").string() + "'");
    command = Replace(command, "--out " + outName, "--out '" + (out / outName).string() + "'");
    const CommandResult result = RunCommand(command + " 2>&1");
    ASSERT_EQ(result.status, 0) << result.output;
    const IndexedImage drawn = ReadImage(out / outName);
    const IndexedImage shown = ReadImage(kDocs / example.picture);
    EXPECT_EQ(drawn.width, shown.width);
    EXPECT_EQ(drawn.height, shown.height);
    // Pixels are compared, not file bytes, so a picture saved again with other compression still
    // matches.
    EXPECT_TRUE(drawn.pixels == shown.pixels) << example.picture << " is not what the command draws";
  }
}

}  // namespace
}  // namespace vorn::test
