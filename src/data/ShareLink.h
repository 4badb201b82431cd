// Share links: the changes of a room set against its base game, carried in a page address
// (docs/share-links.md gives the format). This side is the payload and the text of the link; the
// front ends deflate and inflate the payload (raw deflate, no zlib or gzip wrapper) and hand the
// bytes here, bounded by kLargestSharePayload.
//
// Every failure here is code 5, and its text is "link: " followed by one sentence a user can act on.
// Nothing is changed by a link that fails: ApplySharePayload returns new files or fails.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/GameFiles.h"

namespace vorn {

// The five game files as whole files, indexed by GameFileKind (GameFileTable's order).
using GameFileBytes = std::array<std::vector<std::uint8_t>, GameFileTable.size()>;

inline constexpr int kShareLinkVersion = 1;
inline constexpr std::size_t kBaseDigestSize = 16;
using BaseDigest = std::array<std::uint8_t, kBaseDigestSize>;

// A room's cells in the payload: as its changed cells, three bytes each, while that is shorter than
// the whole room.
inline constexpr std::size_t kWholeRoomSize = 2 * kGridColumns * kGridRows;  // 384
inline constexpr std::size_t kCellChangeSize = 3;
inline constexpr std::size_t kMostCellChanges = (kWholeRoomSize - 1) / kCellChangeSize;  // 127
static_assert(1 + kCellChangeSize * kMostCellChanges < 1 + kWholeRoomSize &&
              1 + kCellChangeSize * (kMostCellChanges + 1) >= 1 + kWholeRoomSize);

// Version, digest, the rooms (each number, form byte and its cells or codes), and for each mode the
// record count and the records (each number and 138 bytes).
inline constexpr std::size_t kLargestSharePayload =
    1 + kBaseDigestSize + 1 + kRoomCount * (2 + kWholeRoomSize) + 2 * (1 + kTileRecordLimit * (1 + kTileRecordSize));
// The compressed payload a link may carry: room for any deflater's overhead on the largest payload
// (stored blocks add 5 bytes in 65535, fixed codes at most 9 bits a byte), and the characters it takes.
inline constexpr std::size_t kLargestCompressedPayload = 40960;
inline constexpr std::size_t kLargestLinkData = (kLargestCompressedPayload * 4 + 2) / 3;

struct RoomChange {
  int room = 0;                     // 1 ... 25
  std::vector<std::uint8_t> cells;  // changed cells, 0 ... 191, ascending; all 192 for a whole room
  RoomGrid codes{};                 // the new codes; only those of `cells` count
};
struct TileRecordChange {
  int record = 0;                                     // 0 ... 67
  std::array<std::uint8_t, kTileRecordSize> bytes{};  // the whole record as it lies in the file
};
struct SharePayload {
  BaseDigest base{};
  std::vector<RoomChange> rooms;             // ascending by room
  std::vector<TileRecordChange> egaRecords;  // ascending by record
  std::vector<TileRecordChange> cgaRecords;
};

// The first 16 bytes of the SHA-256 of the five files, each as its length (8 bytes, little-endian)
// and its bytes, in GameFileTable's order.
BaseDigest DigestGame(const GameFileBytes& game);
std::string DigestText(const BaseDigest& digest);  // lower-case hex

// The changes from `base` to `edited`. With `onlyRoom` (1 ... 25) only that room's cells are taken
// and the rest of the two games is not compared. Otherwise a difference a link cannot carry (title,
// glyphs, a file's length, a header, a byte outside the rooms' cells and the records) fails, naming
// the file and the first such byte.
SharePayload DiffGames(const GameFileBytes& base, const GameFileBytes& edited, int onlyRoom = 0);

std::vector<std::uint8_t> EncodeSharePayload(const SharePayload& payload);
// Checks every count, room, cell, record and length against the format before it is used; a
// payload that is not in the one form EncodeSharePayload writes fails.
SharePayload DecodeSharePayload(std::span<const std::uint8_t> bytes);

// The edited game: `base` with the changes. Fails when the base's digest is not the payload's, or a
// change lies outside the base's files; `base` itself is never changed.
GameFileBytes ApplySharePayload(const SharePayload& payload, const GameFileBytes& base);

// base64url without padding (RFC 4648, section 5).
std::string EncodeBase64Url(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> DecodeBase64Url(std::string_view text);

// "PAGE#v1.DATA" for the compressed payload.
std::string WriteShareLink(std::string_view page, std::span<const std::uint8_t> compressed);
// The compressed payload of a link: the whole address, or only the part from "#" or from "v1.";
// blanks around it are ignored. Fails for another version, a character that base64url lacks, data
// cut inside a character group, or more than kLargestLinkData characters.
std::vector<std::uint8_t> ReadShareLinkData(std::string_view link);

}  // namespace vorn
