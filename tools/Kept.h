// kept.txt: the bytes of the game files that the sources do not say.
//
// Bytes that no reader of the viewer uses (header fields of the room file, room blocks' first
// words, block 0, record bytes after the image block, bytes after the image, the odd size of a
// file) are not in the sources: they are kept values, stored in the source folder's kept.txt so
// that unpack followed by pack gives the same bytes. A kept patch may never cover a byte a reader
// uses, so editing the sources always takes effect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/Files.h"
#include "tools/SourceText.h"

namespace vorn {

// What the sources do not say about one game file.
struct KeptBytes {
  std::optional<MemoryImageHeader> header;                   // memory images: all four fields as written
  std::optional<std::size_t> size;                           // the file's length, when not 7 + header length
  std::map<std::size_t, std::vector<std::uint8_t>> patches;  // file offset -> bytes
  std::optional<std::uint64_t> glyphsHash;                   // vorn.dat: the glyphs the patches were made for
};
bool IsNothingKept(const KeptBytes& kept);
struct Kept {
  std::map<std::string, KeptBytes, std::less<>> files;  // by game file name
};
const KeptBytes& KeptFor(const Kept& kept, std::string_view name);

// Fails with code 5 naming the line and column of what is wrong.
Kept ParseKept(const SourceText& source);
std::string RenderKept(const Kept& kept);

// Lower-case hex digits, at least `digits` of them: kept.txt's numbers and offsets in messages.
std::string HexText(std::uint64_t value, int digits);

}  // namespace vorn
