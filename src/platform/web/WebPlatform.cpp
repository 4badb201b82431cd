#include "platform/web/WebPlatform.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <span>

#include "platform/web/BrowserKeys.h"

// The page's side of the program (site/vornlens-page.js), reached through the instance's Module.
// clang-format off
EM_JS(void, vorn_page_present, (const std::uint32_t* rgba, int width, int height, double keyArrival), {
  Module.vornPage.present(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height,
                          keyArrival);
});
// One key press the page holds, oldest first: its KeyboardEvent.key into `key` (UTF-8, at most
// `size` bytes with the terminating zero). Returns 0 when none is held, else 1 plus 2 with Ctrl or
// Meta, plus 4 with Alt; the press's time stamp goes to *arrival.
EM_JS(int, vorn_page_take_press, (char* key, int size, double* arrival), {
  const press = Module.vornPage.takePress();
  if (!press) return 0;
  stringToUTF8(press.key, key, size);
  HEAPF64[arrival >> 3] = press.timeStamp;
  return 1 | (press.ctrlOrMeta ? 2 : 0) | (press.alt ? 4 : 0);
});
EM_JS(void, vorn_page_drop_presses, (), { Module.vornPage.dropPresses(); });
EM_JS(void, vorn_page_toggle_fullscreen, (), { Module.vornPage.toggleFullscreen(); });
// Yields to the browser until a key press arrives or, with `clockStep`, the clock's next hundredth.
EM_JS(void, vorn_page_wait, (int clockStep), {
  Asyncify.handleSleep(function(wakeUp) { Module.vornPage.waitForInput(clockStep !== 0, wakeUp); });
});
// Hundredths of a second since local midnight.
EM_JS(double, vorn_page_clock, (), {
  const now = new Date();
  return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 100 +
         Math.floor(now.getMilliseconds() / 10);
});
// clang-format on

namespace vorn {
namespace {

std::uint32_t CanvasColour(const Rgb& colour) {
  // ImageData is R, G, B, A in memory order; wasm is little-endian.
  return 0xFF000000u | (std::uint32_t{colour.b} << 16) | (std::uint32_t{colour.g} << 8) | colour.r;
}

}  // namespace

std::string WebPlatform::PollKey() {
  Present();
  answeredArrival_ = -1;
  TakePagePresses();
  if (queue_.empty()) {
    vorn_page_wait(clockRead_ ? 1 : 0);
    TakePagePresses();
  }
  clockRead_ = false;
  if (queue_.empty()) return {};
  Keystroke key = std::move(queue_.front());
  queue_.pop_front();
  answeredArrival_ = key.arrival;
  return std::move(key.text);
}

void WebPlatform::FlushKeyboard() {
  queue_.clear();
  vorn_page_drop_presses();
}

float WebPlatform::ClockSeconds() {
  clockRead_ = true;
  return static_cast<float>(vorn_page_clock()) / 100.0f;
}

void WebPlatform::TakePagePresses() {
  std::array<char, 64> key{};
  double arrival = 0;
  for (;;) {
    const int flags = vorn_page_take_press(key.data(), static_cast<int>(key.size()), &arrival);
    if (flags == 0) return;
    const std::string_view name(key.data());
    if (IsBrowserFullscreenKey(name, (flags & 4) != 0)) {
      vorn_page_toggle_fullscreen();
      continue;
    }
    std::string text = KeyTextOfBrowserKey(name, (flags & 2) != 0);
    if (!text.empty()) queue_.push_back({std::move(text), arrival});
  }
}

void WebPlatform::Present() {
  if (presentedAny_ && surface_.version == presentedVersion_ && surface_.mode == presentedMode_) return;
  presentedVersion_ = surface_.version;
  TakeShownPicture(surface_, *shown_);
  const std::span<const std::uint8_t> colours = shown_->colours;
  // Many writes leave the picture as it was (the title prompt is drawn again in its colours on
  // every pass): only a picture that differs goes to the page.
  if (presentedAny_ && surface_.mode == presentedMode_ &&
      std::equal(colours.begin(), colours.end(), presented_.begin(), presented_.end())) {
    return;
  }
  presentedAny_ = true;
  presentedMode_ = surface_.mode;
  presented_.assign(colours.begin(), colours.end());
  const std::span<const Rgb, 16> palette = shown_->palette;
  std::array<std::uint32_t, 16> canvasColours{};
  for (std::size_t k = 0; k < canvasColours.size(); ++k) canvasColours[k] = CanvasColour(palette[k]);
  rgba_.resize(colours.size());
  std::transform(colours.begin(), colours.end(), rgba_.begin(), [&](std::uint8_t c) { return canvasColours[c & 15]; });
  vorn_page_present(rgba_.data(), shown_->width, shown_->height, answeredArrival_);
  answeredArrival_ = -1;
}

}  // namespace vorn
