/*
 * Pairs arrow-key arrivals with the pictures that follow and prints figures from the collected
 * samples. Zero in firstPicture_ and pending_ means nothing is recorded; Presented clears
 * pending_, so later pictures without a new arrow add no sample.
 */
#include "platform/sdl/LatencyProbe.h"

#if VORN_LATENCY_PROBE

#include <algorithm>
#include <cstdio>

namespace vorn {
namespace {

double Microseconds(std::uint64_t ticks) {
  return static_cast<double>(ticks) * 1e6 / static_cast<double>(SDL_GetPerformanceFrequency());
}

// The nearest-rank percentile of sorted samples.
std::uint64_t Percentile(const std::vector<std::uint64_t>& sorted, double fraction) {
  // Adding just under 1 before truncation rounds up: ten samples give rank 5 for 0.5 and rank 10
  // for 0.99. The clamp needs a non-empty vector, which Report ensures.
  std::size_t rank = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size()) + 0.999999);
  rank = std::clamp<std::size_t>(rank, 1, sorted.size());
  return sorted[rank - 1];
}

}  // namespace

void LatencyProbe::Presented() {
  const std::uint64_t now = SDL_GetPerformanceCounter();
  if (firstPicture_ == 0) firstPicture_ = now;
  if (pending_ != 0) samples_.push_back(now - pending_);
  pending_ = 0;
}

void LatencyProbe::Report() const {
  if (firstPicture_ != 0) {
    std::fprintf(stderr, "latency-probe: first-picture-ms %.3f\n", Microseconds(firstPicture_ - programStart_) / 1000);
  }
  if (samples_.empty()) return;
  std::vector<std::uint64_t> sorted = samples_;
  std::sort(sorted.begin(), sorted.end());
  std::fprintf(stderr, "latency-probe: presses %zu median-us %.1f p99-us %.1f max-us %.1f\n", sorted.size(),
               Microseconds(Percentile(sorted, 0.5)), Microseconds(Percentile(sorted, 0.99)),
               Microseconds(sorted.back()));
}

}  // namespace vorn

#endif
