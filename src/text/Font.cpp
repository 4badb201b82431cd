#include "text/Font.h"

namespace vorn {
std::optional<std::string_view> FindGlyph(const GlyphTable&, char) { return std::nullopt; }
std::string FormatNumber(long number) { return (number < 0 ? "-" : " ") + std::to_string(number < 0 ? -number : number); }
std::string ReadTextItem(FileTable&, int) { return {}; }
void ReadGlyphFile(FileTable&, int, GlyphTable&) {}
void DrawText(Surface&, StrokeState&, const GlyphTable&, int, int, std::string_view, int) {}
}  // namespace vorn
