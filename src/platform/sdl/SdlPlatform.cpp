#include "platform/sdl/SdlPlatform.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>
#include <utility>

#include "display/Failure.h"
#include "display/TextPicture.h"
#include "input/Keys.h"
#include "platform/sdl/DisplayLoss.h"
#include "platform/sdl/KeyText.h"
#include "platform/sdl/Signals.h"
#include "platform/sdl/WindowTitle.h"
#include "viewer/Flow.h"

namespace vorn {
namespace {

// An empty poll waits for input until the clock shows its next hundredth of a second: sooner, the
// screen's next pass would read the same time and could not step its animation, so nothing is
// lost against polling without pause, and an idle screen sleeps almost all the time.
constexpr long kClockStepMilliseconds = 10;
// A screen that read no clock since its last poll shows nothing that moves (the room view): its
// wait may run longer, since input ends a wait at once.
constexpr int kStillWaitMilliseconds = 50;
// The longest wait of a held text screen between two looks at the stop signals, which need not end
// a wait for events (SDL may go on waiting after the signal's interruption).
constexpr int kHoldWaitMilliseconds = 40;
constexpr std::uint64_t kTimedHoldMilliseconds = 5000;
// How often long work looks at the window's events for a close: often enough to end within a
// tenth of a second, seldom enough to cost nothing.
constexpr std::uint64_t kInterruptLookMilliseconds = 20;

int MillisecondsToNextClockStep() {
  using namespace std::chrono;
  const long now = static_cast<long>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() %
                                     kClockStepMilliseconds);
  return static_cast<int>(kClockStepMilliseconds - now);
}

std::span<const std::uint8_t> ShownBytes(const Surface& surface) {
  if (surface.mode == DisplayMode::Text80) return {surface.textCells.data(), surface.textCells.size()};
  if (surface.mode == DisplayMode::Ega16) {
    const PageColours& page = surface.egaPages[static_cast<std::size_t>(surface.shownPage)];
    return {page.data(), page.size()};
  }
  return {surface.cgaMemory.data(), surface.cgaMemory.size()};
}

double SecondsSince(std::uint64_t then) {
  return static_cast<double>(SDL_GetPerformanceCounter() - then) / static_cast<double>(SDL_GetPerformanceFrequency());
}

bool IsArrow(const std::string& text) {
  const auto key = FindKeyOfText(text);
  return key == Key::Up || key == Key::Down || key == Key::Left || key == Key::Right;
}

bool IsModifierKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

ArgbPalette ArgbOf(std::span<const Rgb, 16> palette) {
  ArgbPalette argb{};
  for (std::size_t k = 0; k < argb.size(); ++k) {
    argb[k] = 0xFF000000u | (std::uint32_t{palette[k].r} << 16) | (std::uint32_t{palette[k].g} << 8) | palette[k].b;
  }
  return argb;
}

void PrintLines(const Surface& surface, const std::vector<std::string>& lines) {
  if (!surface.hooks.terminalLine) return;
  for (const std::string& line : lines) surface.hooks.terminalLine(line);
}

}  // namespace

SdlPlatform::SdlPlatform(Surface& surface, bool videoReady, std::uint64_t programStart)
    : surface_(surface), videoReady_(videoReady), probe_(programStart) {
  surface_.hooks.modeChanged = [this](DisplayMode mode) { NoteModeChange(mode); };
  surface_.hooks.interruptCheck = [this] { CheckInterrupt(); };
  if (videoReady_) OnDisplayLoss([this] { EndOnDisplayLoss(); });
}

SdlPlatform::~SdlPlatform() {
  surface_.hooks.modeChanged = nullptr;
  surface_.hooks.interruptCheck = nullptr;
}

FlowHooks SdlPlatform::TitleHooks() {
  FlowHooks hooks;
  hooks.screenEntered = [this](FlowScreen screen) {
    if (screen != FlowScreen::Room && screen != FlowScreen::Failure) SetTitle(ScreenTitle(screen));
  };
  hooks.roomShown = [this](const Viewer& viewer) { SetTitle(RoomTitle(viewer.state, viewer.surface.mode)); };
  hooks.failed = [this](const Failure& failure) {
    std::fprintf(stderr, "failure %d: %s\n", failure.code(), failure.what());
    SetTitle(FailureTitle(failure.code(), failure.what()));
    SetNotice(FailureNotice(failure.code(), failure.what()));
  };
  return hooks;
}

void SdlPlatform::NoteModeChange(DisplayMode mode) {
  presentedPage_ = -1;
  if (IsGraphicsMode(mode)) OpenWindow();
}

void SdlPlatform::OpenWindow() {
  if (window_) return;
  if (!videoReady_) {
    const std::string message = std::string("cannot open the window: ") + SDL_GetError();
    std::fprintf(stderr, "vornlens: %s\n", message.c_str());
    Fail(kBadRequest, message);
  }
  window_ = std::make_unique<Window>(title_);
  window_->SetNotice(notice_);
  if (startFullscreen_) window_->ToggleFullscreen();
  presentedPage_ = -1;
}

