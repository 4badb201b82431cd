// The room loop's keys, and how a caller's handler extends them: it gets exactly the keys the
// table does not bind, and its answer keeps the loop waiting, redraws or leaves.
#include "viewer/RoomKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RoomFixture.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

struct LoopRun {
  std::vector<ViewerState> passes;   // the state of every picture drawn
  std::vector<std::string> handled;  // the keys the handler got
};

// Runs the loop on the fixture game in Cga4 with `keys` (a key script); `answer` decides what the
// handler says for a key, when there is a handler.
LoopRun RunLoop(const std::string& keys, bool withHandler,
                const std::function<RoomLoopStep(Viewer&, std::string_view)>& answer = {}) {
  test::ScratchDir dir;
  test::WriteFixtureGame(dir.path(), {});
  std::vector<ScriptStep> script;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(keys, script, error)) << error;
  Surface surface;
  HeadlessPlatform platform(surface, std::move(script));
  Viewer viewer(surface, platform, platform, dir.path());
  AttachStrokeState(surface, viewer.strokes);
  OpenGameFiles(viewer);
  PrepareRoomView(viewer, SetUpRoomMode(viewer, DisplayMode::Cga4));
  LoopRun run;
  const RoomShownHook shown = [&run](const Viewer& v) { run.passes.push_back(v.state); };
  RoomKeyHandler handler;
  if (withHandler) {
    handler = [&](Viewer& v, std::string_view key) {
      run.handled.emplace_back(key);
      return answer ? answer(v, key) : RoomLoopStep::KeepWaiting;
    };
  }
  RunRoomLoop(viewer, shown, handler);
  return run;
}

ViewerState State(int room, int hidden = 0, int walkThrough = 0) { return {room, hidden, walkThrough}; }

TEST(RoomKeysTest, TableKeysStepAndFlipWithWrapAround) {
  const LoopRun run = RunLoop("left,1,down,2,up,right,esc", false);
  EXPECT_EQ(run.passes, (std::vector<ViewerState>{State(1), State(25), State(25, 1), State(1, 1), State(1, 1, 1),
                                                  State(25, 1, 1), State(1, 1, 1)}));
}

TEST(RoomKeysTest, WithoutAHandlerOtherKeysAreDropped) {
  const LoopRun run = RunLoop("tab,x,M,f1,right,esc", false);
  EXPECT_EQ(run.passes, (std::vector<ViewerState>{State(1), State(2)}));
}

TEST(RoomKeysTest, AHandlerGetsOnlyTheKeysTheTableDoesNotBind) {
  const LoopRun run = RunLoop("tab,right,x,1,f1,esc", true);
  EXPECT_EQ(run.handled, (std::vector<std::string>{"\t", "x", std::string(KeyText(Key::F1))}));
  EXPECT_EQ(run.passes, (std::vector<ViewerState>{State(1), State(2), State(2, 1)}));
}

TEST(RoomKeysTest, RedrawFlushesTheKeyboardAndShowsWhatTheHandlerChanged) {
  // Three Tabs typed at once: the first one's redraw drops the other two.
  const LoopRun run = RunLoop("tab*3,right,esc", true, [](Viewer& viewer, std::string_view) {
    viewer.state.room = 7;
    return RoomLoopStep::Redraw;
  });
  EXPECT_EQ(run.handled, (std::vector<std::string>{"\t"}));
  EXPECT_EQ(run.passes, (std::vector<ViewerState>{State(1), State(7), State(8)}));
}

TEST(RoomKeysTest, LeaveFromTheHandlerReturnsAtOnce) {
  const LoopRun run = RunLoop("x,tab,right", true, [](Viewer&, std::string_view key) {
    return key == "\t" ? RoomLoopStep::Leave : RoomLoopStep::KeepWaiting;
  });
  EXPECT_EQ(run.handled, (std::vector<std::string>{"x", "\t"}));
  EXPECT_EQ(run.passes, (std::vector<ViewerState>{State(1)}));
}

}  // namespace
}  // namespace vorn
