// The window the shown page is presented in. The picture is enlarged on the processor (see
// SharpScaler.h) into the window's own frame buffer (MIT-SHM on X11), and only the parts that
// changed (see ChangedParts.h) are drawn and handed to the display: a screen that blinks two dots
// costs a few hundred output pixels per change, where a renderer would draw the whole window again.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/Surface.h"
#include "display/TextPicture.h"
#include "platform/sdl/SdlHandles.h"
#include "platform/sdl/SharpScaler.h"

namespace vorn {

class Window {
 public:
  // Opens the window with this title; fails with code 5 (the display cannot provide the mode) when
  // it cannot.
  explicit Window(const std::string& title);

  // Shows the picture: the parts that differ from the picture shown before, or with `whole` (or a
  // new palette, or after a text screen) the whole window.
  void ShowPicture(const PageColours& colours, const ArgbPalette& palette, bool whole);
  // Shows the text screen's picture, drawn whole; it stays until the next ShowPicture.
  void ShowTextPicture(const TextPicture& picture, const ArgbPalette& palette);
  void SetTitle(const std::string& title);
  // The front end's notice under the picture (NoticeStrip.h); empty for none. The picture is
  // fitted to the space above the strip while there is one.
  void SetNotice(const std::string& text);
  // Draws the whole window again from the picture last shown: after a resize, damage, a mode change.
  void Redraw();
  void ToggleFullscreen();
  // Takes note of a window event; true when the window must be drawn again.
  bool NoteWindowEvent(const SDL_WindowEvent& event);

  std::uint32_t id() const { return SDL_GetWindowID(window_.get()); }
  // The time of one display refresh, the shortest time between two presents.
  double refreshSeconds() const { return refreshSeconds_; }
  // The picture's place in the window's pixels (for a screenshot's reader: see tests/e2e).
  const Viewport& viewport() const { return scaler_.viewport(); }

 private:
  // The window's frame buffer, fitted anew (`refitted`) when its size changed; null when there is
  // none.
  SDL_Surface* FrameBuffer(bool& refitted);
  // Draws `parts` of the kept picture (or, with `whole`, all of the window) and hands them to the
  // display.
  void Draw(const std::vector<PixelRect>& parts, bool whole);

  WindowHandle window_;
  SurfaceHandle canvas_;  // the drawing in ARGB8888 when the frame buffer has another format
  SharpScaler scaler_;
  int fittedWidth_ = -1;
  int fittedHeight_ = -1;
  int pictureHeight_ = 0;  // the rows above the notice strip (all of them without a notice)
  std::string notice_;
  PageColours colours_{};
  ArgbPalette palette_{};
  std::unique_ptr<TextPicture> text_;  // the text screen shown, or null when colours_ is
  bool everDrawn_ = false;
  std::vector<SDL_Rect> drawn_;  // scratch: the window's rectangles of one Draw
  double refreshSeconds_ = 1.0 / 60;
};

}  // namespace vorn
