// Fields of the fixed little-endian layouts the game's files and image blocks are made of, so that
// readers and writers name a field once instead of repeating its offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vorn {

// A field of a fixed layout: where it lies from the start of its record and how many bytes it has
// (1 to 4, least significant byte first).
struct ByteField {
  std::string_view name;
  std::size_t offset;
  std::size_t size;
};

// The field of the record that starts at `base`. Fails with `code`, naming `what` (the file or
// block) and the field, when the bytes end inside it.
std::uint32_t ReadField(std::span<const std::uint8_t> bytes, std::size_t base, const ByteField& field,
                        std::string_view what, int code);
// The caller guarantees that the field lies inside `bytes`.
void WriteField(std::span<std::uint8_t> bytes, std::size_t base, const ByteField& field, std::uint32_t value);

// The 16-bit little-endian word at `at`, for readers that checked the length already.
inline std::uint16_t ReadWord(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace vorn
