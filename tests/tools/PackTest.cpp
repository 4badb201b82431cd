// pack and unpack on whole folders: the demo, generated game directories, bad sources and damaged
// games.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <random>
#include <set>

#include "data/GameCodec.h"
#include "display/Failure.h"
#include "support/TestSupport.h"
#include "text/Strokes.h"
#include "tools/commands/Commands.h"
#include "tools/files/Commit.h"
#include "tools/files/FileAccess.h"
#include "tools/formats/SourceFormats.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

const fs::path kDemo = fs::path(VORN_SOURCE_DIR) / "demo";
// Some tests pair these names with other lists by index, so the order matters as well as the
// spelling.
constexpr std::array<std::string_view, 5> kGameFiles{"VORN.ROO", "VORN.EGA", "VORN.CGA", "VORN.TIT", "vorn.dat"};

// An empty result means that no Failure was thrown. Exceptions of other types are not caught and
// end the test.
std::string FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "";
}

// Tests that spoil a source work on such a copy, so the demo in the source tree stays as it is for
// the others.
void CopyDemo(const fs::path& to) { fs::copy(kDemo, to, fs::copy_options::recursive); }

int Unpack(const fs::path& game, const fs::path& out) {
  // The capture lasts until GetCapturedStdout is called, which a throw from RunUnpack would skip.
  // Tests that expect a failure therefore call RunUnpack or RunPack themselves inside FailureOf.
  testing::internal::CaptureStdout();
  const int status = RunUnpack({game, out});
  testing::internal::GetCapturedStdout();
  return status;
}
void Pack(const fs::path& source, const fs::path& out) {
  testing::internal::CaptureStdout();
  RunPack({source, out});
  testing::internal::GetCapturedStdout();
}

// Looks the files up by the exact names in kGameFiles, so both folders must use the standard
// spelling.
void ExpectSameGameFiles(const fs::path& a, const fs::path& b) {
  for (const std::string_view name : kGameFiles) {
    EXPECT_EQ(test::ReadBytes(a / name), test::ReadBytes(b / name)) << name;
  }
}

// ---- Bad sources ---------------------------------------------------------------------------------

struct BadSource {
  const char* file;      // relative to the source folder
  std::string contents;  // replaces the file
  const char* message;   // expected in the failure, after the folder
};

std::string Rows(int count, const std::string& row) {
  std::string text;
  for (int i = 0; i < count; ++i) text += row + "\n";
  return text;
}

TEST(PackTest, BadSourcesNameFileLineAndColumnAndWriteNothing) {
  const std::string wall = "################";
  // Lines and columns count from 1. With three good rows and then one of 15 cells, the failure is
  // at 4:16, the first cell that is missing. In "#.....Q" the bad letter is at column 7. A file
  // with too few rows is reported at the line where the next row should begin.
  const std::vector<BadSource> cases{
      {"rooms/room-03.txt", Rows(3, wall) + "###############\n" + Rows(8, wall),
       "rooms/room-03.txt:4:16: the row ends after 15 cells"},
      {"rooms/room-03.txt", Rows(4, wall) + "#.....Q.........\n" + Rows(7, wall),
       "rooms/room-03.txt:5:7: 'Q' is neither"},
      {"rooms/room-03.txt", Rows(11, wall), "rooms/room-03.txt:12: the map ends after 11 rows"},
      {"rooms/legend.txt", "# 1 wall\n. zero\n", "rooms/legend.txt:2:3: the tile code must be a whole number"},
      {"tiles/cga/record-13.txt", Rows(2, "3333333333333333") + "333333533333333\n" + Rows(13, "3333333333333333"),
       "tiles/cga/record-13.txt:3:16: the row has 15 pixels"},
      {"tiles/cga/record-13.txt", Rows(2, "3333333333333333") + "3333335333333333\n" + Rows(13, "3333333333333333"),
       "tiles/cga/record-13.txt:3:7: colour 5 is above 3"},
      {"tiles/ega/record-13.txt", Rows(15, "ffffffffffffffff"), "tiles/ega/record-13.txt:16: the tile has 15 rows"},
      {"tiles/ega/record-3.txt", Rows(16, "ffffffffffffffff"), "tiles/ega/record-3.txt: not a tile picture"},
      {"glyphs.txt", Rows(6, "r4") + "r4x2\n" + Rows(19, "r4"),
       "glyphs.txt:7: the glyph of 'g' is not a valid stroke string"},
      {"glyphs.txt", Rows(6, "r4") + "bm+1,+1\n" + Rows(19, "r4"),
       "glyphs.txt:7:5: a glyph that holds a comma must be"},
      {"glyphs.txt", Rows(25, "r4"), "glyphs.txt: 25 lines"},
      {"title.txt", Rows(199, std::string(320, '.')), "title.txt:200: the picture has 199 rows"},
      {"kept.txt", "VORN.ROO bytes 018a 010203\n", "VORN.ROO bytes at 018a cover byte 018b"},
  };
  for (const BadSource& bad : cases) {
    // A new folder for each case, so that a bad file does not stay behind and cause the next
    // case's failure.
    ScratchDir dir;
    CopyDemo(dir / "src");
    test::WriteText(dir / "src" / bad.file, bad.contents);
    const std::string message = FailureOf([&] { RunPack({dir / "src", dir / "out"}); });
    EXPECT_NE(message.find(bad.message), std::string::npos) << bad.file << ": " << message;
    // Both outcomes are accepted: pack may fail before or after it makes the output folder, but
    // nothing may be in it.
    EXPECT_TRUE(!fs::exists(dir / "out") || fs::is_empty(dir / "out")) << bad.file;
  }
}

