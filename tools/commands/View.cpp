// vornlens-tool view: the rooms of a game folder, or of a source folder packed in memory, in the
// viewer's window, straight on a room: the core's own room loop with two keys more (Tab, F12) and,
// with --watch, the picture following the folder as its files are saved. A folder dropped onto
// the window (or a file of it) is shown in its place.
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/Failure.h"
#include "input/Keys.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/Restart.h"
#include "platform/sdl/SdlHandles.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/WindowTitle.h"
#include "tools/commands/Commands.h"
#include "tools/files/Commit.h"
#include "tools/files/FileAccess.h"
#include "tools/files/FolderWatch.h"
#include "tools/files/GameFolder.h"
#include "tools/formats/ImageFile.h"
#include "viewer/Flow.h"
#include "viewer/RoomKeys.h"
#include "viewer/RoomView.h"
#include "viewer/Viewer.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// What the view's keyboard hands the room loop when the folder has changed, and when a folder was
// dropped onto the window: no key of the PC has the scan code 255 or 254.
const std::string kFolderChanged("\0\xff", 2);
const std::string kFolderDropped("\0\xfe", 2);

// The folder a dropped path stands for: a game or source folder, or the source folder a dropped
// file or folder lies in (an author drops the room or tile being edited, two folders down at most).
fs::path ViewedFolder(std::string_view dropped) {
  const fs::path folder = DroppedFolder(dropped);
  if (IsSourceFolder(folder) || HoldsGameFile(folder)) return folder;
  fs::path up = folder;
  for (int level = 0; level < 2 && up.has_relative_path(); ++level) {
    up = up.parent_path();
    if (IsSourceFolder(up)) return up;
  }
  return folder;
}

// The viewer as the flow has it in the room loop, in `mode` and at `state`.
void SetUpRooms(Viewer& viewer, DisplayMode mode, const ViewerState& state) {
  // Files opened and the sheet read under the folder's lock are one game's, whatever a pack renames
  // over them later.
  const FolderLock reading(viewer.files.directory, FolderLock::Kind::Shared);
  OpenGameFiles(viewer);
  EnterRoomView(viewer, mode);
  viewer.state = state;
}

// The whole set-up and one room picture on a surface of its own: a game that fails here leaves the
// window's picture as it was.
void TryGame(const std::shared_ptr<const GameFolder>& game, DisplayMode mode, const ViewerState& state,
             const std::function<void()>& interruptCheck) {
  const auto surface = std::make_unique<Surface>();
  HeadlessPlatform keys(*surface, {});
  // The window's interrupt reaches this drawing too: a game of slow letters must not hold it up.
  surface->hooks.interruptCheck = interruptCheck;
  Viewer viewer(*surface, keys, keys);
  viewer.files.interruptCheck = interruptCheck;
  AttachGameFolder(viewer.files, game);
  AttachStrokeState(*surface, viewer.strokes);
  SetUpRooms(viewer, mode, state);
  DrawRoomPicture(viewer);
}

// The platform's keyboard, with the folder's changes and a drop as two more keys. The watch and
// the drop are the view's: the watch is made again for a dropped folder.
class ViewKeyboard : public Keyboard {
 public:
  ViewKeyboard(SdlPlatform& platform, std::optional<FolderWatch>& watch, const std::optional<std::string>& dropped,
               std::function<void(const std::string&)> watchProblem)
      : platform_(platform), watch_(watch), dropped_(dropped), watchProblem_(std::move(watchProblem)) {}
  std::string PollKey() override {
    if (dropped_) return kFolderDropped;
    if (watch_) {
      const bool due = watch_->ChangeDue();
      if (const std::string problem = watch_->TakeProblem(); !problem.empty()) watchProblem_(problem);
      if (due) return kFolderChanged;
    }
    std::string key = platform_.PollKey();
    // A drop comes in while the platform reads its events; a key read in the same poll comes first.
    return key.empty() && dropped_ ? kFolderDropped : key;
  }
  void FlushKeyboard() override { platform_.FlushKeyboard(); }

 private:
  SdlPlatform& platform_;
  std::optional<FolderWatch>& watch_;
  const std::optional<std::string>& dropped_;
  std::function<void(const std::string&)> watchProblem_;
};

