// vornlens-tool unpack GAME_DIR OUT_DIR: a game directory back into the source layout that pack
// reads (demo/README.md). Each game file is read on its own: a file that cannot be read is reported
// on standard error with the failure code the viewer would show for it, and the others are still
// unpacked. Exit status 0 when all five were read, 1 when any was not. OUT_DIR must be new or empty,
// so no file of an earlier unpack lingers among the sources. A game folder that a cut-short pack
// left unfinished is refused (75): it may hold a mix of two games.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>

#include "data/GameCodec.h"
#include "display/Failure.h"
#include "tools/commands/Commands.h"
#include "tools/files/Commit.h"
#include "tools/files/FileAccess.h"
#include "tools/files/GameFolder.h"
#include "tools/formats/ImageFile.h"
#include "tools/formats/Kept.h"
#include "tools/formats/SourceFormats.h"
#include "tools/formats/TiledMaps.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

std::string RecordName(int record, std::string_view extension) {
  char name[32];
  std::snprintf(name, sizeof name, "record-%02d%.*s", record, static_cast<int>(extension.size()), extension.data());
  return name;
}

// Reads one game file into `contents` and what kept.txt needs for it.
// The 16-colour sheet's memory image is kept in `egaSheet` for the pictures of the Tiled tileset.
void UnpackGameFile(const fs::path& game, const GameFileLayout& layout, GameContents& contents, Kept& kept,
                    std::vector<std::uint8_t>& egaSheet) {
  const fs::path path = FindDataFile(game, layout.name);
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  if (layout.kind == GameFileKind::EgaTiles) {
    const auto image = MemoryImageBytes(bytes, ReadMemoryImageHeader(bytes, path.string()), path.string());
    egaSheet.assign(image.begin(), image.end());
  }
  DecodeGameFile(layout.kind, bytes, contents, path.string());
  if (layout.kind == GameFileKind::Glyphs) {
    for (std::size_t i = 0; i < contents.glyphs.size(); ++i) {
      if (contents.glyphs[i].size() > kLongestGlyph) {
        Fail(kBadRequest, path.string() + ": the letter '" + std::string(1, static_cast<char>('a' + i)) + "' is " +
                              std::to_string(contents.glyphs[i].size()) +
                              " bytes long; pack writes letters of at most " + std::to_string(kLongestGlyph) +
                              ", so this file would not come back as it is");
      }
    }
    // The sources hold the glyphs as glyphs.txt shows them; the kept bytes are made against those.
    contents.glyphs = ParseGlyphLines(SplitSourceText("glyphs.txt", RenderGlyphLines(contents.glyphs)));
  }
  KeptBytes file = DeriveKept(layout.kind, bytes, contents);
  // Glyphs the interpreter refuses come back as they were read, like the rest of the game: the
  // hash tells pack that they were not edited, so it does not judge them.
  if (layout.kind == GameFileKind::Glyphs && !file.glyphsHash && FindBadGlyph(contents.glyphs)) {
    file.glyphsHash = GlyphsHash(contents.glyphs);
  }
  if (!IsNothingKept(file)) kept.files[std::string(layout.name)] = std::move(file);
}

void WriteTiles(const fs::path& out, std::string_view folder, DisplayMode mode, const TileSheet& sheet, bool asPng) {
  const fs::path tiles = out / "tiles" / folder;
  const fs::path previews = out / "preview" / ("tiles-" + std::string(folder));
  MakeFolder(tiles);
  MakeFolder(previews);
  for (const auto& [record, tile] : sheet.tiles) {
    const IndexedImage image{kTileSize, kTileSize, {tile.begin(), tile.end()}};
    if (asPng) {
      // The whole palette in colour-number order, whatever colours the tile uses.
      WriteImage(tiles / RecordName(record, ".png"), image, ModePalette(mode), ImageFormat::Png,
                 static_cast<std::size_t>(LargestColour(mode) + 1));
    } else {
      WriteFileText(tiles / RecordName(record, ".txt"), RenderTileGrid(tile));
    }
    // Eight times the size: a 16 x 16 picture is too small to look at.
    WriteImage(previews / RecordName(record, ".png"), ScaleImage(image, 8), ModePalette(mode), ImageFormat::Png);
  }
}

void WriteLegendMaps(const fs::path& rooms, const GameContents& contents) {
  const std::string legendText = DefaultLegendText();
  WriteFileText(rooms / "legend.txt", legendText);
  const Legend legend = ParseLegend(SplitSourceText("legend.txt", legendText));
  for (int room = 1; room <= kRoomCount; ++room) {
    char name[32];
    std::snprintf(name, sizeof name, "room-%02d.txt", room);
    WriteFileText(rooms / name, RenderRoomMap(contents.rooms[static_cast<std::size_t>(room - 1)], legend));
  }
}

