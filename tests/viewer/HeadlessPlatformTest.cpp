// The headless platform: key scripts, the scripted keyboard and the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/HeadlessPlatform.h"

namespace vorn {
namespace {

using Keys = std::vector<std::string>;

// A list that does not parse is reported as a test failure, but the caller still gets the steps,
// which are then empty.
std::vector<ScriptStep> Parse(const std::string& list) {
  std::vector<ScriptStep> steps;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(list, steps, error)) << error;
  return steps;
}

TEST(ParseKeyScript, TurnsEachEntryIntoTheKeyTextsItTypes) {
  struct Case {
    const char* list;
    Keys keys;  // of the one entry
  };
  using std::string_literals::operator""s;
  // Keys such as the arrows are two characters, a zero byte and a scan code, so they need the s
  // suffix: a plain literal would end at the zero. Names match in either case, but a single letter
  // keeps its own. In "**2" the first star is the key and the second starts the count.
  const Case cases[] = {
      {"1", {"1"}},        {"a", {"a"}},          {"A", {"A"}},       {"*", {"*"}},
      {"esc", {"\x1b"}},   {"ESC", {"\x1b"}},     {"enter", {"\r"}},  {"space", {" "}},
      {"tab", {"\t"}},     {"backspace", {"\b"}}, {"up", {"\0H"s}},   {"down", {"\0P"s}},
      {"left", {"\0K"s}},  {"Right", {"\0M"s}},   {"home", {"\0G"s}}, {"end", {"\0O"s}},
      {"pgup", {"\0I"s}},  {"pgdn", {"\0Q"s}},    {"ins", {"\0R"s}},  {"del", {"\0S"s}},
      {"f1", {"\0;"s}},    {"f2", {"\0<"s}},      {"F10", {"\0D"s}},  {"right*3", {"\0M"s, "\0M"s, "\0M"s}},
      {"**2", {"*", "*"}}, {"  2  ", {"2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const auto steps = Parse(c.list);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].keys, c.keys);
    EXPECT_EQ(steps[0].waitSeconds, 0.0f);
  }
}

// Spaces around an entry are ignored, and a wait is a step without keys. An empty or blank list is
// valid and has no steps, unlike an empty entry between commas.
TEST(ParseKeyScript, ReadsListsAndWaits) {
  const auto steps = Parse("space, 1 ,wait:0.5,WAIT:2,x");
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0].keys, Keys{" "});
  EXPECT_EQ(steps[1].keys, Keys{"1"});
  EXPECT_TRUE(steps[2].keys.empty());
  EXPECT_EQ(steps[2].waitSeconds, 0.5f);
  EXPECT_EQ(steps[3].waitSeconds, 2.0f);
  EXPECT_EQ(steps[4].keys, Keys{"x"});
  EXPECT_TRUE(Parse("").empty());
  EXPECT_TRUE(Parse("   ").empty());
}

TEST(ParseKeyScript, NamesTheBadEntryAndKeepsTheStepsUnchanged) {
  struct Case {
    const char* list;
    const char* named;  // what the message must contain
  };
  // Entries are counted from 1, and a trailing comma opens one more, so "1,2," fails at entry 3. A
  // repeat count of 0 or 10001 is refused, while 10000 is accepted in the caps test below.
  const Case cases[] = {
      {"1,xyz", "entry 2 \"xyz\""},
      {"1,,2", "entry 2 \"\""},
      {"1,2,", "entry 3 \"\""},
      {"right*0", "\"right*0\""},
      {"right*x", "\"right*x\""},
      {"right*10001", "\"right*10001\""},
      {"a*", "\"a*\""},
      {"nope*2", "\"nope*2\""},
      {"wait:-1", "\"wait:-1\""},
      {"wait:abc", "\"wait:abc\""},
      {"wait:", "\"wait:\""},
      {"wait:1e9", "\"wait:1e9\""},
      {"wait:nan", "\"wait:nan\""},
      {"wait:1*2", "\"wait:1*2\""},
      {"\xc3\xa9", "entry 1"},
      {"space,escape", "entry 2 \"escape\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    // A step is put in beforehand, so the checks below can tell that a failed parse leaves the
    // caller's vector alone.
    std::vector<ScriptStep> steps(1);
    steps[0].keys = {"kept"};
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.list, steps, error));
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].keys, Keys{"kept"});
  }
}

