// vornlens-tool view: the rooms of a game folder, or of a source folder packed in memory, in the
// viewer's window, straight on a room: the core's own room loop with two keys more (Tab, F12) and,
// with --watch, the picture following the folder as its files are saved.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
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

#include "display/AsciiCase.h"
#include "display/Failure.h"
#include "display/Keys.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/SdlHandles.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/WindowTitle.h"
#include "tools/Commands.h"
#include "tools/Commit.h"
#include "tools/FileAccess.h"
#include "tools/FolderWatch.h"
#include "tools/ImageFile.h"
#include "tools/Pack.h"
#include "viewer/Flow.h"
#include "viewer/RoomKeys.h"
#include "viewer/RoomView.h"
#include "viewer/Viewer.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// What the view's keyboard hands the room loop when the folder has changed: no key of the PC has
// the scan code 255.
const std::string kFolderChanged("\0\xff", 2);

// The game shown: a game folder read in place, or the five files of a source folder, in memory.
struct ViewGame {
  fs::path folder;
  std::vector<CommitFile> files;  // empty for a game folder
};

// A folder holding rooms/ is a source folder (what unpack writes); any other is a game folder.
std::shared_ptr<const ViewGame> ReadGame(const fs::path& folder) {
  std::error_code error;
  if (fs::is_directory(folder / "rooms", error)) {
    return std::make_shared<const ViewGame>(ViewGame{folder, BuildGameFromSource(folder)});
  }
  const FolderLock reading(folder, FolderLock::Kind::Shared);
  RefuseUnfinishedPack(folder);
  return std::make_shared<const ViewGame>(ViewGame{folder, {}});
}

