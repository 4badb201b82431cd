/*
 * Reads and writes the text form of the kept bytes. ParseKept splits each line into words with
 * their columns, finds the game file by its first word and lets the second word choose which part
 * of that file's KeptBytes to fill; the first mistake ends the parse through FailSource.
 * RenderKept writes the same line forms in the order of GameFileTable, and KeptFor looks one file
 * up.
 */
#include "tools/formats/Kept.h"

#include <algorithm>
#include <charconv>

#include "data/GameFiles.h"
#include "tools/files/FileAccess.h"

namespace vorn {

const KeptBytes& KeptFor(const Kept& kept, std::string_view name) {
  // One static empty value serves names that are not in the map, so a reference can be returned
  // either way; otherwise it points into kept and lasts no longer than kept does.
  static const KeptBytes kNothingKept;
  const auto it = kept.files.find(name);
  return it == kept.files.end() ? kNothingKept : it->second;
}

Kept ParseKept(const SourceText& source) {
  Kept kept;
  for (std::size_t line = 1; line <= source.lines.size(); ++line) {
    const std::string& text = source.lines[line - 1];
    // The empty-line test comes first because a blank line has no first non-blank character to
    // index.
    if (IsEmptyLine(text) || text[text.find_first_not_of(" \t")] == '#') continue;
    std::vector<std::pair<std::size_t, std::string>> words;  // column, word
    for (std::size_t at = 0; at < text.size();) {
      if (text[at] == ' ' || text[at] == '\t') {
        ++at;
        continue;
      }
      const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
      words.emplace_back(at + 1, text.substr(at, end - at));
      at = end;
    }
    // A word past the end of the line is reported one column after its last character, where the
    // missing text belongs.
    auto fail = [&](std::size_t word, const std::string& why) {
      FailSource(source, line, word < words.size() ? words[word].first : text.size() + 1, why);
    };
    // The whole word must be the number: from_chars stops at the x of 0x1F or 12x, so the pointer
    // test refuses both, and a minus sign is refused because the type is unsigned.
    auto number = [&](std::size_t word, int base, std::uint64_t largest) {
      if (word >= words.size()) fail(word, "a number is missing");
      const std::string& w = words[word].second;
      std::uint64_t value = 0;
      const auto result = std::from_chars(w.data(), w.data() + w.size(), value, base);
      if (result.ec != std::errc() || result.ptr != w.data() + w.size() || value > largest) {
        fail(word, "'" + w + "' is not a " + (base == 16 ? "hex" : "decimal") + " number up to " +
                       (base == 16 ? HexText(largest, 1) : std::to_string(largest)));
      }
      return value;
    };
    const auto layout = std::find_if(GameFileTable.begin(), GameFileTable.end(),
                                     [&](const GameFileLayout& l) { return l.name == words[0].second; });
    if (layout == GameFileTable.end()) fail(0, "'" + words[0].second + "' is not one of the five game files");
    // The table's spelling is the key, and several lines for one file add to the same entry.
    KeptBytes& file = kept.files[std::string(layout->name)];
    const std::string what = words.size() > 1 ? words[1].second : "";
    const bool isGlyphs = layout->kind == GameFileKind::Glyphs;
    std::size_t expected = 0;
    if (what == "header" && !isGlyphs) {
      // Braces evaluate the numbers from left to right, so the first bad one is reported.
      file.header = MemoryImageHeader{
          static_cast<std::uint8_t>(number(2, 16, 0xFF)), static_cast<std::uint16_t>(number(3, 16, 0xFFFF)),
          static_cast<std::uint16_t>(number(4, 16, 0xFFFF)), static_cast<std::uint16_t>(number(5, 16, 0xFFFF))};
      expected = 6;
    } else if (what == "size") {
      file.size = number(2, 10, kLargestToolFile);
      expected = 3;
    } else if (what == "glyphs" && isGlyphs) {
      file.glyphsHash = number(2, 16, ~0ull);
      expected = 3;
    } else if (what == "bytes") {
      const std::size_t offset = number(2, 16, kLargestToolFile);
      if (words.size() < 4) fail(3, "the bytes are missing");
      const std::string& hex = words[3].second;
      if (hex.size() % 2 != 0) fail(3, "an odd number of hex digits");
      std::vector<std::uint8_t> bytes;
      for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        // Both digits must be used up: for 4G only the 4 is read, and the pair is refused at its
        // own column.
        const auto result = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        if (result.ec != std::errc() || result.ptr != hex.data() + i + 2) {
          FailSource(source, line, words[3].first + i, "not a hex digit");
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
      }
      // next is the first patch at or after the offset, so only it and the one before can overlap,
      // as the stored patches never do. With 4 bytes stored at 0x10, new bytes at 0x12 fail
      // because 0x14 is above 0x12, 3 bytes at 0x0E fail because 0x10 is below 0x11, and bytes at
      // 0x14 fit.
      const auto next = file.patches.lower_bound(offset);
      const bool overlapsNext = next != file.patches.end() && next->first < offset + bytes.size();
      const bool overlapsPrevious =
          next != file.patches.begin() && std::prev(next)->first + std::prev(next)->second.size() > offset;
      if (overlapsNext || overlapsPrevious) fail(2, "these bytes overlap bytes of an earlier line");
      file.patches[offset] = std::move(bytes);
      expected = 4;
    } else {
      fail(1, isGlyphs ? "expected size, glyphs or bytes" : "expected header, size or bytes");
    }
    // expected is the number of words the form takes, so the column is that of the first extra
    // word.
    if (words.size() > expected) fail(expected, "unexpected text at the end of the line");
  }
  return kept;
}

std::string RenderKept(const Kept& kept) {
  std::string text =
      "# Bytes of the game files that no reader uses, kept so that pack writes the files back as they were.\n"
      "#   FILE header MARKER SEGMENT OFFSET LENGTH   the memory-image header (hex)\n"
      "#   FILE size BYTES                            the file's length (decimal)\n"
      "#   FILE bytes OFFSET HEX                      bytes at a hex offset from the start of the file\n"
      "#   vorn.dat glyphs HASH                       the glyphs the kept vorn.dat holds; pack writes\n"
      "#                                              the file anew once glyphs.txt changes\n";
  for (const GameFileLayout& layout : GameFileTable) {
    const auto it = kept.files.find(layout.name);
    if (it == kept.files.end()) continue;
    const KeptBytes& file = it->second;
    const std::string name(layout.name);
    if (file.header) {
      text += name + " header " + HexText(file.header->marker, 2) + " " + HexText(file.header->segment, 4) + " " +
              HexText(file.header->offset, 4) + " " + HexText(file.header->length, 4) + "\n";
    }
    if (file.size) text += name + " size " + std::to_string(*file.size) + "\n";
    if (file.glyphsHash) text += name + " glyphs " + HexText(*file.glyphsHash, 16) + "\n";
    // The map is ordered by offset, so the patches of a file come out from its start to its end.
    for (const auto& [offset, bytes] : file.patches) {
      text += name + " bytes " + HexText(offset, 4) + " ";
      for (const std::uint8_t b : bytes) text += HexText(b, 2);
      text += "\n";
    }
  }
  return text;
}

}  // namespace vorn
