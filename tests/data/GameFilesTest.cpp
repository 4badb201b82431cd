// Where the game files keep what the viewer reads. The expected offsets are worked out by hand from
// the file layouts (room n's block at word 193 n of the image, after the 7-byte header), so that a
// slip in the shared formulas cannot hide behind the code that uses them.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "data/GameFiles.h"
#include "display/Failure.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

TEST(GameFilesTest, RoomBlocksLieWhereTheLayoutPutsThem) {
  struct Case {
    int room;
    std::size_t offset;  // 0-based, in the file
    long position;       // 1-based, for the viewer's byte-position reads
  };
  const Case cases[] = {
      {0, 7, 8},         // block 0, never read
      {1, 393, 394},     // 7 + 386
      {25, 9657, 9658},  // 7 + 25 x 386; the block ends at 10043, the file's canonical size
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoomBlockOffset(c.room), c.offset) << "room " << c.room;
    EXPECT_EQ(RoomBlockPosition(c.room), c.position) << "room " << c.room;
  }
  EXPECT_EQ(RoomBlockOffset(25) + kRoomBlockSize, 10043u);
}

TEST(GameFilesTest, RoomCodesSkipTheUnusedWordAndReadPastTheEndAsZero) {
  std::vector<std::uint8_t> file(RoomBlockOffset(2) + 5, 0);  // room 2 ends inside its second code
  const std::size_t room1 = RoomBlockOffset(1);
  file[room1 + 0] = 0x11;  // the unused first word
  file[room1 + 1] = 0x22;
  file[room1 + 2] = 0x05;  // code of column 0, row 0: 5
  file[room1 + 3] = 0x00;
  file[room1 + 384] = 0xFE;  // code of column 15, row 11: -2
  file[room1 + 385] = 0xFF;
  file[RoomBlockOffset(2) + 2] = 0x0C;  // room 2's first code
  file[RoomBlockOffset(2) + 4] = 0x07;

  const RoomGrid room1Codes = RoomCodesOfFile(file, 1);
  EXPECT_EQ(room1Codes[0], 5);
  EXPECT_EQ(room1Codes[191], -2);
  const RoomGrid room2Codes = RoomCodesOfFile(file, 2);
  EXPECT_EQ(room2Codes[0], 12);
  EXPECT_EQ(room2Codes[1], 7);  // the low byte from the file, the missing high byte 0
  EXPECT_EQ(room2Codes[2], 0);
  EXPECT_EQ(RoomCodesOfFile(file, 3), RoomGrid{});
}

// The viewer finds its files whatever the case of their names, so the names must differ in more
// than case; each kind finds its own row, and a kind outside the enumeration fails.
TEST(GameFilesTest, EveryKindFindsItsOwnFileAndAnUnknownKindFails) {
  test::ScratchDir dir;
  std::set<std::string> folded;
  for (const GameFileLayout& layout : GameFileTable) {
    EXPECT_EQ(&FindGameFileLayout(layout.kind), &layout);
    std::string upper(layout.name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(folded.insert(upper).second) << layout.name;
    test::WriteText(dir / upper, std::string(layout.name));
  }
  for (const GameFileLayout& layout : GameFileTable) {
    EXPECT_EQ(test::ReadBytes(FindDataFile(dir.path(), layout.name)),
              std::vector<std::uint8_t>(layout.name.begin(), layout.name.end()));
  }
  EXPECT_EQ(test::FailureCodeOf([] { FindGameFileLayout(static_cast<GameFileKind>(GameFileTable.size())); }),
            kBadRequest);
}

}  // namespace
}  // namespace vorn
