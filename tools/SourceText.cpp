/*
 * Splits source text into lines, converts between UTF-8 and code points, and reports faults by
 * place. Lines and columns count from 1, and the decoder names its own faults through FailSource,
 * so messages share one form.
 */
#include "tools/SourceText.h"

#include "display/Failure.h"

namespace vorn {

SourceText SplitSourceText(std::string name, std::string_view text) {
  SourceText source{std::move(name), {}};
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    source.lines.emplace_back(line);
    // Steps over the newline, so a final one adds no empty line: "a\nb\n" gives two lines.
    start = end + 1;
  }
  return source;
}

void FailSource(const SourceText& source, std::size_t line, std::size_t column, const std::string& why) {
  std::string where = source.name;
  if (line > 0) where += ":" + std::to_string(line);
  if (line > 0 && column > 0) where += ":" + std::to_string(column);
  Fail(kBadRequest, where + ": " + why);
}

bool IsEmptyLine(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

std::vector<char32_t> DecodeUtf8(const SourceText& source, std::size_t line) {
  const std::string& text = source.lines[line - 1];
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    // Refuses a bad lead byte or a sequence cut off by the line's end. The added 1 lets a one-byte
    // character at the very end pass.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size() + (extra == 0)) {
      // The column counts decoded characters, not bytes.
      FailSource(source, line, out.size() + 1, "not UTF-8 text");
    }
    // The mask keeps the lead byte's payload. For C3 A9, extra is 1: C3 & 1F is 3, and 3 shifted
    // by 6 joined with 29 gives E9.
    char32_t c = extra == 0 ? b : static_cast<char32_t>(b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) FailSource(source, line, out.size() + 1, "not UTF-8 text");
      c = (c << 6) | (next & 0x3F);
    }
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string QuoteCharacter(char32_t c) { return "'" + EncodeUtf8(c) + "'"; }

}  // namespace vorn
