/*
 * Turns key texts into changes of the room and its switches, and shows the result. RunRoomLoop
 * looks each polled key up with FindRoomAction and hands the action to ApplyRoomAction, which
 * changes only the viewer's state; the next pass of the outer loop draws it.
 */
#include "viewer/RoomKeys.h"

#include <string>

#include "viewer/RoomView.h"

namespace vorn {

std::optional<RoomAction> FindRoomAction(std::string_view key) {
  for (const RoomKeyBinding& binding : RoomKeyTable) {
    if (key == binding.text) return binding.action;
  }
  return std::nullopt;
}

void ApplyRoomAction(ViewerState& state, RoomAction action) {
  switch (action) {
    case RoomAction::NextRoom:
      // Room 24 becomes 25; 25 fails the test and becomes 1.
      state.room = state.room < kRoomCount ? state.room + 1 : 1;
      break;
    case RoomAction::PreviousRoom:
      state.room = state.room > 1 ? state.room - 1 : kRoomCount;
      break;
    case RoomAction::FlipHiddenWalls:
      // Leaves exactly 0 or 1, since ChooseCell takes only 1 as on.
      state.showHiddenWalls = state.showHiddenWalls == 0 ? 1 : 0;
      break;
    case RoomAction::FlipWalkThroughWalls:
      state.hideWalkThroughWalls = state.hideWalkThroughWalls == 0 ? 1 : 0;
      break;
    case RoomAction::Leave:
      break;
  }
}

void RunRoomLoop(Viewer& viewer, const RoomShownHook& roomShown, const RoomKeyHandler& otherKey) {
  for (;;) {
    DrawRoomPicture(viewer);
    if (roomShown) roomShown(viewer);
    for (bool drawn = true; drawn;) {
      const std::string key = viewer.keyboard.PollKey();
      if (const auto action = FindRoomAction(key)) {
        // Tested before the flush, so keys still waiting stay for the caller.
        if (*action == RoomAction::Leave) return;
        viewer.keyboard.FlushKeyboard();
        ApplyRoomAction(viewer.state, *action);
        drawn = false;
      } else if (otherKey && !key.empty()) {
        // An idle poll's empty text never gets here. Each break leaves only the switch; `drawn`
        // decides whether polling goes on.
        switch (otherKey(viewer, key)) {
          case RoomLoopStep::KeepWaiting:
            break;
          case RoomLoopStep::Redraw:
            viewer.keyboard.FlushKeyboard();
            drawn = false;
            break;
          case RoomLoopStep::Leave:
            return;
        }
      }
    }
  }
}

}  // namespace vorn