// How the viewer's own flow is left for the view's room loop (thrown through it from the hooks and
// the keyboard, past the flow's catch of failures).
struct FolderChangedInFlow {};
struct FolderDroppedInFlow {};
struct RoomsReached {};
struct FlowLeft {};

// The view's keyboard for the title screens: a change of the folder leaves them.
class TitleKeyboard : public Keyboard {
 public:
  explicit TitleKeyboard(Keyboard& keyboard) : keyboard_(keyboard) {}
  std::string PollKey() override {
    std::string key = keyboard_.PollKey();
    if (key == kFolderChanged) throw FolderChangedInFlow{};
    if (key == kFolderDropped) throw FolderDroppedInFlow{};
    return key;
  }
  void FlushKeyboard() override { keyboard_.FlushKeyboard(); }

 private:
  Keyboard& keyboard_;
};

// Writes the screen as replay would write it, as captures/capture-NNN.png, the first number free.
void CaptureScreen(const Surface& surface, const fs::path& folder) {
  MakeFolder(folder);
  fs::path path;
  for (int number = 1;; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "capture-%03d.png", number);
    path = folder / name;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error))) break;
  }
  const ScreenImage shown = CaptureScreen(surface);
  WriteImage(path, shown.image, ModePalette(shown.paletteMode), ImageFormat::Png);
  std::cerr << "captured " << PrintableText(path.string(), kLongestMessage) << "\n";
}

class View {
 public:
  View(const ViewOptions& options, SdlPlatform& platform, Surface& surface)
      : options_(options),
        platform_(platform),
        surface_(surface),
        folder_(options.folder),
        keyboard_(platform, watch_, dropped_, [this](const std::string& problem) { OnWatchProblem(problem); }),
        mode_(options.mode),
        state_{options.room, 0, 0},
        titles_(options.title) {
    if (options.watch) watch_.emplace(folder_, options.captures);
  }

  // A file or folder dropped onto the window; the keyboard hands it on as kFolderDropped.
  void TakeDrop(const std::string& path) { dropped_ = path; }

  // Runs until Esc, a close or a stop: 0; or, without --watch, until a failure's screen is left.
  // The window opens first, so that a first read that fails shows on the failure screen, which
  // with --watch waits for a fix; without a display, view fails at once.
  int Run() {
    SetTitle(RoomTitle(state_, mode_));
    try {
      platform_.OpenWindowNow();
    } catch (const Failure& failure) {
      ReportFailure(failure);
      return failure.code();
    }
    std::shared_ptr<const GameFolder> game;
    for (;;) {
      try {
        if (!game) game = ReadGameFolder(folder_);
        if (titles_) {
          const TitleEnd end = ShowTitleScreens(game);
          if (end == TitleEnd::Left) return 0;
          if (end == TitleEnd::Dropped) {
            if (auto dropped = OpenDropped(state_)) game = std::move(dropped);
            continue;
          }
          if (end == TitleEnd::Changed) {
            game = ReadGameFolder(folder_);
            std::cerr << "redrawn: " << PrintableText(folder_.string(), kLongestMessage) << " changed\n";
            continue;
          }
        }
        next_.reset();
        ShowRooms(game);
        if (!next_) return 0;
        game = std::move(next_);
        std::cerr << "redrawn: " << PrintableText(folder_.string(), kLongestMessage) << " changed\n";
      } catch (const Failure& failure) {
        Report(failure, FailureTitle(failure.code(), failure.what()));
        stale_.clear();
        ShowFailureScreen(failure.code());
        if (!options_.watch) {
          platform_.SetNotice(FailureNotice(failure.code(), failure.what()));
          platform_.HoldTextScreen(false, failure.code());
          return failure.code();
        }
        platform_.SetNotice(WaitingNotice(failure));
        game = WaitForMend();
        if (!game) return failure.code();
        platform_.SetNotice({});
      }
    }
  }

 private:
  enum class TitleEnd { Chosen, Changed, Dropped, Left };

