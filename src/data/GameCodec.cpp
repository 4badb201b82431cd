#include "data/GameCodec.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "data/TextItems.h"
#include "display/Failure.h"
#include "display/ImageBlock.h"

namespace vorn {
namespace {

constexpr std::size_t kPatchLineBytes = 32;  // the most bytes one kept patch takes

// ---- Pixels --------------------------------------------------------------------------------------

void EncodeTile(DisplayMode mode, const TileGrid& tile, std::span<std::uint8_t> block) {
  WriteField(block, 0, kBlockWidthBits, BlockWidthBits(mode, kTileSize));
  WriteField(block, 0, kBlockHeight, kTileSize);
  const std::size_t rowBytes = BlockRowBytes(mode, kTileSize);
  const auto rows = block.subspan(kImageBlockHeaderSize);
  for (std::size_t r = 0; r < kTileSize; ++r) {
    for (std::size_t i = 0; i < kTileSize; ++i) OrBlockPixel(mode, rows, rowBytes, i, r, tile[r * kTileSize + i]);
  }
}

TileGrid DecodeTile(DisplayMode mode, std::span<const std::uint8_t> block) {
  TileGrid tile{};
  const std::size_t rowBytes = BlockRowBytes(mode, kTileSize);
  const auto rows = block.subspan(kImageBlockHeaderSize);
  for (std::size_t r = 0; r < kTileSize; ++r) {
    for (std::size_t i = 0; i < kTileSize; ++i) tile[r * kTileSize + i] = BlockPixel(mode, rows, rowBytes, i, r);
  }
  return tile;
}

using CgaMemory = std::array<std::uint8_t, kCgaMemorySize>;

CgaMemory TitleMemory(const TitlePicture& title) {
  CgaMemory memory{};
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const std::uint8_t colour = title[static_cast<std::size_t>(y * kScreenWidth + x)] & 3;
      memory[CgaByteOffset(x, y)] |= static_cast<std::uint8_t>(colour << CgaPixelShift(x));
    }
  }
  return memory;
}

TitlePicture TitleOfMemory(const CgaMemory& memory) {
  TitlePicture title{};
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      title[static_cast<std::size_t>(y * kScreenWidth + x)] =
          static_cast<std::uint8_t>((memory[CgaByteOffset(x, y)] >> CgaPixelShift(x)) & 3);
    }
  }
  return title;
}

// ---- Default headers -----------------------------------------------------------------------------

// The tile records a built sheet holds: those up to the highest with a picture, and never fewer than
// the room view uses.
std::size_t BuiltRecordCount(const TileSheet& sheet) {
  const int highest = sheet.tiles.empty() ? 0 : sheet.tiles.rbegin()->first;
  return static_cast<std::size_t>(std::max(kLowestRecordCount, highest + 1));
}

// The header BuildGameFile writes when nothing is kept; vorn.dat has none.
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
    case GameFileKind::CgaTiles:
      header.length = static_cast<std::uint16_t>(kTileRecordSize * BuiltRecordCount(TileSheetOf(contents, kind)));
      break;
    case GameFileKind::Title:
      header.length = static_cast<std::uint16_t>(kTitleImageLength);
      break;
    case GameFileKind::Glyphs:
      break;
  }
  return header;
}

std::string RoomCellText(int room, std::size_t cell) {
  return "room " + std::to_string(room) + " cell (" + std::to_string(cell % kGridColumns) + "," +
         std::to_string(cell / kGridColumns) + ")";
}

// ---- The two ways through a description ----------------------------------------------------------
//
// A description (below) names each field of a file kind once, with its place; the reader takes the
// field from the file into the contents, the writer puts it from the contents into the file and
// marks its bytes used.

class FileReader {
 public:
  static constexpr bool kReads = true;
  FileReader(std::span<const std::uint8_t> file, std::string_view what) : file_(file), what_(what) {}

  // The memory-image header the viewer's loader reads: fails with 54 for fewer than 7 bytes, or
  // fewer image bytes than it announces.
  MemoryImageHeader LoadedHeader(const MemoryImageHeader&) {
    const MemoryImageHeader header = ReadMemoryImageHeader(file_, what_);
    MemoryImageBytes(file_, header, what_);
    return header;
  }
  // A header no reader looks at: the file may be of any length, bytes past its end read as 0.
  void UnreadHeader(const MemoryImageHeader&) {}

