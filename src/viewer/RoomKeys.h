// The room loop's keys and the loop itself. The viewer runs the loop with RoomKeyTable alone;
// another caller (a tool that shows the rooms) adds keys of its own through a handler, which gets
// every key the table does not bind.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "input/Keys.h"
#include "viewer/Flow.h"
#include "viewer/Viewer.h"

namespace vorn {

enum class RoomAction : std::uint8_t { NextRoom, PreviousRoom, FlipHiddenWalls, FlipWalkThroughWalls, Leave };

struct RoomKeyBinding {
  std::string_view text;  // a key text, as PollKey returns it
  RoomAction action;
};

// Keys are compared as whole texts: an extended key is a zero byte and its scan code, so "M" typed
// as a letter is not the right arrow.
inline constexpr std::array<RoomKeyBinding, 7> RoomKeyTable{{
    {KeyText(Key::Right), RoomAction::NextRoom},
    {KeyText(Key::Down), RoomAction::NextRoom},
    {KeyText(Key::Left), RoomAction::PreviousRoom},
    {KeyText(Key::Up), RoomAction::PreviousRoom},
    {"1", RoomAction::FlipHiddenWalls},
    {"2", RoomAction::FlipWalkThroughWalls},
    {KeyText(Key::Escape), RoomAction::Leave},
}};

std::optional<RoomAction> FindRoomAction(std::string_view key);
// Steps the room with wrap-around (25 to 1, 1 to 25) or flips a switch; Leave changes nothing.
void ApplyRoomAction(ViewerState& state, RoomAction action);

// What the room loop does after a key that RoomKeyTable does not bind.
enum class RoomLoopStep : std::uint8_t {
  KeepWaiting,  // poll on, the picture as it is
  Redraw,       // flush the keyboard and draw the picture again (the handler changed the viewer)
  Leave,        // return from the loop
};
using RoomKeyHandler = std::function<RoomLoopStep(Viewer&, std::string_view key)>;

// Draws the room picture (DrawRoomPicture), calls `roomShown`, and polls without pausing until a
// key arrives that changes the picture or leaves. The table's keys that change the picture flush
// the keyboard first, so a held key moves one step per redraw however fast it repeats. Returns when
// Esc is read, or a handler says Leave. Without a handler, keys the table does not bind are dropped.
// The caller has set up the room mode and PrepareRoomView.
void RunRoomLoop(Viewer& viewer, const RoomShownHook& roomShown = {}, const RoomKeyHandler& otherKey = {});

}  // namespace vorn
