// The keyboard and clock the screens poll. Platforms implement both: the window front end from
// real key events and the wall clock, the headless one from a script and a virtual clock.
#pragma once

#include <string>

#include "input/Keys.h"

namespace vorn {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // One keystroke, never blocking for long: "" when none is waiting, else its key text (one byte
  // for a key with a character code, a zero byte and the scan code for an extended key; Keys.h).
  // A platform may wait a few milliseconds for input when the queue is empty, and presents the
  // shown page if it changed.
  virtual std::string PollKey() = 0;
  // Drops every keystroke queued and not yet read.
  virtual void FlushKeyboard() = 0;
};

// The clock's values run from 0 up to this, then start again at midnight.
inline constexpr float kSecondsPerDay = 86400.0f;

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since local midnight, 0 <= value < kSecondsPerDay, in single precision.
  virtual float ClockSeconds() = 0;
};

}  // namespace vorn