TEST(PackTest, MissingSourcesAreNamed) {
  for (const char* missing : {"rooms/room-25.txt", "rooms/legend.txt", "glyphs.txt", "title.txt", "tiles/cga"}) {
    ScratchDir dir;
    CopyDemo(dir / "src");
    // remove_all because the list holds single files and one whole folder, tiles/cga.
    fs::remove_all(dir / "src" / missing);
    const std::string message = FailureOf([&] { RunPack({dir / "src", dir / "out"}); });
    EXPECT_NE(message.find(missing), std::string::npos) << message;
  }
}

TEST(PackTest, AFailedPackLeavesEarlierGameFilesAlone) {
  ScratchDir dir;
  CopyDemo(dir / "src");
  Pack(dir / "src", dir / "out");
  const auto before = test::ReadBytes(dir / "out" / "VORN.ROO");
  // A source that is read before anything is written makes the second pack fail while a complete
  // game lies in the output folder.
  test::WriteText(dir / "src" / "rooms" / "room-01.txt", "short\n");
  EXPECT_FALSE(FailureOf([&] { RunPack({dir / "src", dir / "out"}); }).empty());
  EXPECT_EQ(test::ReadBytes(dir / "out" / "VORN.ROO"), before);
  // The count shows that no game file has vanished and that no temporary file was added.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()),
            static_cast<std::ptrdiff_t>(GameFileTable.size()));
}

TEST(PackTest, AFolderUnderAGameFileNameReplacesNothing) {
  ScratchDir dir;
  CopyDemo(dir / "src");
  Pack(dir / "src", dir / "out");
  const auto before = test::ReadBytes(dir / "out" / "VORN.ROO");
  fs::remove(dir / "out" / "VORN.TIT");
  // A folder cannot be replaced by a file. VORN.ROO could be, so comparing it afterwards shows
  // that pack checks all its targets before it replaces the first.
  fs::create_directory(dir / "out" / "VORN.TIT");
  EXPECT_EQ(test::FailureCodeOf([&] { RunPack({dir / "src", dir / "out"}); }), 75);
  EXPECT_EQ(test::ReadBytes(dir / "out" / "VORN.ROO"), before);
  // The folder counts as one entry, so the number is the same as after the good pack.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()),
            static_cast<std::ptrdiff_t>(GameFileTable.size()));
}

// Readers find the game files in any case of letters; pack replaces the ones they find, so that
// the folder holds one game, as it would on a disk that does not tell the cases apart.
TEST(PackTest, GameFilesInAnotherCaseAreReplacedUnderTheirOwnSpelling) {
  ScratchDir dir;
  CopyDemo(dir / "src");
  Pack(dir / "src", dir / "fresh");
  Pack(dir / "src", dir / "out");
  // In the order of kGameFiles, since the loops pair them by index. VORN.CGA keeps its usual
  // spelling, as the case where nothing differs.
  const std::string spellings[] = {"vorn.roo", "Vorn.Ega", "VORN.CGA", "vorn.tit", "VORN.DAT"};
  for (std::size_t i = 0; i < kGameFiles.size(); ++i) {
    fs::rename(dir / "out" / kGameFiles[i], dir / "out" / spellings[i]);
    // The old text makes sure that each file was really rewritten: a pack that left one alone
    // would fail the byte comparison with the fresh folder.
    test::WriteText(dir / "out" / spellings[i], "an old game");
  }
  Pack(dir / "src", dir / "out");
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "out")) names.insert(entry.path().filename().string());
  // Five names and no more: a file written under the standard name beside the old spelling would
  // make a sixth.
  EXPECT_EQ(names, std::set<std::string>(std::begin(spellings), std::end(spellings)));
  for (std::size_t i = 0; i < kGameFiles.size(); ++i) {
    EXPECT_EQ(test::ReadBytes(dir / "out" / spellings[i]), test::ReadBytes(dir / "fresh" / kGameFiles[i]))
        << spellings[i];
  }
}

