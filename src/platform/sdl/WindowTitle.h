// The window's title: where the user is ("Vornlens — room 3 — 16 colours — hidden walls shown,
// walk-through walls hidden"), so that a task bar or a window list tells it too.
#pragma once

#include <string>
#include <string_view>

#include "display/Surface.h"
#include "viewer/Flow.h"
#include "viewer/Viewer.h"

namespace vorn {

// Title, ModeChoice and Exit; the room and failure screens have titles of their own below.
std::string ScreenTitle(FlowScreen screen);
std::string RoomTitle(const ViewerState& state, DisplayMode mode);
// The cause is kept to one line of at most kLongestTitleCause bytes (control characters become
// blanks, a longer cause ends in "…").
std::string FailureTitle(int code, std::string_view cause);
// A room title with a failure first, where a window list cannot cut it off ("Vornlens — failure 5:
// rooms/room-03.txt:4:7: … — last good picture: room 3 — …"): a picture that stays while what it
// came from is broken.
std::string TitleWithFailure(const std::string& title, int code, std::string_view cause);
// "failure N: cause" in full, for the notice under the picture.
std::string FailureNotice(int code, std::string_view cause);
inline constexpr std::size_t kLongestTitleCause = 200;

}  // namespace vorn
