/*
 * Builds the bytes of the five game files from decoded contents and decodes such files back. A
 * build yields, beside the bytes, a used flag per byte that says whether the sources or the header
 * determine it; the rest is filler that a kept patch may replace. DeriveKept ties the two
 * directions together: it takes a file and its decoded contents, rebuilds the file, and records
 * the header, size and patches by which the rebuild differs. BuildGameFile with that record then
 * gives the same bytes again. Glyphs have no image header and are read by ReadGlyphItems, not
 * DecodeGameFile.
 */
#include "tools/GameContents.h"

#include <algorithm>

#include "display/Failure.h"
#include "display/ImageBlock.h"
#include "text/Font.h"
#include "tools/SourceFormats.h"

namespace vorn {
namespace {

constexpr std::uint8_t kMemorySaveMarker = 0xFD;
constexpr std::size_t kPatchLineBytes = 32;  // bytes per kept.txt "bytes" line

bool SameHeader(const MemoryImageHeader& a, const MemoryImageHeader& b) {
  return a.marker == b.marker && a.segment == b.segment && a.offset == b.offset && a.length == b.length;
}

// ---- Pixels of a 16 x 16 image block -------------------------------------------------------------

void EncodeTile(DisplayMode mode, const TileGrid& tile, std::span<std::uint8_t> block) {
  WriteField(block, 0, kBlockWidthBits, BlockWidthBits(mode, kTileSize));
  WriteField(block, 0, kBlockHeight, kTileSize);
  const std::size_t rowBytes = BlockRowBytes(mode, kTileSize);
  const auto rows = block.subspan(kImageBlockHeaderSize);
  for (std::size_t r = 0; r < kTileSize; ++r) {
    // Pixels are ORed in, so the block has to be zero beforehand; BuildGameFile fills the whole
    // buffer with 0 first. Tiles are stored by row: column 3 of row 2 is tile[35].
    for (std::size_t i = 0; i < kTileSize; ++i) OrBlockPixel(mode, rows, rowBytes, i, r, tile[r * kTileSize + i]);
  }
}

// Does not look at the block's width and height fields; DecodeGameFile compares them with a 16 x
// 16 block before calling.
TileGrid DecodeTile(DisplayMode mode, std::span<const std::uint8_t> block) {
  TileGrid tile{};
  const std::size_t rowBytes = BlockRowBytes(mode, kTileSize);
  const auto rows = block.subspan(kImageBlockHeaderSize);
  for (std::size_t r = 0; r < kTileSize; ++r) {
    for (std::size_t i = 0; i < kTileSize; ++i) tile[r * kTileSize + i] = BlockPixel(mode, rows, rowBytes, i, r);
  }
  return tile;
}

// ---- The Cga4 display memory ---------------------------------------------------------------------

std::array<std::uint8_t, kCgaMemorySize> TitleMemory(const TitlePicture& title) {
  std::array<std::uint8_t, kCgaMemorySize> memory{};
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const std::uint8_t colour = title[static_cast<std::size_t>(y * kScreenWidth + x)] & 3;
      // Neighbouring pixels share a byte, hence the OR into zeroed memory: colour 2 at a shift of
      // 4 adds 0x20 and leaves the other pixels' bits alone.
      memory[CgaByteOffset(x, y)] |= static_cast<std::uint8_t>(colour << CgaPixelShift(x));
    }
  }
  return memory;
}

// ---- Building ------------------------------------------------------------------------------------

std::string RoomCellText(int room, std::size_t cell) {
  return "room " + std::to_string(room) + " cell (" + std::to_string(cell % kGridColumns) + "," +
         std::to_string(cell / kGridColumns) + ")";
}