  // With --title: the viewer's own flow on the game, from the title screen to the colour choice.
  // Chosen: a colour was chosen (mode_ holds it) and the rooms follow; Changed: the folder changed
  // (with --watch), and the screens start again; Dropped: a folder was dropped onto the window;
  // Left: Esc, a close or a stop. A failure of the flow is thrown again, after its screen, for the
  // view's failure screen.
  TitleEnd ShowTitleScreens(const std::shared_ptr<const GameFolder>& game) {
    FileTable files;
    AttachGameFolder(files, game);
    std::optional<Failure> failed;
    FlowHooks hooks;
    hooks.openData = files.openData;
    hooks.screenEntered = [this](FlowScreen screen) {
      if (screen == FlowScreen::Room) {
        mode_ = surface_.mode;
        throw RoomsReached{};
      }
      if (screen == FlowScreen::Exit) throw FlowLeft{};
      if (screen != FlowScreen::Failure) SetTitle(ScreenTitle(screen));
    };
    hooks.failed = [&failed](const Failure& failure) { failed.emplace(failure.code(), failure.what()); };
    TitleKeyboard keys(keyboard_);
    try {
      RunViewer(surface_, keys, platform_, game->folder, hooks);
    } catch (const FolderChangedInFlow&) {
      return TitleEnd::Changed;
    } catch (const FolderDroppedInFlow&) {
      return TitleEnd::Dropped;
    } catch (const RoomsReached&) {
      titles_ = false;
      return TitleEnd::Chosen;
    } catch (const FlowLeft&) {
      return TitleEnd::Left;
    }
    if (failed) throw *failed;
    return TitleEnd::Left;
  }

  void ShowRooms(const std::shared_ptr<const GameFolder>& game) {
    Viewer viewer(surface_, keyboard_, platform_);
    viewer.files.interruptCheck = surface_.hooks.interruptCheck;
    AttachGameFolder(viewer.files, game);
    // The hook points into this viewer; the failure screen after it must not reach it.
    const StrokeStateScope strokeHook(surface_, viewer.strokes);
    SetUpRooms(viewer, mode_, state_);
    RunRoomLoop(
        viewer,
        [this](const Viewer& shown) {
          state_ = shown.state;
          SetTitle(Title());
        },
        [this](Viewer& shown, std::string_view key) { return OnKey(shown, key); });
  }

  RoomLoopStep OnKey(Viewer& viewer, std::string_view key) {
    if (key == kFolderDropped) {
      auto game = OpenDropped(viewer.state);
      if (!game) return RoomLoopStep::KeepWaiting;
      next_ = std::move(game);
      return RoomLoopStep::Leave;
    }
    if (key == kFolderChanged) {
      try {
        auto game = ReadGameFolder(folder_);
        TryGame(game, mode_, viewer.state, surface_.hooks.interruptCheck);
        next_ = std::move(game);
        stale_.clear();
        platform_.SetNotice({});
        return RoomLoopStep::Leave;
      } catch (const Failure& failure) {
        // The last good picture stays, and says so.
        stale_ = FailureNotice(failure.code(), failure.what());
        staleCode_ = failure.code();
        staleCause_ = failure.what();
        Report(failure, Title());
        platform_.SetNotice("The last good picture: " + stale_);
        return RoomLoopStep::KeepWaiting;
      }
    }
    if (IsKeyText(key, Key::Tab)) {
      mode_ = mode_ == DisplayMode::Ega16 ? DisplayMode::Cga4 : DisplayMode::Ega16;
      EnterRoomView(viewer, mode_);
      return RoomLoopStep::Redraw;
    }
    if (IsKeyText(key, Key::F12)) {
      try {
        CaptureScreen(viewer.surface, options_.captures);
      } catch (const Failure& failure) {
        ReportFailure(failure);
      }
    }
    return RoomLoopStep::KeepWaiting;
  }

  // The dropped folder's game, tried as a change of the folder is, at `state`; the view follows it
  // (its watch too) from then on. A folder that does not read is refused: the view stays where it
  // was and says why. Null then.
  std::shared_ptr<const GameFolder> OpenDropped(const ViewerState& state) {
    const fs::path folder = ViewedFolder(*dropped_);
    dropped_.reset();
    try {
      auto game = ReadGameFolder(folder);
      TryGame(game, mode_, state, surface_.hooks.interruptCheck);
      folder_ = folder;
      if (watch_) {
        watch_.reset();
        watch_.emplace(folder_, options_.captures);
      }
      watchNote_.clear();
      stale_.clear();
      platform_.SetNotice({});
      std::cerr << "dropped: " << PrintableText(folder_.string(), kLongestMessage) << "\n";
      return game;
    } catch (const Failure& failure) {
      ReportFailure(failure);
      platform_.SetNotice("Not opened: " + FailureNotice(failure.code(), failure.what()));
      return nullptr;
    }
  }

