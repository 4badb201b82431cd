// link and apply: round trips on the demo and on a generated game, one room, every room and tiles of
// both modes, and the table of broken links, each refused with its sentence and nothing written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/ShareLink.h"
#include "display/Failure.h"
#include "support/TestSupport.h"
#include "tools/commands/Commands.h"
#include "tools/formats/ShareLinks.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

// Carries edits of a game through a share link and back and checks that the intended edits arrive.
// Games are held in memory as the bytes of their files; helpers change a copy and write it to disk
// where a command needs a folder. A link is an address, a version mark and a deflated payload,
// which names its base game by digest and then lists the changes, so it opens only on the base it
// was made for. Broken links are made by altering a good one or by packing hand-written payloads,
// and must leave the target folder unchanged.
const fs::path kDemoGame = fs::path(VORN_BINARY_DIR) / "demo-game";

// Returns a reference into the game, so callers edit the file's bytes in place.
std::vector<std::uint8_t>& File(GameFileBytes& game, GameFileKind kind) { return game[static_cast<std::size_t>(kind)]; }

// Stores the code low byte first: 3 becomes 03 00 and -1 becomes FF FF. Rooms count from 1 and
// cells from 0 to 191. The bytes must already reach that far, since nothing is checked or resized
// here.
void SetCode(GameFileBytes& game, int room, int cell, std::int16_t code) {
  auto& rooms = File(game, GameFileKind::Rooms);
  const std::size_t at = RoomBlockOffset(room) + kRoomCodesOffset + 2 * static_cast<std::size_t>(cell);
  rooms[at] = static_cast<std::uint8_t>(code & 0xFF);
  rooms[at + 1] = static_cast<std::uint8_t>((code >> 8) & 0xFF);
}

void WriteGame(const fs::path& folder, const GameFileBytes& game) {
  fs::create_directories(folder);
  for (const GameFileLayout& layout : GameFileTable) {
    test::WriteBytes(folder / layout.name, game[static_cast<std::size_t>(layout.kind)]);
  }
}

// The edits of the round trips; tiles change the image block of records the base's sheets hold.
struct Edit {
  const char* what;
  std::function<void(GameFileBytes&)> apply;
};
const Edit kEdits[] = {
    {"one room",
     [](GameFileBytes& g) {
       SetCode(g, 9, 0, 3);
       SetCode(g, 9, 100, -1);
     }},
    {"all 25 rooms",
     [](GameFileBytes& g) {
       // The codes run from 0 to 16: room 3, cell 10 gets 30 % 17 = 13. Room 17 gets 0 in every
       // cell, so one room is a single repeated code.
       for (int room = 1; room <= kRoomCount; ++room) {
         for (int cell = 0; cell < 192; ++cell) SetCode(g, room, cell, static_cast<std::int16_t>((room * cell) % 17));
       }
     }},
    {"tiles of both modes",
     [](GameFileBytes& g) {
       // Each offset is 7, then 138 bytes a record, then the byte within the record: record 0 byte
       // 9, record 16 byte 131 and record 2 byte 40. XOR with a nonzero mask changes the byte
       // whatever the base holds, so each line makes a real difference.
       File(g, GameFileKind::EgaTiles)[7 + 4 + 5] ^= 0xFF;
       File(g, GameFileKind::EgaTiles)[7 + 138 * 16 + 131] ^= 0x0F;
       File(g, GameFileKind::CgaTiles)[7 + 138 * 2 + 40] ^= 0x33;
     }},
};

TEST(ShareLinksTest, LinkAndApplyGiveTheEditedGameByteForByte) {
  ScratchDir dir;
  test::WriteMinimalGame(dir / "generated");
  for (const fs::path& baseFolder : {kDemoGame, dir / "generated"}) {
    const GameFileBytes base = ReadGameFileBytes(baseFolder);
    for (const Edit& edit : kEdits) {
      GameFileBytes edited = base;
      edit.apply(edited);
      WriteGame(dir / "edited", edited);
      // The link is printed to standard output. GoogleTest allows one capture of a stream at a
      // time, so this one has to be closed before the capture around RunApply begins.
      testing::internal::CaptureStdout();
      ASSERT_EQ(RunLink({baseFolder, dir / "edited", "https://example.org/page.html", 0}), 0);
      std::string link = testing::internal::GetCapturedStdout();
      ASSERT_TRUE(link.starts_with("https://example.org/page.html#v1.")) << link;
      ASSERT_TRUE(link.ends_with("\n"));
      // The newline ends the printed line and is no part of the link.
      link.pop_back();
      testing::internal::CaptureStdout();
      ASSERT_EQ(RunApply({link, baseFolder, dir / "out"}), 0);
      // Called only to end the capture; what RunApply printed is not compared.
      testing::internal::GetCapturedStdout();
      EXPECT_EQ(ReadGameFileBytes(dir / "out"), edited) << edit.what << " on " << baseFolder;
      // Both folders go, so that no file of this edit can make the next one pass.
      fs::remove_all(dir / "edited");
      fs::remove_all(dir / "out");
    }
  }
}

