/*
 * Turns little-endian fields into integers and back one byte at a time, so neither the host's byte
 * order nor a field's alignment matters.
 */
#include "display/ByteLayout.h"

#include <string>

#include "display/Failure.h"

namespace vorn {

std::uint32_t ReadField(std::span<const std::uint8_t> bytes, std::size_t base, const ByteField& field,
                        std::string_view what, int code) {
  if (base + field.offset + field.size > bytes.size()) {
    Fail(code, std::string(what) + ": ends at byte " + std::to_string(bytes.size()) + ", inside the " +
                   std::string(field.name) + " field at byte " + std::to_string(base + field.offset));
  }
  std::uint32_t value = 0;
  // Byte i lands at bit 8 * i: bytes 0x34 0x12 give 0x1234.
  for (std::size_t i = 0; i < field.size; ++i)
    value |= static_cast<std::uint32_t>(bytes[base + field.offset + i]) << (8 * i);
  return value;
}

void WriteField(std::span<std::uint8_t> bytes, std::size_t base, const ByteField& field, std::uint32_t value) {
  // Higher bits are dropped: 0x12345 in two bytes is stored as 0x45 0x23.
  for (std::size_t i = 0; i < field.size; ++i)
    bytes[base + field.offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace vorn
