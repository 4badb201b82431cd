// The text sources of the tools: lines with names for messages, UTF-8 code points, and the one
// way a source fails: code 5 with a "file:line:column: why" message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "display/Utf8.h"

namespace vorn {

// A text source: its name for messages and its lines (a UTF-8 byte-order mark at the start, CR
// before LF dropped, no final empty line).
struct SourceText {
  std::string name;
  std::vector<std::string> lines;
};
SourceText SplitSourceText(std::string name, std::string_view text);
// Line and column count from 1; 0 leaves them out of the message.
[[noreturn]] void FailSource(const SourceText& source, std::size_t line, std::size_t column, const std::string& why);
// True for a line of blanks and tabs only.
bool IsEmptyLine(const std::string& text);

// The code points of line `line`; fails naming the character where the UTF-8 breaks.
std::vector<char32_t> DecodeUtf8(const SourceText& source, std::size_t line);
// The character in single quotes, for messages.
std::string QuoteCharacter(char32_t c);

}  // namespace vorn
