// The web page's keyboard and clock, and the presenting of the shown page on the page's canvas.
//
// The program runs under Asyncify: a key poll that finds no keystroke yields to the browser until
// the page wakes it. The page (site/vornlens-page.js) wakes it from the keydown handler itself, or,
// when the screen read the clock since its last poll, at the clock's next hundredth of a second (the
// screens' timed effects step at 0.0625 s and more). A screen that reads no clock waits for a key
// alone: an idle room view does no work at all.
//
// Contracts:
// - PollKey presents the shown picture when it changed (the 320 x 200 page in the graphics modes,
//   the 640 x 400 text picture in Text80), then hands out one queued keystroke.
// - Key presses reach the program in the order typed: the page keeps each press until the program
//   takes it, and nothing is dropped but by FlushKeyboard, which drops the queued keystrokes and
//   the presses the page holds.
// - Present() shows the picture now; the front end's main calls it once the run has ended, for the
//   exit or failure screen.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "display/Surface.h"
#include "display/TextPicture.h"
#include "input/Keyboard.h"

namespace vorn {

class WebPlatform : public Keyboard, public Clock {
 public:
  explicit WebPlatform(Surface& surface) : surface_(surface) {}

  std::string PollKey() override;
  void FlushKeyboard() override;
  float ClockSeconds() override;

  // Presents the shown picture if it differs from the one on the page.
  void Present();

 private:
  struct Keystroke {
    std::string text;
    double arrival;  // the key event's time stamp, in the page's milliseconds
  };

  void TakePagePresses();

  Surface& surface_;
  std::deque<Keystroke> queue_;
  bool clockRead_ = false;  // since the last poll
  // The key last handed out, until the picture it leads to is presented: its arrival, or < 0.
  double answeredArrival_ = -1;

  // What the page shows: the mode and the colour numbers of the picture last presented.
  std::uint64_t presentedVersion_ = 0;
  DisplayMode presentedMode_ = DisplayMode::Text80;
  bool presentedAny_ = false;
  std::vector<std::uint8_t> presented_;
  // Scratch: the picture to present, as colour numbers and as the canvas's RGBA bytes.
  std::unique_ptr<ShownPicture> shown_ = std::make_unique<ShownPicture>();
  std::vector<std::uint32_t> rgba_;
};

}  // namespace vorn
