// The reading half of the Tiled maps: a room map, its tilesets and its layer data in every layout
// Tiled writes (CSV, XML tiles, base64 plain or with zlib, gzip or zstd).
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <pugixml.hpp>

#include "display/Failure.h"
#include "tools/files/FileAccess.h"
#include "tools/formats/TiledMaps.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// 16 x 12 = 192 cells, stored row by row from the top left.
constexpr std::size_t kCells = static_cast<std::size_t>(kGridColumns * kGridRows);
// 4 x 192 = 768 bytes, the exact size of a decoded layer.
constexpr std::size_t kLayerBytes = 4 * kCells;  // one 32-bit gid per cell
// Tiled keeps flips and rotations in the top four bits of a gid.
constexpr std::uint32_t kGidFlags = 0xF0000000u;

// One parsed XML file, kept with its text so that a node's line can be named.
struct XmlFile {
  std::string name;
  // Must stay as it was parsed: load_buffer works on a copy of its own, and PlaceOf looks
  // pugixml's offsets up in this text.
  std::string text;
  pugi::xml_document document;

  // "line:column" of a byte offset, both counted from 1 (columns in bytes).
  std::string PlaceOf(std::ptrdiff_t offset) const {
    // pugixml gives -1 when it knows no offset; the message then names the file alone.
    if (offset < 0) return "";
    const auto end = text.begin() + std::min<std::ptrdiff_t>(offset, static_cast<std::ptrdiff_t>(text.size()));
    // Searching backwards finds the last '\n' before the offset, and base() turns that into the
    // first character of the line, or the start of the text when there is no '\n'. In "<a>\n <b/>"
    // offset 5 has one '\n' before it and its line starts at 4, so the place is 2:2.
    const auto lineStart = std::find(std::make_reverse_iterator(end), text.rend(), '\n').base();
    return std::to_string(1 + std::count(text.begin(), end, '\n')) + ":" + std::to_string(1 + (end - lineStart));
  }
  [[noreturn]] void FailAt(std::ptrdiff_t offset, const std::string& why) const {
    const std::string place = PlaceOf(offset);
    Fail(kBadRequest, name + (place.empty() ? "" : ":" + place) + ": " + why);
  }
  // pugixml places an element after its '<' and a DOCTYPE after "<!DOCTYPE "; messages name the '<'.
  [[noreturn]] void FailAt(const pugi::xml_node& node, const std::string& why) const {
    const std::ptrdiff_t back = node.type() == pugi::node_element ? 1 : node.type() == pugi::node_doctype ? 10 : 0;
    FailAt(node.offset_debug() - back, why);
  }
};