void SdlPlatform::SetTitle(std::string title) {
  title_ = std::move(title);
  if (window_) window_->SetTitle(title_);
}

void SdlPlatform::SetNotice(std::string text) {
  notice_ = std::move(text);
  if (window_) window_->SetNotice(notice_);
}

bool SdlPlatform::Closing() const { return closeRequested_ || StopSignalled(); }

bool SdlPlatform::CloseQueued() {
  SDL_PumpEvents();
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
  std::array<SDL_Event, 32> events;
  const int count =
      SDL_PeepEvents(events.data(), static_cast<int>(events.size()), SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int k = 0; k < count; ++k) {
    if (events[static_cast<std::size_t>(k)].window.event == SDL_WINDOWEVENT_CLOSE) return true;
  }
  return false;
}

void SdlPlatform::CheckInterrupt() {
  if (!Closing()) {
    const std::uint64_t now = SDL_GetTicks64();
    if (!window_ || now - lastInterruptLook_ < kInterruptLookMilliseconds) return;
    lastInterruptLook_ = now;
    if (!CloseQueued()) return;
  }
  EndNow();
}

void SdlPlatform::EndNow() {
  // The walk to the exit screen would only close the files and print these lines; the files close
  // with the process.
  if (!runEnded_ && exitScreenLines_) PrintLines(surface_, ExitScreenLines());
  probe_.Report();
  std::fflush(nullptr);
  std::_Exit(StatusAfterStop(runEnded_ ? runStatus_ : 0));
}

void SdlPlatform::EndOnDisplayLoss() {
  const char* display = std::getenv("DISPLAY");
  const std::string cause = std::string("the connection to the display ") + (display ? display : "") + " is lost";
  if (!runEnded_) PrintLines(surface_, FailureScreenLines(kDeviceUnavailable));
  std::fprintf(stderr, "failure %d: %s\n", kDeviceUnavailable, cause.c_str());
  std::fflush(nullptr);
  // Once the run has ended its own way, its status stands.
  std::_Exit(runEnded_ ? runStatus_ : kDeviceUnavailable);
}

void SdlPlatform::PresentTextScreen() {
  auto picture = std::make_unique<TextPicture>();
  DrawTextPicture(surface_, *picture);
  window_->ShowTextPicture(*picture, ArgbOf(ModePalette(DisplayMode::Ega16)));
  KeepShownPage();
}

void SdlPlatform::HoldTextScreen(bool timed, int status) {
  runEnded_ = true;
  runStatus_ = status;
  if (Closing() || !videoReady_) return;
  try {
    OpenWindow();
  } catch (const Failure&) {
    return;  // the lines are on the terminal; there is nothing to hold
  }
  // Keys typed before the screen showed must not dismiss it unseen.
  queue_.clear();
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
  PresentTextScreen();
  const std::uint64_t deadline = SDL_GetTicks64() + kTimedHoldMilliseconds;
  for (;;) {
    int wait = kHoldWaitMilliseconds;
    if (timed) {
      const std::uint64_t now = SDL_GetTicks64();
      if (now >= deadline) return;
      wait = static_cast<int>(std::min<std::uint64_t>(deadline - now, static_cast<std::uint64_t>(wait)));
    }
    SDL_Event event;
    for (bool got = SDL_WaitEventTimeout(&event, wait) == 1; got; got = SDL_PollEvent(&event) == 1) {
      switch (event.type) {
        case SDL_QUIT:
          return;
        case SDL_WINDOWEVENT:
          if (event.window.windowID != window_->id()) break;
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) return;
          if (window_->NoteWindowEvent(event.window)) redrawWanted_ = true;
          break;
        case SDL_DROPFILE:
          TakeDrop(event);
          break;
        case SDL_KEYDOWN:
          if (IsFullscreenKey(event.key.keysym)) {
            if (event.key.repeat == 0) window_->ToggleFullscreen();
          } else if (event.key.repeat == 0 && !IsModifierKey(event.key.keysym.sym)) {
            return;
          }
          break;
        default:
          break;
      }
    }
    if (StopSignalled()) return;
    if (redrawWanted_) {
      window_->Redraw();
      redrawWanted_ = false;
    }
  }
}