TEST(PackTest, ALinkUnderATemporaryOrFinalNameIsNeverWrittenThrough) {
  ScratchDir dir;
  test::WriteText(dir / "victim", "mine");
  fs::create_directories(dir / "out");
  // Links where an older pack put its temporary files, and under a final name.
  fs::create_symlink(dir / "victim", dir / "out" / ".VORN.ROO.pack-tmp");
  // If pack opened this name for writing, the system would follow the link and the new EGA tiles
  // would land in the victim file.
  fs::create_symlink(dir / "victim", dir / "out" / "VORN.EGA");
  Pack(kDemo, dir / "out");
  EXPECT_EQ(test::ReadBytes(dir / "victim"), std::vector<std::uint8_t>({'m', 'i', 'n', 'e'}));
  // symlink_status looks at the entry itself and does not follow it. The link must have been
  // replaced by a file, and not just left alone.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "out" / "VORN.EGA")));
}

// A folder held by another run: readers wait for a writer, writers for readers and writers, and
// give up after the lock's wait, having written nothing. Here the other run is a lock of the test's
// own and the wait is short.
TEST(PackTest, ReadersAndWritersOfAFolderWaitForEachOther) {
  ScratchDir dir;
  CopyDemo(dir / "src");
  Pack(dir / "src", dir / "game");
  struct Case {
    const char* what;
    const char* held;  // the folder locked
    int kind;          // LOCK_SH or LOCK_EX
    std::function<void()> run;
    // For a folder that the test has to create in order to lock it, this names something inside:
    // out itself exists, so out/rooms is checked.
    const char* made;  // what must not exist afterwards
  };
  const Case cases[] = {
      {"unpack while a pack commits into the game", "game", LOCK_EX,
       [&] {
         RunUnpack({dir / "game", dir / "out"});
       },
       "out"},
      {"unpack into a folder another unpack writes", "out", LOCK_EX,
       [&] {
         RunUnpack({dir / "game", dir / "out"});
       },
       "out/rooms"},
      {"pack while an unpack writes its sources", "src", LOCK_EX,
       [&] {
         RunPack({dir / "src", dir / "other"});
       },
       "other"},
      {"pack into a game that is being read", "game", LOCK_SH,
       [&] {
         RunPack({dir / "src", dir / "game"});
       },
       "game/.vornlens-commit"},
  };
  // The seam is shared by the whole process, so the short wait applies to each run below until it
  // is reset after the loop.
  TestCommitSeam().lockWaitSeconds = 0.1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Needed for out, which no earlier step makes; the other folders exist already and are left as
    // they are.
    fs::create_directories(dir / c.held);
    const int fd = ::open((dir / c.held).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // flock belongs to the open file description and not to the process. The run below opens the
    // folder anew and so meets this lock although it is in the same process.
    ASSERT_EQ(::flock(fd, c.kind), 0);
    const std::string message = FailureOf(c.run);
    ::close(fd);
    EXPECT_NE(message.find("another run of vornlens-tool is writing into this folder"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(dir / c.made));
    // The case that locks out leaves the folder behind, so it is cleared before the next case.
    fs::remove_all(dir / "out");
  }
  // Puts the default wait back for the tests that run later in this process.
  TestCommitSeam() = {};
}

// Two unpacks into one new folder, started together, over and over: one writes it, the other
// fails, and the folder holds one whole unpack.
TEST(PackTest, OfTwoUnpacksIntoOneNewFolderOneFails) {
  ScratchDir dir;
  Pack(kDemo, dir / "game");
  // An unpack without competition gives the list of names that the winner of each round must
  // match.
  ASSERT_EQ(Unpack(dir / "game", dir / "alone"), 0);
  for (int round = 0; round < 5; ++round) {
    // Each round takes a folder that does not exist yet, so the two runs also compete to create
    // it.
    const fs::path out = dir / ("out-" + std::to_string(round));
    const std::string unpack =
        std::string(VORN_TOOL) + " unpack '" + (dir / "game").string() + "' '" + out.string() + "'";
    // Both runs go to the background and wait holds the shell until they are done. Their own
    // output is dropped, so the shell prints just the two exit statuses.
    const test::CommandResult both = test::RunCommand("(" + unpack + " >/dev/null 2>&1; echo $?) & (" + unpack +
                                                      " >/dev/null 2>&1; echo $?) & wait");
    std::string statuses = both.output;
    std::erase(statuses, '\n');
    // Either run may finish first. Sorted and without line ends, one success and one failure with
    // status 5 read "05" in both orders.
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, "05") << "round " << round;
    const auto listing = [](const fs::path& top) {
      std::set<std::string> names;
      for (const auto& entry : fs::recursive_directory_iterator(top)) names.insert(fs::relative(entry.path(), top));
      return names;
    };
    // The names are relative to each top folder so that they can be compared. A mixture of two
    // unpacks, or a leftover of the loser, would change the set.
    EXPECT_EQ(listing(out), listing(dir / "alone")) << "round " << round;
  }
}

