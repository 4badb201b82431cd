// The window the shown page is presented in: 320 x 200 pixels at the 4:3 aspect of the monitors
// the game was made for (each pixel 1.2 times as tall as wide), as large as fits, centred on black.
//
// Sharpness: the picture is first enlarged by whole factors with nearest-neighbour sampling, then
// filtered linearly to its final size, so every row and column comes out equally thick; only the
// borders between them are blended.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

#include "display/Surface.h"
#include "platform/sdl/SdlHandles.h"

namespace vorn {

// Where the picture goes in an output of the given size (in pixels of the output, which on a
// HiDPI screen are finer than the window's own units), and the whole factors of the first step.
struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
  int scaleX = 1, scaleY = 1;
};
Viewport FitPicture(int outputWidth, int outputHeight);

using FramePixels = std::array<std::uint32_t, kScreenPixels>;  // ARGB8888, row-major

class Window {
 public:
  // Opens the window; fails with code 5 (the display cannot provide the mode) when it cannot.
  Window();

  // Shows `pixels` and keeps them for redraws.
  void ShowPicture(const FramePixels& pixels);
  // Draws the kept picture again, for a changed output size or a damaged window.
  void Redraw();
  void ToggleFullscreen();
  // Makes the textures again after the renderer lost them (SDL_RENDER_DEVICE_RESET).
  void Recover();
  // Takes note of a window event; true when the window must be drawn again.
  bool NoteWindowEvent(const SDL_WindowEvent& event);

  std::uint32_t id() const { return SDL_GetWindowID(window_.get()); }
  // The time of one display refresh, the shortest time between two presents.
  double refreshSeconds() const { return refreshSeconds_; }

 private:
  void CreateTextures();
  void FitToOutput();

  WindowHandle window_;
  RendererHandle renderer_;
  TextureHandle frame_;   // the 320 x 200 picture
  TextureHandle scaled_;  // the picture enlarged by whole factors; null without render targets
  FramePixels picture_{};  // what the window shows, kept for redraws and recovery
  Viewport viewport_;
  double refreshSeconds_ = 1.0 / 60;
};

}  // namespace vorn
