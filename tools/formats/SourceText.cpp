/*
 * Cuts a text into lines, decodes one of them into code points when a parser asks, and words the
 * failures. FailSource ends parsing through Fail, so DecodeUtf8 can use a code point right after
 * its check.
 */
#include "tools/formats/SourceText.h"

#include "display/Failure.h"
#include "display/Utf8.h"

namespace vorn {

SourceText SplitSourceText(std::string name, std::string_view text) {
  SourceText source{std::move(name), {}};
  // The byte-order mark some Windows editors put before UTF-8 text is no part of the text.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::size_t start = 0;
  // A closing '\n' leaves start at the end and adds no line: "a\n" gives one line, "a\n\nb" three.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    source.lines.emplace_back(line);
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
  for (std::size_t at = 0; at < text.size();) {
    const auto c = NextCodePoint(text, at);
    // The column counts characters already decoded, not bytes.
    if (!c) FailSource(source, line, out.size() + 1, "not UTF-8 text");
    out.push_back(*c);
  }
  return out;
}

std::string QuoteCharacter(char32_t c) { return "'" + EncodeUtf8(c) + "'"; }

}  // namespace vorn