std::string SdlPlatform::PollKey() {
  if (Closing()) return std::string(KeyText(Key::Escape));
  TakePendingEvents();
  const bool presentWaits = !PresentIfDue();
  if (queue_.empty() && !Closing()) {
    int wait = clockRead_ ? MillisecondsToNextClockStep() : kStillWaitMilliseconds;
    if (presentWaits && window_) {
      const double due = window_->refreshSeconds() - SecondsSince(lastPresent_);
      wait = std::clamp(static_cast<int>(due * 1000) + 1, 1, wait);
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, wait) == 1) TakeEvent(event);
    TakePendingEvents();
  }
  clockRead_ = false;
  if (Closing()) return std::string(KeyText(Key::Escape));
  if (queue_.empty()) return {};
  Keystroke key = std::move(queue_.front());
  queue_.pop_front();
  if (IsArrow(key.text)) probe_.ArrowTaken(key.arrival);
  return std::move(key.text);
}

void SdlPlatform::FlushKeyboard() {
  queue_.clear();
  // The key events that reached SDL but were not yet handed out are keystrokes typed before the
  // flush as well: a held key's repeats pile up there while a room is drawn.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
}

float SdlPlatform::ClockSeconds() {
  clockRead_ = true;
  using namespace std::chrono;
  const auto sinceEpoch = system_clock::now().time_since_epoch();
  const auto seconds = floor<std::chrono::seconds>(sinceEpoch);
  const auto hundredths = duration_cast<duration<long, std::centi>>(sinceEpoch - seconds).count();
  const std::time_t now = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  localtime_r(&now, &local);
  // A leap second is counted as the second before it, so the value stays below 86400.
  const long second = std::min(local.tm_sec, 59);
  const long total = ((local.tm_hour * 60L + local.tm_min) * 60L + second) * 100L + hundredths;
  return static_cast<float>(total) / 100.0f;
}

void SdlPlatform::TakePendingEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) TakeEvent(event);
}

void SdlPlatform::QueueKeysOf(const SDL_Event& event, const SDL_Event* next, std::uint64_t arrival) {
  typed_.clear();
  AppendKeyTextsOfEvent(event, next, typed_);
  for (std::string& text : typed_) queue_.push_back({std::move(text), arrival});
}

void SdlPlatform::TakeEvent(const SDL_Event& event) {
  const std::uint64_t arrival = SDL_GetPerformanceCounter();
  switch (event.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (!window_ || event.window.windowID != window_->id()) break;
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
      if (window_->NoteWindowEvent(event.window)) redrawWanted_ = true;
      break;
    case SDL_KEYDOWN: {
      if (IsFullscreenKey(event.key.keysym)) {
        if (event.key.repeat == 0 && window_) window_->ToggleFullscreen();
        break;
      }
      SDL_Event next;
      const bool hasNext = SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
      QueueKeysOf(event, hasNext ? &next : nullptr, arrival);
      break;
    }
    case SDL_TEXTINPUT:
      QueueKeysOf(event, nullptr, arrival);
      break;
    case SDL_DROPFILE:
      TakeDrop(event);
      break;
    default:
      break;
  }
}

void SdlPlatform::TakeDrop(const SDL_Event& event) {
  if (event.drop.file == nullptr) return;
  const std::string path = event.drop.file;
  SDL_free(event.drop.file);
  if (onDrop) onDrop(path);
}

bool SdlPlatform::ShownPageChanged() const {
  if (surface_.mode != presentedMode_ || surface_.shownPage != presentedPage_) return true;
  const std::span<const std::uint8_t> bytes = ShownBytes(surface_);
  return bytes.size() != presentedBytes_.size() || std::memcmp(bytes.data(), presentedBytes_.data(), bytes.size()) != 0;
}

void SdlPlatform::KeepShownPage() {
  const std::span<const std::uint8_t> bytes = ShownBytes(surface_);
  presentedBytes_.assign(bytes.begin(), bytes.end());
  presentedMode_ = surface_.mode;
  presentedPage_ = surface_.shownPage;
  presentedVersion_ = surface_.version;
}

bool SdlPlatform::PresentIfDue() {
  if (!window_) return true;
  if (!IsGraphicsMode(surface_.mode)) {
    if (ShownPageChanged()) PresentTextScreen();
    return true;
  }
  if (surface_.version == presentedVersion_ && presentedPage_ >= 0 && !redrawWanted_) return true;
  if (lastPresent_ != 0 && SecondsSince(lastPresent_) < window_->refreshSeconds()) return false;
  // Many writes leave the page as it was (the title prompt is drawn again in its colours on every
  // pass): only a picture that differs is worth a present.
  const bool changed = ShownPageChanged();
  if (!changed && !redrawWanted_) {
    presentedVersion_ = surface_.version;
    return true;
  }
  lastPresent_ = SDL_GetPerformanceCounter();
  if (changed) {
    ShownPageColours(surface_, colours_);
    KeepShownPage();
    window_->ShowPicture(colours_, ArgbOf(ShownPalette(surface_)), redrawWanted_);
    probe_.Presented();
  } else {
    window_->Redraw();
  }
  presentedVersion_ = surface_.version;
  redrawWanted_ = false;
  return true;
}

}  // namespace vorn
