// Every command that reads a game takes a source folder as well as a game folder: the source is
// packed in memory, so the pictures are those of the packed game, and nothing is written into it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

// Every file under `folder` with its bytes.
std::map<std::string, std::vector<std::uint8_t>> Contents(const fs::path& folder) {
  // The keys are paths relative to `folder`, so a file added, removed or renamed makes two
  // snapshots differ just as changed bytes do. Folders get no entry of their own.
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadBytes(entry.path());
  }
  return files;
}

TEST(GameFolderTest, ReplayExportAndDrawReadASourceFolderAsThePackedGame) {
  ScratchDir dir;
  const fs::path source = dir / "src";
  // The commands get a copy, so one that did write into its source would not touch the project's
  // own demo.
  fs::copy(fs::path(VORN_SOURCE_DIR) / "demo", source, fs::copy_options::recursive);
  const auto before = Contents(source);
  // The pictures can match only if this game was packed from the same demo folder.
  const fs::path game = fs::path(VORN_BINARY_DIR) / "demo-game";
  const std::string commands[] = {
      "replay --keys a,1,right,1",
      "export --room 7 --show-hidden-walls",
      "export --mode cga --room 18",
      "draw text:10,20,14,vornlens",
  };
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const std::string tool = std::string(VORN_TOOL) + " ";
    // The command is cut at its first space so that --game and --out can go between the two
    // halves. `rest` keeps that space: "export --room 7" gives "export" and " --room 7", which can
    // follow the closing quote directly.
    const std::string subcommand = command.substr(0, command.find(' '));
    const std::string rest = command.substr(command.find(' '));
    const fs::path fromSource = dir / "from-source.png";
    const fs::path fromGame = dir / "from-game.png";
    const CommandResult a = RunCommand(tool + subcommand + " --game '" + source.string() + "' --out '" +
                                       fromSource.string() + "'" + rest + " 2>&1");
    const CommandResult b = RunCommand(tool + subcommand + " --game '" + game.string() + "' --out '" +
                                       fromGame.string() + "'" + rest + " 2>&1");
    // Both pictures are overwritten in each round. Stopping on a failed command keeps the
    // comparison below from passing on two files left by the round before.
    ASSERT_EQ(a.status, 0) << a.output;
    ASSERT_EQ(b.status, 0) << b.output;
    EXPECT_EQ(ReadBytes(fromSource), ReadBytes(fromGame));
  }
  // One comparison after all the commands covers them together, names as well as bytes.
  EXPECT_EQ(Contents(source), before) << "a command wrote into the source folder";
}

TEST(GameFolderTest, ASourceThatDoesNotPackFailsWithItsPlace) {
  ScratchDir dir;
  const fs::path source = dir / "src";
  fs::copy(fs::path(VORN_SOURCE_DIR) / "demo", source, fs::copy_options::recursive);
  WriteText(source / "rooms" / "room-03.txt", "no room\n");
  for (const std::string subcommand : {"replay", "export"}) {
    SCOPED_TRACE(subcommand);
    const CommandResult result = RunCommand(std::string(VORN_TOOL) + " " + subcommand + " --game '" + source.string() +
                                            "' --out '" + (dir / "out.png").string() + "' 2>&1");
    // The status is that of the packing fault, 5, though the command was a replay or an export. No
    // picture may appear, which also lets both commands use the same output name.
    EXPECT_EQ(result.status, 5) << result.output;
    EXPECT_NE(result.output.find("room-03.txt:2: the map ends after 1 rows"), std::string::npos) << result.output;
    EXPECT_FALSE(fs::exists(dir / "out.png"));
  }
}

// pack given a game folder and unpack given a source folder say what the folder is; a failed
// unpack leaves no folder behind.
TEST(GameFolderTest, MixedUpFoldersAreNamedAndNothingIsLeftBehind) {
  ScratchDir dir;
  const fs::path game = fs::path(VORN_BINARY_DIR) / "demo-game";
  const fs::path source = fs::path(VORN_SOURCE_DIR) / "demo";
  // An empty folder has neither rooms/ nor a game file, so unpack does not call it a source
  // folder: it tries the game files and ends with 1, not 53.
  fs::create_directories(dir / "empty");
  struct Case {
    std::string arguments;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"pack '" + game.string() + "'", 53,
       "this is a game folder (it holds the game's files); pack takes a source folder"},
      {"unpack '" + source.string() + "'", 53, "this is a source folder (it holds rooms/); unpack takes a game folder"},
      {"unpack '" + (dir / "empty").string() + "'", 1, "VORN.ROO: cannot read"},
  };
  // Each case writes to the same `out`, which is never created by a passing case, so the check at
  // the end holds for each of them on its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const fs::path out = dir / "out";
    // The messages are searched for, not compared whole, because the line around them also names
    // the failure.
    const CommandResult result =
        RunCommand(std::string(VORN_TOOL) + " " + c.arguments + " '" + out.string() + "' 2>&1");
    EXPECT_EQ(result.status, c.status) << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
}  // namespace vorn::test
