#include "viewer/RoomPanel.h"

#include <array>
#include <string>
#include <string_view>

#include "display/Lines.h"
#include "text/Font.h"
#include "text/Stamps.h"
#include "text/Strokes.h"

namespace vorn {
namespace {

using namespace std::string_view_literals;

// Where an item's text comes from: fixed, the room number, or the state of one switch.
enum class PanelText : std::uint8_t { Fixed, RoomNumber, HiddenWallsState, WalkThroughState };
// Which colour an item takes: a member of ModeColours, or colour number 1 in both modes.
enum class PanelColour : std::uint8_t { Label, Key, OnOff, One };

struct PanelItem {
  PanelText source;
  std::string_view text;  // for PanelText::Fixed
  int x;
  int y;
  PanelColour colour;
};

// In drawing order; the decoration comes between the switch states and the credits.
constexpr std::size_t kItemsBeforeDecoration = 13;
constexpr std::array<PanelItem, 16> PanelItemTable{{
    {PanelText::Fixed, "room"sv, 8, 9, PanelColour::Label},
    {PanelText::RoomNumber, ""sv, 29, 9, PanelColour::Label},
    {PanelText::Fixed, "show"sv, 14, 32, PanelColour::Label},
    {PanelText::Fixed, "hidden"sv, 8, 38, PanelColour::Label},
    {PanelText::Fixed, "walls"sv, 11, 44, PanelColour::Label},
    {PanelText::Fixed, "1"sv, 11, 58, PanelColour::Key},
    {PanelText::HiddenWallsState, ""sv, 23, 58, PanelColour::OnOff},
    {PanelText::Fixed, "hide"sv, 14, 81, PanelColour::Label},
    {PanelText::Fixed, "walk"sv, 14, 87, PanelColour::Label},
    {PanelText::Fixed, "through"sv, 5, 93, PanelColour::Label},
    {PanelText::Fixed, "walls"sv, 11, 99, PanelColour::Label},
    {PanelText::Fixed, "2"sv, 11, 113, PanelColour::Key},
    {PanelText::WalkThroughState, ""sv, 23, 113, PanelColour::OnOff},
    {PanelText::Fixed, "v1.1"sv, 14, 168, PanelColour::One},
    {PanelText::Fixed, "Bramwel"sv, 2, 178, PanelColour::One},
    {PanelText::Fixed, "& Mireto"sv, 2, 184, PanelColour::One},
}};

std::string SwitchText(int value) { return value == 1 ? "on" : "off"; }

std::string ItemText(const PanelItem& item, const ViewerState& state) {
  switch (item.source) {
    case PanelText::Fixed:
      return std::string(item.text);
    case PanelText::RoomNumber:
      return FormatNumber(state.room);
    case PanelText::HiddenWallsState:
      return SwitchText(state.showHiddenWalls);
    case PanelText::WalkThroughState:
      return SwitchText(state.hideWalkThroughWalls);
  }
  return {};
}

int ItemColour(const PanelItem& item, const ModeColours& colours) {
  switch (item.colour) {
    case PanelColour::Label:
      return colours.labelColour;
    case PanelColour::Key:
      return colours.keyColour;
    case PanelColour::OnOff:
      return colours.onOffColour;
    case PanelColour::One:
      return 1;
  }
  return 1;
}

// The letter slots of `letters` joined, each glyph starting where the one before left the pen.
std::string JoinedGlyphs(const GlyphTable& glyphs, std::string_view letters) {
  std::string joined;
  for (const char c : letters) joined += LetterSlot(glyphs, c);
  return joined;
}

// The name in two lines at scale 8 (two pixels a unit), drawn at the four one-pixel offsets
// (2,145), (2,146), (3,145), (3,146) to thicken the strokes. The second line ends with "s4" so
// that the credits after it are drawn at the normal size again.
constexpr std::string_view kFirstNameLine = "vorn"sv;
constexpr std::string_view kSecondNameLine = "lens"sv;

void DrawPanelDecoration(Surface& surface, StrokeState& strokes, const GlyphTable& glyphs) {
  const std::string firstLetters = JoinedGlyphs(glyphs, kFirstNameLine);
  const std::string secondLetters = JoinedGlyphs(glyphs, kSecondNameLine);
  for (int a = 2; a <= 3; ++a) {
    for (int b = 145; b <= 146; ++b) {
      DrawStrokes(surface, strokes, "bm" + FormatNumber(a) + "," + FormatNumber(b) + "c1s8" + firstLetters);
      DrawStrokes(surface, strokes,
                  "bm" + FormatNumber(a) + "," + FormatNumber(b + 11) + "c1s8" + secondLetters + "s4");
    }
  }
}

// The panel is drawn, and stamped (see text/Stamps.h), in parts: the runs of fixed items, with the
// frame before the first and the decoration before the last, and each item that changes with the
// state on its own. A fixed part's stamp is drawn once, a changing one once per text it shows.
struct PanelPart {
  std::size_t firstItem;
  std::size_t endItem;  // one past its last item
  bool frame;           // the frame comes first
  bool decoration;      // the decoration comes before the items
};
constexpr std::array<PanelPart, 7> PanelPartTable{{
    {0, 1, true, false},
    {1, 2, false, false},  // the room number
    {2, 6, false, false},
    {6, 7, false, false},  // switch 1
    {7, 12, false, false},
    {12, 13, false, false},  // switch 2
    {kItemsBeforeDecoration, PanelItemTable.size(), false, true},
}};

void DrawPanelPart(Surface& surface, StrokeState& strokes, const Viewer& viewer, const PanelPart& part) {
  if (part.frame) DrawFrame(surface, 0, 0, 50, 190, viewer.colours.frameColour);
  if (part.decoration) DrawPanelDecoration(surface, strokes, viewer.glyphs);
  for (std::size_t i = part.firstItem; i < part.endItem; ++i) {
    const PanelItem& item = PanelItemTable[i];
    DrawText(surface, strokes, viewer.glyphs, item.x, item.y, ItemText(item, viewer.state),
             ItemColour(item, viewer.colours));
  }
}

// What tells the part's drawings apart: the texts of its items that change with the state.
std::string PartText(const Viewer& viewer, const PanelPart& part) {
  std::string text;
  for (std::size_t i = part.firstItem; i < part.endItem; ++i) {
    if (PanelItemTable[i].source != PanelText::Fixed) text += ItemText(PanelItemTable[i], viewer.state);
  }
  return text;
}

bool IsStampablePart(const Viewer& viewer, const PanelPart& part) {
  if (part.decoration &&
      (MayFill(JoinedGlyphs(viewer.glyphs, kFirstNameLine)) || MayFill(JoinedGlyphs(viewer.glyphs, kSecondNameLine)))) {
    return false;
  }
  for (std::size_t i = part.firstItem; i < part.endItem; ++i) {
    const PanelItem& item = PanelItemTable[i];
    if (!IsStampableText(viewer.glyphs, item.x, ItemText(item, viewer.state))) return false;
  }
  return true;
}

}  // namespace

void DrawRoomPanel(Viewer& viewer) {
  PanelCache& cache = viewer.panelCache;
  if (cache.colours != viewer.colours || cache.glyphs != viewer.glyphs) {
    ClearStamps(cache.stamps);
    cache.colours = viewer.colours;
    cache.glyphs = viewer.glyphs;
  }
  for (std::size_t p = 0; p < PanelPartTable.size(); ++p) {
    const PanelPart& part = PanelPartTable[p];
    DrawStamped(
        cache.stamps, viewer.surface, viewer.strokes, p, PartText(viewer, part),
        [&](Surface& surface, StrokeState& strokes) { DrawPanelPart(surface, strokes, viewer, part); },
        [&] { return IsStampablePart(viewer, part); });
  }
}

}  // namespace vorn