// Joins `times` copies with commas, with none before the first, so no empty entry arises.
std::string Repeated(const std::string& entry, int times) {
  std::string list;
  for (int i = 0; i < times; ++i) list += (i ? "," : "") + entry;
  return list;
}

TEST(ParseKeyScript, CapsTheKeysAndTheTimeOfAWholeScript) {
  struct Case {
    std::string list;
    const char* named;  // nullptr: accepted
  };
  // Ten entries of 10000 keys reach the limit of 100000 exactly, and one more key breaks it. Waits
  // add up over the script: 1800 + 1800 = 3600 seconds passes, half a second more does not. The
  // long lists must be refused at the first entry past a limit, not at their end.
  const Case cases[] = {
      {Repeated("a*10000", 10), nullptr},
      {Repeated("a*10000", 10) + ",b", "entry 11 brings the keystrokes to 100001"},
      {Repeated("a*10000", 200), "entry 11 "},
      {Repeated("a", 100000), nullptr},
      {Repeated("a", 100001), "entry 100001 "},
      {"wait:1800,a,wait:1800", nullptr},
      {"wait:1800,a,wait:1800.5", "entry 3 waits past 3600 seconds"},
      {"wait:86400", "entry 1 waits past 3600"},
      {Repeated("wait:86400", 1000), "entry 1 waits"},
  };
  for (const Case& c : cases) {
    // Some lists have over 100000 entries, so only the start goes into the trace.
    SCOPED_TRACE(c.list.substr(0, 40));
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_EQ(ParseKeyScript(c.list, steps, error), c.named == nullptr) << error;
    if (c.named) {
      EXPECT_NE(error.find(c.named), std::string::npos) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos);
      EXPECT_TRUE(steps.empty());
    }
  }
}

// Polls until `count` results are in.
Keys PollMany(HeadlessPlatform& platform, int count) {
  Keys results;
  for (int i = 0; i < count; ++i) results.push_back(platform.PollKey());
  return results;
}

