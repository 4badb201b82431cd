// Share links in the core: the payload's two forms of a room, the tile records, the refusal of every
// malformed payload and link text, and the base's digest. The front ends' deflate is not here.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/ShareLink.h"
#include "display/Failure.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

// Returns a reference into the game, so the tests edit a file in place through it. The
// enumerator's number is the index into the array.
std::vector<std::uint8_t>& File(GameFileBytes& game, GameFileKind kind) { return game[static_cast<std::size_t>(kind)]; }

// A complete game of the canonical sizes with bytes that differ from place to place.
GameFileBytes MakeGame() {
  GameFileBytes game;
  // The values stay within 0 ... 250 and neighbours differ by 7 modulo 251; the seed sets the
  // files apart. The seven header bytes are patterned too, so they are no real header and these
  // tests rely only on sizes and positions.
  auto fill = [](std::size_t size, unsigned seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + seed) % 251);
    return bytes;
  };
  File(game, GameFileKind::Rooms) = fill(kMemoryImageHeaderSize + kRoomImageLength, 1);
  File(game, GameFileKind::EgaTiles) = fill(kMemoryImageHeaderSize + kTileSheetSize, 2);
  // 17 records of 138 bytes make a file of 2353 bytes, fewer records than the 16-colour sheet has.
  File(game, GameFileKind::CgaTiles) = fill(kMemoryImageHeaderSize + kTileRecordSize * 17, 3);
  File(game, GameFileKind::Title) = fill(kMemoryImageHeaderSize + kTitleImageLength, 4);
  File(game, GameFileKind::Glyphs) = fill(400, 5);
  return game;
}

void SetCode(GameFileBytes& game, int room, std::size_t cell, std::int16_t code) {
  auto& rooms = File(game, GameFileKind::Rooms);
  // For cell 191 of room 25 this is 9657 + 2 + 382 = 10041, the first of the file's last two
  // bytes.
  const std::size_t at = RoomBlockOffset(room) + kRoomCodesOffset + 2 * cell;
  // Low byte first, in two's complement: -2 is stored as FEh FFh.
  rooms[at] = static_cast<std::uint8_t>(code & 0xFF);
  rooms[at + 1] = static_cast<std::uint8_t>((code >> 8) & 0xFF);
}

// Goes through the encoded bytes and not just the payload structure, so a mistake in either
// direction of the format shows. With onlyRoom 0 the whole games are compared.
GameFileBytes RoundTrip(const GameFileBytes& base, const GameFileBytes& edited, int onlyRoom = 0) {
  const std::vector<std::uint8_t> payload = EncodeSharePayload(DiffGames(base, edited, onlyRoom));
  // The limit of 28574 is the fullest payload: 1 + 16 + 1, then 25 rooms of 2 + 384 bytes, then
  // for both tile modes a count and 68 records of 1 + 138 bytes.
  EXPECT_LE(payload.size(), kLargestSharePayload);
  return ApplySharePayload(DecodeSharePayload(payload), base);
}

