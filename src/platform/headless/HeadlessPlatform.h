// A platform without a window: keystrokes come from a script, the clock is virtual (it starts at
// 36000 s and moves on 1/64 s at every keyboard poll), and the page the user would see can be
// captured when the script is used up.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "display/Keyboard.h"
#include "display/Surface.h"

namespace vorn {

// One entry of a key script: keys typed into the queue at once, or a stretch of idle polls.
struct ScriptStep {
  std::vector<std::string> keys;  // key texts, queued together when the flow next polls
  float waitSeconds = 0;          // > 0: polls find no key until this much virtual time has passed
};

// Parses "1,esc,right*3,wait:0.5"; code-free: a bad entry returns false and names it in `error`.
bool ParseKeyScript(const std::string& list, std::vector<ScriptStep>& steps, std::string& error);

inline constexpr float kVirtualClockStart = 36000.0f;
inline constexpr float kVirtualClockStep = 1.0f / 64.0f;

class HeadlessPlatform : public Keyboard, public Clock {
 public:
  HeadlessPlatform(Surface& surface, std::vector<ScriptStep> script);

  std::string PollKey() override;
  void FlushKeyboard() override;
  float ClockSeconds() override;

  // Called once, at the first poll that finds no key after the script is used up, with the
  // surface as it stands. After that every poll yields Esc, which walks the flow to its exit
  // screen (the replay tool mutes the terminal then).
  std::function<void(const Surface&)> onScriptDone;
  bool scriptDone() const { return done_; }
  long polls() const { return polls_; }

 private:
  Surface& surface_;
  std::deque<ScriptStep> script_;
  std::deque<std::string> queue_;
  double clock_ = kVirtualClockStart;
  double waitUntil_ = -1;
  long polls_ = 0;
  bool done_ = false;
};

}  // namespace vorn
