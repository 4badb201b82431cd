#include "text/Stamps.h"

#include <cstring>
#include <span>

namespace vorn {
namespace {

// The storage the drawing page's pixels live in: the Ega16 page or the Cga4 memory.
std::span<std::uint8_t> PageBytes(Surface& surface) {
  if (surface.mode == DisplayMode::Ega16) return EgaPage(surface, surface.drawPage);
  return surface.cgaMemory;
}

// Touched bytes closer than this share a run: blending a few untouched bytes (mask 0) costs less
// than starting another run.
constexpr std::uint32_t kRunGap = 16;

// Stamps hold for one mode and drawing page.
void FollowMode(StampCache& cache, const Surface& surface) {
  if (cache.mode == surface.mode && cache.drawPage == surface.drawPage) return;
  ClearStamps(cache);
  cache.mode = surface.mode;
  cache.drawPage = surface.drawPage;
}

void PrepareScratch(Surface& scratch, const Surface& like, const Pen& pen, std::uint8_t fill) {
  scratch.mode = like.mode;
  scratch.drawPage = like.drawPage;
  scratch.shownPage = like.shownPage;
  scratch.pen = pen;
  // A long glyph string looks for a stop request as it runs, on the scratch pages as well.
  scratch.hooks.interruptCheck = like.hooks.interruptCheck;
  const std::span<std::uint8_t> bytes = PageBytes(scratch);
  std::memset(bytes.data(), fill, bytes.size());
}

// The scratch pages are compared a block at a time; both page sizes (64000 and 16384) are whole
// blocks.
constexpr std::size_t kScanBlock = 64;
static_assert(kScreenPixels % kScanBlock == 0 && kCgaMemorySize % kScanBlock == 0);

// True when some byte of the block is touched: a bit that agrees on the two scratch pages. A
// fixed-length loop the compiler turns into a few vector operations.
bool BlockTouched(const std::uint8_t* clear, const std::uint8_t* set) {
  std::uint8_t agree = 0;
  for (std::size_t i = 0; i < kScanBlock; ++i) agree |= static_cast<std::uint8_t>(~(clear[i] ^ set[i]));
  return agree != 0;
}

// The bytes where the two scratch pages agree, as runs of masks and values, appended to the
// stamp's empty arrays.
void CollectRuns(std::span<const std::uint8_t> clear, std::span<const std::uint8_t> set, Stamp& stamp) {
  const std::size_t size = clear.size();
  std::uint32_t end = 0;  // one past the last touched byte of the last run
  for (std::size_t block = 0; block < size; block += kScanBlock) {
    if (!BlockTouched(clear.data() + block, set.data() + block)) continue;
    for (std::size_t i = block; i < block + kScanBlock; ++i) {
      const auto mask = static_cast<std::uint8_t>(~(clear[i] ^ set[i]));
      if (mask == 0) continue;
      const auto at = static_cast<std::uint32_t>(i);
      if (stamp.runs.empty() || at - end > kRunGap) {
        stamp.runs.push_back({at, 0, static_cast<std::uint32_t>(stamp.masks.size())});
        end = at;
      }
      for (; end < at; ++end) {  // the untouched bytes between, blended as they are
        stamp.masks.push_back(0);
        stamp.values.push_back(0);
      }
      stamp.masks.push_back(mask);
      stamp.values.push_back(static_cast<std::uint8_t>(clear[i] & mask));
      end = at + 1;
      stamp.runs.back().length = end - stamp.runs.back().offset;
    }
  }
}

}  // namespace

void ClearStamps(StampCache& cache) { cache.parts.clear(); }

const Stamp* FindStamp(StampCache& cache, const Surface& surface, const StrokeState& strokes, std::size_t part,
                       std::string_view text) {
  if (!IsGraphicsMode(surface.mode)) return nullptr;
  FollowMode(cache, surface);
  if (part >= cache.parts.size()) return nullptr;
  for (const KeyedStamp& kept : cache.parts[part]) {
    if (kept.scaleBefore == strokes.scale && kept.text == text) return &kept.stamp;
  }
  return nullptr;
}

void PutStamp(Surface& surface, StrokeState& strokes, const Stamp& stamp) {
  std::uint8_t* const page = PageBytes(surface).data();
  const std::uint8_t* const masks = stamp.masks.data();
  const std::uint8_t* const values = stamp.values.data();
  for (const StampRun& run : stamp.runs) {
    // Eight bytes a step through words (the page's bytes would otherwise alias the loop's own
    // bounds and keep it byte by byte), the rest one by one.
    std::uint8_t* at = page + run.offset;
    std::size_t from = run.first;
    std::size_t n = run.length;
    for (; n >= 8; n -= 8, at += 8, from += 8) {
      std::uint64_t pixels;
      std::uint64_t mask;
      std::uint64_t value;
      std::memcpy(&pixels, at, 8);
      std::memcpy(&mask, masks + from, 8);
      std::memcpy(&value, values + from, 8);
      pixels = (pixels & ~mask) | value;
      std::memcpy(at, &pixels, 8);
    }
    for (; n > 0; --n, ++at, ++from) *at = static_cast<std::uint8_t>((*at & ~masks[from]) | values[from]);
  }
  surface.pen = stamp.pen;
  strokes.scale = stamp.scale;
  Touch(surface);
}

void RecordStamp(StampCache& cache, const Surface& surface, const Pen& pen, const StrokeState& strokes,
                 std::size_t part, std::string_view text, const std::function<void(Surface&, StrokeState&)>& draw) {
  if (!IsGraphicsMode(surface.mode)) return;
  FollowMode(cache, surface);
  if (!cache.scratch) cache.scratch = std::make_unique<StampScratch>();
  StampScratch& scratch = *cache.scratch;
  PrepareScratch(scratch.clear, surface, pen, 0x00);
  PrepareScratch(scratch.set, surface, pen, 0xFF);
  StrokeState onClear = strokes;
  StrokeState onSet = strokes;
  draw(scratch.clear, onClear);
  draw(scratch.set, onSet);
  // A drawing that only sets pixels ends the same way on both pages; when they differ it was not
  // one, and nothing is kept.
  if (scratch.clear.pen != scratch.set.pen || onClear.scale != onSet.scale) return;

  KeyedStamp kept{std::string(text), strokes.scale, {}};
  CollectRuns(PageBytes(scratch.clear), PageBytes(scratch.set), kept.stamp);
  kept.stamp.pen = scratch.clear.pen;
  kept.stamp.scale = onClear.scale;
  if (cache.parts.size() <= part) cache.parts.resize(part + 1);
  cache.parts[part].push_back(std::move(kept));
}

}  // namespace vorn
