// UTF-8, for the text that comes from outside the game: source files of the tools and the typing
// input of the front ends. Sequences of up to four bytes; the decoder checks the bytes' shape only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// The character of `text` that starts at `at`, and `at` moved past it; nullopt, with `at` moved
// past the first byte only, for a byte that starts no character or a sequence broken or cut off.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at);
std::string EncodeUtf8(char32_t c);

}  // namespace vorn
