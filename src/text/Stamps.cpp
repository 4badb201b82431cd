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

// Runs are made of whole granules of 16 bytes from a multiple of 16 (both page sizes, 64000 and
// 16384, are whole granules), so that putting a stamp blends 16 bytes a step with no odd ends. A
// granule the drawing did not touch between two it did joins their run: blending it (mask 0)
// costs less than starting another. A granule with only a few touched bytes that no run reaches
// (the sides of a frame, one pixel a row) keeps them as lone bytes instead.
constexpr std::uint32_t kGranule = 16;
constexpr std::uint32_t kRunGap = kGranule;
constexpr int kMostLoneBytes = 2;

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
static_assert(kScanBlock % kGranule == 0);

// True when some byte of the n from `clear` and `set` on is touched: a bit that agrees on the two
// scratch pages. A fixed-length loop the compiler turns into a few vector operations.
template <std::size_t n>
bool Touched(const std::uint8_t* clear, const std::uint8_t* set) {
  std::uint8_t agree = 0;
  for (std::size_t i = 0; i < n; ++i) agree |= static_cast<std::uint8_t>(~(clear[i] ^ set[i]));
  return agree != 0;
}

// The granules where the two scratch pages agree somewhere, as runs of masks and values and lone
// bytes, appended to the stamp's empty arrays.
void CollectRuns(std::span<const std::uint8_t> clear, std::span<const std::uint8_t> set, Stamp& stamp) {
  const std::size_t size = clear.size();
  const auto maskAt = [&](std::size_t i) { return static_cast<std::uint8_t>(~(clear[i] ^ set[i])); };
  std::uint32_t end = 0;  // one past the last granule of the last run
  for (std::size_t block = 0; block < size; block += kScanBlock) {
    if (!Touched<kScanBlock>(clear.data() + block, set.data() + block)) continue;
    for (std::size_t granule = block; granule < block + kScanBlock; granule += kGranule) {
      if (!Touched<kGranule>(clear.data() + granule, set.data() + granule)) continue;
      const auto at = static_cast<std::uint32_t>(granule);
      const bool joinsRun = !stamp.runs.empty() && at - end <= kRunGap;
      int touched = 0;
      for (std::size_t i = granule; i < granule + kGranule; ++i) touched += maskAt(i) != 0 ? 1 : 0;
      if (!joinsRun && touched <= kMostLoneBytes) {
        for (std::size_t i = granule; i < granule + kGranule; ++i) {
          const std::uint8_t mask = maskAt(i);
          if (mask != 0) {
            stamp.bytes.push_back({static_cast<std::uint32_t>(i), mask, static_cast<std::uint8_t>(clear[i] & mask)});
          }
        }
        continue;
      }
      if (!joinsRun) {
        stamp.runs.push_back({at, 0, static_cast<std::uint32_t>(stamp.masks.size())});
        end = at;
      }
      // The untouched granule between, if any, is blended as it is (mask 0). No lone byte lies
      // there: a granule right after a run joins it.
      stamp.masks.resize(stamp.masks.size() + (at - end), 0);
      stamp.values.resize(stamp.values.size() + (at - end), 0);
      for (std::size_t i = granule; i < granule + kGranule; ++i) {
        const std::uint8_t mask = maskAt(i);
        stamp.masks.push_back(mask);
        stamp.values.push_back(static_cast<std::uint8_t>(clear[i] & mask));
      }
      end = at + kGranule;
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
    // A granule at a time through local copies (the page's bytes would otherwise alias the loop's
    // own bounds and keep it byte by byte): the compiler makes each step a few vector operations.
    std::uint8_t* at = page + run.offset;
    const std::uint8_t* mask = masks + run.first;
    const std::uint8_t* value = values + run.first;
    for (std::uint32_t n = run.length; n != 0; n -= kGranule, at += kGranule, mask += kGranule, value += kGranule) {
      std::uint8_t pixels[kGranule];
      std::memcpy(pixels, at, kGranule);
      for (std::uint32_t i = 0; i < kGranule; ++i) {
        pixels[i] = static_cast<std::uint8_t>((pixels[i] & ~mask[i]) | value[i]);
      }
      std::memcpy(at, pixels, kGranule);
    }
  }
  for (const StampByte& lone : stamp.bytes) {
    page[lone.offset] = static_cast<std::uint8_t>((page[lone.offset] & ~lone.mask) | lone.value);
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
