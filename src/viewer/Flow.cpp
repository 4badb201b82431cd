#include "viewer/Flow.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "data/Files.h"
#include "data/GameFiles.h"
#include "display/Failure.h"
#include "text/Font.h"
#include "text/Strokes.h"
#include "viewer/RoomKeys.h"
#include "viewer/RoomPanel.h"
#include "viewer/RoomView.h"
#include "viewer/TitleScreens.h"
#include "viewer/Viewer.h"

namespace vorn {
namespace {

using namespace std::string_view_literals;

void StartUp(Viewer& viewer) {
  ClearScreen(viewer.surface);
  OpenGameFiles(viewer);
  SetDisplayMode(viewer.surface, DisplayMode::Cga4);
  SelectPalette(viewer.surface, 0);
  LoadMemoryImage(viewer.files, GameFileName(GameFileKind::Title), viewer.surface);
}

int ShowExitScreen(Viewer& viewer) {
  CloseFile(viewer.files, kRoomFile);
  CloseFile(viewer.files, kGlyphFile);
  SetDisplayMode(viewer.surface, DisplayMode::Text80);
  for (const std::string& line : ExitScreenLines()) PrintLine(viewer.surface, line);
  return 0;
}

// The failure screen ends with the failure code as the exit status, so that a script that starts
// the viewer can tell a failure from a normal end. With code 53 the files are left to close when the
// run ends.
int ShowFailureScreen(Viewer& viewer, int code) {
  const std::vector<std::string> lines = FailureScreenLines(code);
  std::size_t printed = 0;
  try {
    SetDisplayMode(viewer.surface, DisplayMode::Text80);
    if (code != kFileNotFound) {
      CloseFile(viewer.files, kRoomFile);
      CloseFile(viewer.files, kGlyphFile);
    }
    for (; printed < lines.size(); ++printed) PrintLine(viewer.surface, lines[printed]);
  } catch (const Failure&) {
    // A further failure must not come back to this screen (it would never end): the lines not yet
    // printed go straight to the terminal, whatever mode the surface is left in, and the first
    // failure's code stands.
    try {
      if (viewer.surface.hooks.terminalLine) {
        for (; printed < lines.size(); ++printed) viewer.surface.hooks.terminalLine(lines[printed]);
      }
    } catch (const Failure&) {
      // The terminal itself fails: nothing more can be shown.
    }
  }
  return code;
}

}  // namespace

std::vector<std::string> ExitScreenLines() {
  return {"",
          "",
          "Feel free to send suggestions or report bugs to:",
          std::string(ContactEmail()),
          "",
          "Or pay a visit to our site at:",
          std::string(WebAddress())};
}

std::vector<std::string> FailureScreenLines(int code) {
  if (code == kFileNotFound) {
    return {"Vorn.tit, Vorn.dat, Vorn.cga, Vorn.ega and/or Vorn.roo haven't been detected.",
            "Please make sure you've put this program in your Bellomarti directory."};
  }
  return {"Oops, something went wrong and it's probably my fault.",
          "E-mail me at " + std::string(ContactEmail()) + " and",
          "report this number: " + FormatNumber(code) + " so I can fix it.", "Thanks"};
}

void OpenGameFiles(Viewer& viewer) {
  OpenPositionFile(viewer.files, GameFileName(GameFileKind::Rooms), kRoomFile);
  OpenTextFile(viewer.files, GameFileName(GameFileKind::Glyphs), kGlyphFile);
  ReadGlyphFile(viewer.files, kGlyphFile, viewer.glyphs);
}

void SetUpDrawingMode(Surface& surface, DisplayMode mode) {
  if (mode == DisplayMode::Ega16) {
    SetDisplayMode(surface, DisplayMode::Ega16, 1, 0);
  } else if (surface.mode != DisplayMode::Cga4) {
    SetDisplayMode(surface, DisplayMode::Cga4);
    SelectPalette(surface, 0);
  }
}

std::string_view SetUpRoomMode(Viewer& viewer, DisplayMode mode) {
  SetUpDrawingMode(viewer.surface, mode);
  if (mode == DisplayMode::Ega16) {
    viewer.colours = kEgaModeColours;
    return GameFileName(GameFileKind::EgaTiles);
  }
  viewer.colours = kCgaModeColours;
  return GameFileName(GameFileKind::CgaTiles);
}

void EnterRoomView(Viewer& viewer, DisplayMode mode) { PrepareRoomView(viewer, SetUpRoomMode(viewer, mode)); }

void DrawRoomPicture(Viewer& viewer) {
  ClearScreen(viewer.surface);
  DrawRoom(viewer);
  DrawRoomPanel(viewer);
  // Ega16 builds the room on the hidden page 1 and shows it in one step; Cga4 draws in view.
  if (viewer.surface.mode == DisplayMode::Ega16) CopyPage(viewer.surface, 1, 0);
}

int RunViewer(Surface& surface, Keyboard& keyboard, Clock& clock, const std::filesystem::path& gameDirectory,
              const FlowHooks& hooks) {
  Viewer viewer(surface, keyboard, clock, gameDirectory);
  viewer.files.interruptCheck = surface.hooks.interruptCheck;
  viewer.files.openData = hooks.openData;
  // The stroke-state hook points into this run's Viewer; it must not outlive it.
  const StrokeStateScope strokeHook(surface, viewer.strokes);
  const auto enter = [&hooks](FlowScreen screen) {
    if (hooks.screenEntered) hooks.screenEntered(screen);
  };
  try {
    StartUp(viewer);
    enter(FlowScreen::Title);
    ShowTitleScreen(viewer);
    enter(FlowScreen::ModeChoice);
    const std::string choice = ShowModeChoiceScreen(viewer);
    if (choice != "1" && choice != "2") {
      enter(FlowScreen::Exit);
      return ShowExitScreen(viewer);
    }
    // With "2" the 4-colour mode stays, and the mode-choice screen with it until the room view
    // clears it.
    EnterRoomView(viewer, choice == "1" ? DisplayMode::Ega16 : DisplayMode::Cga4);
    enter(FlowScreen::Room);
    RunRoomLoop(viewer, hooks.roomShown);
    enter(FlowScreen::Exit);
    return ShowExitScreen(viewer);
  } catch (const Failure& failure) {
    // A hook's own failure must not keep the failure screen from showing.
    try {
      if (hooks.failed) hooks.failed(failure);
      enter(FlowScreen::Failure);
    } catch (const Failure&) {
    }
    return ShowFailureScreen(viewer, failure.code());
  }
}

}  // namespace vorn