// Every source file is opened once per pack, however often it is named: the 25 maps share one
// tileset, and a map may name it again and again (under other first gids, as Tiled writes a second
// tileset).
TEST(PackTest, EachSourceFileIsReadOncePerRun) {
  ScratchDir dir;
  Pack(kDemo, dir / "game");
  UnpackOptions unpack{dir / "game", dir / "src"};
  // Maps in Tiled's form refer to a tileset file instead of holding the tiles themselves, which
  // gives the shared file this test needs.
  unpack.roomsAsTiledMaps = true;
  unpack.tilesAsPng = true;
  testing::internal::CaptureStdout();
  ASSERT_EQ(RunUnpack(unpack), 0);
  testing::internal::GetCapturedStdout();
  const fs::path map = dir / "src" / "rooms" / "room-01.tmx";
  const auto bytes = test::ReadBytes(map);
  std::string text(bytes.begin(), bytes.end());
  std::string mentions;
  // The first gids run from 1000 to 20900 in steps of 100, so the 200 added entries do not share a
  // number.
  for (int k = 0; k < 200; ++k)
    mentions += " <tileset firstgid=\"" + std::to_string(1000 + 100 * k) + "\" source=\"tiles.tsx\"/>\n";
  // The new entries go in front of the first layer, where a Tiled map lists its tilesets.
  const std::size_t layer = text.find(" <layer");
  ASSERT_NE(layer, std::string::npos);
  text.insert(layer, mentions);
  test::WriteText(map, text);

  // Non-blocking, so that the read loop below ends when the queue is empty instead of waiting for
  // another event.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  std::map<int, fs::path> folders;
  // inotify does not watch subfolders, so each folder with sources gets a watch of its own. The
  // watches are set after the map was edited, which keeps the test's own opens out of the count.
  for (const char* folder : {"", "rooms", "tiles/ega", "tiles/cga"}) {
    const fs::path path = dir / "src" / folder;
    // An event carries just the watch number and the name in the folder; this table turns the
    // number back into a path.
    folders[::inotify_add_watch(watch, path.c_str(), IN_OPEN)] = path;
  }
  Pack(dir / "src", dir / "again");
  std::map<fs::path, int> opens;
  alignas(inotify_event) char buffer[65536];
  for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Opening a folder is reported as well, with IN_ISDIR, and an event without a name concerns
      // the watched folder itself. Neither is the reading of a source file.
      if (event->len > 0 && !(event->mask & IN_ISDIR)) ++opens[folders[event->wd] / event->name];
      // Events vary in size: the fixed part is followed by len bytes for the name and its padding,
      // and the next event starts after both.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watch);
  // Asked for by name because operator[] gives 0 for a path that was never opened. The loop below
  // sees recorded paths and could not notice a missing one.
  EXPECT_EQ(opens[dir / "src" / "rooms" / "tiles.tsx"], 1);
  for (const auto& [path, count] : opens) EXPECT_EQ(count, 1) << path;
  // The 200 further mentions must not change the result either.
  ExpectSameGameFiles(dir / "game", dir / "again");
}

// ---- Round trips ---------------------------------------------------------------------------------

TEST(PackTest, DemoUnpacksToItsOwnSourcesAndPacksBackTheSameBytes) {
  ScratchDir dir;
  Pack(kDemo, dir / "game");
  ASSERT_EQ(Unpack(dir / "game", dir / "src"), 0);
  for (const char* source : {"rooms/legend.txt", "glyphs.txt"}) {
    EXPECT_EQ(test::ReadBytes(dir / "src" / source), test::ReadBytes(kDemo / source)) << source;
  }
  for (int room = 1; room <= 25; ++room) {
    char name[32];
    std::snprintf(name, sizeof name, "rooms/room-%02d.txt", room);
    EXPECT_EQ(test::ReadBytes(dir / "src" / name), test::ReadBytes(kDemo / name)) << name;
  }
  for (const fs::directory_entry& tile : fs::recursive_directory_iterator(kDemo / "tiles")) {
    // The iterator also returns the folders ega and cga, which have no bytes to compare.
    if (!tile.is_regular_file()) continue;
    const fs::path relative = fs::relative(tile.path(), kDemo);
    EXPECT_EQ(test::ReadBytes(dir / "src" / relative), test::ReadBytes(tile.path())) << relative;
  }
  // Each byte of a game packed from plain sources follows from them, so unpack has nothing to
  // keep.
  EXPECT_FALSE(fs::exists(dir / "src" / "kept.txt"));
  Pack(dir / "src", dir / "again");
  ExpectSameGameFiles(dir / "game", dir / "again");
}

