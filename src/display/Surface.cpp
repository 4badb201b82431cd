/*
 * Keeps the pixel and text-cell stores of three display modes and turns colour numbers, characters
 * and page requests into writes on them. Drawing goes to the page numbered drawPage in Ega16 and
 * to the one cgaMemory in Cga4, while Text80 works on cells. Colour limits, text grids and valid
 * page numbers all follow from the mode, so SetDisplayMode has to come before the work meant for
 * that mode. Changes to pixels, cells or the mode call Touch, and hooks run once the state they
 * depend on is in place.
 */
#include "display/Surface.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "display/Cp437Font.h"
#include "display/Failure.h"

namespace vorn {
namespace {

// Indexed by colour number: bit 0 adds blue, bit 1 green and bit 2 red at 0xAA, and bit 3 adds
// 0x55 to all three. Colour 12 (8 + 4) is thus FF 55 55. Colour 6 is the exception, its green
// halved to 0x55 to give brown instead of dark yellow.
constexpr std::array<Rgb, 16> kEgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};
// Palette 0 as EGA- and VGA-class adapters show it: black, light green, light red, yellow.
constexpr std::array<Rgb, 16> kCgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x55, 0xFF, 0x55},
    {0xFF, 0x55, 0x55},
    {0xFF, 0xFF, 0x55},
}};

int PageCount(DisplayMode mode) { return mode == DisplayMode::Ega16 ? 2 : 1; }

// Reads surface.mode for the default colour, so a mode switch must store the new mode first. The
// pen goes to the centre, (160, 100).
void ResetPen(Surface& surface) {
  surface.pen.x = (319 + 1) / 2;
  surface.pen.y = (199 + 1) / 2;
  surface.pen.colour = IsGraphicsMode(surface.mode) ? static_cast<std::uint8_t>(DefaultDrawingColour(surface.mode)) : 0;
  surface.textRow = 1;
  surface.textColumn = 1;
  if (surface.hooks.resetStrokeState) surface.hooks.resetStrokeState();
}

void ClearDrawingPage(Surface& surface) {
  if (surface.mode == DisplayMode::Cga4) {
    surface.cgaMemory.fill(0);
  } else if (surface.mode == DisplayMode::Ega16) {
    EgaPage(surface, surface.drawPage).fill(0);
  }
  Touch(surface);
}

// Row and column count from 1, so column 40 covers x 312 to 319 and row 25 covers y 192 to 199;
// the caller keeps both in that range. Clear glyph bits are written as colour 0, so a cell
// replaces what was under it, and the ink is the mode's default colour, not the pen's.
void DrawCharacterCell(Surface& surface, unsigned char c, int row, int column) {
  const std::uint8_t colour = static_cast<std::uint8_t>(DefaultDrawingColour(surface.mode));
  const int left = 8 * (column - 1);
  const int top = 8 * (row - 1);
  for (int r = 0; r < 8; ++r) {
    const std::uint8_t bits = kCp437Font8x8[8 * c + static_cast<std::size_t>(r)];
    for (int i = 0; i < 8; ++i) {
      PutPixel(surface, left + i, top + r, (bits & (0x80 >> i)) ? colour : 0);
    }
  }
}

// The teletype's line break in Text80: to column 1 of the next row, scrolling on the last row.
void BreakTextLine(Surface& surface) {
  surface.textColumn = 1;
  if (surface.textRow < kTextRows) {
    ++surface.textRow;
    return;
  }
  auto& cells = surface.textCells;
  // The ranges overlap, which std::copy permits here because the destination begins before the
  // source.
  std::copy(cells.begin() + kTextColumns, cells.end(), cells.begin());
  std::fill(cells.end() - kTextColumns, cells.end(), kBlankCell);
}

void PrintTextLine(Surface& surface, std::string_view text) {
  for (const char c : text) {
    // The wrap waits for the next character: after the 80th the column stands at 81. A text of
    // exactly 80 characters from column 1 therefore moves down one row through the final break,
    // not two.
    if (surface.textColumn > kTextColumns) BreakTextLine(surface);
    const auto at = static_cast<std::size_t>((surface.textRow - 1) * kTextColumns + surface.textColumn - 1);
    surface.textCells[at] = static_cast<std::uint8_t>(c);
    ++surface.textColumn;
  }
  BreakTextLine(surface);
  Touch(surface);
}

}  // namespace

int LargestColour(DisplayMode mode) { return mode == DisplayMode::Ega16 ? 15 : 3; }

int DefaultDrawingColour(DisplayMode mode) { return LargestColour(mode); }

