// Stamps: what drawing one part of a picture did to the drawing page, the pen and the stroke
// scale, kept so that the part can be put again at the cost of a masked copy instead of running
// its stroke strings again.
//
// A stamp is exact for drawings that only set pixels to colours (lines, frames, stroke strings
// without P) and whose result depends on nothing but the stroke scale they start with: the
// caller says when a part is such a drawing (IsStampableText for DrawText). Putting the stamp
// then leaves the page, the pen (position and colour) and the scale as drawing the part would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/Surface.h"
#include "text/Strokes.h"

namespace vorn {

// A stretch of bytes of the drawing page's storage (the Ega16 page or the Cga4 memory) that the
// drawing touched; its masks and values start at `first` in the stamp's arrays.
struct StampRun {
  std::uint32_t offset;
  std::uint32_t length;
  std::uint32_t first;
};

// A lone touched byte, kept apart from the stretches: the bits the drawing set and their values.
struct StampByte {
  std::uint32_t offset;
  std::uint8_t mask;
  std::uint8_t value;
};

// For every byte of the stretches, the bits the drawing set (mask) and what it set them to; and
// the lone bytes, which no stretch covers.
struct Stamp {
  std::vector<StampRun> runs;
  std::vector<std::uint8_t> masks;
  std::vector<std::uint8_t> values;
  std::vector<StampByte> bytes;
  Pen pen;                 // the pen the drawing left
  std::uint8_t scale = 0;  // the stroke scale it left
};

// One stamp of a part: the text that varies between drawings of it ("" for a fixed part) and the
// stroke scale the drawing started with.
struct KeyedStamp {
  std::string text;
  std::uint8_t scaleBefore = 0;
  Stamp stamp;
};

// The two blank pages a stamp is recorded on, one all bits clear, one all bits set: a pixel the
// drawing set is the same on both afterwards, any other differs.
struct StampScratch {
  Surface clear;
  Surface set;
};

// The stamps of the parts of one picture, by part number. They hold for the display mode and
// drawing page they were recorded in; FindStamp forgets them all when either has changed. The
// owner forgets them (ClearStamps) when anything else a part depends on changes.
struct StampCache {
  DisplayMode mode = DisplayMode::Text80;
  int drawPage = 0;
  std::vector<std::vector<KeyedStamp>> parts;
  std::unique_ptr<StampScratch> scratch;  // made on the first recording, kept for the next ones
};

void ClearStamps(StampCache& cache);

// The stamp of `part` for `text` and the current stroke scale; nullptr when none is kept (and
// always in Text80).
const Stamp* FindStamp(StampCache& cache, const Surface& surface, const StrokeState& strokes, std::size_t part,
                       std::string_view text);

// Blends the stamp into the drawing page and gives the surface the pen and `strokes` the scale
// the stamped drawing left.
void PutStamp(Surface& surface, StrokeState& strokes, const Stamp& stamp);

// Runs `draw` on the scratch pages, started from `pen` and `strokes` in the surface's mode and
// drawing page, and keeps the result as the stamp of `part` for `text`. Call it only after the
// same drawing succeeded on the surface itself, so that it cannot fail here.
void RecordStamp(StampCache& cache, const Surface& surface, const Pen& pen, const StrokeState& strokes,
                 std::size_t part, std::string_view text, const std::function<void(Surface&, StrokeState&)>& draw);

// Puts the kept stamp of `part` for `text`, or else runs `draw` on the surface and, when
// `stampable()` says the drawing suits a stamp, keeps its stamp for the next time. A failure of
// `draw` goes to the caller as it would without stamps, and nothing is kept.
template <typename Draw, typename Stampable>
void DrawStamped(StampCache& cache, Surface& surface, StrokeState& strokes, std::size_t part, std::string_view text,
                 Draw&& draw, Stampable&& stampable) {
  if (const Stamp* stamp = FindStamp(cache, surface, strokes, part, text)) {
    PutStamp(surface, strokes, *stamp);
    return;
  }
  const Pen pen = surface.pen;
  const StrokeState before = strokes;
  draw(surface, strokes);
  if (IsGraphicsMode(surface.mode) && stampable()) RecordStamp(cache, surface, pen, before, part, text, draw);
}

}  // namespace vorn