// A game directory of random bytes wherever the viewer reads none, odd lengths, odd headers.
void WriteGeneratedGame(const fs::path& game, unsigned seed) {
  std::mt19937 random(seed);
  const auto bytes = [&](std::size_t count) { return test::RandomBytes(random, count); };
  test::GameImages images;
  images.roomSegment = 0x1234;
  images.sheetSegment = 0x5000;
  images.afterSheet = {0x1A};
  // Rooms: random words everywhere, codes drawn from a few values so some rooms hold unlisted ones.
  images.rooms = bytes(10036 + random() % 40);
  for (std::size_t at = 388; at + 1 < images.rooms.size(); at += 2) {
    // The offsets 772, 1158 and so on start a block. Offset 386 is not met because the loop begins
    // at 388, the first code of room 1.
    if ((at - 386) % 386 == 0) continue;  // the unused first words keep their noise
    // Gives -3 to 16, so negative codes and codes past the legend occur. They are stored low byte
    // first: -3 becomes FD FF.
    const int code = static_cast<int>(random() % 20) - 3;
    images.rooms[at] = static_cast<std::uint8_t>(code);
    images.rooms[at + 1] = static_cast<std::uint8_t>(code >> 8);
  }
  // Tile sheets: 16 x 16 blocks in some records, noise in the others and in every tail.
  for (const auto& [sheet, widthBits, count] :
       {std::tuple{&images.egaSheet, 16, 23}, std::tuple{&images.cgaSheet, 32, 17}}) {
    *sheet = bytes(138 * count - 20);  // the last record cut short
    // Records with even numbers get the header of a block, width in bits and then height, as two
    // words with the low byte first. Both counts are odd, so the last record, cut short by 20
    // bytes, gets one too.
    for (int record = 0; record < count; record += 2) {
      (*sheet)[138 * record] = static_cast<std::uint8_t>(widthBits);
      (*sheet)[138 * record + 1] = 0;
      (*sheet)[138 * record + 2] = 16;
      (*sheet)[138 * record + 3] = 0;
    }
  }
  images.title = bytes(16384);
  // Glyphs with needless quotes, blanks, LF-only joins and text after the 26th item.
  images.glyphs = "\"r4\"\r\n  d2 , u2\r\nbr\n6\r\n";
  // The text above holds four items: r4, d2, u2 and the one joined over a bare line feed. The loop
  // adds 22 to reach 26, and what follows is past the last letter.
  for (int i = 4; i < 26; ++i) images.glyphs += "r" + std::to_string(i) + "\r\n";
  images.glyphs += "more,items\r\n\x1a junk";
  test::WriteGame(game, images);
}

TEST(PackTest, GeneratedGamesSurviveUnpackAndPackByteForByte) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    ScratchDir dir;
    WriteGeneratedGame(dir / "game", seed);
    ASSERT_EQ(Unpack(dir / "game", dir / "src"), 0);
    // The random bytes cannot be rebuilt from the sources alone. Without kept.txt the comparison
    // below could not succeed.
    EXPECT_TRUE(fs::exists(dir / "src" / "kept.txt"));
    Pack(dir / "src", dir / "again");
    ExpectSameGameFiles(dir / "game", dir / "again");
  }
}

TEST(PackTest, EditedSourcesTakeEffectOverKeptBytes) {
  ScratchDir dir;
  WriteGeneratedGame(dir / "game", 9);
  ASSERT_EQ(Unpack(dir / "game", dir / "src"), 0);
  // The game has noise and odd codes in this room, and the glyph file has needless quotes. Both
  // sources are replaced by plain ones while kept.txt stays from the first unpack.
  test::WriteText(dir / "src" / "rooms" / "room-01.txt", Rows(12, "################"));
  test::WriteText(dir / "src" / "glyphs.txt", Rows(26, "r4br2"));
  Pack(dir / "src", dir / "again");
  const auto rooms = test::ReadBytes(dir / "again" / "VORN.ROO");
  const auto original = test::ReadBytes(dir / "game" / "VORN.ROO");
  // File offsets are 7 more than offsets in the room data, for the header in front. The unused
  // word of room 1 at 386 is thus at 393, and its first code at 388 is at 395.
  EXPECT_EQ(rooms[393], original[393]);  // the kept unused word
  // The new wall is code 1, low byte first, and takes the place of the random code that stood
  // here.
  EXPECT_EQ(rooms[395], 1);
  EXPECT_EQ(rooms[396], 0);
  const auto glyphs = test::ReadBytes(dir / "again" / "vorn.dat");
  // The first letter was "r4" in quotes. No quote may come back from the kept text, which
  // described the old glyph.
  EXPECT_EQ(std::string(glyphs.begin(), glyphs.begin() + 7), "r4br2\r\n");
}