// In Ega16, 256 becomes 0 and -1 becomes 255, then 15; in Cga4, 5 becomes 3.
std::uint8_t ClampColour(DisplayMode mode, int n) {
  const int low = n & 0xFF;
  return static_cast<std::uint8_t>(std::min(low, LargestColour(mode)));
}

void SetDrawingColour(Surface& surface, int n) { surface.pen.colour = ClampColour(surface.mode, n); }

std::span<const Rgb, 16> ModePalette(DisplayMode mode) {
  return mode == DisplayMode::Ega16 ? std::span<const Rgb, 16>(kEgaPalette) : std::span<const Rgb, 16>(kCgaPalette);
}

void SetDisplayMode(Surface& surface, DisplayMode mode, int drawPage, int shownPage) {
  // Checked before anything is stored, so a refused request leaves the surface as it was.
  if (drawPage < 0 || shownPage < 0 || drawPage >= PageCount(mode) || shownPage >= PageCount(mode)) {
    Fail(kBadRequest, "display mode without page " + std::to_string(std::max(drawPage, shownPage)));
  }
  // Asking for the current mode and pages again keeps the picture, pen and version, and runs no
  // hook.
  if (mode == surface.mode && drawPage == surface.drawPage && shownPage == surface.shownPage) return;
  surface.mode = mode;
  surface.drawPage = drawPage;
  surface.shownPage = shownPage;
  surface.cgaMemory.fill(0);
  for (auto& page : surface.egaPages) page.fill(0);
  surface.textCells = BlankTextCells();
  ResetPen(surface);
  Touch(surface);
  // Runs last, so the callback finds blank pages and a reset pen.
  if (surface.hooks.modeChanged) surface.hooks.modeChanged(mode);
}

void SelectPalette(Surface& surface, int palette) {
  if (surface.mode != DisplayMode::Cga4 || palette < 0 || palette > 1) {
    Fail(kBadRequest, "palette " + std::to_string(palette) + " outside the 4-colour mode");
  }
  // Only palette 0 is ever shown; the choice is kept implicit in ModePalette.
  Touch(surface);
}

void ClearScreen(Surface& surface) {
  if (!IsGraphicsMode(surface.mode)) {
    surface.textRow = 1;
    surface.textColumn = 1;
    surface.textCells = BlankTextCells();
    Touch(surface);
    if (surface.hooks.clearTerminal) surface.hooks.clearTerminal();
    return;
  }
  // In Ega16 the page not being drawn on keeps its picture.
  ClearDrawingPage(surface);
  ResetPen(surface);
}

void CopyPage(Surface& surface, int fromPage, int toPage) {
  if (surface.mode != DisplayMode::Ega16 || fromPage < 0 || fromPage > 1 || toPage < 0 || toPage > 1) {
    Fail(kBadRequest, "page copy " + std::to_string(fromPage) + " to " + std::to_string(toPage));
  }
  if (fromPage == toPage) return;
  surface.egaPages[static_cast<std::size_t>(toPage)] = surface.egaPages[static_cast<std::size_t>(fromPage)];
  Touch(surface);
}

void SetTextCursor(Surface& surface, int row, int column) {
  // Cells are 8 pixels wide, so 320 pixels hold 40 columns.
  const int columns = IsGraphicsMode(surface.mode) ? 40 : 80;
  if (row < 1 || row > 25 || column < 1 || column > columns) {
    Fail(kBadRequest, "text position row " + std::to_string(row) + " column " + std::to_string(column));
  }
  surface.textRow = row;
  surface.textColumn = column;
}

void PrintLine(Surface& surface, std::string_view text) {
  if (!IsGraphicsMode(surface.mode)) {
    PrintTextLine(surface, text);
    if (surface.hooks.terminalLine) surface.hooks.terminalLine(text);
    return;
  }
  // Text that runs past the row's end goes on at the start of the next row, as the BIOS wraps it;
  // below the last row it is dropped (the program's only caption fits on row 1).
  for (const char c : text) {
    if (surface.textColumn > 40) {
      surface.textColumn = 1;
      ++surface.textRow;
    }
    if (surface.textRow > 25) break;
    DrawCharacterCell(surface, static_cast<unsigned char>(c), surface.textRow, surface.textColumn);
    ++surface.textColumn;
  }
  // There is no scrolling here: after row 25 the row stays past the grid, and later lines are
  // dropped until the cursor is set or reset.
  surface.textColumn = 1;
  ++surface.textRow;
  Touch(surface);
}

