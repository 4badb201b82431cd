// The tool run from outside on folders a careless or hostile user made: entries of the wrong kind
// under the names it reads, files past its limits, text from other editors. Every fault ends as one
// line "failure N: PATH: why" with the right code, never as an abort or a hang.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <functional>

#include "display/Failure.h"
#include "support/TestSupport.h"
#include "tools/files/FileAccess.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

// The project's own source folder. Tests read it or pack from it directly, but change only copies.
const fs::path kDemo = fs::path(VORN_SOURCE_DIR) / "demo";
// The files that make up a packed game. Tests walk this list to replace each in turn or to compare
// two games file by file.
constexpr std::array<const char*, 5> kGameFiles{"VORN.ROO", "VORN.EGA", "VORN.CGA", "VORN.TIT", "vorn.dat"};

// Quotes a path for the shell, so spaces and most special characters reach the tool unchanged. The
// path itself must hold no single quote.
std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

struct ToolRun {
  int status;
  std::string errors;
};

// The real tool, bounded in time: a read that blocks shows as a status of 124.
ToolRun Tool(const ScratchDir& dir, const std::string& arguments) {
  // The file is written into the caller's `dir` and overwritten by each call, so a test that
  // expects an empty folder must look in a sub-folder. Standard output is dropped; only the errors
  // come back.
  const fs::path errors = dir / "errors.txt";
  const CommandResult result =
      RunCommand("timeout 30 " + std::string(VORN_TOOL) + " " + arguments + " >/dev/null 2>" + Quote(errors));
  const auto bytes = ReadBytes(errors);
  return {result.status, std::string(bytes.begin(), bytes.end())};
}

// Both files are read whole and compared by length and content.
bool FilesEqual(const fs::path& a, const fs::path& b) { return ReadBytes(a) == ReadBytes(b); }

// What stands under a name instead of the file.
struct Intruder {
  const char* name;
  // Puts the intruder at the path, where nothing may stand any more: see Replace.
  std::function<void(const fs::path&)> make;
  // The number in the failure line. pack also exits with it, while unpack exits with 1 whatever
  // the number.
  int code;
  // A part of the message. An empty text is found in any message, so those cases check only the
  // code and the path.
  const char* why;
};