TEST(PackTest, UnpackReportsEveryUnreadableFileAndGoesOn) {
  ScratchDir dir;
  Pack(kDemo, dir / "game");
  fs::remove(dir / "game" / "VORN.EGA");
  auto title = test::ReadBytes(dir / "game" / "VORN.TIT");
  // Three kinds of damage in one game: a missing file, a title cut to 1000 bytes and a glyph file
  // with 2 of its 26 items.
  title.resize(1000);
  test::WriteBytes(dir / "game" / "VORN.TIT", title);
  test::WriteText(dir / "game" / "vorn.dat", "r4\r\nd4\r\n");
  testing::internal::CaptureStderr();
  const int status = Unpack(dir / "game", dir / "src");
  const std::string report = testing::internal::GetCapturedStderr();
  // The status tells of the failures without an exception, so the files that could be read are
  // still unpacked.
  EXPECT_EQ(status, 1);
  // One line each, in the one form of a failure: the code, the file, why.
  for (const auto& [code, name] : {std::pair{53, "VORN.EGA"}, std::pair{54, "VORN.TIT"}, std::pair{62, "vorn.dat"}}) {
    EXPECT_NE(report.find("failure " + std::to_string(code) + ": " + (dir / "game" / name).string() + ": "),
              std::string::npos)
        << report;
  }
  // Exactly three lines: the files that were read well report nothing, and no failure is told
  // twice.
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 3) << report;
  EXPECT_TRUE(fs::exists(dir / "src" / "rooms" / "room-25.txt"));
  EXPECT_TRUE(fs::exists(dir / "src" / "tiles" / "cga" / "record-13.txt"));
  // A kind of file that could not be read leaves no empty folder, which a later pack might take
  // for a source.
  EXPECT_FALSE(fs::exists(dir / "src" / "tiles" / "ega"));
}

TEST(PackTest, UnpackRefusesAFolderThatHoldsFiles) {
  ScratchDir dir;
  Pack(kDemo, dir / "game");
  fs::create_directories(dir / "src");
  test::WriteText(dir / "src" / "notes.txt", "mine");
  EXPECT_NE(FailureOf([&] { RunUnpack({dir / "game", dir / "src"}); }).find("not empty"), std::string::npos);
}

// ---- The demo is worth looking at ----------------------------------------------------------------

GameContents ReadDemoContents() {
  // The legend comes first because the room maps are parsed with it. Tiles are not read, so their
  // part of the contents stays as it was constructed.
  const Legend legend = ParseLegend(SplitSourceText("legend.txt", ReadFileText(kDemo / "rooms/legend.txt")));
  GameContents contents;
  for (int room = 1; room <= 25; ++room) {
    char name[32];
    std::snprintf(name, sizeof name, "rooms/room-%02d.txt", room);
    contents.rooms[static_cast<std::size_t>(room - 1)] =
        ParseRoomMap(SplitSourceText(name, ReadFileText(kDemo / name)), legend);
  }
  contents.glyphs = ParseGlyphLines(SplitSourceText("glyphs.txt", ReadFileText(kDemo / "glyphs.txt")));
  contents.title = ParseTitleGrid(SplitSourceText("title.txt", ReadFileText(kDemo / "title.txt")));
  return contents;
}

// Cells (column, row) of each room's markers: the way in first, then the way on.
const std::array<std::vector<std::pair<int, int>>, 25> kMarkerCells{{
    {{7, 1}, {0, 1}},  {{0, 7}, {0, 1}},   {{3, 3}, {15, 10}}, {{0, 5}, {5, 0}},   {{0, 1}, {15, 9}},
    {{0, 1}, {15, 1}}, {{15, 6}, {0, 7}},  {{0, 1}, {3, 5}},   {{13, 0}, {8, 11}}, {{2, 11}, {1, 0}},
    {{5, 0}, {15, 8}}, {{0, 3}, {15, 3}},  {{0, 1}, {15, 5}},  {{1, 0}, {9, 11}},  {{0, 2}, {7, 11}},
    {{7, 1}, {7, 0}},  {{7, 10}, {12, 0}}, {{7, 10}, {7, 0}},  {{15, 1}, {0, 10}}, {{15, 1}, {0, 3}},
    {{15, 5}, {0, 1}}, {{15, 10}, {7, 0}}, {{0, 1}, {15, 4}},  {{0, 5}, {9, 0}},   {{1, 10}, {15, 5}, {15, 6}},
}};