  void Code(std::size_t at, std::int16_t& code, int, std::size_t) {
    const auto byte = [&](std::size_t i) -> std::uint16_t { return i < file_.size() ? file_[i] : 0; };
    code = static_cast<std::int16_t>(byte(at) | byte(at + 1) << 8);
  }

  // Every record the image holds whole may be a tile.
  std::size_t TileRecords(const TileSheet&, DisplayMode) const { return kTileRecordLimit; }

  // A record is a tile when it starts with a 16 x 16 block of the mode and shows some colour; the
  // bytes of any other record are kept.
  void Tile(std::size_t at, DisplayMode mode, TileSheet& sheet, int record) const {
    const auto block = file_.subspan(at, ImageBlockSize(mode, kTileSize, kTileSize));
    if (ReadField(block, 0, kBlockWidthBits, what_, kFileTooShort) != BlockWidthBits(mode, kTileSize) ||
        ReadField(block, 0, kBlockHeight, what_, kFileTooShort) != kTileSize) {
      return;
    }
    const TileGrid tile = DecodeTile(mode, block);
    if (std::any_of(tile.begin(), tile.end(), [](std::uint8_t c) { return c != 0; })) sheet.tiles[record] = tile;
  }

  CgaMemory StartMemory(const TitlePicture&) const { return {}; }
  void Byte(std::size_t at, std::uint8_t& value) const { value = file_[at]; }
  void EndMemory(const CgaMemory& memory, const std::array<bool, kCgaMemorySize>&, TitlePicture& title) const {
    title = TitleOfMemory(memory);
  }

  void Glyphs(std::array<std::string, kGlyphCount>& glyphs) const {
    std::size_t at = 0;
    for (std::string& glyph : glyphs) {
      std::optional<std::string> item = ReadNextItem(file_, at);
      if (!item) Fail(kInputPastEnd, std::string(what_) + ": input past the end of the file");
      glyph = std::move(*item);
    }
  }

 private:
  std::span<const std::uint8_t> file_;
  std::string_view what_;
};

class FileWriter {
 public:
  static constexpr bool kReads = false;
  FileWriter(GameFileKind kind, const KeptBytes& kept) : name_(FindGameFileLayout(kind).name), kept_(kept) {}

  // The header as kept, or the default; the file as long as it announces, or as kept. A kept size
  // too short for the image is refused: the viewer would refuse the file (54).
  MemoryImageHeader LoadedHeader(const MemoryImageHeader& defaults) {
    const MemoryImageHeader header = kept_.header.value_or(defaults);
    const std::size_t size = kept_.size.value_or(kMemoryImageHeaderSize + header.length);
    if (size < kMemoryImageHeaderSize + header.length) {
      Fail(kBadRequest, "kept.txt: " + std::string(name_) + " size " + std::to_string(size) +
                            " is shorter than the 7 header bytes and the " + std::to_string(header.length) +
                            " image bytes its header announces");
    }
    Start(header, size);
    return header;
  }
  // The room file's header is never read, so a kept size may cut it, and the codes, as long as what
  // is cut reads as the 0 the viewer reads past the end.
  void UnreadHeader(const MemoryImageHeader& defaults) {
    const MemoryImageHeader header = kept_.header.value_or(defaults);
    Start(header, kept_.size.value_or(kMemoryImageHeaderSize + header.length));
  }

  void Code(std::size_t at, std::int16_t code, int room, std::size_t cell) {
    const auto word = static_cast<std::uint16_t>(code);
    for (std::size_t b = 0; b < 2; ++b) {
      const auto value = static_cast<std::uint8_t>(word >> (8 * b));
      if (at + b < out_.bytes.size()) {
        Put(at + b, value);
      } else if (value != 0) {
        Fail(kBadRequest, std::string(name_) + ": " + RoomCellText(room, cell) + " has code " + std::to_string(code) +
                              " but the file size kept in kept.txt (" + std::to_string(out_.bytes.size()) +
                              " bytes) ends the file before it");
      }
    }
  }

  // The records up to the highest with a picture; a picture outside what the viewer loads, or past
  // the kept image length, is refused.
  std::size_t TileRecords(const TileSheet& sheet, DisplayMode mode) const {
    const std::size_t blockSize = ImageBlockSize(mode, kTileSize, kTileSize);
    for (const auto& [record, tile] : sheet.tiles) {
      if (record < 0 || record >= kTileRecordLimit) {
        Fail(kBadRequest, std::string(name_) + ": record " + std::to_string(record) +
                              " lies outside the records 0 ... " + std::to_string(kTileRecordLimit - 1) +
                              " the viewer loads");
      }
      if (kTileRecordSize * static_cast<std::size_t>(record) + blockSize > header_.length) {
        Fail(kBadRequest, std::string(name_) + ": record " + std::to_string(record) +
                              " lies past the image length kept in kept.txt (" + std::to_string(header_.length) +
                              " bytes)");
      }
    }
    return BuiltRecordCount(sheet);
  }