TEST(ShareLinkTest, ChangesComeBackByteForByte) {
  const GameFileBytes base = MakeGame();
  struct Case {
    const char* what;
    std::function<void(GameFileBytes&)> edit;
  };
  const Case cases[] = {
      {"nothing", [](GameFileBytes&) {}},
      {"one cell", [](GameFileBytes& g) { SetCode(g, 1, 0, -2); }},
      {"the last cell of room 25", [](GameFileBytes& g) { SetCode(g, 25, 191, 32767); }},
      {"127 cells, as cells",
       [](GameFileBytes& g) {
         // c is unsigned, so -1 - c wraps, and the cast to 16 bits brings back -1 ... -127. The
         // high byte is FFh, which the base never holds, so all 127 cells really change.
         for (std::size_t c = 0; c < 127; ++c) SetCode(g, 7, c, static_cast<std::int16_t>(-1 - c));
       }},
      {"128 cells, whole",
       [](GameFileBytes& g) {
         for (std::size_t c = 0; c < 128; ++c) SetCode(g, 7, c + 64, static_cast<std::int16_t>(c));
       }},
      {"every cell of every room",
       [](GameFileBytes& g) {
         // The largest code, 25 x 1000 + 191 = 25191, still fits 16 signed bits, and every cell of
         // every room gets a code of its own.
         for (int r = 1; r <= kRoomCount; ++r)
           for (std::size_t c = 0; c < 192; ++c) SetCode(g, r, c, static_cast<std::int16_t>(r * 1000 + c));
       }},
      {"tiles of both modes",
       [](GameFileBytes& g) {
         File(g, GameFileKind::EgaTiles)[7] ^= 1;                      // record 0's first byte
         File(g, GameFileKind::EgaTiles)[7 + 138 * 67 + 137] ^= 0x80;  // record 67's last byte
         File(g, GameFileKind::CgaTiles)[7 + 138 * 16 + 5] ^= 3;       // the sheet's last record
       }},
  };
  for (const Case& c : cases) {
    GameFileBytes edited = base;
    c.edit(edited);
    EXPECT_EQ(RoundTrip(base, edited), edited) << c.what;
  }
}

TEST(ShareLinkTest, ARoomIsCarriedAsCellsWhileThatIsShorter) {
  const GameFileBytes base = MakeGame();
  GameFileBytes edited = base;
  // The expected size holds only if each cell set here differs from the base. It does: code 9 is
  // the bytes 9, 0, while in the base a 9 is followed by 16.
  for (std::size_t c = 0; c < 127; ++c) SetCode(edited, 3, c, 9);
  // Version, digest, room count, then room 3: number, count, 127 triples; no records.
  EXPECT_EQ(EncodeSharePayload(DiffGames(base, edited)).size(), 1 + 16 + 1 + 2 + 3 * 127 + 2u);
  // With the 128th cell the triples would take 3 x 128 = 384 bytes, exactly as many as the whole
  // room's codes. The tie goes to the whole room, and the decoder refuses a count of 128 or more.
  SetCode(edited, 3, 127, 9);
  EXPECT_EQ(EncodeSharePayload(DiffGames(base, edited)).size(), 1 + 16 + 1 + 2 + 384 + 2u);
}

TEST(ShareLinkTest, TheCurrentRoomAloneLeavesTheRestOut) {
  const GameFileBytes base = MakeGame();
  GameFileBytes edited = base;
  SetCode(edited, 4, 10, 1);
  SetCode(edited, 5, 10, 1);
  File(edited, GameFileKind::Title)[100] ^= 1;  // no link carries it, and sharing one room does not look
  const SharePayload payload = DiffGames(base, edited, 5);
  ASSERT_EQ(payload.rooms.size(), 1u);
  EXPECT_EQ(payload.rooms[0].room, 5);
  // Room 4's change and the title's must be missing from the result, so the expected game is the
  // base with room 5's cell alone.
  GameFileBytes expected = base;
  SetCode(expected, 5, 10, 1);
  EXPECT_EQ(RoundTrip(base, edited, 5), expected);
}

