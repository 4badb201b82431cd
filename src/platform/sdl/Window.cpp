#include "platform/sdl/Window.h"

#include <algorithm>
#include <string>

#include "display/Failure.h"

namespace vorn {
namespace {

// The picture in square units: 320 x 200 pixels, each 1.2 times as tall as wide, is 320 x 240.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
constexpr int kDefaultScale = 3;  // 960 x 720, the window a user gets before resizing it
constexpr int kFallbackRefreshHz = 60;

[[noreturn]] void FailWindow(const char* what) {
  Fail(kBadRequest, std::string(what) + ": " + SDL_GetError());
}

// The default size, or the largest whole multiple of 320 x 240 that fits on a smaller screen.
void ChooseWindowSize(int& width, int& height) {
  int scale = kDefaultScale;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    while (scale > 1 && (usable.w < kScreenWidth * scale || usable.h < 240 * scale)) --scale;
  }
  width = kScreenWidth * scale;
  height = 240 * scale;
}

}  // namespace

Viewport FitPicture(int outputWidth, int outputHeight) {
  Viewport view;
  outputWidth = std::max(outputWidth, 1);
  outputHeight = std::max(outputHeight, 1);
  if (outputWidth * kAspectHeight > outputHeight * kAspectWidth) {
    view.height = outputHeight;
    view.width = std::max(1, outputHeight * kAspectWidth / kAspectHeight);
  } else {
    view.width = outputWidth;
    view.height = std::max(1, outputWidth * kAspectHeight / kAspectWidth);
  }
  view.x = (outputWidth - view.width) / 2;
  view.y = (outputHeight - view.height) / 2;
  view.scaleX = std::max(1, view.width / kScreenWidth);
  view.scaleY = std::max(1, view.height / kScreenHeight);
  return view;
}

Window::Window() {
  int width = 0;
  int height = 0;
  ChooseWindowSize(width, height);
  window_.reset(SDL_CreateWindow("Vornlens", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window_) FailWindow("cannot open the window");
  SDL_SetWindowMinimumSize(window_.get(), kScreenWidth, 240);

  constexpr Uint32 kWanted = SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE;
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, kWanted));
  if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!renderer_) FailWindow("cannot draw in the window");

  SDL_DisplayMode display;
  const int displayIndex = SDL_GetWindowDisplayIndex(window_.get());
  const int hz = displayIndex >= 0 && SDL_GetCurrentDisplayMode(displayIndex, &display) == 0 && display.refresh_rate > 0
                     ? display.refresh_rate
                     : kFallbackRefreshHz;
  refreshSeconds_ = 1.0 / hz;

  picture_.fill(0xFF000000u);
  CreateTextures();
  SDL_StartTextInput();
}

void Window::CreateTextures() {
  frame_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                 kScreenHeight));
  if (!frame_) FailWindow("cannot make the picture's texture");
  SDL_SetTextureScaleMode(frame_.get(), SDL_ScaleModeNearest);
  SDL_UpdateTexture(frame_.get(), nullptr, picture_.data(), kScreenWidth * sizeof(std::uint32_t));
  scaled_.reset();
  viewport_ = {};
  FitToOutput();
}

void Window::FitToOutput() {
  int outputWidth = 0;
  int outputHeight = 0;
  if (SDL_GetRendererOutputSize(renderer_.get(), &outputWidth, &outputHeight) != 0) {
    SDL_GetWindowSize(window_.get(), &outputWidth, &outputHeight);
  }
  const Viewport fitted = FitPicture(outputWidth, outputHeight);
  const bool sameScale = scaled_ && fitted.scaleX == viewport_.scaleX && fitted.scaleY == viewport_.scaleY;
  viewport_ = fitted;
  if (sameScale || !SDL_RenderTargetSupported(renderer_.get())) return;
  scaled_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  kScreenWidth * fitted.scaleX, kScreenHeight * fitted.scaleY));
  // Without the intermediate texture the picture is drawn straight with nearest sampling: still
  // sharp, though rows may then differ in thickness by one output pixel.
  if (scaled_) SDL_SetTextureScaleMode(scaled_.get(), SDL_ScaleModeLinear);
}

void Window::ShowPicture(const FramePixels& pixels) {
  picture_ = pixels;
  SDL_UpdateTexture(frame_.get(), nullptr, picture_.data(), kScreenWidth * sizeof(std::uint32_t));
  Redraw();
}

void Window::Redraw() {
  SDL_Renderer* renderer = renderer_.get();
  SDL_Texture* source = frame_.get();
  if (scaled_ && SDL_SetRenderTarget(renderer, scaled_.get()) == 0) {
    SDL_RenderCopy(renderer, frame_.get(), nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    source = scaled_.get();
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  const SDL_Rect target{viewport_.x, viewport_.y, viewport_.width, viewport_.height};
  SDL_RenderCopy(renderer, source, nullptr, &target);
  SDL_RenderPresent(renderer);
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
      FitToOutput();
      return true;
    default:
      return false;
  }
}

void Window::Recover() { CreateTextures(); }

}  // namespace vorn
