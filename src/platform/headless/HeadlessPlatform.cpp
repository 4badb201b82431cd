/*
 * Replays a key list as keystrokes on a clock that only polling moves. ParseKeyScript checks the
 * whole list and turns it into steps, which the constructor takes over. PollKey moves each step's
 * keys into a queue and hands them out one per call, so script, wait and queue together decide the
 * answer. Once all three are spent the platform is done for good.
 */
#include "platform/headless/HeadlessPlatform.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

#include "display/AsciiCase.h"
#include "display/Failure.h"
#include "input/Keys.h"

namespace vorn {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kWaitPrefix = "wait:"sv;

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The key text of a single printable character or a key name; empty when it is neither.
std::string_view ScriptKeyText(std::string_view key) {
  // The range leaves out the blank, which has to be written as "space".
  if (key.size() == 1 && key[0] > ' ' && key[0] <= '~') return key;
  if (const auto named = FindKeyNamed(key)) return KeyText(*named);
  return {};
}

template <typename Number>
bool ParseWhole(std::string_view text, Number& value) {
  const char* end = text.data() + text.size();
  // The whole text must be used up: "3x" stops at the x and fails, as do an empty text and a
  // number too large for the type.
  const auto [at, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && at == end;
}

// One entry; an empty result means the entry is fine, else it says what is wrong with it.
std::string ParseEntry(std::string_view entry, ScriptStep& step) {
  if (entry.empty()) return "is empty";
  if (entry.size() >= kWaitPrefix.size() && EqualIgnoringAsciiCase(entry.substr(0, kWaitPrefix.size()), kWaitPrefix)) {
    double seconds = 0;
    // Written as a negated range so that "nan", which from_chars accepts, is refused too: its
    // comparisons are all false.
    if (!ParseWhole(entry.substr(kWaitPrefix.size()), seconds) || !(seconds >= 0 && seconds <= kMaxWaitSeconds)) {
      return "needs a number of seconds from 0 to 86400";
    }
    step.waitSeconds = static_cast<float>(seconds);
    return {};
  }
  std::string_view key = entry;
  int count = 1;
  // "*" alone is the asterisk key; "**3" is three of them.
  if (const auto star = entry.rfind('*'); star != std::string_view::npos && star > 0) {
    // The last star splits the entry, so "**3" leaves "*" as the key and "3" as the count.
    key = entry.substr(0, star);
    if (!ParseWhole(entry.substr(star + 1), count) || count < 1 || count > kMaxKeyRepeat) {
      return "needs a repeat count from 1 to 10000 after the *";
    }
  }
  const std::string_view text = ScriptKeyText(key);
  if (text.empty()) {
    return "is not a key (a printable character, or " + KeyNameList() + ")";
  }
  step.keys.assign(static_cast<std::size_t>(count), std::string(text));
  return {};
}

}  // namespace

bool ParseKeyScript(const std::string& list, std::vector<ScriptStep>& steps, std::string& error) {
  // Collected apart from `steps`, which is replaced only when every entry has passed.
  std::vector<ScriptStep> parsed;
  long keys = 0;
  double waited = 0;
  if (!TrimBlanks(list).empty()) {
    std::string_view rest = list;
    for (int number = 1;; ++number) {
      const std::size_t comma = rest.find(',');
      // Without a comma this takes all the rest. A trailing comma leaves an empty last entry,
      // which is refused: "a," fails at entry 2.
      const std::string_view entry = TrimBlanks(rest.substr(0, comma));
      ScriptStep step;
      if (const std::string fault = ParseEntry(entry, step); !fault.empty()) {
        error = "key entry " + std::to_string(number) + " " + TextWindow(entry, 0) + " " + fault;
        return false;
      }
      keys += static_cast<long>(step.keys.size());
      waited += step.waitSeconds;
      // Checked after each entry, so at most one entry's keys are built beyond the limit. Ten
      // entries of 10000 just pass.
      if (keys > kMaxScriptKeys) {
        error = "key entry " + std::to_string(number) + " brings the keystrokes to " + std::to_string(keys) +
                "; a script types at most " + std::to_string(kMaxScriptKeys);
        return false;
      }
      if (waited > kMaxScriptWaitSeconds) {
        error = "key entry " + std::to_string(number) + " waits past " +
                std::to_string(static_cast<long>(kMaxScriptWaitSeconds)) +
                " seconds in all; a script waits at most one hour";
        return false;
      }
      parsed.push_back(std::move(step));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  steps = std::move(parsed);
  return true;
}

// The surface is kept by reference and must outlive the platform.
HeadlessPlatform::HeadlessPlatform(Surface& surface, std::vector<ScriptStep> script)
    : surface_(surface), script_(std::make_move_iterator(script.begin()), std::make_move_iterator(script.end())) {}

std::string HeadlessPlatform::PollKey() {
  ++polls_;
  // 1/64 is exact in binary, so the sum gathers no rounding error over a long script.
  clock_ += kVirtualClockStep;
  if (done_) return std::string(KeyText(Key::Escape));
  // Cleared before the script is looked at, so the poll that ends a wait also types the next
  // entry.
  if (waitUntil_ >= 0 && clock_ >= waitUntil_) waitUntil_ = -1;
  if (waitUntil_ < 0 && !script_.empty()) {
    ScriptStep step = std::move(script_.front());
    script_.pop_front();
    // A wait of 0.5 read at 36000.015625 ends at 36000.515625, 32 polls later. A wait of 0 sets
    // nothing but still uses up its entry's poll.
    if (step.waitSeconds > 0) waitUntil_ = clock_ + step.waitSeconds;
    for (std::string& key : step.keys) queue_.push_back(std::move(key));
  }
  if (!queue_.empty()) {
    std::string key = std::move(queue_.front());
    queue_.pop_front();
    return key;
  }
  // A wait at the end of the script must run out before the script counts as done.
  if (waitUntil_ < 0 && script_.empty()) {
    // Set before the callback, so that a poll made from inside it gets Esc and does not call it
    // again.
    done_ = true;
    if (onScriptDone) onScriptDone(surface_);
    return std::string(KeyText(Key::Escape));
  }
  return {};
}

// Only keys already typed are dropped; the rest of the script and a running wait stay.
void HeadlessPlatform::FlushKeyboard() { queue_.clear(); }

// Wrapped in double precision and only then narrowed to float.
float HeadlessPlatform::ClockSeconds() { return static_cast<float>(std::fmod(clock_, kSecondsPerDay)); }

}  // namespace vorn