// Room 2 and the title differ as well, but neither may reach the result. With one room asked for,
// the title's difference does not stop the link, unlike in the tool's run without a room in the
// last test.
TEST(ShareLinksTest, OneRoomOfManyIsSharedAlone) {
  const GameFileBytes base = ReadGameFileBytes(kDemoGame);
  GameFileBytes edited = base;
  SetCode(edited, 2, 5, 4);
  SetCode(edited, 3, 5, 4);
  File(edited, GameFileKind::Title)[50] ^= 1;
  GameFileBytes expected = base;
  SetCode(expected, 3, 5, 4);
  EXPECT_EQ(OpenShareLink(MakeShareLink(base, edited, "p", 3), base), expected);
}

// A link of raw payload bytes, deflated as the tool does.
std::string LinkOf(const std::vector<std::uint8_t>& payload) { return WriteShareLink("p", DeflateRaw(payload)); }

// As the cases below use them, the changes are a room count with its rooms, then a count with
// records for the 16-colour tiles, then the same for the 4-colour tiles. A room is its number, a
// cell count and, for each cell, its index and two code bytes. So {1, 4, 1, 200, 1, 0, 0, 0} is
// one room, room 4, one cell, cell 200, code bytes 1 and 0, and no tiles.
std::vector<std::uint8_t> PayloadFor(const GameFileBytes& base, const std::vector<std::uint8_t>& changes) {
  std::vector<std::uint8_t> bytes{1};
  const BaseDigest digest = DigestGame(base);
  bytes.insert(bytes.end(), digest.begin(), digest.end());
  bytes.insert(bytes.end(), changes.begin(), changes.end());
  return bytes;
}

TEST(ShareLinksTest, BrokenLinksAreRefusedWithTheirSentenceAndNothingIsWritten) {
  ScratchDir dir;
  const GameFileBytes base = ReadGameFileBytes(kDemoGame);
  GameFileBytes edited = base;
  for (int cell = 0; cell < 192; cell += 3) SetCode(edited, 4, cell, 2);
  const std::string good = MakeShareLink(base, edited, "https://example.org/index.html");
  const std::vector<std::uint8_t> goodData = ReadShareLinkData(good);

  std::vector<std::uint8_t> trailing = goodData;
  // A deflate stream marks its own end, so even a single zero byte after it can be noticed.
  trailing.push_back(0);
  std::vector<std::uint8_t> damaged = goodData;
  damaged[0] = 0xFF;  // a block of the reserved type 3
  // A cell count of 0 announces the whole room: 192 codes, 384 bytes. Only 197 follow the first
  // three bytes once the list is filled up to 200.
  std::vector<std::uint8_t> wholeCut{1, 4, 0};
  wholeCut.resize(200, 1);

  struct Case {
    const char* what;
    std::string link;
    std::string sentence;
  };
  // A payload that stops early is refused by the place where it stops: {3, 1, 1, 0, 1, 0} promises
  // three rooms and ends after the first, so the reader is inside the next room number.
  const Case cases[] = {
      {"cut inside a character group", good.substr(0, good.size() - 1 - (good.size() - 44) % 4 + 1),
       "the link was cut short"},
      {"cut short", good.substr(0, good.size() - 20 - (good.size() - 20 - 44) % 4), "the link was cut short"},
      {"a bad character", good.substr(0, 60) + "*" + good.substr(61), "is none of a link's letters"},
      {"a space inside", good.substr(0, 60) + " " + good.substr(61), "is none of a link's letters"},
      {"unknown version", "https://example.org/index.html#v2." + good.substr(good.find("#v1.") + 4),
       "it is of version 2; this Vornlens opens version 1 links"},
      {"no version part", "https://example.org/index.html", "it is no Vornlens share link"},
      {"damaged deflate", WriteShareLink("p", damaged), "its compressed data is damaged"},
      {"bytes after the deflate stream", WriteShareLink("p", trailing), "bytes follow the end of its compressed data"},
      {"a deflate bomb", LinkOf(std::vector<std::uint8_t>(4 << 20, 0)), "unpacks to more than 28574 bytes"},
      {"payload of version 9", LinkOf({9}), "its changes are of version 9"},
      {"a room count past the end", LinkOf(PayloadFor(base, {3, 1, 1, 0, 1, 0})), "inside a room number"},
      {"cells past the end", LinkOf(PayloadFor(base, {1, 4, 20, 0, 1, 0})), "inside the cells of room 4"},
      {"a whole room past the end", LinkOf(PayloadFor(base, wholeCut)), "inside the codes of room 4"},
      {"a record past the end", LinkOf(PayloadFor(base, {0, 1, 3, 9, 9})), "inside record 3 of the 16-colour tiles"},
      {"room 0", LinkOf(PayloadFor(base, {1, 0, 1, 0, 1, 0, 0, 0})), "room 0 does not exist"},
      {"room 26", LinkOf(PayloadFor(base, {1, 26, 1, 0, 1, 0, 0, 0})), "room 26 does not exist"},
      {"cell 200", LinkOf(PayloadFor(base, {1, 4, 1, 200, 1, 0, 0, 0})), "cell 200 of room 4 does not exist"},
      {"record 68", LinkOf(PayloadFor(base, {0, 0, 1, 68})), "record 68 of the 4-colour tiles does not exist"},
      // The demo's sheets hold records 0 ... 16: record 40 exists in the format, not in this base.
      {"a record past the base's sheet",
       [&] {
         // The record is complete and the last count of 0 is there, so the refusal must come from
         // the length of the base's sheet and not from a short payload.
         std::vector<std::uint8_t> changes{0, 1, 40};
         changes.resize(changes.size() + kTileRecordSize, 7);
         changes.push_back(0);
         return LinkOf(PayloadFor(base, changes));
       }(),
       "record 40 of the 16-colour tiles lies past the end of VORN.EGA"},
      {"another base", [&] {
         // One added byte gives another digest. The link is made from this game to itself and so
         // carries no change, which leaves the digest as the one reason to refuse it.
         GameFileBytes other = base;
         File(other, GameFileKind::Glyphs).push_back('\n');
         return MakeShareLink(other, other, "p");
       }(),
       "it was made from another game than this one"},
  };
  // OUT_DIR holds a game already: a refused link leaves it as it was.
  WriteGame(dir / "out", edited);
  for (const Case& c : cases) {
    // The single quotes keep the shell from acting on the space and the * that some links contain.
    const test::CommandResult result = test::RunCommand(std::string(VORN_TOOL) + " apply '" + c.link + "' '" +
                                                        kDemoGame.string() + "' '" + (dir / "out").string() + "' 2>&1");
    EXPECT_EQ(result.status, 5) << c.what << ": " << result.output;
    EXPECT_TRUE(result.output.starts_with("failure 5: link: ")) << c.what << ": " << result.output;
    EXPECT_NE(result.output.find(c.sentence), std::string::npos) << c.what << ": " << result.output;
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << c.what << ": " << result.output;
    EXPECT_EQ(ReadGameFileBytes(dir / "out"), edited) << c.what;
    // Five entries are the game's own files, so a refused link may not leave an extra file behind
    // either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator{}), 5) << c.what;
  }
  EXPECT_EQ(ReadGameFileBytes(kDemoGame), base);
}

