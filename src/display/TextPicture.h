// The 80 x 25 text screen as a picture, for front ends that show it in a window or write it to a
// file: 8 x 16 pixel cells with the code page 437 shapes of the PC's VGA text mode, light grey on
// black, 640 x 400 pixels. Shown at the same 4:3 aspect as the graphics modes, each pixel is 1.2
// times as tall as wide, as on the monitors of the time.
#pragma once

#include <array>
#include <cstdint>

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

}  // namespace vorn