// A memory file of the system (no file system entry), read through a descriptor like a file.
int MemoryFile(const CommitFile& file) {
  const int fd = ::memfd_create(file.name.c_str(), MFD_CLOEXEC);
  if (fd < 0) Fail(kDeviceIo, file.name + ": cannot hold in memory: " + std::strerror(errno));
  for (std::size_t done = 0; done < file.bytes.size();) {
    const ssize_t n = ::write(fd, file.bytes.data() + done, file.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int why = errno;
      ::close(fd);
      Fail(kDeviceIo, file.name + ": cannot hold in memory: " + std::strerror(why));
    }
    done += static_cast<std::size_t>(n);
  }
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

// Points the viewer's files at the game; `game` must outlive the viewer.
void AttachGame(FileTable& files, const std::shared_ptr<const ViewGame>& game) {
  files.directory = game->folder;
  if (game->files.empty()) return;
  files.openData = [game](std::string_view name) {
    for (const CommitFile& file : game->files) {
      if (EqualIgnoringAsciiCase(file.name, name)) return MemoryFile(file);
    }
    return -1;
  };
}

// The viewer as the flow has it in the room loop, in `mode` and at `state`.
void SetUpRooms(Viewer& viewer, DisplayMode mode, const ViewerState& state) {
  // Files opened and the sheet read under the folder's lock are one game's, whatever a pack renames
  // over them later.
  const FolderLock reading(viewer.files.directory, FolderLock::Kind::Shared);
  OpenGameFiles(viewer);
  PrepareRoomView(viewer, SetUpRoomMode(viewer, mode));
  viewer.state = state;
}

// The whole set-up and one room picture on a surface of its own: a game that fails here leaves the
// window's picture as it was.
void TryGame(const std::shared_ptr<const ViewGame>& game, DisplayMode mode, const ViewerState& state,
             const std::function<void()>& interruptCheck) {
  const auto surface = std::make_unique<Surface>();
  HeadlessPlatform keys(*surface, {});
  // The window's interrupt reaches this drawing too: a game of slow letters must not hold it up.
  surface->hooks.interruptCheck = interruptCheck;
  Viewer viewer(*surface, keys, keys);
  viewer.files.interruptCheck = interruptCheck;
  AttachGame(viewer.files, game);
  AttachStrokeState(*surface, viewer.strokes);
  SetUpRooms(viewer, mode, state);
  DrawRoomPicture(viewer);
}

// The platform's keyboard, with the folder's changes as one more key.
class ViewKeyboard : public Keyboard {
 public:
  ViewKeyboard(SdlPlatform& platform, FolderWatch* watch, std::function<void(const std::string&)> watchProblem)
      : platform_(platform), watch_(watch), watchProblem_(std::move(watchProblem)) {}
  std::string PollKey() override {
    if (watch_ != nullptr) {
      const bool due = watch_->ChangeDue();
      if (const std::string problem = watch_->TakeProblem(); !problem.empty()) watchProblem_(problem);
      if (due) return kFolderChanged;
    }
    return platform_.PollKey();
  }
  void FlushKeyboard() override { platform_.FlushKeyboard(); }

 private:
  SdlPlatform& platform_;
  FolderWatch* watch_;
  std::function<void(const std::string&)> watchProblem_;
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

DisplayMode ModeOf(ToolMode mode) { return mode == ToolMode::Ega ? DisplayMode::Ega16 : DisplayMode::Cga4; }

class View {
 public:
  View(const ViewOptions& options, SdlPlatform& platform, Surface& surface, FolderWatch* watch)
      : options_(options),
        platform_(platform),
        surface_(surface),
        keyboard_(platform, watch, [this](const std::string& problem) { OnWatchProblem(problem); }),
        mode_(ModeOf(options.mode)),
        state_{options.room, 0, 0} {}

  // Runs until Esc, a close or a stop: 0; or, without --watch, until a failure's screen is left.
  int Run() {
    SetTitle(RoomTitle(state_, mode_));
    std::shared_ptr<const ViewGame> game;
    for (;;) {
      try {
        if (!game) game = ReadGame(options_.folder);
        next_.reset();
        ShowRooms(game);
        if (!next_) return 0;
        game = std::move(next_);
        std::cerr << "redrawn: " << PrintableText(options_.folder.string(), kLongestMessage) << " changed\n";
      } catch (const Failure& failure) {
        Report(failure, FailureTitle(failure.code(), failure.what()));
        ShowFailureScreen(failure.code());
        if (!options_.watch) {
          platform_.HoldTextScreen(false, failure.code());
          return failure.code();
        }
        game = WaitForMend();
        if (!game) return failure.code();
        std::cerr << "redrawn: " << PrintableText(options_.folder.string(), kLongestMessage) << " changed\n";
      }
    }
  }

 private:
  void ShowRooms(const std::shared_ptr<const ViewGame>& game) {
    Viewer viewer(surface_, keyboard_, platform_);
    viewer.files.interruptCheck = surface_.hooks.interruptCheck;
    AttachGame(viewer.files, game);
    AttachStrokeState(surface_, viewer.strokes);
    // The hook points into this viewer; the failure screen after it must not reach it.
    struct Detach {
      Surface& surface;
      ~Detach() { surface.hooks.resetStrokeState = nullptr; }
    } detach{surface_};
    SetUpRooms(viewer, mode_, state_);
    RunRoomLoop(
        viewer,
        [this](const Viewer& shown) {
          state_ = shown.state;
          SetTitle(RoomTitle(state_, mode_));
        },
        [this](Viewer& shown, std::string_view key) { return OnKey(shown, key); });
  }

  RoomLoopStep OnKey(Viewer& viewer, std::string_view key) {
    if (key == kFolderChanged) {
      try {
        auto game = ReadGame(options_.folder);
        TryGame(game, mode_, viewer.state, surface_.hooks.interruptCheck);
        next_ = std::move(game);
        return RoomLoopStep::Leave;
      } catch (const Failure& failure) {
        // The last good picture stays.
        Report(failure, TitleWithFailure(RoomTitle(viewer.state, mode_), failure.code(), failure.what()));
        return RoomLoopStep::KeepWaiting;
      }
    }
    if (IsKeyText(key, Key::Tab)) {
      mode_ = mode_ == DisplayMode::Ega16 ? DisplayMode::Cga4 : DisplayMode::Ega16;
      PrepareRoomView(viewer, SetUpRoomMode(viewer, mode_));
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
  std::shared_ptr<const ViewGame> WaitForMend() {
    for (;;) {
      const std::string key = keyboard_.PollKey();
      if (IsKeyText(key, Key::Escape)) return nullptr;
      if (key != kFolderChanged) continue;
      try {
        auto game = ReadGame(options_.folder);
        TryGame(game, mode_, state_, surface_.hooks.interruptCheck);
        return game;
      } catch (const Failure& failure) {
        Report(failure, FailureTitle(failure.code(), failure.what()));
      }
    }
  }

  const ViewOptions& options_;
  SdlPlatform& platform_;
  Surface& surface_;
  ViewKeyboard keyboard_;
  DisplayMode mode_;
  ViewerState state_;
  std::shared_ptr<const ViewGame> next_;  // the changed game the room loop was left for
  std::string title_;                     // the last title set, without the watch's note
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
  std::optional<FolderWatch> watch;
  if (options.watch) watch.emplace(options.folder, options.captures);
  View view(options, platform, *surface, watch ? &*watch : nullptr);
  EndProcess(view.Run());
}

}  // namespace vorn