  void Tile(std::size_t at, DisplayMode mode, const TileSheet& sheet, int record) {
    const std::size_t blockSize = ImageBlockSize(mode, kTileSize, kTileSize);
    const auto block = std::span(out_.bytes).subspan(at, blockSize);
    const auto tile = sheet.tiles.find(record);
    // A record without a picture is a 16 x 16 block of colour 0, harmless should anything put it,
    // and not used: a kept patch may give it back whatever it held.
    EncodeTile(mode, tile == sheet.tiles.end() ? TileGrid{} : tile->second, block);
    if (tile != sheet.tiles.end()) std::fill_n(out_.used.begin() + static_cast<std::ptrdiff_t>(at), blockSize, true);
  }

  CgaMemory StartMemory(const TitlePicture& title) const { return TitleMemory(title); }
  void Byte(std::size_t at, std::uint8_t value) { Put(at, value); }
  // Refuses a picture that the kept header would not load whole.
  void EndMemory(const CgaMemory&, const std::array<bool, kCgaMemorySize>& loaded, const TitlePicture& title) const {
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        if (title[static_cast<std::size_t>(y * kScreenWidth + x)] != 0 && !loaded[CgaByteOffset(x, y)]) {
          Fail(kBadRequest, std::string(name_) + ": the title's pixel (" + std::to_string(x) + "," + std::to_string(y) +
                                ") is not black, but the header kept in kept.txt loads no byte to it");
        }
      }
    }
  }

  // The glyphs unpack read give back the kept file as it was (zeros here, the patches hold it);
  // other glyphs are written anew, one item a line, and the kept bytes no longer apply.
  void Glyphs(const std::array<std::string, kGlyphCount>& glyphs) {
    if (kept_.glyphsHash && *kept_.glyphsHash == GlyphsHash(glyphs) && kept_.size) {
      out_.bytes.assign(*kept_.size, 0);
      out_.used.assign(*kept_.size, false);
      return;
    }
    std::string text;
    for (const std::string& glyph : glyphs) text += GlyphItemText(glyph) + "\r\n";
    out_.bytes.assign(text.begin(), text.end());
    out_.used.assign(out_.bytes.size(), true);
    keptApplies_ = false;
  }

  BuiltFile Finish() {
    if (keptApplies_) ApplyPatches();
    return std::move(out_);
  }

 private:
  void Start(const MemoryImageHeader& header, std::size_t size) {
    header_ = header;
    std::array<std::uint8_t, kMemoryImageHeaderSize> headerBytes{};
    WriteMemoryImageHeader(headerBytes, header);
    out_.bytes.assign(size, 0);
    out_.used.assign(size, false);
    for (std::size_t i = 0; i < std::min(size, headerBytes.size()); ++i) Put(i, headerBytes[i]);
  }
  void Put(std::size_t at, std::uint8_t value) {
    out_.bytes[at] = value;
    out_.used[at] = true;
  }
  void ApplyPatches() {
    for (const auto& [offset, bytes] : kept_.patches) {
      if (offset + bytes.size() > out_.bytes.size()) {
        Fail(kBadRequest, "kept.txt: " + std::string(name_) + " bytes at " + HexText(offset, 4) +
                              " reach past the file's " + std::to_string(out_.bytes.size()) + " bytes");
      }
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (out_.used[offset + i]) {
          Fail(kBadRequest, "kept.txt: " + std::string(name_) + " bytes at " + HexText(offset, 4) + " cover byte " +
                                HexText(offset + i, 4) + ", which the sources give");
        }
        out_.bytes[offset + i] = bytes[i];
      }
    }
  }

  std::string_view name_;
  const KeptBytes& kept_;
  MemoryImageHeader header_;
  BuiltFile out_;
  bool keptApplies_ = true;
};

// ---- The descriptions, one per kind --------------------------------------------------------------
//
// `Contents` is GameContents for the reader and const GameContents for the writer.