std::uint8_t GetPixel(const Surface& surface, int x, int y) {
  if (surface.mode == DisplayMode::Ega16) {
    return surface.egaPages[static_cast<std::size_t>(surface.drawPage)][static_cast<std::size_t>(y * kScreenWidth + x)];
  }
  const std::uint8_t byte = surface.cgaMemory[CgaByteOffset(x, y)];
  return static_cast<std::uint8_t>((byte >> CgaPixelShift(x)) & 3);
}

void PutPixel(Surface& surface, int x, int y, std::uint8_t colour) {
  if (surface.mode == DisplayMode::Ega16) {
    surface.egaPages[static_cast<std::size_t>(surface.drawPage)][static_cast<std::size_t>(y * kScreenWidth + x)] =
        colour;
  } else {
    std::uint8_t& byte = surface.cgaMemory[CgaByteOffset(x, y)];
    const int shift = CgaPixelShift(x);
    // Clears the pixel's two bits, then sets them, leaving its three neighbours alone. For x = 5
    // and colour 2 the shift is 4, so mask 0x30 is cleared and 0x20 put in.
    byte = static_cast<std::uint8_t>((byte & ~(3 << shift)) | ((colour & 3) << shift));
  }
  Touch(surface);
}

void FillRun(Surface& surface, int x1, int x2, int y, std::uint8_t colour) {
  if (surface.mode == DisplayMode::Ega16) {
    auto& page = surface.egaPages[static_cast<std::size_t>(surface.drawPage)];
    std::memset(page.data() + y * kScreenWidth + x1, colour, static_cast<std::size_t>(x2 - x1 + 1));
  } else {
    // Masked bytes at either end, whole bytes of four pixels in between.
    std::uint8_t* row = surface.cgaMemory.data() + CgaByteOffset(0, y);
    // Multiplying by 0x55 repeats the two bits four times: colour 2 gives 0xAA.
    const auto fourPixels = static_cast<std::uint8_t>((colour & 3) * 0x55);
    const int first = x1 >> 2;
    const int last = x2 >> 2;
    // The head mask covers x1 to its byte's right end, the tail mask the left end to x2. For x 5
    // to 14 these are 0x3F in byte 1 and 0xFC in byte 3, with byte 2 filled whole.
    const auto headMask = static_cast<std::uint8_t>(0xFF >> (2 * (x1 & 3)));
    const auto tailMask = static_cast<std::uint8_t>(0xFF << CgaPixelShift(x2));
    const auto blend = [&](int at, std::uint8_t mask) {
      row[at] = static_cast<std::uint8_t>((row[at] & ~mask) | (fourPixels & mask));
    };
    // A run inside one byte needs both masks at once: x 5 to 6 gives 0x3F & 0xFC = 0x3C. It must
    // not reach the memset below, whose length would be -1 turned into a huge unsigned count.
    if (first == last) {
      blend(first, static_cast<std::uint8_t>(headMask & tailMask));
    } else {
      blend(first, headMask);
      std::memset(row + first + 1, fourPixels, static_cast<std::size_t>(last - first - 1));
      blend(last, tailMask);
    }
  }
  Touch(surface);
}

namespace {
// Cga4 has one page, so the page number matters only in Ega16. Text80 has no pixels and yields all
// zeros.
void PageToColours(const Surface& surface, int page, PageColours& out) {
  if (surface.mode == DisplayMode::Ega16) {
    out = surface.egaPages[static_cast<std::size_t>(page)];
    return;
  }
  if (surface.mode == DisplayMode::Text80) {
    out.fill(0);
    return;
  }
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint8_t* row = surface.cgaMemory.data() + CgaByteOffset(0, y);
    std::uint8_t* dst = out.data() + y * kScreenWidth;
    for (int b = 0; b < kScreenWidth / 4; ++b) {
      // The leftmost pixel is in the top bits: 0xE4 unpacks to 3, 2, 1, 0.
      const std::uint8_t v = row[b];
      dst[4 * b] = static_cast<std::uint8_t>(v >> 6);
      dst[4 * b + 1] = static_cast<std::uint8_t>((v >> 4) & 3);
      dst[4 * b + 2] = static_cast<std::uint8_t>((v >> 2) & 3);
      dst[4 * b + 3] = static_cast<std::uint8_t>(v & 3);
    }
  }
}
}  // namespace

void ShownPageColours(const Surface& surface, PageColours& out) { PageToColours(surface, surface.shownPage, out); }

void DrawingPageColours(const Surface& surface, PageColours& out) { PageToColours(surface, surface.drawPage, out); }

}  // namespace vorn
