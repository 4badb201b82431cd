#include "platform/sdl/SharpScaler.h"

#include <algorithm>
#include <cmath>

namespace vorn {
namespace {

// The picture in square units: 320 x 200 pixels, each 1.2 times as tall as wide, is 320 x 240.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;

std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weightB) {
  if (a == b) return a;  // most seams lie between equal colours
  const std::uint32_t weightA = 256 - weightB;
  const std::uint32_t redBlue = ((a & 0x00FF00FFu) * weightA + (b & 0x00FF00FFu) * weightB) >> 8;
  const std::uint32_t green = ((a & 0x0000FF00u) * weightA + (b & 0x0000FF00u) * weightB) >> 8;
  return 0xFF000000u | (redBlue & 0x00FF00FFu) | (green & 0x0000FF00u);
}

// The output range [first, last] whose samples touch the source range [low, high]; empty when
// first > last.
void OutputRange(const std::vector<AxisSample>& samples, int low, int high, int& first, int& last) {
  first = static_cast<int>(samples.size());
  last = -1;
  for (int i = 0; i < static_cast<int>(samples.size()); ++i) {
    const AxisSample& s = samples[static_cast<std::size_t>(i)];
    const bool touches = (s.near >= low && s.near <= high) || (s.farWeight != 0 && s.far >= low && s.far <= high);
    if (!touches) continue;
    first = std::min(first, i);
    last = i;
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

void SharpScaler::Fit(int outputWidth, int outputHeight) {
  viewport_ = FitPicture(outputWidth, outputHeight);
  columns_ = SampleAxis(kScreenWidth, viewport_.scaleX, viewport_.width);
  rows_ = SampleAxis(kScreenHeight, viewport_.scaleY, viewport_.height);
}

PixelRect SharpScaler::Draw(const PageColours& colours, const ArgbPalette& palette, const PixelRect& changed,
                            std::uint32_t* canvas, int pitch) const {
  int firstColumn = 0;
  int lastColumn = 0;
  int firstRow = 0;
  int lastRow = 0;
  OutputRange(columns_, changed.x, changed.x + changed.width - 1, firstColumn, lastColumn);
  OutputRange(rows_, changed.y, changed.y + changed.height - 1, firstRow, lastRow);
  if (firstColumn > lastColumn || firstRow > lastRow) return {};

  // One enlarged row per source row, made once and reused by every output row it covers.
  std::vector<std::uint32_t> near(static_cast<std::size_t>(lastColumn - firstColumn + 1));
  std::vector<std::uint32_t> far(near.size());
  int nearRow = -1;
  int farRow = -1;
  const auto enlargeRow = [&](int sourceRow, std::vector<std::uint32_t>& out) {
    const std::uint8_t* source = colours.data() + static_cast<std::size_t>(sourceRow) * kScreenWidth;
    for (int i = firstColumn; i <= lastColumn; ++i) {
      const AxisSample& s = columns_[static_cast<std::size_t>(i)];
      const std::uint32_t a = palette[source[s.near] & 0x0F];
      out[static_cast<std::size_t>(i - firstColumn)] =
          s.farWeight == 0 ? a : Blend(a, palette[source[s.far] & 0x0F], s.farWeight);
    }
  };
  for (int r = firstRow; r <= lastRow; ++r) {
    const AxisSample& s = rows_[static_cast<std::size_t>(r)];
    if (s.near != nearRow) {
      if (s.near == farRow) {
        near.swap(far);
        farRow = -1;
      } else {
        enlargeRow(s.near, near);
      }
      nearRow = s.near;
    }
    std::uint32_t* out = canvas + static_cast<std::size_t>(viewport_.y + r) * static_cast<std::size_t>(pitch) +
                         static_cast<std::size_t>(viewport_.x + firstColumn);
    if (s.farWeight == 0) {
      std::copy(near.begin(), near.end(), out);
      continue;
    }
    if (s.far != farRow) {
      enlargeRow(s.far, far);
      farRow = s.far;
    }
    for (std::size_t i = 0; i < near.size(); ++i) out[i] = Blend(near[i], far[i], s.farWeight);
  }
  return {viewport_.x + firstColumn, viewport_.y + firstRow, lastColumn - firstColumn + 1, lastRow - firstRow + 1};
}

}  // namespace vorn