  // The room's title, with the failure first while the picture is the last good one.
  std::string Title() const {
    const std::string title = RoomTitle(state_, mode_);
    return stale_.empty() ? title : TitleWithFailure(title, staleCode_, staleCause_);
  }

  std::string WaitingNotice(const Failure& failure) const {
    return FailureNotice(failure.code(), failure.what()) + " - waiting for a fix in " + folder_.string() +
           " (Esc leaves)";
  }

  void Report(const Failure& failure, const std::string& title) {
    ReportFailure(failure);
    SetTitle(title);
  }

  // Every title says so while the watch cannot follow the folder by its events.
  void SetTitle(const std::string& title) {
    title_ = title;
    platform_.SetTitle(watchNote_.empty() ? title : title + " \u2014 " + watchNote_);
  }

  void OnWatchProblem(const std::string& problem) {
    std::cerr << "view --watch: " << PrintableText(problem, kLongestMessage) << "\n";
    watchNote_ = "not watched, looked at every " + std::to_string(static_cast<int>(kLookSeconds * 1000)) + " ms";
    SetTitle(title_);
  }

  // The viewer's failure screen, in the window only (the cause went to standard error).
  void ShowFailureScreen(int code) {
    surface_.hooks.resetStrokeState = nullptr;
    SetDisplayMode(surface_, DisplayMode::Text80);
    for (const std::string& line : FailureScreenLines(code)) PrintLine(surface_, line);
  }

  // With --watch: the failure screen stays until the folder holds a game that shows its room
  // again; null when the user leaves first.
  std::shared_ptr<const GameFolder> WaitForMend() {
    for (;;) {
      const std::string key = keyboard_.PollKey();
      if (IsKeyText(key, Key::Escape)) return nullptr;
      if (key == kFolderDropped) {
        if (auto game = OpenDropped(state_)) return game;
        continue;
      }
      if (key != kFolderChanged) continue;
      try {
        auto game = ReadGameFolder(folder_);
        TryGame(game, mode_, state_, surface_.hooks.interruptCheck);
        std::cerr << "redrawn: " << PrintableText(folder_.string(), kLongestMessage) << " changed\n";
        return game;
      } catch (const Failure& failure) {
        Report(failure, FailureTitle(failure.code(), failure.what()));
        platform_.SetNotice(WaitingNotice(failure));
      }
    }
  }

  const ViewOptions& options_;
  SdlPlatform& platform_;
  Surface& surface_;
  fs::path folder_;  // the folder shown: the command line's, or the one dropped last
  std::optional<FolderWatch> watch_;
  std::optional<std::string> dropped_;  // a drop not yet handed on
  ViewKeyboard keyboard_;
  DisplayMode mode_;
  ViewerState state_;
  bool titles_;                             // the title screens are still to show
  std::shared_ptr<const GameFolder> next_;  // the changed game the room loop was left for
  // While the folder does not read, the picture shown is the last good one: why.
  std::string stale_;
  int staleCode_ = 0;
  std::string staleCause_;
  std::string title_;  // the last title set, without the watch's note
  std::string watchNote_;
};

}  // namespace

void RunView(const ViewOptions& options) {
  const std::uint64_t start = SDL_GetPerformanceCounter();
  const SdlSession sdl;
  const auto surface = std::make_unique<Surface>();
  SdlPlatform platform(*surface, sdl.ok(), start);
  platform.EndWithoutExitScreen();
  if (options.fullscreen) platform.StartFullscreen();
  // Reading a source folder ends at once on a stop signal or a close, as drawing does.
  SetReadInterruptCheck([&platform] { platform.CheckInterrupt(); });
  View view(options, platform, *surface);
  platform.onDrop = [&view](const std::string& path) { view.TakeDrop(path); };
  EndProcess(view.Run());
}

}  // namespace vorn
