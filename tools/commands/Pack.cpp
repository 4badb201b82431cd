// vornlens-tool pack SRC_DIR OUT_DIR: the five game files from a source folder (demo/README.md
// describes the folder). Every source is read and every file built in memory before anything is
// written; the five files then replace the old ones in one commit (tools/files/Commit.h), so a bad source
// leaves OUT_DIR as it was, and after a failed write or a kill OUT_DIR holds the old five files or
// the new five.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "data/Files.h"
#include "data/GameCodec.h"
#include "display/Failure.h"
#include "tools/commands/Commands.h"
#include "tools/commands/Pack.h"
#include "tools/files/Commit.h"
#include "tools/files/FileAccess.h"
#include "tools/files/GameFolder.h"
#include "tools/formats/ImageFile.h"
#include "tools/formats/Kept.h"
#include "tools/formats/SourceFormats.h"
#include "tools/formats/TileImages.h"
#include "tools/formats/TiledMaps.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

SourceText ReadSource(const fs::path& path) { return SplitSourceText(path.string(), ReadFileText(path)); }

// A name with nothing under it is missing; anything else there is read, and the read refuses what
// is not a regular file (75) rather than calling it missing.
void RequireFile(const fs::path& path, std::string_view what) {
  if (!EntryExists(path)) Fail(kFileNotFound, path.string() + ": missing (" + std::string(what) + ")");
}

// The one file of `stem` with extension .txt or .png; both, or neither, is an error.
fs::path FindPicture(const fs::path& directory, const std::string& stem, std::string_view what) {
  const fs::path text = directory / (stem + ".txt");
  const fs::path png = directory / (stem + ".png");
  const bool hasText = EntryExists(text);
  const bool hasPng = EntryExists(png);
  if (hasText && hasPng) {
    Fail(kBadRequest,
         text.string() + " and " + png.string() + ": two pictures of one " + std::string(what) + "; keep one");
  }
  if (!hasText && !hasPng)
    Fail(kFileNotFound, text.string() + ": missing (" + std::string(what) + ", or " + stem + ".png)");
  return hasText ? text : png;
}

// room-NN.txt (legend characters) or room-NN.tmx (a Tiled map); a room may not have both.
void ReadRooms(const fs::path& source, GameContents& contents) {
  const fs::path rooms = source / "rooms";
  std::optional<Legend> legend;
  TilesetReads tilesets;  // the maps share tiles.tsx: it is read once
  for (int room = 1; room <= kRoomCount; ++room) {
    char stem[32];
    std::snprintf(stem, sizeof stem, "room-%02d", room);
    const fs::path text = rooms / (std::string(stem) + ".txt");
    const fs::path map = rooms / (std::string(stem) + ".tmx");
    const bool hasMap = EntryExists(map);
    RoomGrid& grid = contents.rooms[static_cast<std::size_t>(room - 1)];
    if (hasMap && EntryExists(text)) {
      Fail(kBadRequest,
           text.string() + " and " + map.string() + ": two maps of room " + std::to_string(room) + "; keep one");
    }
    if (hasMap) {
      grid = ReadRoomTmx(map, room, tilesets);
      continue;
    }
    if (!EntryExists(text))
      Fail(kFileNotFound, text.string() + ": missing (room " + std::to_string(room) + ", or " + stem + ".tmx)");
    if (!legend) {
      RequireFile(rooms / "legend.txt", "the characters of the room maps");
      legend = ParseLegend(ReadSource(rooms / "legend.txt"));
    }
    grid = ParseRoomMap(ReadSource(text), *legend);
  }
}

// record-NN.txt or record-NN.png, NN 00 ... 67; nullopt for any other name.
std::optional<int> RecordNumber(const std::string& name) {
  if (name.size() != 13 || !name.starts_with("record-") || !(name.ends_with(".txt") || name.ends_with(".png"))) {
    return std::nullopt;
  }
  const char tens = name[7];
  const char ones = name[8];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return std::nullopt;
  const int record = (tens - '0') * 10 + (ones - '0');
  if (record >= kTileRecordLimit) return std::nullopt;
  return record;
}

