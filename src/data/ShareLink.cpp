/*
 * Finds the differences between two sets of game files, packs them as bytes for a link's text, and
 * takes the same path backwards. DiffGames gives a SharePayload, EncodeSharePayload lays it out,
 * and WriteShareLink turns its compressed bytes into text; ReadShareLinkData, DecodeSharePayload
 * and ApplySharePayload undo those steps in reverse order. The functions share no state: each
 * hands its result to the next, and compressing and inflating happen between the calls. Encoder
 * and decoder must agree on one byte layout, with rooms, cells and records strictly ascending, so
 * a change to one side needs the same change to the other. A refusal does not return, so code
 * after a check may rely on it.
 */
#include "data/ShareLink.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "data/Files.h"
#include "data/Sha256.h"
#include "display/Failure.h"

namespace vorn {
namespace {

// A piece of a refusal's sentence: text, or a whole number written in decimal.
struct Piece {
  Piece(std::string_view text) : text(text) {}
  // Needed beside the string_view constructor: a literal in a braced list may take only one
  // user-defined conversion, and going through string_view would be a second.
  Piece(const char* text) : text(text) {}
  Piece(const std::string& text) : text(text) {}  // a temporary lives to the end of the refusal
  // Also takes std::uint8_t values, which promote to int, so a cell number is written as digits
  // and not as a character.
  Piece(int number) : number(number), isNumber(true) {}
  Piece(std::size_t number) : number(static_cast<long long>(number)), isNumber(true) {}
  std::string_view text;
  // Read only when isNumber is set; otherwise the piece is its text.
  long long number = 0;
  bool isNumber = false;
};

// Out of line and from pieces: built inline, each refusal's string building would weigh in the
// web page, where the codec is compiled too.
std::string Sentence(std::initializer_list<Piece> pieces) {
  std::string text;
  for (const Piece& piece : pieces) text += piece.isNumber ? std::to_string(piece.number) : std::string(piece.text);
  return text;
}
// For refusals about a link or its payload. RefuseGames leaves the prefix out, because its
// sentences are about the two games being compared.
[[noreturn]] void Refuse(std::initializer_list<Piece> pieces) { Fail(kBadRequest, "link: " + Sentence(pieces)); }
[[noreturn]] void RefuseGames(std::initializer_list<Piece> pieces) { Fail(kBadRequest, Sentence(pieces)); }

constexpr std::string_view kCarriedOnly = "; a link carries only the rooms' cells and the tile records";

// Stands where the count of changed cells would stand. A listed room therefore needs at least one
// cell, or its count would be read as this form.
constexpr std::uint8_t kWholeRoomForm = 0;

// Each cell is a two-byte code, so cell 3 starts 6 bytes after the room's first code. Callers
// check that both bytes lie in the file.
constexpr std::size_t RoomCellOffset(int room, std::size_t cell) {
  return RoomBlockOffset(room) + kRoomCodesOffset + 2 * cell;
}
constexpr std::size_t TileRecordOffset(int record) {
  return kMemoryImageHeaderSize + kTileRecordSize * static_cast<std::size_t>(record);
}

const std::vector<std::uint8_t>& FileOf(const GameFileBytes& game, GameFileKind kind) {
  return game[static_cast<std::size_t>(kind)];
}

// Every kind but EgaTiles gets the 4-colour name, so call it with the two tile kinds only.
std::string_view ModeName(GameFileKind kind) {
  return kind == GameFileKind::EgaTiles ? "the 16-colour tiles" : "the 4-colour tiles";
}

// What a file's bytes are, for the refusal of a difference no link carries.
[[noreturn]] void RefuseDifference(GameFileKind kind, std::size_t at, std::string_view carried) {
  RefuseGames({GameFileName(kind), ": differs from the base game's at byte ", at, ", ", carried, kCarriedOnly});
}

// Appends one RoomChange for each room that differs, in ascending order of rooms and cells, as the
// encoder needs. An onlyRoom of 0 takes every room.
void DiffRooms(const std::vector<std::uint8_t>& base, const std::vector<std::uint8_t>& edited, int onlyRoom,
               std::vector<RoomChange>& changes) {
  for (int room = 1; room <= kRoomCount; ++room) {
    if (onlyRoom != 0 && room != onlyRoom) continue;
    // Holds all the codes of the edited room, not just the changed ones: the encoder may write the
    // room whole, and the unchanged cells must then be right too.
    RoomChange change{room, {}, RoomCodesOfFile(edited, room)};
    const RoomGrid before = RoomCodesOfFile(base, room);
    for (std::size_t cell = 0; cell < change.codes.size(); ++cell) {
      if (change.codes[cell] != before[cell]) {
        // Equal lengths are checked first when the whole game is compared; for one room the cell
        // must lie in both files to be carried.
        if (RoomCellOffset(room, cell) + 2 > std::min(base.size(), edited.size())) {
          RefuseDifference(GameFileKind::Rooms, RoomCellOffset(room, cell), "a cell one of the files ends inside");
        }
        change.cells.push_back(static_cast<std::uint8_t>(cell));
      }
    }
    // A room without changes is left out; written with a cell count of 0 it would be taken for
    // kWholeRoomForm.
    if (!change.cells.empty()) changes.push_back(std::move(change));
  }
}

// The bytes of the room file that are no room's cells: the header, block 0, each room's first word.
bool IsRoomCellByte(std::size_t at) {
  // Must come before the subtraction below, which would wrap around for a byte inside the header.
  if (at < RoomBlockOffset(1)) return false;
  const std::size_t inBlock = (at - kMemoryImageHeaderSize) % kRoomBlockSize;
  return at < RoomBlockOffset(kRoomCount + 1) && inBlock >= kRoomCodesOffset;
}

// Needs `edited` to be as long as `base`, since only the base's length is tested here; DiffGames
// makes sure of it by calling RequireSameOutside first.
void DiffRecords(const std::vector<std::uint8_t>& base, const std::vector<std::uint8_t>& edited,
                 std::vector<TileRecordChange>& changes) {
  for (int record = 0; record < kTileRecordLimit; ++record) {
    const std::size_t start = TileRecordOffset(record);
    // Records lie at rising offsets, so once one does not fit whole, no later one does.
    if (start + kTileRecordSize > base.size()) break;
    if (!std::equal(base.begin() + static_cast<std::ptrdiff_t>(start),
                    base.begin() + static_cast<std::ptrdiff_t>(start + kTileRecordSize),
                    edited.begin() + static_cast<std::ptrdiff_t>(start))) {
      TileRecordChange change{record, {}};
      std::copy_n(edited.begin() + static_cast<std::ptrdiff_t>(start), kTileRecordSize, change.bytes.begin());
      changes.push_back(change);
    }
  }
}

// The lowest byte at which the files differ, not counting the bytes `carried` says a link carries.
template <typename Carried>
void RequireSameOutside(GameFileKind kind, const std::vector<std::uint8_t>& base,
                        const std::vector<std::uint8_t>& edited, Carried carried, std::string_view what) {
  // Comes before the loop because the loop indexes both files by the base's length.
  if (base.size() != edited.size()) {
    RefuseGames({GameFileName(kind), ": ", edited.size(), " bytes long, the base game's ", base.size(), kCarriedOnly,
                 ", not a new length"});
  }
  for (std::size_t at = 0; at < base.size(); ++at) {
    if (base[at] != edited[at] && !carried(at)) RefuseDifference(kind, at, what);
  }
}

// Reading the payload: every read checks that the bytes are there.
struct PayloadReader {
  std::span<const std::uint8_t> bytes;
  // Never passes bytes.size(): it moves only after Need has found the bytes there.
  std::size_t at = 0;