// The maps, their tileset and its picture, drawn from the 16-colour sheet that was read (or, when
// VORN.EGA could not be read, the blank one pack would write).
// With the tiles as PNG, a tile that shows a record points at its picture in tiles/ega/.
void WriteTiledMaps(const fs::path& rooms, const GameContents& contents, std::vector<std::uint8_t> egaSheet,
                    bool tilesAsPng) {
  if (egaSheet.empty()) {
    const BuiltFile blank = BuildGameFile(GameFileKind::EgaTiles, contents, {});
    egaSheet.assign(blank.bytes.begin() + kMemoryImageHeaderSize, blank.bytes.end());
  }
  const Tileset tileset = MakeTileset(contents.rooms);
  const IndexedImage picture = DrawTilesetImage(tileset, egaSheet);
  std::function<bool(int)> hasTilePicture;
  if (tilesAsPng) hasTilePicture = [&](int record) { return contents.egaTiles.tiles.contains(record); };
  const fs::path own = rooms / kTilesetPictureFolder;
  MakeFolder(own);
  for (const TilesetTile& tile : tileset.tiles) {
    if (TilePictureSource(tile, hasTilePicture).starts_with("../")) continue;
    WriteImage(own / TileOwnPictureName(tile.id), CutTile(picture, tile.id), ModePalette(DisplayMode::Ega16),
               ImageFormat::Png, 16);
  }
  WriteImage(own / kBackgroundName,
             IndexedImage{
                 kGridColumns * kCellSize, kGridRows * kCellSize,
                 std::vector<std::uint8_t>(static_cast<std::size_t>(kGridColumns * kCellSize * kGridRows * kCellSize))},
             ModePalette(DisplayMode::Ega16), ImageFormat::Png, 16);
  WriteFileText(rooms / kTilesetFileName, RenderTilesetXml(tileset, hasTilePicture));
  for (int room = 1; room <= kRoomCount; ++room) {
    char name[32];
    std::snprintf(name, sizeof name, "room-%02d.tmx", room);
    WriteFileText(rooms / name, RenderRoomTmx(room, contents.rooms[static_cast<std::size_t>(room - 1)], tileset));
  }
}

}  // namespace

int RunUnpack(const UnpackOptions& options) {
  const fs::path& out = options.out;
  if (IsSourceFolder(options.game) && !HoldsGameFile(options.game)) {
    Fail(kFileNotFound, options.game.string() +
                            ": this is a source folder (it holds rooms/); unpack takes a game folder, and pack "
                            "turns this one into a game");
  }
  // The game is read as one: a pack into it waits, or is waited for.
  const FolderLock reading(options.game, FolderLock::Kind::Shared);
  RefuseUnfinishedPack(options.game);
  if (EntryExists(out) && !ListFolder(out).empty())
    Fail(kBadRequest, out.string() + ": not empty; unpack writes into a new or empty folder");
  // The new folder is this run's until it is written: a second unpack into it waits, then finds it
  // no longer empty.
  const bool madeOut = !EntryExists(out);
  MakeFolder(out);
  std::optional<FolderLock> writing;
  try {
    writing.emplace(out, FolderLock::Kind::Exclusive);
    if (!ListFolder(out).empty())
      Fail(kBadRequest, out.string() + ": not empty; unpack writes into a new or empty folder");
  } catch (const Failure&) {
    if (madeOut) ::rmdir(out.c_str());  // an empty folder of this run's own
    throw;
  }

  GameContents contents;
  Kept kept;
  std::array<bool, GameFileTable.size()> read{};
  std::vector<std::uint8_t> egaSheet;
  int failed = 0;
  for (std::size_t i = 0; i < GameFileTable.size(); ++i) {
    const GameFileLayout& layout = GameFileTable[i];
    try {
      UnpackGameFile(options.game, layout, contents, kept, egaSheet);
      read[i] = true;
    } catch (const Failure& failure) {
      // Reporting every unreadable file, not only the first, is what unpack is for.
      ReportFailure(failure);
      ++failed;
    }
  }

  // Nothing read, nothing to write: no empty folder is left behind.
  if (failed == static_cast<int>(GameFileTable.size())) {
    if (madeOut) ::rmdir(out.c_str());
    return 1;
  }
  for (std::size_t i = 0; i < GameFileTable.size(); ++i) {
    if (!read[i]) continue;
    switch (GameFileTable[i].kind) {
      case GameFileKind::Rooms:
        MakeFolder(out / "rooms");
        if (options.roomsAsTiledMaps) {
          WriteTiledMaps(out / "rooms", contents, egaSheet, options.tilesAsPng);
        } else {
          WriteLegendMaps(out / "rooms", contents);
        }
        break;
      case GameFileKind::EgaTiles:
        WriteTiles(out, "ega", DisplayMode::Ega16, contents.egaTiles, options.tilesAsPng);
        break;
      case GameFileKind::CgaTiles:
        WriteTiles(out, "cga", DisplayMode::Cga4, contents.cgaTiles, options.tilesAsPng);
        break;
      case GameFileKind::Title:
        WriteImage(out / "title.png",
                   IndexedImage{kScreenWidth, kScreenHeight, {contents.title.begin(), contents.title.end()}},
                   ModePalette(DisplayMode::Cga4), ImageFormat::Png);
        break;
      case GameFileKind::Glyphs:
        WriteFileText(out / "glyphs.txt", RenderGlyphLines(contents.glyphs));
        break;
    }
  }
  if (!kept.files.empty()) WriteFileText(out / "kept.txt", RenderKept(kept));
  if (failed == 0)
    std::cout << "unpacked " << PrintableText(options.game.string(), kLongestMessage) << " into "
              << PrintableText(out.string(), kLongestMessage) << "\n";
  return failed == 0 ? 0 : 1;
}

}  // namespace vorn
