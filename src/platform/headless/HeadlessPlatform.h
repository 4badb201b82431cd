// A platform without a window: keystrokes come from a script, the clock is virtual (it starts at
// 36000 s and moves on 1/64 s at every keyboard poll), and the page the user would see can be
// captured when the script is used up.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "display/Surface.h"
#include "input/Keyboard.h"

namespace vorn {

// One entry of a key script: keys typed into the queue at once, or a stretch of idle polls.
struct ScriptStep {
  std::vector<std::string> keys;  // key texts, queued together when the flow next polls
  float waitSeconds = 0;          // > 0: nothing is typed until this much virtual time has passed
};

// Parses a comma-separated key list such as "space,1,right*3,wait:0.5". An entry is one printable
// character ("1", "a", "*"), or a key name of KeyTable in any case of letters. `KEY*N`
// (N of 1 ... kMaxKeyRepeat) types N keystrokes of KEY at once, as a held key repeating. `wait:S`
// (0 <= S <= kMaxWaitSeconds) types nothing for S seconds of virtual time. Blanks around an entry
// are ignored; a comma cannot be typed. An empty list is an empty script. A whole script types at
// most kMaxScriptKeys keystrokes and waits at most kMaxScriptWaitSeconds in all: far above any real
// use, and what keeps a hostile list from filling the memory or running for days.
// Code-free: a bad entry returns false, names it in `error` and leaves `steps` unchanged.
bool ParseKeyScript(const std::string& list, std::vector<ScriptStep>& steps, std::string& error);

inline constexpr float kVirtualClockStart = 36000.0f;
inline constexpr float kVirtualClockStep = 1.0f / 64.0f;
inline constexpr int kMaxKeyRepeat = 10000;
inline constexpr float kMaxWaitSeconds = kSecondsPerDay;
inline constexpr long kMaxScriptKeys = 100000;
inline constexpr double kMaxScriptWaitSeconds = 3600.0;  // one virtual hour

// Every PollKey first moves the virtual clock on by 1/64 s (ClockSeconds only reads it; it wraps to
// 0 at midnight like the real one). Then, unless a wait is running, it types the next script entry
// into the queue: one entry per poll, whether or not earlier keys are still queued, as a user typing
// while the program is busy. Then it takes the oldest queued key, or returns "" when none waits.
//
// `wait:S` counts virtual time from the poll that reaches it: that poll and every later one type
// nothing until the clock has moved on S seconds, and the poll at which it has types the next
// entry. So "wait:1,a" gives 64 polls that type nothing, and "a" at the 65th; keys queued before the
// wait are still taken during it.
class HeadlessPlatform : public Keyboard, public Clock {
 public:
  HeadlessPlatform(Surface& surface, std::vector<ScriptStep> script);

  std::string PollKey() override;
  void FlushKeyboard() override;
  float ClockSeconds() override;

  // Called once, at the first poll that finds no key after the script is used up, with the
  // surface as it stands. That poll and every later one yield Esc, which walks the flow to its exit
  // screen (the replay tool mutes the terminal then).
  std::function<void(const Surface&)> onScriptDone;
  bool scriptDone() const { return done_; }
  long polls() const { return polls_; }

 private:
  Surface& surface_;
  std::deque<ScriptStep> script_;
  std::deque<std::string> queue_;
  double clock_ = kVirtualClockStart;  // not wrapped; ClockSeconds wraps it
  double waitUntil_ = -1;              // < 0: no wait running
  long polls_ = 0;
  bool done_ = false;
};

}  // namespace vorn
