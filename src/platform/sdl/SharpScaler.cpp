#include "platform/sdl/SharpScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorn {
namespace {

// The picture in square units: 320 x 200 pixels, each 1.2 times as tall as wide, is 320 x 240.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::size_t kChannels = 4;  // bytes of an ARGB8888 pixel
constexpr int kRepeatSlack = 3;       // pixels past a row's end that StoreRepeats may write

// The blends work on channel bytes, in loops the compiler turns into vector code. The weighted sum
// of two bytes fits 16 bits, since the two weights add up to 256 and a byte is at most 255; the
// alpha byte, 0xFF in both, stays 0xFF. Per channel this is the same as blending the red-blue and
// the green parts of whole pixels.

// out = blend of `near` and `far` with the same far weight (0 … 255) for every byte.
void BlendBytes(const std::uint8_t* __restrict near, const std::uint8_t* __restrict far, std::uint16_t farWeight,
                std::uint8_t* __restrict out, std::size_t count) {
  const std::uint16_t nearWeight = static_cast<std::uint16_t>(256 - farWeight);
  for (std::size_t k = 0; k < count; ++k) {
    out[k] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(near[k] * nearWeight + far[k] * farWeight) >> 8);
  }
}

// The same blend for one pixel: red and blue, then alpha and green, side by side in a word.
std::uint32_t BlendPixel(std::uint32_t near, std::uint32_t far, std::uint32_t farWeight) {
  const std::uint32_t nearWeight = 256 - farWeight;
  const std::uint32_t redBlue = ((near & 0x00FF00FFu) * nearWeight + (far & 0x00FF00FFu) * farWeight) >> 8;
  const std::uint32_t alphaGreen = ((near >> 8) & 0x00FF00FFu) * nearWeight + ((far >> 8) & 0x00FF00FFu) * farWeight;
  return (redBlue & 0x00FF00FFu) | (alphaGreen & 0xFF00FF00u);
}

// Writes `count` copies of a pixel, four at a time: up to three pixels past the end are written
// too (the enlarged rows have room for them), and the next block overwrites them.
void StoreRepeats(std::uint32_t* out, std::uint32_t colour, int count) {
  const std::array<std::uint32_t, 4> four{colour, colour, colour, colour};
  for (int k = 0; k < count; k += 4) std::memcpy(out + k, four.data(), sizeof four);
}

const std::uint8_t* Bytes(const std::uint32_t* pixels) { return reinterpret_cast<const std::uint8_t*>(pixels); }
std::uint8_t* Bytes(std::uint32_t* pixels) { return reinterpret_cast<std::uint8_t*>(pixels); }

void FillPixels(std::uint32_t* canvas, int pitch, int x, int y, int width, int height, std::uint32_t colour) {
  for (int row = y; row < y + height; ++row) {
    std::uint32_t* out = canvas + static_cast<std::size_t>(row) * static_cast<std::size_t>(pitch) + x;
    std::fill(out, out + width, colour);
  }
}

}  // namespace

Viewport FitPicture(int outputWidth, int outputHeight) {
  Viewport view;
  outputWidth = std::max(outputWidth, 1);
  outputHeight = std::max(outputHeight, 1);
  if (outputWidth * kAspectHeight > outputHeight * kAspectWidth) {
    view.height = outputHeight;
    view.width = std::max(1, outputHeight * kAspectWidth / kAspectHeight);
  } else {
    view.width = outputWidth;
    view.height = std::max(1, outputWidth * kAspectHeight / kAspectWidth);
  }
  view.x = (outputWidth - view.width) / 2;
  view.y = (outputHeight - view.height) / 2;
  view.scaleX = std::max(1, view.width / kScreenWidth);
  view.scaleY = std::max(1, view.height / kScreenHeight);
  return view;
}

std::vector<AxisSample> SampleAxis(int sourceLength, int scale, int outputLength) {
  std::vector<AxisSample> samples(static_cast<std::size_t>(std::max(outputLength, 0)));
  const int enlarged = sourceLength * scale;
  for (int i = 0; i < outputLength; ++i) {
    // The output pixel's centre in the enlarged picture, less half a texel: the texel to its left.
    const double at = (i + 0.5) * enlarged / outputLength - 0.5;
    const int left = std::clamp(static_cast<int>(std::floor(at)), 0, enlarged - 1);
    const int right = std::min(left + 1, enlarged - 1);
    const double fraction = std::clamp(at - left, 0.0, 1.0);
    AxisSample& s = samples[static_cast<std::size_t>(i)];
    s.near = static_cast<std::uint16_t>(left / scale);
    s.far = static_cast<std::uint16_t>(right / scale);
    s.farWeight = s.far == s.near ? 0 : static_cast<std::uint16_t>(std::lround(fraction * 256));
    if (s.farWeight == 256) {
      s.near = s.far;
      s.farWeight = 0;
    }
  }
  return samples;
}

