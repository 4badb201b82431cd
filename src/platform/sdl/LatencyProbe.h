// The build-time latency probe (VORN_LATENCY_PROBE): the time from an arrow key's event reaching
// the platform (taken from SDL's queue) to the picture it caused being handed to the display
// (SDL_UpdateWindowSurfaceRects returned), and the time from the program's start to its first
// picture. Reported on standard error by Report, which the program calls as its last step (it ends
// with _Exit, so no destructor would run), one "latency-probe:" line per figure.
// Normal builds carry an empty probe.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace vorn {

#if VORN_LATENCY_PROBE

class LatencyProbe {
 public:
  explicit LatencyProbe(std::uint64_t programStart) : programStart_(programStart) {}
  LatencyProbe(const LatencyProbe&) = delete;
  LatencyProbe& operator=(const LatencyProbe&) = delete;

  // An arrow key handed to the flow, with the performance-counter time its event arrived.
  void ArrowTaken(std::uint64_t arrival) { pending_ = arrival; }
  // A changed picture handed to the display.
  void Presented();
  // Writes the figures measured so far.
  void Report() const;

 private:
  std::uint64_t programStart_;
  std::uint64_t firstPicture_ = 0;
  std::uint64_t pending_ = 0;
  std::vector<std::uint64_t> samples_;
};

#else

class LatencyProbe {
 public:
  explicit LatencyProbe(std::uint64_t) {}
  void ArrowTaken(std::uint64_t) {}
  void Presented() {}
  void Report() const {}
};

#endif

}  // namespace vorn