// The header a file gets when kept.txt gives none. DeriveKept compares against it too, so changing
// a value here changes which files need a kept header.
MemoryImageHeader DefaultHeader(GameFileKind kind, const GameContents& contents) {
  MemoryImageHeader header;
  header.marker = kMemorySaveMarker;
  header.segment = FindGameFileLayout(kind).segment;
  header.offset = 0;
  switch (kind) {
    case GameFileKind::Rooms:
      header.length = static_cast<std::uint16_t>(kRoomImageLength);
      break;
    case GameFileKind::EgaTiles:
    case GameFileKind::CgaTiles: {
      const TileSheet& sheet = kind == GameFileKind::EgaTiles ? contents.egaTiles : contents.cgaTiles;
      // The map is ordered, so its last key is the highest record. Numbers start at 0: highest
      // record 40 needs room for 41 records, unless kLowestRecordCount asks for more.
      const int highest = sheet.tiles.empty() ? 0 : sheet.tiles.rbegin()->first;
      header.length = static_cast<std::uint16_t>(kTileRecordSize *
                                                 static_cast<std::size_t>(std::max(kLowestRecordCount, highest + 1)));
      break;
    }
    case GameFileKind::Title:
      header.length = static_cast<std::uint16_t>(kTitleImageLength);
      break;
    case GameFileKind::Glyphs:
      break;
  }
  return header;
}

void BuildRooms(const GameContents& contents, BuiltFile& out) {
  for (int room = 1; room <= kRoomCount; ++room) {
    const RoomGrid& grid = contents.rooms[static_cast<std::size_t>(room - 1)];
    for (std::size_t cell = 0; cell < grid.size(); ++cell) {
      const std::size_t at = RoomBlockOffset(room) + kRoomCodesOffset + 2 * cell;
      // Codes are 16-bit words with the low byte first: code 300 (0x012C) is stored as 0x2C, 0x01.
      const auto word = static_cast<std::uint16_t>(grid[cell]);
      for (std::size_t b = 0; b < 2; ++b) {
        const auto value = static_cast<std::uint8_t>(word >> (8 * b));
        if (at + b < out.bytes.size()) {
          out.bytes[at + b] = value;
          out.used[at + b] = true;
        } else if (value != 0) {
          // The viewer reads bytes past the end as 0, so only zero codes may be cut off.
          Fail(kBadRequest, std::string(GameFileName(GameFileKind::Rooms)) + ": " + RoomCellText(room, cell) +
                                " has code " + std::to_string(grid[cell]) + " but the file size kept in kept.txt (" +
                                std::to_string(out.bytes.size()) + " bytes) ends the file before it");
        }
      }
    }
  }
}

// Two lengths are at work: header.length limits what may be written, and defaults.length, which
// reaches past the highest tile, gives the number of records to fill. When the kept header
// announces more than the default, the bytes beyond stay 0 and unused, open to patches.
void BuildTiles(GameFileKind kind, const TileSheet& sheet, const MemoryImageHeader& header,
                const MemoryImageHeader& defaults, BuiltFile& out) {
  const DisplayMode mode = TileSheetMode(kind);
  const std::string_view name = FindGameFileLayout(kind).name;
  const std::size_t blockSize = ImageBlockSize(mode, kTileSize, kTileSize);
  const std::size_t length = header.length;
  const std::size_t records = defaults.length / kTileRecordSize;
  // Checked for all tiles before the filling loop, which stops silently at the first record that
  // does not fit. Only the block has to fit, not the full record.
  for (const auto& [record, tile] : sheet.tiles) {
    if (record < 0 || record >= kTileRecordLimit) {
      Fail(kBadRequest, std::string(name) + ": record " + std::to_string(record) + " lies outside the records 0 ... " +
                            std::to_string(kTileRecordLimit - 1) + " the viewer loads");
    }
    if (kTileRecordSize * static_cast<std::size_t>(record) + blockSize > length) {
      Fail(kBadRequest, std::string(name) + ": record " + std::to_string(record) +
                            " lies past the image length kept in kept.txt (" + std::to_string(length) + " bytes)");
    }
  }
  for (std::size_t record = 0; record < records; ++record) {
    const std::size_t start = kTileRecordSize * record;
    if (start + blockSize > length) break;
    const auto block = std::span(out.bytes).subspan(kMemoryImageHeaderSize + start, blockSize);
    const auto tile = sheet.tiles.find(static_cast<int>(record));
    if (tile == sheet.tiles.end()) {
      // A blank record: a 16 x 16 block of colour 0, harmless should anything put it. Not used: a
      // kept patch may replace it with whatever the record held.
      EncodeTile(mode, TileGrid{}, block);
      continue;
    }
    EncodeTile(mode, tile->second, block);
    std::fill_n(out.used.begin() + static_cast<std::ptrdiff_t>(kMemoryImageHeaderSize + start), blockSize, true);
  }
}