// Codes one can walk on: floor, door, moss, chest, walk-through wall, gold.
bool IsWalkable(std::int16_t code) {
  // Codes that are not listed block the way, 8 among them, which the test below counts for the
  // hidden rooms.
  return code == 0 || code == 2 || code == 4 || code == 6 || code == 9 || code == 11 || code == 12;
}

TEST(PackTest, DemoRoomsUseEveryCodeAndLeadFromTheWayInToTheWayOn) {
  const GameContents contents = ReadDemoContents();
  std::set<int> codes;
  int hiddenRooms = 0;
  int walkThroughRooms = 0;
  for (std::size_t room = 0; room < 25; ++room) {
    const RoomGrid& grid = contents.rooms[room];
    codes.insert(grid.begin(), grid.end());
    // The comparison adds 1 or 0, so this counts rooms that hold the code and not the cells in
    // them.
    hiddenRooms += std::count(grid.begin(), grid.end(), 8) > 0;
    walkThroughRooms += std::count(grid.begin(), grid.end(), 9) > 0;
    auto at = [&](int c, int r) { return grid[static_cast<std::size_t>(r * 16 + c)]; };
    // The search starts from the first marker and spreads over walkable cells. The start is
    // entered without a test, which is why the markers are checked for being walkable further
    // down.
    std::set<std::pair<int, int>> reached{kMarkerCells[room][0]};
    std::vector<std::pair<int, int>> todo{kMarkerCells[room][0]};
    while (!todo.empty()) {
      const auto [c, r] = todo.back();
      todo.pop_back();
      for (const auto& [dc, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const std::pair next{c + dc, r + dr};
        // The map has 16 columns and 12 rows, and steps off the edge are dropped before the grid
        // is indexed.
        if (next.first < 0 || next.first > 15 || next.second < 0 || next.second > 11) continue;
        // insert tells whether the cell is new, so a cell enters the list once at most and the
        // search ends. The walkable test stands first, or walls would be marked as reached.
        if (IsWalkable(at(next.first, next.second)) && reached.insert(next).second) todo.push_back(next);
      }
    }
    for (const auto& [c, r] : kMarkerCells[room]) {
      EXPECT_TRUE(IsWalkable(at(c, r))) << "room " << room + 1 << " marker at " << c << "," << r;
      EXPECT_TRUE(reached.contains({c, r})) << "room " << room + 1 << " cannot reach " << c << "," << r;
    }
  }
  // Collected over all 25 rooms; a single room need not show every code.
  for (int code = 1; code <= 12; ++code) EXPECT_TRUE(codes.contains(code)) << code;
  EXPECT_GE(hiddenRooms, 4);
  EXPECT_GE(walkThroughRooms, 4);
}

// Drawing work, counted by the interpreter, bounds a new letter: a few fills over the page at the
// title's scale are refused (the demo's letters are far below the bound), while a letter that
// unpack read from a game comes back as it was, whatever it costs.
TEST(PackTest, ALetterOfTooMuchDrawingWorkIsRefused) {
  const GameContents contents = ReadDemoContents();
  std::uint64_t most = 0;
  for (const std::string& glyph : contents.glyphs) {
    // The work is measured at each scale in the list, since a filled area grows with the square of
    // the scale.
    for (const std::uint8_t scale : kGlyphScales) most = std::max(most, GlyphWork(glyph, scale));
  }
  EXPECT_LT(most, kMostGlyphWork / 100);
  std::cout << "the demo's costliest letter: " << most << " steps of drawing work\n";

  struct Case {
    const char* what;
    std::string letter;
    const char* why;  // empty: packed
  };
  // Fills in turn of colours 1 and 2 up to border 3: each repaints all it reaches.
  const auto fills = [](int count) {
    // Neighbouring fills must differ in colour: a second fill with the same one would find its
    // area already painted and cost little. Three fills give p2,3 p1,3 p2,3.
    std::string text;
    for (int k = 0; k < count; ++k) text += k % 2 ? "p1,3" : "p2,3";
    return text;
  };
  // The box is drawn in colour 3, the border at which the fills stop, and bf1 moves the pen inside
  // without drawing. At scale 4 a thousand fills cover 1000 x 9 pixels, at scale 15 they cover
  // 1000 x 196, so a test at one scale would let the last case through.
  const Case cases[] = {
      {"lines only, the longest letter", std::string(4096, 'r'), ""},
      {"one fill of the whole page", "p1,3", ""},
      {"forty fills inside a box of its own", "c3r4d4l4u4bf1" + fills(40), ""},
      {"forty fills of the whole page", fills(40),
       "the glyph of 'd' takes more than 200000 steps of drawing work at scale 4"},
      // A 3 x 3 inside at scale 4, 14 x 14 at scale 15.
      {"a thousand fills inside a box, costly only when scaled up", "c3r4d4l4u4bf1" + fills(1000),
       "the glyph of 'd' takes more than 200000 steps of drawing work at scale 15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    CopyDemo(dir / "src");
    std::string glyphs;
    const auto lines = test::ReadBytes(kDemo / "glyphs.txt");
    int line = 1;
    // Copies the file except for its fourth line, the letter d. When the third line end is passed,
    // the counter becomes 4 and the new letter goes in; the old line and its line end are then
    // left out.
    for (const std::uint8_t byte : lines) {
      if (line != 4) glyphs += static_cast<char>(byte);
      if (byte == '\n' && ++line == 4) glyphs += "\"" + c.letter + "\"\n";  // quoted: it holds commas
    }
    test::WriteText(dir / "src" / "glyphs.txt", glyphs);
    testing::internal::CaptureStdout();
    // FailureOf catches the failure, so the capture is ended for packed and refused letters alike.
    const std::string message = FailureOf([&] { RunPack({dir / "src", dir / "out"}); });
    testing::internal::GetCapturedStdout();
    if (std::string_view(c.why).empty()) {
      EXPECT_EQ(message, "");
    } else {
      EXPECT_NE(message.find(c.why), std::string::npos) << message;
      // The drawing work must be judged before the output folder is made.
      EXPECT_FALSE(fs::exists(dir / "out"));
    }
  }
}

TEST(PackTest, DemoLettersKeepToTheCellAndEndOnTheNextCorner) {
  const GameContents contents = ReadDemoContents();
  for (std::size_t i = 0; i < 26; ++i) {
    // Scale 4 draws one pixel a unit and scale 8 draws two, so a letter that keeps to its cell at
    // just one of them is found.
    for (const int scale : {4, 8}) {
      Surface surface;
      StrokeState strokes;
      AttachStrokeState(surface, strokes);
      SetDisplayMode(surface, DisplayMode::Cga4);
      // The position and the scale come before the letter in one string, because the letter's
      // strokes are relative to both.
      DrawStrokes(surface, strokes, "bm100,100s" + std::to_string(scale) + contents.glyphs[i]);
      const int unit = scale / 4;
      // A letter advances 6 units: from 100 to 106 at scale 4 and to 112 at scale 8. The pen also
      // has to return to its starting row, or a word would climb or sink.
      EXPECT_EQ(surface.pen.x, 100 + 6 * unit) << static_cast<char>('a' + i);
      EXPECT_EQ(surface.pen.y, 100) << static_cast<char>('a' + i);
      const test::PixelSet lit = test::LitPixels(surface);
      // An empty letter would pass the bounds check below without lighting anything.
      EXPECT_FALSE(lit.empty()) << static_cast<char>('a' + i);
      for (const auto& [x, y] : lit) {
        // The cell is 5 units square, 100 to 104 at scale 4, so column 105 stays dark between two
        // letters. At scale 8 the corners lie at 100 and 108.
        EXPECT_TRUE(x >= 100 && x <= 100 + 4 * unit && y >= 100 && y <= 100 + 4 * unit)
            << static_cast<char>('a' + i) << " lights " << x << "," << y;
      }
    }
  }
}

TEST(PackTest, DemoTitleLeavesTheModeChoiceAreasBlack) {
  const GameContents contents = ReadDemoContents();
  struct Area {
    int x1, y1, x2, y2;
  };
  // The prompt frame, the boxes the mode-choice screen clears, its credit lines and its line art.
  for (const Area& area : {Area{63, 97, 259, 118}, Area{26, 183, 146, 189}, Area{26, 190, 292, 198},
                           Area{137, 52, 196, 57}, Area{145, 33, 273, 48}, Area{147, 59, 233, 65},
                           Area{147, 73, 236, 80}, Area{100, 142, 290, 155}, Area{39, 120, 110, 160}}) {
    // Both ends belong to the area, so the prompt frame covers the columns 63 to 259.
    for (int y = area.y1; y <= area.y2; ++y) {
      for (int x = area.x1; x <= area.x2; ++x) {
        // ASSERT stops at the first lit pixel, where a whole area of them would otherwise fill the
        // report.
        ASSERT_EQ(contents.title[static_cast<std::size_t>(y * 320 + x)], 0) << x << "," << y;
      }
    }
  }
  // A title that is black all over would meet the checks above. More than 5000 of its 64000 pixels
  // must therefore be lit.
  EXPECT_GT(std::count_if(contents.title.begin(), contents.title.end(), [](std::uint8_t c) { return c != 0; }), 5000);
}

}  // namespace
}  // namespace vorn