void ReadTiles(const fs::path& directory, DisplayMode mode, TileSheet& sheet) {
  if (!EntryExists(directory)) Fail(kFileNotFound, directory.string() + ": missing (the tile pictures)");
  std::vector<fs::path> files;
  for (const fs::path& path : ListFolder(directory)) {
    if (!path.filename().string().starts_with(".")) files.push_back(path);
  }
  for (const fs::path& path : files) {
    const auto record = RecordNumber(path.filename().string());
    if (!record) {
      Fail(kBadRequest, path.string() + ": not a tile picture (record-NN.txt or record-NN.png, NN 00 ... " +
                            std::to_string(kTileRecordLimit - 1) + ")");
    }
    if (sheet.tiles.contains(*record)) {
      Fail(kBadRequest,
           path.string() + ": record " + std::to_string(*record) + " has a .txt and a .png picture; keep one");
    }
    if (path.extension() == ".txt") {
      sheet.tiles[*record] = ParseTileGrid(ReadSource(path), mode);
    } else {
      const IndexedImage image = ReadImageByColour(path, mode, kTileSize, kTileSize);
      std::copy(image.pixels.begin(), image.pixels.end(), sheet.tiles[*record].begin());
    }
  }
}

void ReadTitle(const fs::path& source, TitlePicture& title) {
  const fs::path path = FindPicture(source, "title", "title picture");
  if (path.extension() == ".txt") {
    title = ParseTitleGrid(ReadSource(path));
    return;
  }
  const IndexedImage image = ReadImageByColour(path, DisplayMode::Cga4, kScreenWidth, kScreenHeight);
  std::copy(image.pixels.begin(), image.pixels.end(), title.begin());
}

}  // namespace

std::vector<CommitFile> BuildGameFromSource(const fs::path& source) {
  // The sources are read as one: an unpack writing them is waited for.
  const FolderLock reading(source, FolderLock::Kind::Shared);
  GameContents contents;
  Kept kept;
  if (EntryExists(source / "kept.txt")) {
    const fs::path path = source / "kept.txt";
    kept = ParseKept(SplitSourceText(path.string(), ReadFileText(path, kLargestKeptText)));
  }

  ReadRooms(source, contents);
  ReadTiles(source / "tiles" / "ega", DisplayMode::Ega16, contents.egaTiles);
  ReadTiles(source / "tiles" / "cga", DisplayMode::Cga4, contents.cgaTiles);
  ReadTitle(source, contents.title);
  RequireFile(source / "glyphs.txt", "the letter glyphs");
  const SourceText glyphSource = ReadSource(source / "glyphs.txt");
  contents.glyphs = ParseGlyphLines(glyphSource);
  // Glyphs that unpack read from a game file come back as they were; new ones must draw.
  const KeptBytes& keptGlyphs = KeptFor(kept, FindGameFileLayout(GameFileKind::Glyphs).name);
  if (keptGlyphs.glyphsHash != GlyphsHash(contents.glyphs)) CheckGlyphs(glyphSource, contents.glyphs);

  std::vector<CommitFile> built;
  for (const GameFileLayout& layout : GameFileTable) {
    built.push_back({std::string(layout.name), BuildGameFile(layout.kind, contents, KeptFor(kept, layout.name)).bytes});
  }
  return built;
}

int RunPack(const PackOptions& options) {
  const fs::path& source = options.source;
  if (!IsSourceFolder(source) && HoldsGameFile(source)) {
    Fail(kFileNotFound, source.string() +
                            ": this is a game folder (it holds the game's files); pack takes a source folder as "
                            "unpack writes it (rooms/, tiles/, the title, glyphs.txt)");
  }
  std::vector<CommitFile> built = BuildGameFromSource(source);
  MakeFolder(options.out);
  // Readers find a game file in any case of letters: the file they would find is the one replaced,
  // under its own spelling, so that the folder never holds an old game beside the new one.
  for (CommitFile& file : built) file.name = FindDataFile(options.out, file.name).filename().string();
  CommitFiles(options.out, built);
  std::cout << "packed " << PrintableText(source.string(), kLongestMessage) << " into "
            << PrintableText(options.out.string(), kLongestMessage) << "\n";
  return 0;
}

}  // namespace vorn