// The header decides which display bytes the file carries: image byte i is loaded to address
// offset + i. With offset 100, image byte 5 is address 105 and sits at file byte 12, after the 7
// header bytes. With another segment nothing reaches the display, and a title passes only when it
// is wholly colour 0.
void BuildTitle(const TitlePicture& title, const MemoryImageHeader& header, BuiltFile& out) {
  const auto memory = TitleMemory(title);
  std::array<bool, kCgaMemorySize> covered{};
  if (header.segment == kCgaSegment) {
    for (std::size_t i = 0; i < header.length; ++i) {
      const std::size_t address = header.offset + i;
      if (address >= kCgaMemorySize || !IsShownCgaByte(address)) continue;
      out.bytes[kMemoryImageHeaderSize + i] = memory[address];
      out.used[kMemoryImageHeaderSize + i] = true;
      covered[address] = true;
    }
  }
  // A pixel that no loaded byte carries would be lost without notice, so the build fails. Colour 0
  // needs no byte, as decoding starts from zeroed memory.
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (title[static_cast<std::size_t>(y * kScreenWidth + x)] != 0 && !covered[CgaByteOffset(x, y)]) {
        Fail(kBadRequest, std::string(GameFileName(GameFileKind::Title)) + ": the title's pixel (" + std::to_string(x) +
                              "," + std::to_string(y) +
                              ") is not black, but the header kept in kept.txt loads no byte to it");
      }
    }
  }
}

// Has two outcomes that the caller tells apart by used[0]: either a zero-filled file of the kept
// size with nothing marked, whose content comes from patches, or fresh text with everything
// marked. A kept hash without a size leads to the text.
BuiltFile BuildGlyphs(const GameContents& contents, const KeptBytes& kept) {
  BuiltFile out;
  if (kept.glyphsHash && *kept.glyphsHash == GlyphsHash(contents.glyphs) && kept.size) {
    // The glyphs are the ones unpack read: give back that file as it was.
    out.bytes.assign(*kept.size, 0);
    out.used.assign(*kept.size, false);
    return out;
  }
  std::string text;
  for (const std::string& glyph : contents.glyphs) text += GlyphItemText(glyph) + "\r\n";
  out.bytes.assign(text.begin(), text.end());
  out.used.assign(out.bytes.size(), true);
  return out;
}

// Keeps patches and sources apart: a patch may touch only bytes not marked used, so kept bytes
// cannot silently undo an edit in the sources. A patch may end exactly at the file's end: 4 bytes
// at offset 10 fit a 14-byte file, at offset 11 they fail.
void ApplyPatches(std::string_view name, const KeptBytes& kept, BuiltFile& out) {
  for (const auto& [offset, bytes] : kept.patches) {
    if (offset + bytes.size() > out.bytes.size()) {
      Fail(kBadRequest, "kept.txt: " + std::string(name) + " bytes at " + HexText(offset, 4) +
                            " reach past the file's " + std::to_string(out.bytes.size()) + " bytes");
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (out.used[offset + i]) {
        Fail(kBadRequest, "kept.txt: " + std::string(name) + " bytes at " + HexText(offset, 4) + " cover byte " +
                              HexText(offset + i, 4) + ", which the sources give");
      }
      out.bytes[offset + i] = bytes[i];
    }
  }
}
}  // namespace

// ---- Building and decoding -----------------------------------------------------------------------