SharpScaler::OutputSpan SharpScaler::Axis::UsersOf(int low, int high) const {
  OutputSpan span{static_cast<int>(samples.size()), -1};
  low = std::max(low, 0);
  high = std::min(high, static_cast<int>(users.size()) - 1);
  for (int s = low; s <= high; ++s) {
    const OutputSpan& of = users[static_cast<std::size_t>(s)];
    if (of.first > of.last) continue;
    span.first = std::min(span.first, of.first);
    span.last = std::max(span.last, of.last);
  }
  return span;
}

SharpScaler::Axis SharpScaler::MakeAxis(int sourceLength, int scale, int outputLength) {
  Axis axis;
  axis.samples = SampleAxis(sourceLength, scale, outputLength);
  axis.users.assign(static_cast<std::size_t>(sourceLength), OutputSpan{outputLength, -1});
  const auto use = [&](int source, int output) {
    OutputSpan& span = axis.users[static_cast<std::size_t>(source)];
    span.first = std::min(span.first, output);
    span.last = std::max(span.last, output);
  };
  for (int i = 0; i < outputLength; ++i) {
    const AxisSample& s = axis.samples[static_cast<std::size_t>(i)];
    use(s.near, i);
    if (s.farWeight != 0) use(s.far, i);
  }
  return axis;
}

void SharpScaler::Fit(int outputWidth, int outputHeight) {
  outputWidth_ = std::max(outputWidth, 1);
  outputHeight_ = std::max(outputHeight, 1);
  viewport_ = FitPicture(outputWidth_, outputHeight_);
  columns_ = MakeAxis(kScreenWidth, viewport_.scaleX, viewport_.width);
  rows_ = MakeAxis(kScreenHeight, viewport_.scaleY, viewport_.height);
  // `near` never falls as the output column grows, and within the columns of one `near` the seams
  // come last: a seam lies where the column's centre passes the last enlarged texel of `near`.
  blocks_.fill({});
  for (int i = 0; i < viewport_.width; ++i) {
    const AxisSample& s = columns_.samples[static_cast<std::size_t>(i)];
    ColumnBlock& block = blocks_[s.near];
    if (block.repeats + block.seams == 0) block.first = i;
    if (s.farWeight == 0) {
      ++block.repeats;
    } else {
      ++block.seams;
    }
  }
  repeatsOnly_ = viewport_.width == kScreenWidth * viewport_.scaleX;
  for (std::vector<std::uint32_t>& row : enlarged_) {
    row.assign(static_cast<std::size_t>(viewport_.width + kRepeatSlack), 0);
  }
}

const std::uint32_t* SharpScaler::EnlargedRow(int sourceRow) {
  const std::size_t slot = static_cast<std::size_t>(sourceRow & 1);
  std::uint32_t* row = enlarged_[slot].data();
  if (enlargedRow_[slot] == sourceRow) return row;
  enlargedRow_[slot] = sourceRow;

  const std::uint8_t* source = colours_->data() + static_cast<std::size_t>(sourceRow) * kScreenWidth;
  const ArgbPalette palette = *palette_;
  // Locals throughout: the row's pixels could alias ints, and the loops would reload every count.
  const int first = firstSource_;
  const int last = lastSource_;
  if (repeatsOnly_) {
    const int repeats = viewport_.scaleX;
    for (int s = first; s <= last; ++s) {
      StoreRepeats(row + static_cast<std::size_t>(s) * static_cast<std::size_t>(repeats), palette[source[s] & 0x0F],
                   repeats);
    }
    return row;
  }
  for (int s = first; s <= last; ++s) {
    const ColumnBlock block = blocks_[static_cast<std::size_t>(s)];
    const std::uint32_t colour = palette[source[s] & 0x0F];
    std::uint32_t* out = row + block.first;
    StoreRepeats(out, colour, block.repeats);
    if (block.seams == 0) continue;
    // A seam needs the next column, which a block with seams always has.
    const std::uint32_t next = palette[source[s + 1] & 0x0F];
    const AxisSample* samples = columns_.samples.data() + block.first + block.repeats;
    out += block.repeats;
    for (int k = 0; k < block.seams; ++k) out[k] = BlendPixel(colour, next, samples[k].farWeight);
  }
  return row;
}

