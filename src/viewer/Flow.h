// The program from start-up to the exit or failure screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "display/Failure.h"
#include "display/Surface.h"
#include "input/Keyboard.h"

namespace vorn {

struct Viewer;

// Called after every pass of the room loop, once the room is on view, with the viewer as it shows
// it (state, colours, surface). For tests and probes; the flow works the same without it.
using RoomShownHook = std::function<void(const Viewer&)>;

// Called with the failure that ends a run, before the failure screen: the tools print its message.
using FailureHook = std::function<void(const Failure&)>;

// The screens of the flow, for front ends that tell the user where they are (a window title).
enum class FlowScreen : std::uint8_t { Title, ModeChoice, Room, Exit, Failure };

// What a front end learns of the run. Each hook may be empty.
struct FlowHooks {
  RoomShownHook roomShown;
  // Called as a screen begins: Title, ModeChoice, Room (once, before the first room pass; roomShown
  // follows every pass), Exit, and Failure after `failed`.
  std::function<void(FlowScreen)> screenEntered;
  // The failure that ends the run, with its code and cause, before the failure screen is shown.
  FailureHook failed;
  // A game held in memory: the run's FileTable::openData (Files.h).
  std::function<int(std::string_view name)> openData;
};

// Runs the viewer on the data files of `gameDirectory` and returns the exit status: 0 after the
// exit screen, the failure code after the failure screen. Every Failure raised on the way is caught
// here and nowhere else. The surface's hooks for the terminal must be installed by the caller; the
// stroke-state hook is installed here and removed again before the call returns, so the surface
// may outlive the run. The surface's interruptCheck hook also serves the run's file reads.
int RunViewer(Surface& surface, Keyboard& keyboard, Clock& clock, const std::filesystem::path& gameDirectory,
              const FlowHooks& hooks);
inline int RunViewer(Surface& surface, Keyboard& keyboard, Clock& clock, const std::filesystem::path& gameDirectory,
                     const RoomShownHook& roomShown = {}, const FailureHook& failed = {}) {
  return RunViewer(surface, keyboard, clock, gameDirectory,
                   FlowHooks{.roomShown = roomShown, .screenEntered = {}, .failed = failed, .openData = {}});
}

// The lines of the exit screen, and of the failure screen for a code: what the screens print, for a
// front end that must print them itself when it ends the program at once.
std::vector<std::string> ExitScreenLines();
std::vector<std::string> FailureScreenLines(int code);

// The file steps of start-up: VORN.ROO as file 1, vorn.dat as file 2, and its 26 letters read.
void OpenGameFiles(Viewer& viewer);

// The display as the program draws in `mode`: Ega16 drawing on page 1 while page 0 shows, or the
// 4-colour mode with palette 0 (left as it is when already in force).
void SetUpDrawingMode(Surface& surface, DisplayMode mode);

// The set-up after the mode choice: SetUpDrawingMode and the mode's colours. Returns the name of
// the mode's tile file.
std::string_view SetUpRoomMode(Viewer& viewer, DisplayMode mode);

// The one way into the room view after the mode choice, for the flow and for every tool that shows
// rooms: SetUpRoomMode, then PrepareRoomView with the mode's tile file. The game files must be
// open (OpenGameFiles).
void EnterRoomView(Viewer& viewer, DisplayMode mode);

// The room loop's one pass: clear, room, panel, page copy in Ega16.
void DrawRoomPicture(Viewer& viewer);

}  // namespace vorn