  // `what` and `number` name the field for the refusal: "the codes of room 3".
  std::uint8_t Byte(std::string_view what, int number = -1) {
    Need(1, what, number);
    return bytes[at++];
  }
  // Returns a view into the payload, not a copy, so it holds only as long as the bytes the reader
  // was given.
  std::span<const std::uint8_t> Take(std::size_t count, std::string_view what, int number = -1,
                                     std::string_view after = {}) {
    Need(count, what, number, after);
    const auto taken = bytes.subspan(at, count);
    at += count;
    return taken;
  }
  void Need(std::size_t count, std::string_view what, int number, std::string_view after = {}) const {
    // Compares with what is left instead of adding count to `at`, so no sum can overflow; the
    // subtraction cannot wrap because `at` stays within the size.
    if (bytes.size() - at >= count) return;
    // A number of -1 marks a field that has none, and the sentence then ends with the field's
    // name.
    if (number < 0) Refuse({"its changes end after ", bytes.size(), " bytes, inside ", what, kCutShort});
    Refuse({"its changes end after ", bytes.size(), " bytes, inside ", what, number, after, kCutShort});
  }
  static constexpr std::string_view kCutShort = ": the link was cut short or changed";
};

// Reads what AppendRecords writes: a count byte, then each record's number and its bytes. The
// count is checked first, then each number before its bytes are taken.
void ReadRecords(PayloadReader& reader, GameFileKind kind, std::vector<TileRecordChange>& records) {
  const std::string_view mode = ModeName(kind);
  const bool ega = kind == GameFileKind::EgaTiles;
  const int count =
      reader.Byte(ega ? "the record count of the 16-colour tiles" : "the record count of the 4-colour tiles");
  if (count > kTileRecordLimit) Refuse({count, " records of ", mode, "; a tile sheet holds ", kTileRecordLimit});
  for (int i = 0; i < count; ++i) {
    TileRecordChange change;
    change.record =
        reader.Byte(ega ? "a record number of the 16-colour tiles" : "a record number of the 4-colour tiles");
    if (change.record >= kTileRecordLimit) {
      Refuse(
          {"record ", change.record, " of ", mode, " does not exist (records are 0 ... ", kTileRecordLimit - 1, ")"});
    }
    // Strictly ascending numbers rule out a record given twice, and leave a set of records just
    // one order in which it can be written.
    if (!records.empty() && change.record <= records.back().record) {
      Refuse({"the records of ", mode, " are out of order (", change.record, " after ", records.back().record, ")"});
    }
    const auto bytes = reader.Take(kTileRecordSize, "record ", change.record,
                                   ega ? " of the 16-colour tiles" : " of the 4-colour tiles");
    std::copy(bytes.begin(), bytes.end(), change.bytes.begin());
    records.push_back(change);
  }
}

// Low byte first, whatever the machine's own order: -2 is 0xFFFE and is written as FE FF. The
// caller checks that both bytes lie in the file.
void WriteWordAt(std::vector<std::uint8_t>& out, std::size_t at, std::int16_t value) {
  const auto word = static_cast<std::uint16_t>(value);
  out[at] = static_cast<std::uint8_t>(word & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(word >> 8);
}

// The count and the numbers take one byte each, which is enough because DiffRecords yields at most
// kTileRecordLimit records. An empty list still writes its count, 0, which the decoder expects.
void AppendRecords(std::vector<std::uint8_t>& out, const std::vector<TileRecordChange>& records) {
  out.push_back(static_cast<std::uint8_t>(records.size()));
  for (const TileRecordChange& change : records) {
    out.push_back(static_cast<std::uint8_t>(change.record));
    out.insert(out.end(), change.bytes.begin(), change.bytes.end());
  }
}

// Writes into `file` as it goes, so a refusal can come after earlier records were copied.
// ApplySharePayload therefore passes its own copy and not the base.
void ApplyRecords(const std::vector<TileRecordChange>& records, GameFileKind kind, std::vector<std::uint8_t>& file) {
  for (const TileRecordChange& change : records) {
    const std::size_t start = TileRecordOffset(change.record);
    if (start + kTileRecordSize > file.size()) {
      Refuse({"record ", change.record, " of ", ModeName(kind), " lies past the end of ", GameFileName(kind), " (",
              file.size(), " bytes)"});
    }
    std::copy(change.bytes.begin(), change.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(start));
  }
}

// A letter's position is its 6-bit value; Base64UrlValue is the inverse and must change with it.
constexpr std::string_view kBase64UrlLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Gives 0 ... 63, or -1 for a character outside the alphabet: 'b' is 1 + 26 = 27.
int Base64UrlValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Hashing each length ahead of its file keeps the boundaries in the digest. Without it, files
// holding AB and C would hash like files holding A and BC.
BaseDigest DigestGame(const GameFileBytes& game) {
  Sha256 hash;
  for (const std::vector<std::uint8_t>& file : game) {
    std::array<std::uint8_t, 8> length{};
    for (std::size_t i = 0; i < length.size(); ++i) length[i] = static_cast<std::uint8_t>(file.size() >> (8 * i));
    hash.Add(length);
    hash.Add(file);
  }
  const Sha256Digest full = hash.Finish();
  BaseDigest digest{};
  std::copy_n(full.begin(), digest.size(), digest.begin());
  return digest;
}

// The high half of each byte comes first, so 0x3F gives "3f" and the 16 bytes give 32 characters.
std::string DigestText(const BaseDigest& digest) {
  // By hand: snprintf would bring the whole printf family into the web page.
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

SharePayload DiffGames(const GameFileBytes& base, const GameFileBytes& edited, int onlyRoom) {
  if (onlyRoom < 0 || onlyRoom > kRoomCount) RefuseGames({"no room ", onlyRoom, " to share"});
  SharePayload payload;
  payload.base = DigestGame(base);
  const auto& baseRooms = FileOf(base, GameFileKind::Rooms);
  const auto& editedRooms = FileOf(edited, GameFileKind::Rooms);
  // One room is taken without comparing anything else, so differences elsewhere neither fail nor
  // reach the payload, and the record lists stay empty.
  if (onlyRoom != 0) {
    DiffRooms(baseRooms, editedRooms, onlyRoom, payload.rooms);
    return payload;
  }
  // Runs before DiffRooms so that a difference no link can carry is refused instead of being
  // silently left out.
  RequireSameOutside(GameFileKind::Rooms, baseRooms, editedRooms, IsRoomCellByte,
                     "which is a header byte or the unused word of a room block");
  DiffRooms(baseRooms, editedRooms, 0, payload.rooms);
  for (const GameFileKind kind : {GameFileKind::EgaTiles, GameFileKind::CgaTiles}) {
    const auto& baseSheet = FileOf(base, kind);
    const auto& editedSheet = FileOf(edited, kind);
    // Records that lie wholly in the file are carried; the header and the bytes after them are not.
    const std::size_t records =
        baseSheet.size() < kMemoryImageHeaderSize
            ? 0
            : std::min<std::size_t>(kTileRecordLimit, (baseSheet.size() - kMemoryImageHeaderSize) / kTileRecordSize);
    // With 300 bytes after the header, 300 / 138 gives 2 whole records; the carried part ends 276
    // bytes after the header, and a difference in the last 24 bytes is refused. A sheet shorter
    // than its header has 0 records, so nothing in it counts as carried.
    const std::size_t carriedEnd = kMemoryImageHeaderSize + records * kTileRecordSize;
    RequireSameOutside(
        kind, baseSheet, editedSheet,
        [carriedEnd](std::size_t at) { return at >= kMemoryImageHeaderSize && at < carriedEnd; },
        "which is a header byte or lies past the last whole tile record");
    DiffRecords(baseSheet, editedSheet, kind == GameFileKind::EgaTiles ? payload.egaRecords : payload.cgaRecords);
  }
  for (const GameFileKind kind : {GameFileKind::Title, GameFileKind::Glyphs}) {
    // The predicate accepts no byte, so these two files must be equal throughout.
    RequireSameOutside(
        kind, FileOf(base, kind), FileOf(edited, kind), [](std::size_t) { return false; }, "which no link carries");
  }
  return payload;
}

// Checks nothing itself: it relies on the ascending rooms, cells and records that DiffGames
// produces. The room count fits its byte because DiffGames lists a room at most once.
std::vector<std::uint8_t> EncodeSharePayload(const SharePayload& payload) {
  std::vector<std::uint8_t> out;
  // Room for the version, the digest and the room count from the start: GCC 12 at -O2 and above
  // otherwise warns falsely that the digest is copied past the end of the one-byte vector.
  out.reserve(2 + payload.base.size());
  out.push_back(kShareLinkVersion);
  out.insert(out.end(), payload.base.begin(), payload.base.end());
  out.push_back(static_cast<std::uint8_t>(payload.rooms.size()));
  for (const RoomChange& change : payload.rooms) {
    out.push_back(static_cast<std::uint8_t>(change.room));
    // After the room number, 127 changed cells take 1 + 3 * 127 = 382 bytes against 385 for the
    // whole room. With 128 the list would need 385 as well, so the room goes whole.
    if (change.cells.size() <= kMostCellChanges) {
      // The cells as steps from the one before (the first from cell 0), then the codes' low bytes,
      // then their high bytes: each row is of small, much repeated values that deflate shrinks.
      out.push_back(static_cast<std::uint8_t>(change.cells.size()));
      // Cells 5, 17 and 18 are written as the steps 5, 12 and 1. The cells must ascend, as a step
      // backwards would wrap around in its byte.
      std::uint8_t previous = 0;
      for (const std::uint8_t cell : change.cells) {
        out.push_back(static_cast<std::uint8_t>(cell - previous));
        previous = cell;
      }
      for (const std::uint8_t cell : change.cells) out.push_back(static_cast<std::uint8_t>(change.codes[cell] & 0xFF));
      for (const std::uint8_t cell : change.cells) {
        out.push_back(static_cast<std::uint8_t>((change.codes[cell] >> 8) & 0xFF));
      }
    } else {
      // Low bytes, then high bytes: the high bytes of a room's codes are nearly all alike, and
      // deflate shrinks a run of them to a few bits.
      out.push_back(kWholeRoomForm);
      for (const std::int16_t code : change.codes) out.push_back(static_cast<std::uint8_t>(code & 0xFF));
      for (const std::int16_t code : change.codes) out.push_back(static_cast<std::uint8_t>((code >> 8) & 0xFF));
    }
  }
  // The 16-colour records come first. Nothing in the bytes says which list is which, so
  // DecodeSharePayload has to read them in this order.
  AppendRecords(out, payload.egaRecords);
  AppendRecords(out, payload.cgaRecords);
  return out;
}

SharePayload DecodeSharePayload(std::span<const std::uint8_t> bytes) {
  // Tested before anything is read, so an oversized payload is turned away without being parsed.
  if (bytes.size() > kLargestSharePayload) {
    Refuse({"its changes are ", bytes.size(), " bytes long; a link holds at most ", kLargestSharePayload});
  }
  PayloadReader reader{bytes};
  // The version is the first byte and is checked before the rest, because the layout of what
  // follows depends on it.
  const int version = reader.Byte("the version");
  if (version != kShareLinkVersion) {
    Refuse({"its changes are of version ", version, "; this Vornlens opens version ", kShareLinkVersion});
  }
  SharePayload payload;
  const auto digest = reader.Take(kBaseDigestSize, "the digest of its base game");
  std::copy(digest.begin(), digest.end(), payload.base.begin());
  const int rooms = reader.Byte("the room count");
  if (rooms > kRoomCount) Refuse({rooms, " rooms; a game has ", kRoomCount});
  for (int i = 0; i < rooms; ++i) {
    RoomChange change;
    change.room = reader.Byte("a room number");
    if (change.room < 1 || change.room > kRoomCount) {
      Refuse({"room ", change.room, " does not exist (rooms are 1 ... ", kRoomCount, ")"});
    }
    // The same strict order as for the records: a room listed twice, or after a higher one, is
    // refused.
    if (!payload.rooms.empty() && change.room <= payload.rooms.back().room) {
      Refuse({"its rooms are out of order (room ", change.room, " after room ", payload.rooms.back().room, ")"});
    }
    const int room = change.room;
    const std::size_t count = reader.Byte("the cell count of room ", room);
    if (count == kWholeRoomForm) {
      const auto codes = reader.Take(kWholeRoomSize, "the codes of room ", room);
      for (std::size_t cell = 0; cell < change.codes.size(); ++cell) {
        // The second half of the bytes holds the high bytes, so cell 0 is built from bytes 0 and
        // 192. Low 0xFE and high 0xFF make 0xFFFE, which the cast turns into -2.
        change.codes[cell] = static_cast<std::int16_t>(codes[cell] | codes[change.codes.size() + cell] << 8);
        // Every cell is listed, changed or not, because ApplySharePayload writes only the cells
        // that are listed.
        change.cells.push_back(static_cast<std::uint8_t>(cell));
      }
    } else if (count > kMostCellChanges) {
      Refuse({"room ", room, " has ", count, " changed cells listed one by one; from ", kMostCellChanges + 1,
              " on a room is carried whole"});
    } else {
      // Three rows of `count` bytes each, in the order the encoder writes them; entry k of each
      // row belongs to the same cell.
      const auto steps = reader.Take(count, "the cells of room ", room);
      const auto low = reader.Take(count, "the codes of room ", room);
      const auto high = reader.Take(count, "the codes of room ", room);
      // Wider than a byte on purpose: cell 190 and a step of 70 give 260, which the range check
      // refuses, where a byte would wrap to cell 4.
      std::size_t cell = 0;
      for (std::size_t k = 0; k < count; ++k) {
        // A first step of 0 is cell 0 and is allowed; any later 0 would name the same cell again.
        if (k > 0 && steps[k] == 0) {
          Refuse({"the cells of room ", room, " are out of order (cell ", cell, " twice)"});
        }
        cell += steps[k];
        if (cell >= change.codes.size()) {
          Refuse({"cell ", cell, " of room ", room, " does not exist (cells are 0 ... ", change.codes.size() - 1, ")"});
        }
        change.cells.push_back(static_cast<std::uint8_t>(cell));
        // Codes of cells that are not listed stay 0 and mean nothing; read `codes` only through
        // `cells`.
        change.codes[cell] = static_cast<std::int16_t>(low[k] | high[k] << 8);
      }
    }
    payload.rooms.push_back(std::move(change));
  }
  ReadRecords(reader, GameFileKind::EgaTiles, payload.egaRecords);
  ReadRecords(reader, GameFileKind::CgaTiles, payload.cgaRecords);
  // The payload must end with the last record. Bytes left over mean that the counts and the data
  // do not belong together.
  if (reader.at != bytes.size()) {
    const std::size_t extra = bytes.size() - reader.at;
    Refuse({extra, extra == 1 ? " byte follows" : " bytes follow", " the end of its changes: the link was changed"});
  }
  return payload;
}

GameFileBytes ApplySharePayload(const SharePayload& payload, const GameFileBytes& base) {
  // Compared before anything is copied, because the payload holds only new values: on another base
  // they would land among cells and records they were not made for.
  if (DigestGame(base) != payload.base) {
    Refuse({"it was made from another game than this one (its base's digest is ", DigestText(payload.base),
            ", this game's ", DigestText(DigestGame(base)), "); nothing was applied"});
  }
  // All changes go into this copy, so a refusal further down leaves the caller's base as it was.
  GameFileBytes edited = base;
  auto& rooms = edited[static_cast<std::size_t>(GameFileKind::Rooms)];
  for (const RoomChange& change : payload.rooms) {
    for (const std::uint8_t cell : change.cells) {
      const std::size_t at = RoomCellOffset(change.room, cell);
      // A cell number valid for a room can still lie past the end of a room file that is too
      // short.
      if (at + 2 > rooms.size()) {
        Refuse({"cell ", cell, " of room ", change.room, " lies past the end of ", GameFileName(GameFileKind::Rooms),
                " (", rooms.size(), " bytes)"});
      }
      WriteWordAt(rooms, at, change.codes[cell]);
    }
  }
  ApplyRecords(payload.egaRecords, GameFileKind::EgaTiles, edited[static_cast<std::size_t>(GameFileKind::EgaTiles)]);
  ApplyRecords(payload.cgaRecords, GameFileKind::CgaTiles, edited[static_cast<std::size_t>(GameFileKind::CgaTiles)]);
  return edited;
}

// Three bytes become four letters. A last group of 1 or 2 bytes becomes 2 or 3 letters, with no
// padding after it.
std::string EncodeBase64Url(std::span<const std::uint8_t> bytes) {
  std::string text;
  // Rounds up to the exact length: 1 byte gives 6 / 3 = 2 letters, 2 bytes 10 / 3 = 3, and 3 bytes
  // 14 / 3 = 4.
  text.reserve((bytes.size() * 4 + 2) / 3);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (count > 1) group |= std::uint32_t{bytes[i + 1]} << 8;
    if (count > 2) group |= bytes[i + 2];
    // One letter more than there are bytes, taken from the top of the 24 bits. The single byte
    // 0xFF makes the group 0xFF0000, whose first values are 63 and 48, so the text is "_w".
    for (std::size_t k = 0; k <= count; ++k) text += kBase64UrlLetters[(group >> (18 - 6 * k)) & 63];
  }
  return text;
}

std::vector<std::uint8_t> DecodeBase64Url(std::string_view text) {
  // A single leftover letter carries 6 bits, too few for a byte, so no encoded text has such a
  // length. This also keeps `count` in the loop at 2 or more.
  if (text.size() % 4 == 1) Refuse({"its data ends inside a character group: the link was cut short"});
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() * 3 / 4);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const std::size_t count = std::min<std::size_t>(4, text.size() - i);
    std::uint32_t group = 0;
    // Runs four times even for a short last group: the missing letters count as 0 and shift the
    // others to where a full group has them.
    for (std::size_t k = 0; k < 4; ++k) {
      int value = 0;
      if (k < count) {
        value = Base64UrlValue(text[i + k]);
        if (value < 0) {
          Refuse({"character ", i + k + 1, " of its data, ", TextWindow(text.substr(i + k, 1), 0),
                  ", is none of a link's letters (A-Z, a-z, 0-9, - and _): the link was changed on the way"});
        }
      }
      group = group << 6 | static_cast<std::uint32_t>(value);
    }
    const std::size_t produced = count - 1;
    // The bits of a short last group past its bytes are 0 in every link written.
    if (produced < 3 && (group & ((1u << (8 * (3 - produced))) - 1)) != 0) {
      Refuse({"its last character is not one a link ends with: the link was cut short or changed"});
    }
    for (std::size_t k = 0; k < produced; ++k) bytes.push_back(static_cast<std::uint8_t>(group >> (16 - 8 * k)));
  }
  return bytes;
}

// The page address is put in as it is. ReadShareLinkData finds the data again by the last '#', a
// character that the data itself cannot contain.
std::string WriteShareLink(std::string_view page, std::span<const std::uint8_t> compressed) {
  return std::string(page) + "#v" + std::to_string(kShareLinkVersion) + "." + EncodeBase64Url(compressed);
}

std::vector<std::uint8_t> ReadShareLinkData(std::string_view link) {
  while (!link.empty() && IsBlank(link.front())) link.remove_prefix(1);
  while (!link.empty() && IsBlank(link.back())) link.remove_suffix(1);
  // Without a '#' the whole text is taken as the part after it, which lets a bare "v1.DATA"
  // through.
  if (const std::size_t hash = link.rfind('#'); hash != std::string_view::npos) link.remove_prefix(hash + 1);
  if (link.empty() || link.front() != 'v') {
    Refuse({"it has no \"#v", kShareLinkVersion, ".\" part: it is no Vornlens share link"});
  }
  // An index into the link, starting after the 'v', and not a count. For "v1.ABCD" it stops at 2,
  // on the dot, so the version is "1" and the data starts at 3. At most nine digits are passed
  // over.
  std::size_t digits = 1;
  while (digits < link.size() && digits <= 9 && link[digits] >= '0' && link[digits] <= '9') ++digits;
  if (digits == 1 || digits >= link.size() || link[digits] != '.') {
    Refuse({"its \"#v\" part does not go on with a version number and a dot: it is no Vornlens share link"});
  }
  const std::string_view version = link.substr(1, digits - 1);
  // Compared as text, so "01" is refused although its number is the same, and no digits have to be
  // converted.
  if (version != std::to_string(kShareLinkVersion)) {
    Refuse({"it is of version ", version, "; this Vornlens opens version ", kShareLinkVersion, " links"});
  }
  const std::string_view data = link.substr(digits + 1);
  // Limits the length before DecodeBase64Url reserves memory for the data.
  if (data.size() > kLargestLinkData) {
    Refuse({"its data is ", data.size(), " characters long; a link holds at most ", kLargestLinkData});
  }
  // Needed because DecodeBase64Url accepts empty text and would return no bytes without a refusal.
  if (data.empty()) Refuse({"it carries no data after \"v", version, ".\": the link was cut short"});
  return DecodeBase64Url(data);
}

}  // namespace vorn