// VORN.ROO: room n's 192 codes in its block, past the block's first word.
template <class Io, class Contents>
void DescribeRooms(Io& io, Contents& contents) {
  io.UnreadHeader(DefaultHeader(GameFileKind::Rooms, contents));
  for (int room = 1; room <= kRoomCount; ++room) {
    auto& grid = contents.rooms[static_cast<std::size_t>(room - 1)];
    for (std::size_t cell = 0; cell < grid.size(); ++cell) {
      io.Code(RoomBlockOffset(room) + kRoomCodesOffset + 2 * cell, grid[cell], room, cell);
    }
  }
}

// VORN.EGA, VORN.CGA: record m's image block at 138 m of the image, for the records the image holds
// whole (the viewer loads no more than kTileRecordLimit).
template <class Io, class Contents>
void DescribeTileSheet(Io& io, GameFileKind kind, Contents& contents) {
  auto& sheet = TileSheetOf(contents, kind);
  const DisplayMode mode = TileSheetMode(kind);
  const MemoryImageHeader header = io.LoadedHeader(DefaultHeader(kind, contents));
  const std::size_t blockSize = ImageBlockSize(mode, kTileSize, kTileSize);
  const std::size_t records = io.TileRecords(sheet, mode);
  if constexpr (Io::kReads) sheet.tiles.clear();
  for (std::size_t record = 0; record < records && record < static_cast<std::size_t>(kTileRecordLimit); ++record) {
    const std::size_t start = kTileRecordSize * record;
    if (start + blockSize > header.length) break;
    io.Tile(kMemoryImageHeaderSize + start, mode, sheet, static_cast<int>(record));
  }
}

// VORN.TIT: image byte i at offset + i of the Cga4 display memory, loaded only from segment B800h;
// the bytes between the two banks' rows show nothing.
template <class Io, class Contents>
void DescribeTitle(Io& io, Contents& contents) {
  const MemoryImageHeader header = io.LoadedHeader(DefaultHeader(GameFileKind::Title, contents));
  CgaMemory memory = io.StartMemory(contents.title);
  std::array<bool, kCgaMemorySize> loaded{};
  if (header.segment == kCgaSegment) {
    for (std::size_t i = 0; i < header.length && header.offset + i < kCgaMemorySize; ++i) {
      const std::size_t address = header.offset + i;
      if (!IsShownCgaByte(address)) continue;
      io.Byte(kMemoryImageHeaderSize + i, memory[address]);
      loaded[address] = true;
    }
  }
  io.EndMemory(memory, loaded, contents.title);
}

// vorn.dat: the 26 letters as its first items.
template <class Io, class Contents>
void DescribeGlyphs(Io& io, Contents& contents) {
  io.Glyphs(contents.glyphs);
}

template <class Io, class Contents>
void Describe(GameFileKind kind, Io& io, Contents& contents) {
  switch (kind) {
    case GameFileKind::Rooms:
      return DescribeRooms(io, contents);
    case GameFileKind::EgaTiles:
    case GameFileKind::CgaTiles:
      return DescribeTileSheet(io, kind, contents);
    case GameFileKind::Title:
      return DescribeTitle(io, contents);
    case GameFileKind::Glyphs:
      return DescribeGlyphs(io, contents);
  }
  FindGameFileLayout(kind);  // fails: no such kind
}

}  // namespace

// ---- Contents ------------------------------------------------------------------------------------

TileSheet& TileSheetOf(GameContents& contents, GameFileKind kind) {
  return const_cast<TileSheet&>(TileSheetOf(static_cast<const GameContents&>(contents), kind));
}

const TileSheet& TileSheetOf(const GameContents& contents, GameFileKind kind) {
  switch (kind) {
    case GameFileKind::EgaTiles:
      return contents.egaTiles;
    case GameFileKind::CgaTiles:
      return contents.cgaTiles;
    case GameFileKind::Rooms:
    case GameFileKind::Title:
    case GameFileKind::Glyphs:
      break;
  }
  Fail(kBadRequest, std::string(FindGameFileLayout(kind).name) + " is no tile sheet");
}

bool IsNothingKept(const KeptBytes& kept) { return kept == KeptBytes{}; }

std::uint64_t GlyphsHash(const std::array<std::string, kGlyphCount>& glyphs) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  auto add = [&](unsigned char c) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  };
  for (const std::string& glyph : glyphs) {
    for (const char c : glyph) add(static_cast<unsigned char>(c));
    add('\n');
  }
  return hash;
}

