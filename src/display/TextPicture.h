// The 80 x 25 text screen as a picture, for front ends that show it in a window or write it to a
// file: 8 x 16 pixel cells with the code page 437 shapes of the PC's VGA text mode, light grey on
// black, 640 x 400 pixels. Shown at the same 4:3 aspect as the graphics modes, each pixel is 1.2
// times as tall as wide, as on the monitors of the time.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "display/Surface.h"

namespace vorn {

inline constexpr int kTextCellWidth = 8;
inline constexpr int kTextCellHeight = 16;
inline constexpr int kTextPictureWidth = 640;
inline constexpr int kTextPictureHeight = 400;
static_assert(kTextPictureWidth == kTextColumns * kTextCellWidth && kTextPictureHeight == kTextRows * kTextCellHeight);

inline constexpr std::uint8_t kTextForeground = 7;  // light grey
inline constexpr std::uint8_t kTextBackground = 0;  // black

// Colour numbers 0 ... 15, row-major; shown with ModePalette(DisplayMode::Ega16).
using TextPicture = std::array<std::uint8_t, kTextPictureWidth * kTextPictureHeight>;

// Draws the surface's text cells, whatever mode is in force (in a graphics mode they are blank).
// No cursor is drawn: the picture is the same whenever it is taken.
void DrawTextPicture(const Surface& surface, TextPicture& out);

// The palette the surface's picture is shown in: the mode's, or the 16 colours of the text screen.
std::span<const Rgb, 16> ShownPalette(const Surface& surface);

// What every front end shows of the surface, and what capture files hold: the shown page in a
// graphics mode (320 x 200), the text picture in Text80 (640 x 400), as colour numbers of
// `palette`. Large (about 320 KB): keep one, off the stack.
struct ShownPicture {
  PageColours page{};
  TextPicture text{};
  std::span<const std::uint8_t> colours;  // into page or text
  int width = 0;
  int height = 0;
  std::span<const Rgb, 16> palette = ModePalette(DisplayMode::Ega16);
};
void TakeShownPicture(const Surface& surface, ShownPicture& out);

}  // namespace vorn