TEST(ShareLinkTest, DifferencesNoLinkCarriesAreRefusedByName) {
  const GameFileBytes base = MakeGame();
  struct Case {
    std::function<void(GameFileBytes&)> edit;
    std::string message;
  };
  // A link carries room codes and tile records and nothing else, so each edit touches a byte
  // beside those: a header, room 3's unused first word (7 + 3 x 386 = 1165), block 0, or the first
  // byte after record 67 (7 + 138 x 68 = 9391). A changed file length is refused as well, and
  // reported instead of a byte.
  const Case cases[] = {
      {[](GameFileBytes& g) { File(g, GameFileKind::Title)[9] ^= 1; },
       "VORN.TIT: differs from the base game's at byte 9"},
      {[](GameFileBytes& g) { File(g, GameFileKind::Glyphs).push_back('x'); }, "vorn.dat: 401 bytes long"},
      {[](GameFileBytes& g) { File(g, GameFileKind::Rooms)[5] ^= 1; },
       "VORN.ROO: differs from the base game's at byte 5"},
      {[](GameFileBytes& g) { File(g, GameFileKind::Rooms)[RoomBlockOffset(3)] ^= 1; }, "at byte 1165"},
      {[](GameFileBytes& g) { File(g, GameFileKind::Rooms)[RoomBlockOffset(0) + 10] ^= 1; }, "at byte 17"},
      {[](GameFileBytes& g) { File(g, GameFileKind::EgaTiles)[3] ^= 1; },
       "VORN.EGA: differs from the base game's at byte 3"},
      {[](GameFileBytes& g) { File(g, GameFileKind::EgaTiles)[7 + 138 * 68] ^= 1; }, "at byte 9391"},
      {[](GameFileBytes& g) { File(g, GameFileKind::CgaTiles).resize(7 + 138 * 18); }, "VORN.CGA: 2491 bytes long"},
  };
  for (const Case& c : cases) {
    GameFileBytes edited = base;
    c.edit(edited);
    const std::string text = test::FailureTextOf([&] { DiffGames(base, edited); });
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    // The message begins with the failure code, which the link refusals below share.
    EXPECT_EQ(text.substr(0, 2), "5:") << text;
  }
}

