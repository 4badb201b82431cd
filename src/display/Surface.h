// The display surface: a software frame store with the two 320 x 200 graphics modes and the
// 80 x 25 text screen, the pen (graphics cursor and drawing colour), the text cursor and
// character-cell text. Platforms present the shown page; they never draw.
//
// Contracts:
// - Every drawing operation works on the drawing page. Pixel helpers that take coordinates expect
//   them on the screen (0 <= x < 320, 0 <= y < 200) unless they say they clip.
// - `version` grows whenever a page or the mode changes, so a platform presents only when it did.
// - Mode switches and graphics clears run `hooks.resetStrokeState`, which the stroke interpreter's
//   owner installs: the surface resets the scale without knowing the interpreter.
// - In Text80, `PrintLine` writes its characters into `textCells` and hands the line to
//   `hooks.terminalLine` (the terminal the program was started from); `ClearScreen` blanks the
//   cells and calls `hooks.clearTerminal`. Front ends with a window show the cells (TextPicture.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace vorn {

enum class DisplayMode : std::uint8_t { Text80, Cga4, Ega16 };

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenPixels = kScreenWidth * kScreenHeight;
inline constexpr std::size_t kCgaMemorySize = 16384;
// The CGA interleave: even rows in the first 8 KiB, odd rows in the second, 80 bytes a row.
inline constexpr std::size_t kCgaOddBank = 8192;
inline constexpr std::size_t kCgaRowBytes = 80;

// The pen of the display surface, shared by lines, boxes, image blocks and stroke strings.
struct Pen {
  std::int16_t x = 160;
  std::int16_t y = 100;
  std::uint8_t colour = 0;  // always within the mode's range
  friend bool operator==(const Pen&, const Pen&) = default;
};

struct SurfaceHooks {
  std::function<void()> resetStrokeState;
  // Called every few thousand commands of a stroke string (and, through the viewer's file table,
  // before each block of a text file is read): the front end's chance to end the program at once
  // when its window is closed or it is told to stop, however long the data makes the work. It
  // never returns to stop the work; it ends the process or returns to let it go on.
  std::function<void()> interruptCheck;
  std::function<void(std::string_view)> terminalLine;
  std::function<void()> clearTerminal;
  std::function<void(DisplayMode)> modeChanged;  // after a mode switch that changed something
};

struct Rgb {
  std::uint8_t r, g, b;
};

using PageColours = std::array<std::uint8_t, kScreenPixels>;  // one colour number per pixel

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
// The Text80 screen: one code page 437 byte per character cell, row-major from the top left.
using TextCells = std::array<std::uint8_t, kTextColumns * kTextRows>;
inline constexpr std::uint8_t kBlankCell = ' ';
constexpr TextCells BlankTextCells() {
  TextCells cells{};
  cells.fill(kBlankCell);
  return cells;
}

struct Surface {
  DisplayMode mode = DisplayMode::Text80;
  int drawPage = 0;
  int shownPage = 0;
  // The Cga4 page, byte for byte the CGA 320 x 200 display memory (memory images load into it).
  std::array<std::uint8_t, kCgaMemorySize> cgaMemory{};
  // The Ega16 pages, one colour number 0 ... 15 per pixel, row-major.
  std::array<PageColours, 2> egaPages{};
  // The 80 x 25 text screen; blanks after every mode switch and every clear in Text80.
  TextCells textCells = BlankTextCells();
  Pen pen;
  int textRow = 1;
  int textColumn = 1;
  std::uint64_t version = 0;
  SurfaceHooks hooks;
};

// Mode switching and page handling. SetDisplayMode fails with code 5 for a page the mode lacks.
void SetDisplayMode(Surface& surface, DisplayMode mode, int drawPage = 0, int shownPage = 0);
void SelectPalette(Surface& surface, int palette);  // Cga4 only; the program passes 0
void ClearScreen(Surface& surface);
void CopyPage(Surface& surface, int fromPage, int toPage);  // Ega16 only, else code 5

// Character-cell text (8 x 8 cells of code page 437 in the graphics modes, lines in Text80).
void SetTextCursor(Surface& surface, int row, int column);  // code 5 outside the grid
// In Text80 the characters go into the cells from the text cursor on, as the PC's teletype output
// puts them: past column 80 on the next row, and a line break on row 25 scrolls the screen up one
// row (the top row is lost, the bottom one blank) with the cursor staying on row 25.
void PrintLine(Surface& surface, std::string_view text);

// Colours.
int LargestColour(DisplayMode mode);         // 3 in Cga4, 15 in Ega16
int DefaultDrawingColour(DisplayMode mode);  // also the character-cell text colour
// The low 8 bits of n, then anything above the mode's largest colour taken as the largest.
std::uint8_t ClampColour(DisplayMode mode, int n);
void SetDrawingColour(Surface& surface, int n);
inline bool IsGraphicsMode(DisplayMode mode) { return mode != DisplayMode::Text80; }
// The colours the shown page is presented with (16 entries; Cga4 uses the first 4: palette 0
// with the intensified colours of EGA/VGA-class adapters).
std::span<const Rgb, 16> ModePalette(DisplayMode mode);

// Pixels of the drawing page. The on-screen precondition is the caller's.
inline bool OnScreen(int x, int y) { return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight; }
inline std::size_t CgaByteOffset(int x, int y) {
  return kCgaOddBank * static_cast<std::size_t>(y & 1) + kCgaRowBytes * static_cast<std::size_t>(y >> 1) +
         static_cast<std::size_t>(x >> 2);
}
// How far the 2-bit pixel at column x lies from the low end of its byte: the leftmost of a byte's
// four pixels is in its top two bits.
inline int CgaPixelShift(int x) { return 6 - 2 * (x & 3); }
// Each bank shows its first 8000 bytes (100 rows of 80); the last 192 bytes of each are never shown.
inline constexpr std::size_t kCgaShownBankBytes = 8000;
inline bool IsShownCgaByte(std::size_t address) {
  return address % kCgaOddBank < kCgaShownBankBytes && address < kCgaMemorySize;
}
std::uint8_t GetPixel(const Surface& surface, int x, int y);
void PutPixel(Surface& surface, int x, int y, std::uint8_t colour);
// Pixels x1 ... x2 (x1 <= x2, both on the screen) of row y in one colour.
void FillRun(Surface& surface, int x1, int x2, int y, std::uint8_t colour);
// The page's pixels in Ega16 (page 0 or 1).
inline PageColours& EgaPage(Surface& surface, int page) { return surface.egaPages[static_cast<std::size_t>(page)]; }
// Marks the surface changed; every writer that bypasses the helpers above calls it.
inline void Touch(Surface& surface) { ++surface.version; }

// Colour numbers of a page as the user sees them: the shown page, or the drawing page.
void ShownPageColours(const Surface& surface, PageColours& out);
void DrawingPageColours(const Surface& surface, PageColours& out);

}  // namespace vorn
