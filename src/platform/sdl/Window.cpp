#include "platform/sdl/Window.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "display/Failure.h"
#include "platform/sdl/NoticeStrip.h"

namespace vorn {
namespace {

constexpr int kDefaultScale = 3;         // 960 x 720, the window a user gets before resizing it
constexpr int kAspectHeightUnits = 240;  // the picture's height in units as wide as its pixels
constexpr int kFallbackRefreshHz = 60;

[[noreturn]] void FailWindow(const char* what) {
  const std::string message = std::string(what) + ": " + SDL_GetError();
  std::fprintf(stderr, "vornlens: %s\n", message.c_str());
  Fail(kBadRequest, message);
}

// The default size, or the largest whole multiple of 320 x 240 that fits on a smaller screen.
void ChooseWindowSize(int& width, int& height) {
  int scale = kDefaultScale;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    while (scale > 1 && (usable.w < kScreenWidth * scale || usable.h < kAspectHeightUnits * scale)) --scale;
  }
  width = kScreenWidth * scale;
  height = kAspectHeightUnits * scale;
}

bool IsArgbLayout(const SDL_Surface& surface) {
  return surface.format->format == SDL_PIXELFORMAT_ARGB8888 || surface.format->format == SDL_PIXELFORMAT_RGB888;
}

}  // namespace

Window::Window(const std::string& title) {
  // The window's frame buffer straight, not through a renderer: a renderer draws the whole window
  // on every present, which without a graphics processor (a software OpenGL, a virtual machine,
  // Xvfb) costs milliseconds of processor time per frame even when two dots changed.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  int width = 0;
  int height = 0;
  ChooseWindowSize(width, height);
  window_.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window_) FailWindow("cannot open the window");
  SDL_SetWindowMinimumSize(window_.get(), kScreenWidth, kAspectHeightUnits);
  bool refitted = false;
  if (FrameBuffer(refitted) == nullptr) FailWindow("cannot draw in the window");

  SDL_DisplayMode display;
  const int displayIndex = SDL_GetWindowDisplayIndex(window_.get());
  const bool known = displayIndex >= 0 && SDL_GetCurrentDisplayMode(displayIndex, &display) == 0;
  refreshSeconds_ = 1.0 / (known && display.refresh_rate > 0 ? display.refresh_rate : kFallbackRefreshHz);
  palette_.fill(0xFF000000u);
  SDL_StartTextInput();
}

SDL_Surface* Window::FrameBuffer(bool& refitted) {
  SDL_Surface* buffer = SDL_GetWindowSurface(window_.get());
  if (buffer == nullptr) return nullptr;
  refitted = buffer->w != fittedWidth_ || buffer->h != fittedHeight_;
  if (refitted) {
    fittedWidth_ = buffer->w;
    fittedHeight_ = buffer->h;
    // A window too low for the strip and a row of picture shows the picture alone.
    const int strip = notice_.empty() ? 0 : NoticeStripHeight(buffer->w, buffer->h);
    pictureHeight_ = strip < buffer->h ? buffer->h - strip : buffer->h;
    scaler_.Fit(buffer->w, pictureHeight_);
    canvas_.reset();
    if (!IsArgbLayout(*buffer)) {
      canvas_.reset(SDL_CreateRGBSurfaceWithFormat(0, buffer->w, buffer->h, 32, SDL_PIXELFORMAT_ARGB8888));
    }
  }
  return buffer;
}

void Window::ShowPicture(const PageColours& colours, const ArgbPalette& palette, bool whole) {
  whole = whole || palette != palette_ || text_ != nullptr;
  text_.reset();
  const std::vector<PixelRect> parts = whole ? std::vector<PixelRect>{} : FindChangedParts(colours_, colours);
  colours_ = colours;
  palette_ = palette;
  Draw(parts, whole);
}

void Window::ShowTextPicture(const TextPicture& picture, const ArgbPalette& palette) {
  if (!text_) text_ = std::make_unique<TextPicture>();
  *text_ = picture;
  palette_ = palette;
  Draw({}, true);
}

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_.get(), title.c_str()); }

void Window::SetNotice(const std::string& text) {
  if (text == notice_) return;
  notice_ = text;
  fittedWidth_ = -1;  // the picture's place changes with the strip
  if (everDrawn_) Redraw();
}

void Window::Redraw() { Draw({}, true); }

void Window::Draw(const std::vector<PixelRect>& parts, bool whole) {
  bool refitted = false;
  SDL_Surface* buffer = FrameBuffer(refitted);
  if (buffer == nullptr) return;
  // A new size leaves nothing of the old drawing in place.
  whole = whole || refitted || !everDrawn_;
  if (!whole && parts.empty()) return;
  SDL_Surface* target = canvas_ ? canvas_.get() : buffer;
  if (SDL_LockSurface(target) != 0) return;
  auto* pixels = static_cast<std::uint32_t*>(target->pixels);
  const int pitch = target->pitch / static_cast<int>(sizeof(std::uint32_t));
  drawn_.clear();
  if (text_) {
    DrawWholePicture(*text_, kTextPictureWidth, kTextPictureHeight, palette_, buffer->w, pictureHeight_, pixels, pitch);
    drawn_.push_back({0, 0, buffer->w, buffer->h});
  } else if (whole) {
    scaler_.DrawWhole(colours_, palette_, pixels, pitch);
    drawn_.push_back({0, 0, buffer->w, buffer->h});
  } else {
    for (const PixelRect& part : parts) {
      const PixelRect out = scaler_.Draw(colours_, palette_, part, pixels, pitch);
      if (out.width > 0 && out.height > 0) drawn_.push_back({out.x, out.y, out.width, out.height});
    }
  }
  if ((whole || text_) && pictureHeight_ < buffer->h)
    DrawNoticeStrip(notice_, buffer->w, buffer->h, pictureHeight_, pixels, pitch);
  SDL_UnlockSurface(target);
  everDrawn_ = true;
  if (drawn_.empty()) return;
  if (canvas_) {
    for (const SDL_Rect& rect : drawn_) {
      SDL_Rect to = rect;
      SDL_BlitSurface(canvas_.get(), &rect, buffer, &to);
    }
  }
  SDL_UpdateWindowSurfaceRects(window_.get(), drawn_.data(), static_cast<int>(drawn_.size()));
}

void Window::ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_.get(), fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
}

bool Window::NoteWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      return true;
    default:
      return false;
  }
}

}  // namespace vorn
