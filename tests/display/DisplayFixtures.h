// Surfaces for the display tests: a fresh surface in each graphics mode, drawing on page 1 in Ega16
// as the viewer does, so that a test can also check that the shown page 0 stayed blank.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "display/Surface.h"
#include "support/TestSupport.h"

namespace vorn::test {

inline constexpr DisplayMode kGraphicsModes[] = {DisplayMode::Cga4, DisplayMode::Ega16};

inline std::string ModeName(DisplayMode mode) {
  switch (mode) {
    case DisplayMode::Cga4:
      return "Cga4";
    case DisplayMode::Ega16:
      return "Ega16";
    case DisplayMode::Text80:
      return "Text80";
  }
  return "?";
}

// Surfaces are large (two 64000-pixel pages), so they live on the heap.
inline std::unique_ptr<Surface> MakeSurface(DisplayMode mode) {
  auto surface = std::make_unique<Surface>();
  if (mode == DisplayMode::Ega16) {
    SetDisplayMode(*surface, mode, 1, 0);
  } else {
    SetDisplayMode(*surface, mode);
  }
  return surface;
}

inline PageColours DrawingPage(const Surface& surface) {
  PageColours page;
  DrawingPageColours(surface, page);
  return page;
}

inline std::uint8_t ColourAt(const PageColours& page, int x, int y) {
  return page[static_cast<std::size_t>(y * kScreenWidth + x)];
}

// In Ega16 the shown page 0 must not see anything drawn on page 1.
inline void ExpectShownPageBlank(const Surface& surface) {
  if (surface.mode != DisplayMode::Ega16) return;
  const auto& shown = surface.egaPages[0];
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != 0) {
      ADD_FAILURE() << "shown page 0 changed at (" << i % kScreenWidth << ", " << i / kScreenWidth << ")";
      return;
    }
  }
}

}  // namespace vorn::test