// For "a*2,b" the first poll queues two a's and takes one, the second queues b behind the other a
// and takes that a, and the third takes b.
TEST(HeadlessPlatform, TypesOneEntryPerPollAndQueuesRepeatsInOrder) {
  struct Case {
    const char* list;
    Keys polls;
  };
  const Case cases[] = {
      {"a,b", {"a", "b"}},
      // The entry after a repeat is typed behind the keys still queued.
      {"a*2,b", {"a", "a", "b"}},
      {"a*3", {"a", "a", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    Surface surface;
    HeadlessPlatform platform(surface, Parse(c.list));
    EXPECT_EQ(PollMany(platform, static_cast<int>(c.polls.size())), c.polls);
    // Taking the last key does not finish the script; that needs a further poll that finds nothing
    // left.
    EXPECT_FALSE(platform.scriptDone());
  }
}

TEST(HeadlessPlatform, FlushDropsQueuedKeysButNotEntriesStillToBeTyped) {
  Surface surface;
  HeadlessPlatform platform(surface, Parse("a*3,b"));
  EXPECT_EQ(platform.PollKey(), "a");
  // The first poll queued three a's and took one, so two are dropped here. The b was not typed yet
  // and comes at the next poll.
  platform.FlushKeyboard();
  EXPECT_EQ(platform.PollKey(), "b");
}

TEST(HeadlessPlatform, CallsTheScriptDoneHookOnceThenYieldsEsc) {
  Surface surface;
  HeadlessPlatform platform(surface, Parse("a"));
  int calls = 0;
  // Shows that the hook is given the platform's own surface and not a copy.
  const Surface* seen = nullptr;
  platform.onScriptDone = [&](const Surface& s) {
    ++calls;
    seen = &s;
  };
  EXPECT_EQ(platform.PollKey(), "a");
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(PollMany(platform, 3), (Keys{"\x1b", "\x1b", "\x1b"}));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, &surface);
  EXPECT_TRUE(platform.scriptDone());
}

// Creating the platform with no steps does not finish the script; the hook can therefore still be
// set before the first poll.
TEST(HeadlessPlatform, AnEmptyScriptIsDoneAtTheFirstPoll) {
  Surface surface;
  HeadlessPlatform platform(surface, {});
  int calls = 0;
  platform.onScriptDone = [&](const Surface&) { ++calls; };
  EXPECT_EQ(platform.PollKey(), "\x1b");
  EXPECT_EQ(calls, 1);
}

TEST(HeadlessPlatform, ClockStartsAt36000SecondsAndMovesOnlyWithPolls) {
  Surface surface;
  HeadlessPlatform platform(surface, Parse("wait:10"));
  EXPECT_EQ(platform.ClockSeconds(), 36000.0f);
  EXPECT_EQ(platform.ClockSeconds(), 36000.0f);
  platform.PollKey();
  // Each poll adds 1/64 second, a fraction that a float holds exactly at this size, so the times
  // can be compared for equality. 1 + 63 polls make one full second.
  EXPECT_EQ(platform.ClockSeconds(), 36000.0f + 1.0f / 64.0f);
  PollMany(platform, 63);
  EXPECT_EQ(platform.ClockSeconds(), 36001.0f);
  EXPECT_EQ(platform.polls(), 64);
}

TEST(HeadlessPlatform, AWaitTypesNothingForItsSecondsOfVirtualTime) {
  struct Case {
    const char* list;
    int emptyPolls;  // before the next entry's key
  };
  // One second is 64 polls. A wait of 0.01 seconds is less than one poll step but still costs a
  // whole empty poll, and so does a wait of 0.
  const Case cases[] = {{"wait:1,a", 64}, {"wait:0.5,a", 32}, {"wait:0.01,a", 1}, {"wait:0,a", 1}, {"b,wait:1,a", 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    Surface surface;
    HeadlessPlatform platform(surface, Parse(c.list));
    int empty = 0;
    std::string key;
    // The guard ends the loop if the key never comes; the check on `key` then fails.
    for (int guard = 0; guard < 1000 && key != "a"; ++guard) {
      key = platform.PollKey();
      if (key.empty()) ++empty;
    }
    EXPECT_EQ(key, "a");
    EXPECT_EQ(empty, c.emptyPolls);
  }
}

TEST(HeadlessPlatform, KeysQueuedBeforeAWaitAreStillTakenDuringIt) {
  Surface surface;
  // The wait begins while one a is still queued; the empty third result shows that b is held back.
  HeadlessPlatform platform(surface, Parse("a*2,wait:1,b"));
  EXPECT_EQ(PollMany(platform, 3), (Keys{"a", "a", ""}));
}

TEST(HeadlessPlatform, TheScriptIsDoneWhenItsLastWaitHasPassed) {
  Surface surface;
  HeadlessPlatform platform(surface, Parse("wait:0.5"));
  int doneAt = 0;
  platform.onScriptDone = [&](const Surface&) { doneAt = static_cast<int>(platform.polls()); };
  PollMany(platform, 40);
  // Half a second takes 32 empty polls, and the 33rd finds the script used up. The count read in
  // the hook already includes the poll that is running.
  EXPECT_EQ(doneAt, 33);
}

TEST(HeadlessPlatform, ClockFallsBackToZeroAtMidnight) {
  Surface surface;
  // Past the hour a key list may wait in all, so the step is made here rather than parsed.
  HeadlessPlatform platform(surface, {ScriptStep{.keys = {}, .waitSeconds = 60000}});
  // 50400 seconds at 64 polls each, or 3225600 polls. The 60000 second wait is longer than that,
  // so the script is still waiting when the clock wraps.
  const int pollsToMidnight = (86400 - 36000) * 64;
  // Stops one poll short, to see the last value before the clock returns to 0 instead of reaching
  // 86400.
  PollMany(platform, pollsToMidnight - 1);
  const float beforeMidnight = platform.ClockSeconds();
  EXPECT_EQ(beforeMidnight, 86400.0f - 1.0f / 64.0f);
  platform.PollKey();
  EXPECT_EQ(platform.ClockSeconds(), 0.0f);
  EXPECT_LT(platform.ClockSeconds(), beforeMidnight);
}

}  // namespace
}  // namespace vorn