BuiltFile BuildGameFile(GameFileKind kind, const GameContents& contents, const KeptBytes& kept) {
  const std::string_view name = FindGameFileLayout(kind).name;
  if (kind == GameFileKind::Glyphs) {
    BuiltFile out = BuildGlyphs(contents, kept);
    if (!out.used.empty() && out.used[0]) return out;  // glyphs changed: the kept bytes no longer apply
    ApplyPatches(name, kept, out);
    return out;
  }
  const MemoryImageHeader defaults = DefaultHeader(kind, contents);
  const MemoryImageHeader header = kept.header.value_or(defaults);
  const std::size_t size = kept.size.value_or(kMemoryImageHeaderSize + header.length);
  if (kind != GameFileKind::Rooms && size < kMemoryImageHeaderSize + header.length) {
    // The viewer would refuse such a file (code 54); the room file's header is never read.
    Fail(kBadRequest, "kept.txt: " + std::string(name) + " size " + std::to_string(size) +
                          " is shorter than the 7 header bytes and the " + std::to_string(header.length) +
                          " image bytes its header announces");
  }
  BuiltFile out;
  // A room file may be kept shorter than its own header. The buffer starts at full size so that
  // the 7 header bytes fit, and is cut to the kept size before BuildRooms, which uses that size to
  // find codes that fall off the end. With size 3, three header bytes remain.
  const std::size_t canonical = kind == GameFileKind::Rooms ? kMemoryImageHeaderSize + kRoomImageLength : size;
  out.bytes.assign(std::max(size, canonical), 0);
  out.used.assign(out.bytes.size(), false);
  WriteMemoryImageHeader(out.bytes, header);
  std::fill_n(out.used.begin(), kMemoryImageHeaderSize, true);
  if (kind == GameFileKind::Rooms) {
    out.bytes.resize(size);
    out.used.resize(size);
    BuildRooms(contents, out);
  } else if (kind == GameFileKind::Title) {
    BuildTitle(contents.title, header, out);
  } else {
    BuildTiles(kind, kind == GameFileKind::EgaTiles ? contents.egaTiles : contents.cgaTiles, header, defaults, out);
  }
  // Last, since the patches are checked against the finished used flags.
  ApplyPatches(name, kept, out);
  return out;
}

void DecodeGameFile(GameFileKind kind, std::span<const std::uint8_t> file, GameContents& contents,
                    std::string_view what) {
  switch (kind) {
    case GameFileKind::Rooms:
      // The viewer reads the codes by position, bytes past the end as 0; the header is not read.
      for (int room = 1; room <= kRoomCount; ++room) {
        contents.rooms[static_cast<std::size_t>(room - 1)] = RoomCodesOfFile(file, room);
      }
      return;
    case GameFileKind::EgaTiles:
    case GameFileKind::CgaTiles: {
      const DisplayMode mode = TileSheetMode(kind);
      const auto image = MemoryImageBytes(file, ReadMemoryImageHeader(file, what), what);
      TileSheet& sheet = kind == GameFileKind::EgaTiles ? contents.egaTiles : contents.cgaTiles;
      sheet.tiles.clear();
      const std::size_t blockSize = ImageBlockSize(mode, kTileSize, kTileSize);
      for (int record = 0; record < kTileRecordLimit; ++record) {
        const std::size_t start = kTileRecordSize * static_cast<std::size_t>(record);
        if (start + blockSize > image.size()) break;
        const auto block = image.subspan(start, blockSize);
        // Records that are not 16 x 16 blocks of this mode are no tiles: kept.txt keeps their bytes.
        if (ReadField(block, 0, kBlockWidthBits, what, kFileTooShort) != BlockWidthBits(mode, kTileSize) ||
            ReadField(block, 0, kBlockHeight, what, kFileTooShort) != kTileSize) {
          continue;
        }
        const TileGrid tile = DecodeTile(mode, block);
        // A tile wholly of colour 0 is left out: BuildTiles writes a blank block for a missing
        // record, and where it writes none DeriveKept patches the bytes in.
        if (std::any_of(tile.begin(), tile.end(), [](std::uint8_t c) { return c != 0; })) sheet.tiles[record] = tile;
      }
      return;
    }
    case GameFileKind::Title: {
      const MemoryImageHeader header = ReadMemoryImageHeader(file, what);
      const auto image = MemoryImageBytes(file, header, what);
      // Display bytes the file does not load stay 0 and decode as black; so does the whole title
      // when the header names another segment.
      std::array<std::uint8_t, kCgaMemorySize> memory{};
      if (header.segment == kCgaSegment) {
        for (std::size_t i = 0; i < image.size() && header.offset + i < kCgaMemorySize; ++i)
          memory[header.offset + i] = image[i];
      }
      for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
          contents.title[static_cast<std::size_t>(y * kScreenWidth + x)] =
              static_cast<std::uint8_t>((memory[CgaByteOffset(x, y)] >> CgaPixelShift(x)) & 3);
        }
      }
      return;
    }
    case GameFileKind::Glyphs:
      Fail(kBadRequest, std::string(what) + ": read with ReadGlyphItems");
  }
}