// Puts the version byte and a true digest in front, 17 bytes in all, so that a case spells out
// only what follows. Decoding is not given the base; the digest is compared when the payload is
// applied.
std::vector<std::uint8_t> Payload(std::initializer_list<std::vector<std::uint8_t>> parts, const GameFileBytes& base) {
  std::vector<std::uint8_t> bytes{1};
  const BaseDigest digest = DigestGame(base);
  bytes.insert(bytes.end(), digest.begin(), digest.end());
  for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

TEST(ShareLinkTest, MalformedPayloadsAreRefusedWithTheirSentence) {
  const GameFileBytes base = MakeGame();
  // One record count for each tile mode, both 0: the shortest valid end of a payload. Cases that
  // append it are complete, which leaves the cell as the only thing to refuse.
  const std::vector<std::uint8_t> noRecords{0, 0};
  // One room, number 2, with a cell count of 0, which stands for a whole room. Only 100 of its 384
  // code bytes follow.
  std::vector<std::uint8_t> wholeCut{1, 2, 0};
  wholeCut.resize(3 + 100);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  // After the room count, each room gives its number, its cell count, the cells and then their
  // codes. The first cell is a number and later ones are steps from the cell before: 9, 0 names
  // cell 9 twice, and 150, 42 reaches cell 192. The record counts and records follow, 16-colour
  // tiles first, so {0, 0, 1, 4, 1, 2, 3} is 4-colour record 4 with 3 of its 138 bytes.
  const std::vector<Case> cases = {
      {"empty", {}, "its changes end after 0 bytes, inside the version"},
      {"version 2", {2}, "its changes are of version 2"},
      {"digest cut", {1, 0, 0}, "inside the digest of its base game"},
      {"no room count", Payload({}, base), "inside the room count"},
      {"26 rooms", Payload({{26}}, base), "26 rooms; a game has 25"},
      {"room 0", Payload({{1, 0}}, base), "room 0 does not exist (rooms are 1 ... 25)"},
      {"room 26", Payload({{1, 26, 1, 0, 1, 0}}, base), "room 26 does not exist"},
      {"rooms out of order", Payload({{2, 5, 1, 0, 1, 0, 5, 1, 0, 1, 0}}, base), "out of order (room 5 after room 5)"},
      {"cell 192", Payload({{1, 3, 1, 192, 1, 0}, noRecords}, base),
       "cell 192 of room 3 does not exist (cells are 0 ... 191)"},
      {"a cell twice", Payload({{1, 3, 2, 9, 0, 1, 4, 0, 0}, noRecords}, base), "out of order (cell 9 twice)"},
      {"steps past the last cell", Payload({{1, 3, 2, 150, 42, 1, 4, 0, 0}, noRecords}, base), "cell 192 of room 3"},
      {"128 cells one by one", Payload({{1, 3, 128}}, base), "from 128 on a room is carried whole"},
      {"cells past the end", Payload({{1, 3, 5, 0, 1, 0}}, base), "inside the cells of room 3"},
      {"codes past the end", Payload({{1, 3, 2, 0, 1, 5, 5, 0}}, base), "inside the codes of room 3"},
      {"whole room past the end", Payload({wholeCut}, base), "inside the codes of room 2"},
      {"69 records", Payload({{0, 69}}, base), "69 records of the 16-colour tiles"},
      {"record 68", Payload({{0, 1, 68}}, base),
       "record 68 of the 16-colour tiles does not exist (records are 0 ... 67)"},
      {"record cut", Payload({{0, 0, 1, 4, 1, 2, 3}}, base), "inside record 4 of the 4-colour tiles"},
      {"no record counts", Payload({{0}}, base), "inside the record count of the 16-colour tiles"},
      {"bytes after the changes", Payload({{0, 0, 0, 7}}, base), "1 byte follows the end of its changes"},
      {"too long", std::vector<std::uint8_t>(kLargestSharePayload + 1, 0), "a link holds at most 28574"},
  };
  for (const Case& c : cases) {
    const std::string text = test::FailureTextOf([&] { DecodeSharePayload(c.bytes); });
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(text.rfind("5: link: ", 0), 0u) << c.what << ": " << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
  }
}

TEST(ShareLinkTest, ChangesOutsideTheBaseOrFromAnotherBaseAreRefused) {
  GameFileBytes base = MakeGame();
  GameFileBytes edited = base;
  SetCode(edited, 25, 191, 4);
  File(edited, GameFileKind::CgaTiles)[7 + 138 * 16] ^= 1;
  const SharePayload payload = DiffGames(base, edited);

  GameFileBytes other = base;
  // The payload does not touch the glyphs, and still one different byte there makes it another
  // base game.
  File(other, GameFileKind::Glyphs)[0] ^= 1;
  EXPECT_NE(test::FailureTextOf([&] {
              ApplySharePayload(payload, other);
            }).find("it was made from another game than this one"),
            std::string::npos);

  // A base whose files are shorter than the changes, with a payload made for it.
  GameFileBytes shortBase = base;
  // Leaves 9657 + 100 = 9757 bytes, while the code of cell 191 would begin at 10041.
  File(shortBase, GameFileKind::Rooms).resize(RoomBlockOffset(25) + 100);
  SharePayload forShort = payload;
  // Without the matching digest the payload would be refused as made from another game, and the
  // check of the file's end would not be reached.
  forShort.base = DigestGame(shortBase);
  EXPECT_NE(test::FailureTextOf([&] {
              ApplySharePayload(forShort, shortBase);
            }).find("cell 191 of room 25 lies past the end of VORN.ROO (9757 bytes)"),
            std::string::npos);
  // The rooms file is still cut short, so room 25's change has to go for the tile record to be
  // what fails.
  forShort.rooms.clear();
  File(shortBase, GameFileKind::CgaTiles).resize(7 + 138 * 16 + 10);
  // Shortening the tile file changed the base again, so the digest set above no longer fits.
  // Record 16 now has 10 of its 138 bytes.
  forShort.base = DigestGame(shortBase);
  EXPECT_NE(test::FailureTextOf([&] {
              ApplySharePayload(forShort, shortBase);
            }).find("record 16 of the 4-colour tiles lies past the end of VORN.CGA"),
            std::string::npos);
}

TEST(ShareLinkTest, TheDigestCoversEveryFileAndItsLength) {
  const GameFileBytes base = MakeGame();
  const BaseDigest digest = DigestGame(base);
  // Flipping the last byte of each file in turn shows that every file is hashed to its end.
  for (std::size_t kind = 0; kind < base.size(); ++kind) {
    GameFileBytes changed = base;
    changed[kind].back() ^= 1;
    EXPECT_NE(DigestGame(changed), digest) << kind;
  }
  // A byte moved from the end of one file to the start of the next keeps the concatenation.
  GameFileBytes moved = base;
  // The byte has to be copied before pop_back removes it. The five files joined together are the
  // same bytes as before, so only the lengths in the digest can tell the two games apart.
  moved[1].insert(moved[1].begin(), moved[0].back());
  moved[0].pop_back();
  EXPECT_NE(DigestGame(moved), digest);
  // Five empty files: the SHA-256 of 40 zero bytes (five lengths of 0), cut to 16 bytes.
  EXPECT_EQ(DigestText(DigestGame(GameFileBytes{})), "2c34ce1df23b838c5abf2a7f6437cca3");
}

TEST(ShareLinkTest, Base64UrlFollowsTheStandard) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // No text is padded with "=". The last pair reaches the two letters that differ from plain
  // base64: FBh FFh splits into 62, 63 and 60, written "-", "_" and "8".
  const Case cases[] = {{"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
                        {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "-_8"}};
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(EncodeBase64Url(bytes), c.text);
    EXPECT_EQ(DecodeBase64Url(c.text), bytes) << c.text;
  }
}

