// The items of a text file, read as the viewer reads vorn.dat: blanks before an item are skipped;
// an item in double quotes runs to the closing quote (blanks, then a comma or a line end, after it
// are taken too); any other item runs to a comma or a carriage return (with the line feed after
// it), line feeds and NUL bytes dropped, and loses its leading blanks and tabs and its trailing
// blanks. A carriage return after line feeds belongs to a broken line end, not to the item's end.
// The file ends at its physical end or at its first byte 26, the DOS end-of-file mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vorn {

inline constexpr std::uint8_t kEndOfFileMark = 26;

// The next item from a byte source: `peek()` gives the next byte without taking it (nullopt at
// the physical end), `skip()` takes it. nullopt when the source holds no further item.
template <class Peek, class Skip>
std::optional<std::string> ReadNextItem(Peek&& peek, Skip&& skip) {
  const auto next = [&]() -> std::optional<std::uint8_t> {
    const std::optional<std::uint8_t> byte = peek();
    if (byte && *byte == kEndOfFileMark) return std::nullopt;
    return byte;
  };
  auto byte = next();
  while (byte && *byte == ' ') {
    skip();
    byte = next();
  }
  if (!byte) return std::nullopt;

  std::string item;
  if (*byte == '"') {
    skip();
    for (byte = next(); byte && *byte != '"'; byte = next()) {
      item += static_cast<char>(*byte);
      skip();
    }
    if (byte) skip();  // the closing quote
    byte = next();
    while (byte && *byte == ' ') {
      skip();
      byte = next();
    }
    if (byte && *byte == ',') {
      skip();
    } else if (byte && *byte == '\r') {
      skip();
      if (next() == '\n') skip();
    }
    // Only blanks and tabs ahead of the text go, and blanks were skipped before the quote; a
    // quoted item keeps everything between its quotes.
    return item;
  }

  bool afterLineFeed = false;
  for (; byte; byte = next()) {
    const std::uint8_t b = *byte;
    skip();
    if (b == ',') break;
    if (b == '\r') {
      if (afterLineFeed) {
        afterLineFeed = false;
        continue;
      }
      if (next() == '\n') skip();
      break;
    }
    afterLineFeed = b == '\n';
    if (b == '\n' || b == 0) continue;
    item += static_cast<char>(b);
  }
  const std::size_t first = item.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const std::size_t last = item.find_last_not_of(' ');
  return item.substr(first, last + 1 - first);
}

// The next item of `bytes` from `at`, which moves past it.
inline std::optional<std::string> ReadNextItem(std::span<const std::uint8_t> bytes, std::size_t& at) {
  return ReadNextItem(
      [&]() -> std::optional<std::uint8_t> { return at < bytes.size() ? std::optional(bytes[at]) : std::nullopt; },
      [&] {
        if (at < bytes.size()) ++at;
      });
}

}  // namespace vorn