std::string GlyphItemText(const std::string& glyph) {
  const bool needsQuotes =
      glyph.find(',') != std::string::npos || (!glyph.empty() && (glyph.front() == ' ' || glyph.front() == '\t' ||
                                                                  glyph.front() == '"' || glyph.back() == ' '));
  return needsQuotes ? "\"" + glyph + "\"" : glyph;
}

std::string HexText(std::uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
  return text;
}

// ---- One file ------------------------------------------------------------------------------------

BuiltFile BuildGameFile(GameFileKind kind, const GameContents& contents, const KeptBytes& kept) {
  FileWriter writer(kind, kept);
  Describe(kind, writer, contents);
  return writer.Finish();
}

void DecodeGameFile(GameFileKind kind, std::span<const std::uint8_t> file, GameContents& contents,
                    std::string_view what) {
  FileReader reader(file, what);
  Describe(kind, reader, contents);
}

KeptBytes DeriveKept(GameFileKind kind, std::span<const std::uint8_t> file, const GameContents& contents) {
  const std::string_view name = FindGameFileLayout(kind).name;
  KeptBytes kept;
  switch (kind) {
    case GameFileKind::Glyphs: {
      const BuiltFile canonical = BuildGameFile(kind, contents, kept);
      if (std::equal(canonical.bytes.begin(), canonical.bytes.end(), file.begin(), file.end())) return kept;
      // Any other spelling of the same glyphs is kept whole, for as long as the glyphs stay.
      kept.size = file.size();
      kept.glyphsHash = GlyphsHash(contents.glyphs);
      break;
    }
    case GameFileKind::Rooms:
    case GameFileKind::EgaTiles:
    case GameFileKind::CgaTiles:
    case GameFileKind::Title: {
      // A memory image: its header and size as they stand, where they are not the default.
      std::array<std::uint8_t, kMemoryImageHeaderSize> headerBytes{};
      std::copy_n(file.begin(), std::min(file.size(), kMemoryImageHeaderSize), headerBytes.begin());
      const MemoryImageHeader header = ReadMemoryImageHeader(headerBytes, name);
      if (header != DefaultHeader(kind, contents)) kept.header = header;
      if (file.size() != kMemoryImageHeaderSize + header.length) kept.size = file.size();
      break;
    }
  }
  const BuiltFile built = BuildGameFile(kind, contents, kept);
  if (built.bytes.size() != file.size()) Fail(kBadRequest, std::string(name) + ": cannot reproduce the file's size");
  for (std::size_t i = 0; i < file.size();) {
    if (built.bytes[i] == file[i]) {
      ++i;
      continue;
    }
    if (built.used[i]) Fail(kBadRequest, std::string(name) + ": cannot reproduce byte " + HexText(i, 4));
    // One patch takes the unused bytes from here on, equal ones between included, so that noise of
    // a few bytes does not become a patch each; bytes that already match end it.
    const std::size_t start = i;
    std::size_t end = i;
    while (i < file.size() && !built.used[i] && i - start < kPatchLineBytes) {
      if (built.bytes[i] != file[i]) end = i + 1;
      ++i;
    }
    kept.patches[start] = std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(start),
                                                    file.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
  }
  const BuiltFile check = BuildGameFile(kind, contents, kept);
  if (!std::equal(check.bytes.begin(), check.bytes.end(), file.begin(), file.end())) {
    Fail(kBadRequest, std::string(name) + ": cannot reproduce the file");
  }
  return kept;
}

// ---- The whole game ------------------------------------------------------------------------------

DecodedGame DecodeGame(const GameFileSet& files) {
  DecodedGame game;
  for (std::size_t i = 0; i < GameFileTable.size(); ++i) {
    const GameFileLayout& layout = GameFileTable[i];
    DecodeGameFile(layout.kind, files[i], game.contents, layout.name);
  }
  // Kept bytes after all the contents: a tile sheet's default header follows its own tiles only,
  // but a description may read any of the contents.
  for (std::size_t i = 0; i < GameFileTable.size(); ++i) {
    game.kept[i] = DeriveKept(GameFileTable[i].kind, files[i], game.contents);
  }
  return game;
}

GameFileSet BuildGame(const GameContents& contents, const KeptSet& kept) {
  GameFileSet files;
  for (std::size_t i = 0; i < GameFileTable.size(); ++i) {
    files[i] = BuildGameFile(GameFileTable[i].kind, contents, kept[i]).bytes;
  }
  return files;
}

}  // namespace vorn
