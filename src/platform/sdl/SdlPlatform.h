// The window front end's keyboard and clock, and the presenting of the shown page.
//
// Contracts:
// - The window opens with the first graphics mode and stays open to the program's end: the exit and
//   failure screens show in it (as a text screen's picture, TextPicture.h) and on the terminal. A
//   display that cannot open it fails the mode switch with code 5.
// - PollKey presents the shown page when it changed, at most once per display refresh, then hands
//   out one queued keystroke. With none queued it waits for input until the clock's next hundredth
//   of a second (at most 10 ms), so the screens' timed effects (0.0625 s and more) keep their pace
//   while an idle screen costs next to no processor time; a screen that read no clock since its
//   last poll waits up to 50 ms. Input ends a wait at once.
// - Once the window is closed or SIGINT/SIGTERM arrived, every poll yields Esc: each screen then
//   walks to the exit screen, which closes the files and prints the credits. In the middle of long
//   work (a stroke string or a file of any length) CheckInterrupt ends the program at once instead.
// - When the display goes away under the program, it ends at once with the failure screen's lines
//   for code 68 on the terminal, the cause on standard error, and status 68.
// - A file or folder dropped onto the window is handed to `onDrop` (when set) at once, on every
//   screen, the held text screens too; without it a drop is ignored.
// - FlushKeyboard drops the queued keystrokes and the key events SDL has not yet handed out, so a
//   held key's backlog is gone and each redraw is followed by at most one step.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/Surface.h"
#include "input/Keyboard.h"
#include "platform/sdl/LatencyProbe.h"
#include "platform/sdl/Window.h"
#include "viewer/Flow.h"

namespace vorn {

class SdlPlatform : public Keyboard, public Clock {
 public:
  // `videoReady`: SDL's video subsystem started. `programStart`: performance-counter time of the
  // program's start, for the latency probe. Installs the surface's modeChanged hook.
  SdlPlatform(Surface& surface, bool videoReady, std::uint64_t programStart);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  std::string PollKey() override;
  void FlushKeyboard() override;
  float ClockSeconds() override;

  // The flow's hooks that keep the window's title on the screen shown, and put a failure's cause on
  // standard error.
  FlowHooks TitleHooks();
  // The window's title (kept for a window opened later).
  void SetTitle(std::string title);
  // The notice under the picture (NoticeStrip.h), kept for a window opened later; empty for none.
  void SetNotice(std::string text);
  // Opens the window now, on whatever the surface shows; fails with code 5 without a display.
  void OpenWindowNow() { OpenWindow(); }
  // The window opens in full screen (Alt+Enter or F11 still toggle it).
  void StartFullscreen() { startFullscreen_ = true; }
  // A program without the viewer's exit screen: a close or a stop in the middle of long work ends it
  // at once with status 0 and prints nothing.
  void EndWithoutExitScreen() { exitScreenLines_ = false; }
  // After the run, with its exit status: shows the text screen in the window and holds it there
  // until a key is pressed, the window is closed, a stop signal comes or, with `timed`, five
  // seconds pass. Opens the window first if the run never did (a failure at start-up). Returns at
  // once when the window was closed or a stop signal came during the run, or without a display.
  void HoldTextScreen(bool timed, int status);
  // Called with the path of a file or folder dropped onto the window (the first of a drop of
  // several).
  std::function<void(const std::string& path)> onDrop;
  // The latency probe's lines (nothing in a build without it); the program's last step.
  void ReportLatencyProbe() const { probe_.Report(); }
  // The surface's interruptCheck: when the window was closed or a stop signal came, prints the exit
  // screen's lines and ends the process with status 0 at once; else returns (after a look at the
  // window's events at most every few milliseconds).
  void CheckInterrupt();

 private:
  struct Keystroke {
    std::string text;
    std::uint64_t arrival;  // performance-counter time the event reached the platform
  };

  void NoteModeChange(DisplayMode mode);
  void OpenWindow();
  void PresentTextScreen();
  bool CloseQueued();
  // Ends the process at once: what the user must still read goes to the terminal first.
  [[noreturn]] void EndOnDisplayLoss();
  [[noreturn]] void EndNow();
  void TakePendingEvents();
  void TakeEvent(const SDL_Event& event);
  void TakeDrop(const SDL_Event& event);
  void QueueKeysOf(const SDL_Event& event, const SDL_Event* next, std::uint64_t arrival);
  // Presents the shown page if it changed and the last present is a refresh ago; false when a
  // change waits for the refresh.
  bool PresentIfDue();
  bool ShownPageChanged() const;
  void KeepShownPage();
  bool Closing() const;

  Surface& surface_;
  bool videoReady_;
  std::unique_ptr<Window> window_;
  std::deque<Keystroke> queue_;
  std::vector<std::string> typed_;  // scratch for the keystrokes of one event

  // What the window shows: the surface version presented and the raw bytes of that shown page.
  std::uint64_t presentedVersion_ = 0;
  DisplayMode presentedMode_ = DisplayMode::Text80;
  int presentedPage_ = -1;
  std::vector<std::uint8_t> presentedBytes_;
  bool redrawWanted_ = false;
  std::uint64_t lastPresent_ = 0;
  PageColours colours_{};  // scratch: the colour numbers of the picture to present

  std::string title_ = "Vornlens";
  std::string notice_;
  bool startFullscreen_ = false;
  bool exitScreenLines_ = true;
  bool runEnded_ = false;  // the run's exit or failure screen has printed its lines
  int runStatus_ = 0;
  std::uint64_t lastInterruptLook_ = 0;  // SDL ticks of the last look at the window's events
  bool clockRead_ = false;               // since the last poll
  bool closeRequested_ = false;
  LatencyProbe probe_;
};

}  // namespace vorn