TEST(ShareLinksTest, TheToolReadsALinkFromStandardInputAndWarnsOfLongOnes) {
  ScratchDir dir;
  const GameFileBytes base = ReadGameFileBytes(kDemoGame);
  GameFileBytes edited = base;
  // Codes 0 ... 15 from a fixed pseudo-random sequence in every room: a link past 2,000 characters.
  std::uint32_t seed = 12345;
  for (int room = 1; room <= kRoomCount; ++room) {
    for (int cell = 0; cell < 192; ++cell) {
      // Unsigned 32-bit arithmetic wraps, so each run gives the same codes: the first seed is
      // 3554416254, whose top four bits are 13. The 4,800 codes of four such bits make 2,400 bytes
      // that compression can hardly shrink.
      seed = seed * 1103515245u + 12345u;
      SetCode(edited, room, cell, static_cast<std::int16_t>(seed >> 28));
    }
  }
  WriteGame(dir / "edited", edited);
  const std::string tool = VORN_TOOL;
  // Standard error goes to a file, so the captured output is the link alone and the warning cannot
  // mix with it.
  const test::CommandResult link = test::RunCommand(tool + " link '" + kDemoGame.string() + "' '" +
                                                    (dir / "edited").string() + "' 2>'" + (dir / "err").string() + "'");
  ASSERT_EQ(link.status, 0);
  EXPECT_TRUE(link.output.starts_with(std::string(VORN_TEST_WEB_ADDRESS) + "/index.html#v1.")) << link.output;
  EXPECT_NE(test::ReadBytes(dir / "err").size(), 0u);  // the warning of a link past 2,000 characters
  // The file keeps the newline printed after the link, so apply has to accept it on standard
  // input.
  test::WriteText(dir / "link.txt", link.output);
  const test::CommandResult apply =
      test::RunCommand(tool + " apply - '" + kDemoGame.string() + "' '" + (dir / "out").string() + "' <'" +
                       (dir / "link.txt").string() + "'");
  ASSERT_EQ(apply.status, 0) << apply.output;
  EXPECT_EQ(ReadGameFileBytes(dir / "out"), edited);
  // A difference no link carries is refused by name.
  GameFileBytes title = base;
  // The index counts from 0, and the refusal must name the same 20.
  File(title, GameFileKind::Title)[20] ^= 1;
  WriteGame(dir / "title", title);
  const test::CommandResult refused =
      test::RunCommand(tool + " link '" + kDemoGame.string() + "' '" + (dir / "title").string() + "' 2>&1");
  EXPECT_EQ(refused.status, 5);
  EXPECT_NE(refused.output.find("failure 5: VORN.TIT: differs from the base game's at byte 20"), std::string::npos)
      << refused.output;
}

}  // namespace
}  // namespace vorn