TEST(ShareLinkTest, LinkTextsAreReadOrRefusedWithTheirSentence) {
  const std::vector<std::uint8_t> data{1, 2, 3, 250};
  const std::string link = WriteShareLink("https://example.org/vornlens/index.html", data);
  // 1, 2, 3 fill a group, "AQID"; the left-over 250 gives 62 and, with four zero bits added, 32,
  // written "-g".
  EXPECT_EQ(link, "https://example.org/vornlens/index.html#v1.AQID-g");
  EXPECT_EQ(ReadShareLinkData(link), data);
  // White space around a pasted link is ignored, and the page address and the "#" may be missing.
  EXPECT_EQ(ReadShareLinkData(" #v1.AQID-g\n"), data);
  EXPECT_EQ(ReadShareLinkData("v1.AQID-g"), data);

  struct Case {
    std::string link;
    std::string message;
  };
  // Five letters leave one over, whose 6 bits cannot make a byte. "AR" stands for one byte and
  // leaves the bits 0001, where an encoder leaves zeros and writes "AQ". Characters are counted
  // from 1 within the data. 54614 letters are what 40960 bytes take: 13653 full groups and 2
  // letters for the last byte.
  const Case cases[] = {
      {"https://example.org/vornlens/index.html", "it has no \"#v1.\" part"},
      {"#x1.AQID", "it has no \"#v1.\" part"},
      {"#v.AQID", "does not go on with a version number and a dot"},
      {"#v1AQID", "does not go on with a version number and a dot"},
      {"#v2.AQID", "it is of version 2; this Vornlens opens version 1 links"},
      {"#v12345678901.AQID", "does not go on with a version number"},
      {"#v1.", "it carries no data"},
      {"#v1.AQIDB", "ends inside a character group: the link was cut short"},
      {"#v1.AQ=D", "character 3 of its data, \"=\", is none of a link's letters"},
      {"#v1.AQ+D", "character 3 of its data, \"+\", is none"},
      {"#v1.AQ D", "character 3 of its data, \" \""},
      {"#v1.AR", "its last character is not one a link ends with"},
      {"#v1." + std::string(kLargestLinkData + 1, 'A'), "a link holds at most 54614"},
  };
  for (const Case& c : cases) {
    const std::string text = test::FailureTextOf([&] { ReadShareLinkData(c.link); });
    // The link is cut to 40 characters for the report, since the last case is more than 54,000
    // long.
    EXPECT_EQ(text.rfind("5: link: ", 0), 0u) << c.link.substr(0, 40) << ": " << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << c.link.substr(0, 40) << ": " << text;
  }
}

}  // namespace
}  // namespace vorn