// Fills the caller's XmlFile in place. The nodes taken from it later are only handles into its
// document, so the file has to outlive them.
void LoadXml(const fs::path& path, XmlFile& file) {
  file.name = path.string();
  file.text = ReadFileText(path);
  // The DOCTYPE is parsed only to be refused: pugixml expands no entity but the five of XML, and a
  // map with declarations of its own is no map Tiled wrote.
  const pugi::xml_parse_result result = file.document.load_buffer(
      file.text.data(), file.text.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
  // Name and text are set before this point because FailAt needs both to say where the parsing
  // stopped.
  if (!result) file.FailAt(result.offset, std::string("not well-formed XML: ") + result.description());
  for (const pugi::xml_node node : file.document.children()) {
    if (node.type() == pugi::node_doctype) file.FailAt(node, "a DOCTYPE; maps and tilesets have none");
  }
}

// The whole text has to be one decimal number, with blanks allowed around it: " 12 " gives 12 and
// "-3" gives -3, while "", "12a", "+5" and a number too large for long long give nullopt.
std::optional<long long> ParseWhole(std::string_view text) {
  while (!text.empty() &&
         (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  long long value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it can't use and still reports success, so the end
  // pointer has to be compared to refuse "12a".
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

long long IntAttribute(const XmlFile& file, const pugi::xml_node& node, const char* name, long long fallback,
                       long long lowest, long long highest) {
  const pugi::xml_attribute attribute = node.attribute(name);
  // The fallback is returned without the range check. Callers use this to notice an absent
  // attribute by passing a fallback below `lowest`: -1 for a tile's id, 0 for a firstgid. An
  // attribute that is present but empty fails instead.
  if (!attribute) return fallback;
  const auto value = ParseWhole(attribute.value());
  if (!value || *value < lowest || *value > highest) {
    file.FailAt(node, std::string("<") + node.name() + "> " + name + "=\"" + attribute.value() +
                          "\" is not a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest));
  }
  return *value;
}

// A property's value, from its value attribute or (Tiled's multi-line strings) its text.
const pugi::xml_node FindProperty(const pugi::xml_node& owner, std::string_view name) {
  // An owner without <properties> gives a null node with no children, so the loop simply doesn't
  // run. The first property of that name wins, and the null node returned when there is none tests
  // as false.
  for (const pugi::xml_node property : owner.child("properties").children("property")) {
    if (name == property.attribute("name").value()) return property;
  }
  return {};
}

// Local tile id -> code of one tileset; tiles without a `code` are left out.
std::map<long long, std::int16_t> ReadTileCodes(const XmlFile& file, const pugi::xml_node& tileset) {
  std::map<long long, std::int16_t> codes;
  for (const pugi::xml_node tile : tileset.children("tile")) {
    const pugi::xml_node property = FindProperty(tile, "code");
    if (!property) continue;
    const long long id = IntAttribute(file, tile, "id", -1, 0, kGidFlags - 1);
    if (id < 0) file.FailAt(tile, "a <tile> without an id");
    // A code property without a value attribute reads as empty text and fails here; only a tile
    // with no code property at all is skipped.
    const auto code = ParseWhole(property.attribute("value").value());
    if (!code || *code < -32768 || *code > 32767) {
      file.FailAt(property, std::string("the code \"") + property.attribute("value").value() +
                                "\" is not a whole number from -32768 to 32767");
    }
    // If an id comes twice, the later tile's code replaces the earlier one.
    codes[id] = static_cast<std::int16_t>(*code);
  }
  return codes;
}

using TileCodes = std::map<long long, std::int16_t>;

struct TilesetCodes {
  // The gid of the tileset's local tile 0: with firstGid 1, gid 5 is local tile 4.
  long long firstGid;
  std::shared_ptr<const TileCodes> codes;  // shared by every mention of one tileset file
};

// An external tileset must be the one unpack wrote beside the maps: nothing else is opened.
TilesetCodes ReadExternalTileset(const XmlFile& map, const pugi::xml_node& reference, const fs::path& directory,
                                 long long firstGid, TilesetReads& reads) {
  const std::string source = reference.attribute("source").value();
  if (source != kTilesetFileName && source != "./" + std::string(kTilesetFileName)) {
    map.FailAt(reference, "the tileset \"" + source + "\" is not " + std::string(kTilesetFileName) +
                              " beside the map; only the tileset unpack writes is read (or one embedded in the map)");
  }
  // The path is built from the constant, not from the map's text, so `source` never chooses what
  // is opened.
  const fs::path path = directory / kTilesetFileName;
  // The codes are shared but firstGid belongs to this mention, so it is paired with them anew. A
  // caller that passes the same `reads` for several rooms has a tileset in one folder parsed once.
  if (const auto read = reads.codes.find(path); read != reads.codes.end()) return {firstGid, read->second};
  std::error_code error;
  // symlink_status looks at the link itself where status would follow it, which is what lets the
  // regular-file test below refuse links. With the error_code it doesn't throw; a status it can't
  // get counts as missing.
  const fs::file_status status = fs::symlink_status(path, error);
  if (!fs::exists(status)) Fail(kFileNotFound, path.string() + ": missing (the tileset " + map.name + " names)");
  if (!fs::is_regular_file(status))
    map.FailAt(reference, path.string() + " is not a regular file (a link or a folder)");
  XmlFile tileset;
  LoadXml(path, tileset);
  const pugi::xml_node root = tileset.document.child("tileset");
  if (!root) tileset.FailAt(0, "no <tileset> element");
  auto codes = std::make_shared<const TileCodes>(ReadTileCodes(tileset, root));
  // Stored only after the tileset was read in full, so a failed read leaves no entry behind.
  reads.codes.emplace(path, codes);
  return {firstGid, std::move(codes)};
}

// Each character carries 6 bits, so four make three bytes. "AQAAAA==" is the gid 1: "AQAA" has the
// values 0, 16, 0, 0 and gives the bytes 1, 0, 0, and the two characters left over give the last
// 0.
std::vector<std::uint8_t> DecodeBase64(const XmlFile& file, const pugi::xml_node& data, std::string_view text) {
  std::vector<std::uint8_t> bytes;
  std::uint32_t bits = 0;
  int count = 0;
  bool ended = false;
  for (const char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z')
      value = c - 'A';
    else if (c >= 'a' && c <= 'z')
      value = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      value = c - '0' + 52;
    else if (c == '+')
      value = 62;
    else if (c == '/')
      value = 63;
    else if (c == '=') {
      // After the first '=' only more '=' and blanks may follow. The length comes from the
      // characters left over in `count`, not from the padding.
      ended = true;
      continue;
    } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      continue;
    }
    if (value < 0 || ended) file.FailAt(data, "the layer data is not base64");
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    if (++count == 4) {
      bytes.push_back(static_cast<std::uint8_t>(bits >> 16));
      bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
      bytes.push_back(static_cast<std::uint8_t>(bits));
      bits = 0;
      count = 0;
    }
  }
  // One character left over holds 6 bits, too few for a byte.
  if (count == 1) file.FailAt(data, "the layer data is not base64");
  // Two characters hold 12 bits: the upper 8 are the byte, the lower 4 are filler.
  if (count == 2) bytes.push_back(static_cast<std::uint8_t>(bits >> 4));
  // Three characters hold 18 bits: two bytes, then 2 bits of filler.
  if (count == 3) {
    bytes.push_back(static_cast<std::uint8_t>(bits >> 10));
    bytes.push_back(static_cast<std::uint8_t>(bits >> 2));
  }
  return bytes;
}

// Inflates into a buffer one byte larger than a room's layer, so that data that would grow past it
// is refused however far it would have grown.
std::vector<std::uint8_t> Inflate(const XmlFile& file, const pugi::xml_node& data, std::span<const std::uint8_t> input,
                                  bool gzip) {
  std::vector<std::uint8_t> out(kLayerBytes + 1);
  z_stream stream{};
  // For zlib, 16 added to the window bits means a gzip header and trailer; without it the zlib
  // ones are expected.
  if (inflateInit2(&stream, gzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK) file.FailAt(data, "cannot start inflating");
  // next_in may be declared without const, but inflate only reads the input.
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  // All input and all room for output are given at once, so one call has to reach Z_STREAM_END.
  // Input that is cut short or output that fills the buffer before the end gives another status.
  const int status = inflate(&stream, Z_FINISH);
  const std::size_t produced = out.size() - stream.avail_out;
  // Released before the status is judged, because FailAt does not return.
  inflateEnd(&stream);
  if (status != Z_STREAM_END) {
    file.FailAt(data,
                std::string("the ") + (gzip ? "gzip" : "zlib") + " layer data is damaged or longer than one room");
  }
  // A stream of exactly 769 bytes still gets this far; ReadGids refuses it, as 769 is no multiple
  // of 4. Shorter layers fail its checks too.
  out.resize(produced);
  return out;
}

std::vector<std::uint8_t> DecompressZstd(const XmlFile& file, const pugi::xml_node& data,
                                         std::span<const std::uint8_t> input) {
  std::vector<std::uint8_t> out(kLayerBytes + 1);
  // The result is either a size or an error code in the same type, so ZSTD_isError has to be asked
  // before it is used as a size. Output beyond the 769 bytes is such an error.
  const std::size_t produced = ZSTD_decompress(out.data(), out.size(), input.data(), input.size());
  if (ZSTD_isError(produced)) {
    file.FailAt(data,
                std::string("the zstd layer data is damaged or longer than one room: ") + ZSTD_getErrorName(produced));
  }
  out.resize(produced);
  return out;
}

// The tile numbers of the layer and, for messages, where each stands in the file (the data element
// when they are encoded).
struct LayerCells {
  // Both vectors have one entry per cell, in the same order, by the time ReadGids returns.
  std::vector<std::uint32_t> gids;
  std::vector<std::ptrdiff_t> offsets;
};

LayerCells ReadGids(const XmlFile& file, const pugi::xml_node& data) {
  LayerCells cells;
  const std::string encoding = data.attribute("encoding").value();
  const std::string compression = data.attribute("compression").value();
  std::vector<std::uint32_t>& gids = cells.gids;
  if (data.child("chunk")) file.FailAt(data, "layer data in chunks: an infinite map");
  if (encoding.empty()) {
    if (!compression.empty()) file.FailAt(data, "compressed layer data without an encoding");
    for (const pugi::xml_node tile : data.children("tile")) {
      // A <tile> without a gid is an empty cell, gid 0.
      gids.push_back(static_cast<std::uint32_t>(IntAttribute(file, tile, "gid", 0, 0, 0xFFFFFFFFll)));
      cells.offsets.push_back(tile.offset_debug());
    }
  } else if (encoding == "csv") {
    if (!compression.empty()) file.FailAt(data, "compressed CSV layer data");
    const pugi::xml_node text = data.first_child();
    const std::string_view csv = data.text().get();
    std::size_t start = 0;
    // Runs once even for empty text, so an empty CSV layer fails as a bad item rather than passing
    // silently.
    while (start <= csv.size()) {
      const std::size_t comma = std::min(csv.find(',', start), csv.size());
      const std::string_view item = csv.substr(start, comma - start);
      const auto value = ParseWhole(item);
      if (!value || *value < 0 || *value > 0xFFFFFFFFll) {
        // A blank last item is allowed once there are numbers, so "1,2," reads as 1 and 2. A blank
        // between commas, as in "1,,2", still fails.
        if (comma == csv.size() && item.find_first_not_of(" \t\r\n") == std::string_view::npos && !gids.empty()) break;
        // Points at the first character that is not blank, or at the end of the item when it is
        // all blanks; min replaces npos there.
        const std::ptrdiff_t at =
            text.offset_debug() +
            static_cast<std::ptrdiff_t>(start + std::min(item.find_first_not_of(" \t\r\n"), item.size()));
        file.FailAt(at, "\"" + std::string(item) + "\" in the CSV layer data is not a tile number");
      }
      gids.push_back(static_cast<std::uint32_t>(*value));
      // ParseWhole accepted the item, so it has a character that is not blank and the search can't
      // give npos.
      cells.offsets.push_back(text.offset_debug() +
                              static_cast<std::ptrdiff_t>(start + item.find_first_not_of(" \t\r\n")));
      start = comma + 1;
    }
  } else if (encoding == "base64") {
    // Three steps in this order: base64 to bytes, decompression if any, then bytes to gids.
    std::vector<std::uint8_t> bytes = DecodeBase64(file, data, data.text().get());
    if (compression == "zlib" || compression == "gzip") {
      bytes = Inflate(file, data, bytes, compression == "gzip");
    } else if (compression == "zstd") {
      bytes = DecompressZstd(file, data, bytes);
    } else if (!compression.empty()) {
      file.FailAt(data, "layer data compressed with \"" + compression + "\"; zlib, gzip and zstd are read");
    }
    if (bytes.size() % 4 != 0) file.FailAt(data, "the layer data is not whole 32-bit tile numbers");
    // Gids are little-endian: 5, 0, 0, 0 is gid 5. The casts come before the shifts so that a top
    // byte of 0x80 or more, as flipped tiles have, doesn't shift into the sign of an int.
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
      gids.push_back(static_cast<std::uint32_t>(bytes[i]) | static_cast<std::uint32_t>(bytes[i + 1]) << 8 |
                     static_cast<std::uint32_t>(bytes[i + 2]) << 16 | static_cast<std::uint32_t>(bytes[i + 3]) << 24);
    }
  } else {
    file.FailAt(data, "layer data encoded as \"" + encoding + "\"; csv and base64 are read");
  }
  // ReadRoomTmx indexes the gids up to kCells without another check and relies on this one.
  if (gids.size() != kCells) {
    file.FailAt(data, "the layer holds " + std::to_string(gids.size()) + " cells; a room has 16 x 12 = 192");
  }
  // Fills in the data element's place for base64 layers. The XML and CSV branches added an offset
  // with each gid, so nothing changes for them.
  cells.offsets.resize(gids.size(), data.offset_debug());
  return cells;
}

std::string CellText(std::size_t cell) {
  // Column first, both from 0: cell 35 is (3,2), as 35 = 2 x 16 + 3.
  return "cell (" + std::to_string(cell % kGridColumns) + "," + std::to_string(cell / kGridColumns) + ")";
}

}  // namespace

RoomGrid ReadRoomTmx(const fs::path& path, int room) {
  // Lives for this call only, so each call of this overload reads an external tileset afresh.
  TilesetReads reads;
  return ReadRoomTmx(path, room, reads);
}

RoomGrid ReadRoomTmx(const fs::path& path, int room, TilesetReads& reads) {
  XmlFile file;
  LoadXml(path, file);
  const pugi::xml_node map = file.document.child("map");
  if (!map) file.FailAt(0, "no <map> element");
  const std::string orientation = map.attribute("orientation").value();
  if (orientation != "orthogonal")
    file.FailAt(map, "a map of orientation \"" + orientation + "\"; rooms are orthogonal");
  if (IntAttribute(file, map, "infinite", 0, 0, 1) != 0) file.FailAt(map, "an infinite map; a room is 16 x 12 cells");
  // A missing size falls back to 0 and is then refused by the comparison below.
  const long long width = IntAttribute(file, map, "width", 0, 0, 1 << 20);
  const long long height = IntAttribute(file, map, "height", 0, 0, 1 << 20);
  const long long tileWidth = IntAttribute(file, map, "tilewidth", 0, 0, 1 << 20);
  const long long tileHeight = IntAttribute(file, map, "tileheight", 0, 0, 1 << 20);
  if (width != kGridColumns || height != kGridRows || tileWidth != kCellSize || tileHeight != kCellSize) {
    file.FailAt(map, "a map of " + std::to_string(width) + " x " + std::to_string(height) + " cells of " +
                         std::to_string(tileWidth) + " x " + std::to_string(tileHeight) +
                         " pixels; a room is 16 x 12 cells of 16 x 16 pixels");
  }
  if (const pugi::xml_node property = FindProperty(map, "room")) {
    const auto value = ParseWhole(property.attribute("value").value());
    // An empty optional differs from every number, so a value that is not a whole number is
    // refused along with a wrong one. A map without the property is accepted as it is.
    if (value != room) {
      file.FailAt(property, std::string("the room property says ") + property.attribute("value").value() +
                                ", the file name room " + std::to_string(room));
    }
  }

  std::vector<TilesetCodes> tilesets;
  for (const pugi::xml_node tileset : map.children("tileset")) {
    const long long firstGid = IntAttribute(file, tileset, "firstgid", 0, 1, kGidFlags - 1);
    // 0 is below the lowest value allowed, so it can only mean that the attribute is absent.
    if (firstGid == 0) file.FailAt(tileset, "a tileset without a firstgid");
    if (tileset.attribute("source")) {
      tilesets.push_back(ReadExternalTileset(file, tileset, path.parent_path(), firstGid, reads));
    } else {
      // Embedded codes come from this map alone and are not put into `reads`.
      tilesets.push_back({firstGid, std::make_shared<const TileCodes>(ReadTileCodes(file, tileset))});
    }
  }
  // The search for a cell's tileset below needs ascending firstGid; the order in the file doesn't
  // matter.
  std::sort(tilesets.begin(), tilesets.end(), [](const auto& a, const auto& b) { return a.firstGid < b.firstGid; });

  pugi::xml_node cells;
  for (const pugi::xml_node layer : map.children("layer")) {
    // Layers of other names are passed over, and only direct children of <map> are looked at.
    if (std::string_view(layer.attribute("name").value()) != "cells") continue;
    if (cells) file.FailAt(layer, "a second tile layer named \"cells\"");
    cells = layer;
  }
  if (!cells) file.FailAt(map, "no tile layer named \"cells\"");
  // A layer that leaves out its size is taken to have the room's.
  if (IntAttribute(file, cells, "width", kGridColumns, 0, 1 << 20) != kGridColumns ||
      IntAttribute(file, cells, "height", kGridRows, 0, 1 << 20) != kGridRows) {
    file.FailAt(cells, "the layer \"cells\" is not 16 x 12 cells");
  }
  const pugi::xml_node data = cells.child("data");
  if (!data) file.FailAt(cells, "the layer \"cells\" has no data");
  const LayerCells layer = ReadGids(file, data);

  // Starts as all zeros, so a cell with gid 0 keeps code 0.
  RoomGrid grid{};
  for (std::size_t cell = 0; cell < kCells; ++cell) {
    const std::uint32_t gid = layer.gids[cell];
    const std::ptrdiff_t at = layer.offsets[cell];
    if (gid == 0) continue;
    // Has to come before the lookup: the flag bits would make the gid a huge number that falls to
    // the last tileset.
    if (gid & kGidFlags) file.FailAt(at, CellText(cell) + " holds a flipped or rotated tile; codes have one picture");
    // Going backwards, the first tileset that starts at or before the gid owns it. With tilesets
    // at 1 and 257, gid 256 is local tile 255 of the first and gid 300 local tile 43 of the
    // second.
    const auto tileset =
        std::find_if(tilesets.rbegin(), tilesets.rend(), [&](const auto& t) { return t.firstGid <= gid; });
    // Null when the gid lies below every firstGid or the map has no tileset.
    const TileCodes* codes = tileset == tilesets.rend() ? nullptr : tileset->codes.get();
    const auto code = codes ? codes->find(gid - tileset->firstGid) : TileCodes::const_iterator{};
    // `codes` is tested first because without a tileset `code` is an empty iterator that must not
    // be compared. A tile its owner gives no code fails too; earlier tilesets are not tried.
    if (!codes || code == codes->end()) {
      file.FailAt(at, CellText(cell) + " holds tile " + std::to_string(gid) +
                          ", which no tileset of the map gives a code property");
    }
    grid[cell] = code->second;
  }
  return grid;
}

}  // namespace vorn