PixelRect SharpScaler::Draw(const PageColours& colours, const ArgbPalette& palette, const PixelRect& part,
                            std::uint32_t* canvas, int pitch) {
  if (part.width <= 0 || part.height <= 0) return {};
  const OutputSpan columns = columns_.UsersOf(part.x, part.x + part.width - 1);
  const OutputSpan rows = rows_.UsersOf(part.y, part.y + part.height - 1);
  if (columns.first > columns.last || rows.first > rows.last) return {};

  colours_ = &colours;
  palette_ = &palette;
  firstSource_ = columns_.samples[static_cast<std::size_t>(columns.first)].near;
  lastSource_ = columns_.samples[static_cast<std::size_t>(columns.last)].near;
  enlargedRow_ = {-1, -1};
  const std::size_t count = static_cast<std::size_t>(columns.last - columns.first + 1);
  for (int r = rows.first; r <= rows.last; ++r) {
    const AxisSample& s = rows_.samples[static_cast<std::size_t>(r)];
    std::uint32_t* out = canvas + static_cast<std::size_t>(viewport_.y + r) * static_cast<std::size_t>(pitch) +
                         static_cast<std::size_t>(viewport_.x + columns.first);
    const std::uint32_t* near = EnlargedRow(s.near) + columns.first;
    if (s.farWeight == 0) {
      std::memcpy(out, near, count * sizeof(std::uint32_t));
    } else {
      BlendBytes(Bytes(near), Bytes(EnlargedRow(s.far) + columns.first), s.farWeight, Bytes(out), count * kChannels);
    }
  }
  colours_ = nullptr;
  palette_ = nullptr;
  return {viewport_.x + columns.first, viewport_.y + rows.first, columns.last - columns.first + 1,
          rows.last - rows.first + 1};
}

void DrawWholePicture(std::span<const std::uint8_t> colours, int sourceWidth, int sourceHeight,
                      const ArgbPalette& palette, int outputWidth, int outputHeight, std::uint32_t* canvas, int pitch) {
  outputWidth = std::max(outputWidth, 1);
  outputHeight = std::max(outputHeight, 1);
  const Viewport v = FitPicture(outputWidth, outputHeight);
  FillPixels(canvas, pitch, 0, 0, outputWidth, outputHeight, kBlack);
  const std::vector<AxisSample> columns = SampleAxis(sourceWidth, std::max(1, v.width / sourceWidth), v.width);
  const std::vector<AxisSample> rows = SampleAxis(sourceHeight, std::max(1, v.height / sourceHeight), v.height);
  const auto across = [&](int sourceRow, int i) {
    const std::uint8_t* row =
        colours.data() + static_cast<std::size_t>(sourceRow) * static_cast<std::size_t>(sourceWidth);
    const AxisSample& s = columns[static_cast<std::size_t>(i)];
    return BlendPixel(palette[row[s.near] & 0x0F], palette[row[s.far] & 0x0F], s.farWeight);
  };
  for (int j = 0; j < v.height; ++j) {
    const AxisSample& r = rows[static_cast<std::size_t>(j)];
    std::uint32_t* out =
        canvas + static_cast<std::size_t>(v.y + j) * static_cast<std::size_t>(pitch) + static_cast<std::size_t>(v.x);
    for (int i = 0; i < v.width; ++i) {
      const std::uint32_t upper = across(r.near, i);
      out[i] = r.farWeight == 0 ? upper : BlendPixel(upper, across(r.far, i), r.farWeight);
    }
  }
}

void SharpScaler::DrawWhole(const PageColours& colours, const ArgbPalette& palette, std::uint32_t* canvas, int pitch) {
  const Viewport& v = viewport_;
  FillPixels(canvas, pitch, 0, 0, outputWidth_, v.y, kBlack);
  FillPixels(canvas, pitch, 0, v.y + v.height, outputWidth_, outputHeight_ - v.y - v.height, kBlack);
  FillPixels(canvas, pitch, 0, v.y, v.x, v.height, kBlack);
  FillPixels(canvas, pitch, v.x + v.width, v.y, outputWidth_ - v.x - v.width, v.height, kBlack);
  Draw(colours, palette, {0, 0, kScreenWidth, kScreenHeight}, canvas, pitch);
}

}  // namespace vorn