// Opening a FIFO to read waits for a writer and /dev/zero has no end, so reading either without a
// look at its kind would run into the timeout. The loop is a link to its own name. A dangling link
// counts as a missing file, hence 53 and not 75.
const Intruder kIntruders[] = {
    {"folder", [](const fs::path& p) { fs::create_directory(p); }, 75, "a folder stands under this name"},
    {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, 75, "not a regular file"},
    {"endless device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, 75, "not a regular file"},
    {"link loop", [](const fs::path& p) { fs::create_symlink(p.filename(), p); }, 75, ""},
    {"dangling link", [](const fs::path& p) { fs::create_symlink(p.string() + "-gone", p); }, 53, ""},
};

// remove_all, because the name may hold a whole folder (tiles/cga), and the makers fail on a name
// that is taken.
void Replace(const fs::path& path, const Intruder& intruder) {
  fs::remove_all(path);
  intruder.make(path);
}

// Every source pack reads, in turn, replaced by each kind of intruder.
TEST(HostileFilesTest, PackNamesTheSourceThatIsNotAFile) {
  const char* sources[] = {"rooms/room-07.txt", "rooms/legend.txt", "tiles/ega/record-01.txt",
                           "title.txt",         "glyphs.txt",       "kept.txt",
                           "tiles/cga"};
  for (const char* source : sources) {
    for (const Intruder& intruder : kIntruders) {
      // tiles/cga is meant to be a folder, so that intruder is left out. For the others the code
      // and the path are checked there, but not the reason, which is worded for names that should
      // be files.
      const bool folderBelongs = std::string_view(source) == "tiles/cga";
      if (folderBelongs && std::string_view(intruder.name) == "folder") continue;
      // kept.txt may be missing: a link to nothing is no kept.txt.
      if (std::string_view(source) == "kept.txt" && intruder.code == 53) continue;
      SCOPED_TRACE(std::string(source) + " is a " + intruder.name);
      // A fresh copy for each pair keeps one intruder from being the fault found in the next
      // round.
      ScratchDir dir;
      fs::copy(kDemo, dir / "src", fs::copy_options::recursive);
      Replace(dir / "src" / source, intruder);
      const ToolRun run = Tool(dir, "pack " + Quote(dir / "src") + " " + Quote(dir / "game"));
      const int code = intruder.code;
      EXPECT_EQ(run.status, code) << run.errors;
      EXPECT_TRUE(IsOneFailureLine(run.errors, code, dir / "src" / source));
      if (!folderBelongs) {
        EXPECT_NE(run.errors.find(intruder.why), std::string::npos) << run.errors;
      }
      EXPECT_FALSE(fs::exists(dir / "game" / "VORN.ROO"));
    }
  }
}

// Each game file, in turn, replaced by each kind of intruder: unpack reports it in the one form of a
// failure, unpacks the other four and ends with 1.
TEST(HostileFilesTest, UnpackReportsTheGameFileThatIsNotAFileAndGoesOn) {
  // The demo is packed once, and each of the 25 pairs below starts from a copy of that game.
  ScratchDir packed;
  ASSERT_EQ(Tool(packed, "pack " + Quote(kDemo) + " " + Quote(packed / "game")).status, 0);
  for (const char* name : kGameFiles) {
    for (const Intruder& intruder : kIntruders) {
      SCOPED_TRACE(std::string(name) + " is a " + intruder.name);
      ScratchDir dir;
      fs::copy(packed / "game", dir / "game");
      Replace(dir / "game" / name, intruder);
      const ToolRun run = Tool(dir, "unpack " + Quote(dir / "game") + " " + Quote(dir / "src"));
      // The exit status says only that something failed; the intruder's own code, 75 or 53, is in
      // the line on standard error.
      EXPECT_EQ(run.status, 1) << run.errors;
      EXPECT_TRUE(IsOneFailureLine(run.errors, intruder.code, dir / "game" / name));
      // One file from an undamaged game file shows that unpack went on. glyphs.txt comes from
      // vorn.dat, so when vorn.dat is the one replaced, title.png is looked for instead.
      EXPECT_TRUE(fs::exists(dir / "src" / (std::string_view(name) == "vorn.dat" ? "title.png" : "glyphs.txt")));
    }
  }
}

// A folder that cannot be read is permission denied (70).
TEST(HostileFilesTest, AFolderThatCannotBeReadIsPermissionDenied) {
  ScratchDir dir;
  fs::copy(kDemo, dir / "src", fs::copy_options::recursive);
  // Permission bits do not hold back root, so the command below runs as an unprivileged user;
  // otherwise the folder would still be listed when the tests run as root.
  fs::permissions(dir / "src" / "tiles" / "ega", fs::perms::none);
  AsUnprivilegedUser([&] {
    const CommandResult result =
        RunCommand(std::string(VORN_TOOL) + " pack " + Quote(dir / "src") + " /tmp/vornlens-never 2>&1");
    EXPECT_EQ(result.status, 70) << result.output;
    EXPECT_EQ(result.output,
              "failure 70: " + (dir / "src" / "tiles" / "ega").string() + ": cannot list: Permission denied\n");
  });
  // The rights come back so that the scratch folder can be listed and removed.
  fs::permissions(dir / "src" / "tiles" / "ega", fs::perms::owner_all);
}

TEST(HostileFilesTest, OutputThatIsNotARegularFileIsNeverReplaced) {
  ScratchDir dir;
  ASSERT_EQ(Tool(dir, "pack " + Quote(kDemo) + " " + Quote(dir / "game")).status, 0);
  // Three things a plain rename or open would treat badly: the first two would be replaced by a
  // picture or written into, and the folder cannot hold the bytes at all.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir / "null");
  fs::create_directory(dir / "folder");
  for (const char* out : {"fifo", "null", "folder"}) {
    SCOPED_TRACE(out);
    for (const std::string& command : {"export --game " + Quote(dir / "game") + " --room 3",
                                       "replay --game " + Quote(dir / "game") + " --keys a", std::string("draw r4")}) {
      const ToolRun run = Tool(dir, command + " --out " + Quote(dir / out));
      EXPECT_EQ(run.status, 75) << command << ": " << run.errors;
      // rfind from position 0 can match only at the start, so this is a test for a prefix.
      EXPECT_EQ(run.errors.rfind("failure 75: " + (dir / out).string() + ": cannot write: ", 0), 0u) << run.errors;
    }
  }
  // lstat looks at the name itself and does not follow links. These checks come after all nine
  // runs, so no command may have replaced any of the three.
  struct stat info {};
  EXPECT_TRUE(::lstat((dir / "fifo").c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
  EXPECT_TRUE(fs::is_symlink(dir / "null"));
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST(HostileFilesTest, PicturesGoToStandardOutputWithADash) {
  ScratchDir dir;
  ASSERT_EQ(Tool(dir, "pack " + Quote(kDemo) + " " + Quote(dir / "game")).status, 0);
  const std::string game = " --game " + Quote(dir / "game");
  for (const std::string& command : {"export" + game + " --room 4", "replay" + game + " --keys a,1,right,right,right",
                                     std::string("draw bm10,10r20")}) {
    SCOPED_TRACE(command);
    const std::string tool = std::string(VORN_TOOL) + " " + command;
    // The picture written to a file is the reference for the piped one. Standard error is dropped
    // below so that nothing but picture bytes is compared.
    ASSERT_EQ(RunCommand(tool + " --format pgm --out " + Quote(dir / "file.pgm")).status, 0);
    const CommandResult piped = RunCommand(tool + " --format pgm --out - 2>/dev/null");
    EXPECT_EQ(piped.status, 0);
    const auto file = ReadBytes(dir / "file.pgm");
    EXPECT_EQ(piped.output, std::string(file.begin(), file.end()));
    // /dev/full refuses each write as a full disk would, so the run must end with 57 and not
    // report success for a picture that was lost.
    EXPECT_EQ(RunCommand(tool + " --out - >/dev/full 2>/dev/null").status, 57);
  }
  // All rooms make a folder of files, which cannot go down one stream: this is a usage fault, 2.
  const ToolRun all = Tool(dir, "export" + game + " --room all --out -");
  EXPECT_EQ(all.status, 2) << all.errors;
}

// Limits are the same on both sides: what pack cannot write back, unpack refuses; what unpack
// accepts comes back byte for byte.
TEST(HostileFilesTest, UnpackAndPackAgreeOnTheirLimits) {
  ScratchDir dir;
  ASSERT_EQ(Tool(dir, "pack " + Quote(kDemo) + " " + Quote(dir / "game")).status, 0);
  struct Case {
    const char* name;
    const char* file;
    std::function<void(const fs::path&)> change;
    int unpackStatus;  // 0: unpacked and packed back the same
    const char* why;
  };
  // Builds vorn.dat as 26 lines ending in CR LF, one for each letter. Index 3 is the letter d; the
  // others stay at "r4", so only d can be at fault.
  const auto glyphs = [](const std::string& letterD) {
    std::string text;
    for (int i = 0; i < 26; ++i) text += (i == 3 ? letterD : std::string("r4")) + "\r\n";
    return text;
  };
  // Returns a change that pads a file to exactly `size` bytes. `size` is captured by value because
  // the returned function outlives this call.
  const auto grow = [](std::size_t size) {
    return [size](const fs::path& p) {
      auto bytes = ReadBytes(p);
      bytes.resize(size, 0x5A);
      WriteBytes(p, bytes);
    };
  };
  // The limits are tested on both sides of the edge: 4096 and 4097 bytes for a letter, 16777216 (1
  // << 24) and one more for the room file. The first case shows that a letter's text is carried
  // over even when it cannot be drawn.
  const Case cases[] = {
      {"a letter the interpreter refuses", "vorn.dat", [&](const fs::path& p) { WriteText(p, glyphs("r4x9")); }, 0, ""},
      {"a letter of the longest length", "vorn.dat",
       [&](const fs::path& p) { WriteText(p, glyphs(std::string(4096, 'r'))); }, 0, ""},
      {"a letter one byte longer", "vorn.dat", [&](const fs::path& p) { WriteText(p, glyphs(std::string(4097, 'r'))); },
       1, "the letter 'd' is 4097 bytes long; pack writes letters of at most 4096"},
      {"a room file of 16 MiB", "VORN.ROO", grow(std::size_t{1} << 24), 0, ""},
      {"a room file one byte longer", "VORN.ROO", grow((std::size_t{1} << 24) + 1), 1,
       "16777217 bytes, more than the 16777216"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir work;
    fs::copy(dir / "game", work / "game");
    c.change(work / "game" / c.file);
    const ToolRun unpack = Tool(work, "unpack " + Quote(work / "game") + " " + Quote(work / "src"));
    EXPECT_EQ(unpack.status, c.unpackStatus) << unpack.errors;
    if (c.unpackStatus != 0) {
      // The line carries 5 although unpack itself exits with 1.
      EXPECT_EQ(unpack.errors.rfind("failure 5: " + (work / "game" / c.file).string() + ": ", 0), 0u) << unpack.errors;
      EXPECT_NE(unpack.errors.find(c.why), std::string::npos) << unpack.errors;
      continue;
    }
    // The way back: the unpacked source is packed into a new folder, and all five files must
    // match, not only the changed one.
    const ToolRun pack = Tool(work, "pack " + Quote(work / "src") + " " + Quote(work / "again"));
    ASSERT_EQ(pack.status, 0) << pack.errors;
    for (const char* name : kGameFiles) EXPECT_TRUE(FilesEqual(work / "game" / name, work / "again" / name)) << name;
  }
}

TEST(HostileFilesTest, PackRefusesANewLetterPastTheLongest) {
  ScratchDir dir;
  fs::copy(kDemo, dir / "src", fs::copy_options::recursive);
  const auto bytes = ReadBytes(kDemo / "glyphs.txt");
  std::string text;
  std::size_t line = 1;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (line != 3) text += static_cast<char>(bytes[i]);
    if (bytes[i] == '\n' && ++line == 3) text += std::string(5000, 'u') + "\n";  // the glyph of c
  }
  WriteText(dir / "src" / "glyphs.txt", text);
  const ToolRun run = Tool(dir, "pack " + Quote(dir / "src") + " " + Quote(dir / "game"));
  EXPECT_EQ(run.status, 5) << run.errors;
  EXPECT_NE(run.errors.find("glyphs.txt:3: the glyph of 'c' is 5000 bytes long; a letter is at most 4096"),
            std::string::npos)
      << run.errors;
  // The message gives the glyph's length, not its text, so it stays far below 5000 bytes.
  EXPECT_LT(run.errors.size(), 300u);
}

// File names and attribute values are the user's or anyone's: on standard error they stay one
// line, hold no control character that a terminal would act on, and have a bounded length.
TEST(HostileFilesTest, OutsideTextInAMessageIsPrintableAndBounded) {
  ScratchDir dir;
  ASSERT_EQ(Tool(dir, "pack " + Quote(kDemo) + " " + Quote(dir / "game")).status, 0);
  // Rooms unpacked as tmx have XML attributes, which the last case needs; the tile cases use the
  // same folder.
  ASSERT_EQ(Tool(dir, "unpack --rooms tmx " + Quote(dir / "game") + " " + Quote(dir / "tmx")).status, 0);
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;  // of a copy of the source folder
    const char* why;
  };
  // The copied tile is valid, so its name is the only fault pack can find.
  const auto strayTile = [](const std::string& name) {
    return [name](const fs::path& src) { fs::copy(src / "tiles/ega/record-01.txt", src / "tiles/ega" / name); };
  };
  const Case cases[] = {
      {"a terminal escape in a tile's name", strayTile("record-05\x1b[2K\rpacked fine.txt"), "\\x1b[2K\\x0dpacked"},
      {"a newline in a tile's name", strayTile("record\n-05.txt"), "record\\x0a-05.txt"},
      {"a megabyte attribute",
       [](const fs::path& src) {
         const auto bytes = ReadBytes(src / "rooms/room-01.tmx");
         std::string text(bytes.begin(), bytes.end());
         // The text searched for is 11 characters long, the count replaced below. If it is
         // missing, the assertion leaves only this function, and the checks on the run then fail
         // too.
         const std::size_t at = text.find(" width=\"16\"");
         ASSERT_NE(at, std::string::npos);
         text.replace(at, 11, " width=\"" + std::string(1 << 20, '7') + "\"");
         WriteText(src / "rooms/room-01.tmx", text);
       },
       "777..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir work;
    fs::copy(dir / "tmx", work / "src", fs::copy_options::recursive);
    c.change(work / "src");
    const ToolRun run = Tool(work, "pack " + Quote(work / "src") + " " + Quote(work / "out"));
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.errors.rfind("failure 5: ", 0), 0u) << run.errors.substr(0, 300);
    EXPECT_NE(run.errors.find(c.why), std::string::npos) << run.errors.substr(0, 300);
    // "failure 5: " and the newline take 12 bytes, which fit in the 20 allowed beyond the message.
    EXPECT_LE(run.errors.size(), kLongestMessage + 20);
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors.substr(0, 300);
    // The last character is left out, being the one newline just counted. Without the cast, bytes
    // from 0x80 up could be negative as char and pass for control characters.
    EXPECT_TRUE(std::none_of(run.errors.begin(), run.errors.end() - 1,
                             [](char b) { return static_cast<unsigned char>(b) < 0x20 || b == 0x7f; }));
    EXPECT_FALSE(fs::exists(work / "out"));
  }
}

// Some Windows editors start UTF-8 text with a byte-order mark: it is no part of the text.
TEST(HostileFilesTest, AByteOrderMarkBeforeASourceIsSkipped) {
  ScratchDir dir;
  fs::copy(kDemo, dir / "src", fs::copy_options::recursive);
  for (const char* source : {"rooms/room-04.txt", "rooms/legend.txt", "glyphs.txt", "tiles/ega/record-01.txt"}) {
    // The bytes are taken from the untouched demo and the marked text is written to the copy. The
    // same demo packed without marks gives the files to compare with.
    auto bytes = ReadBytes(kDemo / source);
    bytes.insert(bytes.begin(), {0xEF, 0xBB, 0xBF});
    WriteBytes(dir / "src" / source, bytes);
  }
  ASSERT_EQ(Tool(dir, "pack " + Quote(kDemo) + " " + Quote(dir / "plain")).status, 0);
  const ToolRun run = Tool(dir, "pack " + Quote(dir / "src") + " " + Quote(dir / "marked"));
  ASSERT_EQ(run.status, 0) << run.errors;
  for (const char* name : kGameFiles) EXPECT_TRUE(FilesEqual(dir / "plain" / name, dir / "marked" / name)) << name;
}

// Ctrl+C or SIGTERM end a run at once, and the file it was writing goes with it.
TEST(HostileFilesTest, AnInterruptRemovesTheFileBeingWritten) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    ScratchDir dir;
    // The signal has to end a whole process, so a child takes it and the test process lives on to
    // look at what is left.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The handler must be in place before the file is begun, or the signal would end the child
      // with the temporary still there.
      RemoveTemporariesOnInterrupt();
      PendingFile file(dir / "picture.png");
      file.Write(std::vector<std::uint8_t>(1000, 1));
      // raise returns only after a handler has run. If the child survives, _exit(0) ends it
      // without destructors, so it cannot tidy up the file or the scratch folder itself, and the
      // parent sees a normal exit.
      std::raise(signal);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must have died of the signal itself, not exited with a code of its own, so that a
    // calling shell can tell it was interrupted.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

TEST(HostileFilesTest, ReplayEndsAtSigtermInTheMiddleOfItsKeys) {
  ScratchDir dir;
  ASSERT_EQ(Tool(dir, "pack " + Quote(kDemo) + " " + Quote(dir / "game")).status, 0);
  fs::create_directory(dir / "out");
  // An hour of virtual time on the title takes the replay a second or more: the signal comes first.
  const CommandResult result =
      RunCommand("timeout 60 " + std::string(VORN_TOOL) + " replay --game " + Quote(dir / "game") +
                 " --keys wait:1800,a,wait:1799 --out " + Quote(dir / "out" / "shot.png") +
                 " & pid=$!; sleep 0.3; kill -TERM $pid; wait $pid; echo $?");
  EXPECT_EQ(result.output, "143\n");
  // Neither shot.png nor a part of it may remain. The picture has a folder of its own because the
  // packed game lies in `dir`.
  EXPECT_TRUE(fs::is_empty(dir / "out"));
}

}  // namespace
}  // namespace vorn::test