std::array<std::string, kGlyphCount> ReadGlyphItems(const std::filesystem::path& directory, std::string_view name) {
  FileTable files;
  files.directory = directory;
  constexpr int kNumber = 1;
  OpenTextFile(files, name, kNumber);
  std::array<std::string, kGlyphCount> items;
  for (std::string& item : items) item = ReadTextItem(files, kNumber);
  CloseAllFiles(files);
  return items;
}

// Works by subtraction: header and size are kept only where they differ from what a build would
// choose, then the unpatched build is compared byte by byte and the differences become patches.
// The contents must be those decoded from this file, because a difference in a used byte is a
// failure.
KeptBytes DeriveKept(GameFileKind kind, std::span<const std::uint8_t> file, const GameContents& contents) {
  const std::string_view name = FindGameFileLayout(kind).name;
  KeptBytes kept;
  if (kind == GameFileKind::Glyphs) {
    // Glyphs the interpreter refuses come back as they were read, like the rest of the game: the
    // hash tells pack that they were not edited, so it does not judge them.
    if (FindBadGlyph(contents.glyphs)) kept.glyphsHash = GlyphsHash(contents.glyphs);
    // No size is set yet, so this build takes the text path even when the hash is set. If the
    // result matches, size and patches are not needed.
    const BuiltFile canonical = BuildGameFile(kind, contents, kept);
    if (std::equal(canonical.bytes.begin(), canonical.bytes.end(), file.begin(), file.end())) return kept;
    // Size and matching hash together switch BuildGlyphs to the zero-filled file, so the file's
    // nonzero bytes are all carried by patches.
    kept.size = file.size();
    kept.glyphsHash = GlyphsHash(contents.glyphs);
  } else {
    // Zero padding gives the header reader its full 7 bytes even when the file is shorter.
    std::array<std::uint8_t, kMemoryImageHeaderSize> headerBytes{};
    std::copy_n(file.begin(), std::min(file.size(), kMemoryImageHeaderSize), headerBytes.begin());
    const MemoryImageHeader header = ReadMemoryImageHeader(headerBytes, name);
    if (!SameHeader(header, DefaultHeader(kind, contents))) kept.header = header;
    if (file.size() != kMemoryImageHeaderSize + header.length) kept.size = file.size();
  }
  const BuiltFile built = BuildGameFile(kind, contents, kept);
  if (built.bytes.size() != file.size()) Fail(kBadRequest, std::string(name) + ": cannot reproduce the file's size");
  for (std::size_t i = 0; i < file.size();) {
    if (built.bytes[i] == file[i]) {
      ++i;
      continue;
    }
    if (built.used[i]) Fail(kBadRequest, std::string(name) + ": cannot reproduce byte " + HexText(i, 4));
    // One line takes the unused bytes from here on, equal ones between included, so that noise
    // of a few bytes does not become a line each; bytes that already match end it.
    const std::size_t start = i;
    std::size_t end = i;
    // Take differences at 10, 11 and 13 and equal bytes from 14 on: the scan runs up to 42 unless
    // a used byte or the file's end stops it, end stays at 14, and the patch holds bytes 10 to 13.
    while (i < file.size() && !built.used[i] && i - start < kPatchLineBytes) {
      if (built.bytes[i] != file[i]) end = i + 1;
      ++i;
    }
    kept.patches[start] = std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(start),
                                                    file.begin() + static_cast<std::ptrdiff_t>(end));
    // Back to just past the last difference, since the scan may have run further. The byte at
    // start differs and is unused, so end lies beyond start and the loop advances.
    i = end;
  }
  // Rebuilds with the patches in place, so the record is returned here only if it gives the file
  // back in length and content.
  const BuiltFile check = BuildGameFile(kind, contents, kept);
  if (!std::equal(check.bytes.begin(), check.bytes.end(), file.begin(), file.end())) {
    Fail(kBadRequest, std::string(name) + ": cannot reproduce the file");
  }
  return kept;
}

}  // namespace vorn
