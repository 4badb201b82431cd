// Bad arguments of every subcommand end with status 2 and one line naming the fault, before
// anything is read or written.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/TestSupport.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

struct BadArguments {
  std::string arguments;
  // Need only occur somewhere in the line, so a row can quote just the part of the message that
  // matters to it.
  const char* named;  // in the one line on standard error
};

TEST(CommandLineTest, BadArgumentsEndWithTwoAndOneLine) {
  ScratchDir dir;
  // The demo game must already exist in the build directory; the tests read it but do not create
  // it.
  const fs::path demo = fs::path(VORN_BINARY_DIR) / "demo-game";
  const std::string game = " --game '" + demo.string() + "'";
  const std::string out = " --out '" + (dir / "out.png").string() + "'";
  std::string manyKeys;
  // Eleven entries of 10000 keys add up to 110000, and the message names the eleventh as the one
  // that goes too far.
  for (int i = 0; i < 11; ++i) manyKeys += (i ? "," : "") + std::string("right*10000");
  // Numbers are taken only in plain decimal form: a blank, a sign, a hex prefix, an exponent, a
  // fraction or a leading zero is turned down, and "ALL" is not "all". Waits are summed over the
  // whole list: 3000 + 601 = 3601 passes the limit of 3600 although neither entry does so alone.
  const BadArguments cases[] = {
      {"bogus", "unknown subcommand \"bogus\""},
      {"Export --room 1", "unknown subcommand \"Export\""},
      {"export" + game + " --room ' 1'" + out, "\" 1\" is not 1 ... 25 or all"},
      {"export" + game + " --room +1" + out, "\"+1\" is not"},
      {"export" + game + " --room 0x1" + out, "\"0x1\" is not"},
      {"export" + game + " --room 1e1" + out, "\"1e1\" is not"},
      {"export" + game + " --room 026" + out, "\"026\" is not"},
      {"export" + game + " --room ALL" + out, "\"ALL\" is not"},
      {"export" + game + " --scale +2" + out, "\"+2\" is not 1 ... 25"},
      {"export" + game + " --scale 0x2" + out, "\"0x2\" is not 1 ... 25"},
      {"export" + game + " --scale 2.0" + out, "\"2.0\" is not 1 ... 25"},
      {"export" + game + " --room all --scale 8 --out '" + (dir / "set").string() + "'",
       "--scale 8 with --room all makes pictures larger than the tools write; the largest scale here is 7"},
      {"export" + game + " --room all --out -", "--room all needs a directory"},
      {"replay" + game + " --keys '" + manyKeys + "'" + out, "entry 11 brings the keystrokes to 110000"},
      {"replay" + game + " --keys 'a,wait:3000,wait:601'" + out, "entry 3 waits past 3600 seconds"},
      {"draw text:1,2" + out, "malformed text item"},
      {"export" + game + " --format png --out '" + (dir / "room.PGM").string() + "'",
       "names a pgm file, but --format png was asked for"},
      {"replay" + game + " --format pgm" + out, "names a png file, but --format pgm was asked for"},
  };
  for (const BadArguments& c : cases) {
    SCOPED_TRACE(c.arguments);
    // Both streams are captured together, so the one-line check below also shows that nothing else
    // was printed on standard output.
    const CommandResult result = RunCommand(std::string(VORN_TOOL) + " " + c.arguments + " 2>&1");
    EXPECT_EQ(result.status, 2) << result.output;
    EXPECT_NE(result.output.find(c.named), std::string::npos) << result.output;
    EXPECT_TRUE(IsOneFailureLine(result.output, 2));
    // The outputs named in the cases lie in this directory, so a file created before the arguments
    // were refused would be found here.
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

// No arguments: the usage, on standard error, as for any other usage error.
TEST(CommandLineTest, NoArgumentsPrintTheUsage) {
  const CommandResult out = RunCommand(std::string(VORN_TOOL) + " 2>/dev/null");
  // The order of the redirections matters: standard error is first sent to the captured stream,
  // and only then is standard output thrown away. The other way round both would be lost.
  const CommandResult err = RunCommand(std::string(VORN_TOOL) + " 2>&1 >/dev/null");
  EXPECT_EQ(out.status, 2);
  EXPECT_EQ(out.output, "");
  for (const char* word : {"Usage: vornlens-tool", "replay", "export", "draw", "pack", "unpack", "view"}) {
    EXPECT_NE(err.output.find(word), std::string::npos) << word << "\n" << err.output;
  }
}

// Without --format, a picture's format follows the extension of its name; PNG otherwise.
TEST(CommandLineTest, TheFormatFollowsTheNameOfTheOutput) {
  ScratchDir dir;
  const fs::path demo = fs::path(VORN_BINARY_DIR) / "demo-game";
  struct Case {
    std::string command;
    std::string name;
    std::string magic;
  };
  // The extension counts in either case, "room.PGM" as well as "room.pgm", and a name without one
  // gives PNG. The magic is the start of the file itself, so the content is checked and not just
  // the name.
  const Case cases[] = {
      {"export --game '" + demo.string() + "' --room 2", "room.pgm", "P5"},
      {"export --game '" + demo.string() + "' --room 2", "room.PGM", "P5"},
      {"export --game '" + demo.string() + "' --room 2", "room.png", "\x89PNG"},
      {"export --game '" + demo.string() + "' --room 2", "room", "\x89PNG"},
      {"replay --game '" + demo.string() + "' --keys a", "title.pgm", "P5"},
      {"draw bm10,10r3", "strokes.pgm", "P5"},
      {"draw --format png bm10,10r3", "strokes.png", "\x89PNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.name);
    const fs::path path = dir / c.name;
    const CommandResult result =
        RunCommand(std::string(VORN_TOOL) + " " + c.command + " --out '" + path.string() + "' 2>&1");
    // Without a successful run there may be no file to read, so the test stops here.
    ASSERT_EQ(result.status, 0) << result.output;
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(c.magic.size())), c.magic);
    // Removed so that no later case can pass on a file left by an earlier one.
    fs::remove(path);
  }
}

// A long argument is named by a short stretch of it, never printed whole.
TEST(CommandLineTest, MessagesAboutLongArgumentsStayShort) {
  ScratchDir dir;
  // Long enough to expose a message that repeats the argument, yet below the 128 KiB that Linux
  // allows for a single argument string.
  const std::string junk(100000, 'x');
  const std::string out = " --out '" + (dir / "out.png").string() + "'";
  // The junk stands in turn as a format, a stray word, a key entry, a room and the subcommand
  // itself, since each is reported by its own message.
  for (const std::string& arguments : {"export --format " + junk + out, "export " + junk + out,
                                       "replay --keys 'a," + junk + "'" + out, "export --room " + junk + out, junk}) {
    SCOPED_TRACE(arguments.substr(0, 20));
    const CommandResult result = RunCommand(std::string(VORN_TOOL) + " " + arguments + " 2>&1");
    EXPECT_EQ(result.status, 2);
    EXPECT_LT(result.output.size(), 300u) << result.output.substr(0, 400);
    // Exactly one line feed: the message is a single line and is properly ended.
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1);
  }
}

// Output that cannot be written is a failure, also on standard output and standard error.
TEST(CommandLineTest, AFullStandardOutputIsAFailure) {
  ScratchDir dir;
  const std::string pack =
      std::string(VORN_TOOL) + " pack '" + VORN_SOURCE_DIR + "/demo' '" + (dir / "game").string() + "'";
  EXPECT_EQ(RunCommand(pack).status, 0);
  // On Linux each write to /dev/full fails with "No space left on device". Only standard output
  // goes there, so the failure line still arrives on the captured standard error. This second run
  // packs into the directory that the first one filled.
  const CommandResult full = RunCommand(pack + " 2>&1 >/dev/full");
  EXPECT_EQ(full.status, 57);
  EXPECT_EQ(full.output, "failure 57: standard output: No space left on device\n");
  EXPECT_EQ(RunCommand(std::string(VORN_TOOL) + " --help >/dev/full 2>/dev/null").status, 57);
  // Here the message itself cannot be written, but the status remains 2 for the usage error and
  // does not turn into 57.
  EXPECT_EQ(RunCommand(std::string(VORN_TOOL) + " bogus 2>/dev/full").status, 2);
}

}  // namespace
}  // namespace vorn::test
