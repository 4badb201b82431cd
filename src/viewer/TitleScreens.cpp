#include "viewer/TitleScreens.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "display/Lines.h"
#include "text/Font.h"
#include "text/Strokes.h"

namespace vorn {
namespace {

struct PlacedText {
  int x;
  int y;
  std::string_view text;
  int colour;
};

struct Box {
  int x1;
  int y1;
  int x2;
  int y2;
};

// Title screen.
inline constexpr Box kTitlePromptFrame{63, 97, 259, 118};
inline constexpr std::string_view kTitlePrompt = "press any key for illegality";
inline constexpr int kTitlePromptLeft = 72;  // character p of the prompt lands at 6p + 72
inline constexpr int kTitlePromptTop = 105;
inline constexpr float kTitleRotationPeriod = 0.2f;

// Mode-choice screen, in drawing order.
inline constexpr Box kChoiceFrameInside{64, 98, 258, 117};
inline constexpr std::array<PlacedText, 6> ChoiceTexts{{
    {66, 102, "press   to use sixteen color ega", 2},
    {102, 102, "1", 3},
    {76, 109, "press   to use four color cga", 2},
    {112, 109, "2", 3},
    {100, 142, "report bugs and suggestions to", 2},
    {280, 142, ":", 3},
}};
inline constexpr int kContactLeft = 100;
inline constexpr int kContactTop = 149;
inline constexpr int kContactColour = 2;
inline constexpr int kContactPunctuationColour = 3;

inline constexpr std::array<Box, 2> WebAddressBoxes{{{26, 183, 146, 189}, {26, 190, 292, 198}}};
inline constexpr PlacedText kWebAddressCaption{28, 185, "hall of the marmots:", 1};
inline constexpr int kWebAddressLeft = 28;
inline constexpr int kWebAddressTop = 192;
inline constexpr int kWebAddressColour = 1;

inline constexpr std::array<Box, 4> CreditBoxes{{
    {137, 52, 196, 57},
    {145, 33, 273, 48},
    {147, 59, 233, 65},
    {147, 73, 236, 80},
}};
inline constexpr std::array<PlacedText, 3> CreditTexts{{
    {137, 53, "Bramwel and Mireto", 1},
    {147, 74, "the internet", 1},
    {230, 33, "v1.1", 1},
}};

// The large word: its first three letters joined in one run of cells, its last letter set 64 pixels
// right of the word's start, at scale 15. A shadow layer in colour 3 drawn twice, then the face in
// colour 1 four times one pixel apart; the face's closing "s4" puts the scale back to one pixel
// per unit for everything drawn afterwards.
struct LargeWordLayer {
  std::span<const int> lefts;
  std::string_view afterFirstLeft;  // the row, the colour and the scale
  std::string_view afterLastLeft;   // the row
  std::string_view closing;
};
inline constexpr std::array<int, 2> LargeWordShadowLefts{149, 150};
inline constexpr std::array<int, 4> LargeWordFaceLefts{146, 147, 148, 149};
inline constexpr std::array<LargeWordLayer, 2> LargeWordLayers{{
    {LargeWordShadowLefts, ",34c3s15", ",34", ""},
    {LargeWordFaceLefts, ",33c1s15", ",33", "s4"},
}};
inline constexpr int kLargeWordLastLetterOffset = 64;

// Verbatim; every string starts from (39, 120). The fourth draws the two blinking dots.
// clang-format off
inline constexpr std::array<std::string_view, 6> ChoiceLineArt{{
    "bm39,120c1br17r11f2d2fd3fdfr2euerd4gl2hl3hl3gl3br3u2huh2uhu2h2l4g6d3f2df2d3gldrfr3ehe5hu3hu2huhuh",
    "bm39,120c1bd23br6e4f5rf2rf3rfrgfd5gdf3re2f2rere3u8e5u5e4f5g4lg3lg2l2d10gdg3l3gl5hl3hueu7h3l2hl2h9ue3rbm+39,-3rf4dbm-17,+12g2hl2gh2bd4br3r2hbd3l2f",
    "bm39,120c1bd17br8u2h3l2g2dgdf2rfrbu2uruh2blbd2dbd2br51e3u2h3l2g2d2bd1br5ghuehgd2",
    "bm39,120c1br27bd18drubm39,120c1br35bd18drubm39,120c1br26bd14rdrfdhlhbr10bdfe2lugd",
    "bm39,120c1br33bd19fdf3re3rd4g3l3hgl2gl4hlh2u2hurf2rfeue2fr2bm39,120c1br16bd20d3br10bd8r11br4bu10u2h2",
    "bm39,120bf11br5p1,1br15p1,1br5p1,1bm39,120bm+10,+25p1,1br35p1,1bm39,120c1br14bd31d4fd3rd3f4rfr3dr7ur4ur3e2re2u2eu9h",
}};
// clang-format on

// The two dots of the fourth line-art string, redrawn alternately in colours 2 and 3.
inline constexpr std::string_view kBlinkDotStart = "bm39,120c";
inline constexpr std::string_view kLeftBlinkDot = "br27bd18dru";
inline constexpr std::string_view kRightBlinkDot = "br35bd18dru";
inline constexpr float kBlinkPeriod = 0.0625f;

// Seconds from `last` to `now` on a clock that falls back to 0 at midnight; without the wrap an
// animation started before midnight would stand still for the rest of the day.
float SecondsSince(float now, float last) {
  const float elapsed = now - last;
  return elapsed < 0 ? elapsed + kSecondsPerDay : elapsed;
}

void DrawPlacedText(Viewer& viewer, const PlacedText& text) {
  DrawText(viewer.surface, viewer.strokes, viewer.glyphs, text.x, text.y, text.text, text.colour);
}

void ClearBoxes(Surface& surface, std::span<const Box> boxes) {
  for (const Box& box : boxes) FillBox(surface, box.x1, box.y1, box.x2, box.y2, 0);
}

void DrawLargeWordLayer(Viewer& viewer, std::string& strokes, const LargeWordLayer& layer) {
  for (int x : layer.lefts) {
    strokes.assign("bm");
    strokes += FormatNumber(x);
    strokes += layer.afterFirstLeft;
    strokes += LetterSlot(viewer.glyphs, 'l');
    strokes += LetterSlot(viewer.glyphs, 'e');
    strokes += LetterSlot(viewer.glyphs, 'n');
    strokes += "bm";
    strokes += FormatNumber(x + kLargeWordLastLetterOffset);
    strokes += layer.afterLastLeft;
    strokes += LetterSlot(viewer.glyphs, 's');
    strokes += layer.closing;
    DrawStrokes(viewer.surface, viewer.strokes, strokes);
  }
}

void DrawBlinkDot(Viewer& viewer, std::string& strokes, int colour, std::string_view dot) {
  strokes.assign(kBlinkDotStart);
  strokes += FormatNumber(colour);
  strokes += dot;
  DrawStrokes(viewer.surface, viewer.strokes, strokes);
}

bool IsPunctuationKept(char c) { return c == '_' || c == '@' || c == '.'; }

}  // namespace

PunctuationOverlay MakePunctuationOverlay(std::string_view address) {
  PunctuationOverlay overlay;
  std::size_t first = std::string_view::npos;
  std::size_t last = 0;
  for (std::size_t k = 0; k < address.size(); ++k) {
    if (!IsPunctuationKept(address[k])) continue;
    if (first == std::string_view::npos) first = k;
    last = k;
  }
  if (first == std::string_view::npos) return overlay;
  overlay.firstIndex = static_cast<int>(first);
  overlay.text.assign(address.substr(first, last - first + 1));
  for (char& c : overlay.text) {
    if (!IsPunctuationKept(c)) c = ' ';
  }
  return overlay;
}

void ShowTitleScreen(Viewer& viewer) {
  DrawFrame(viewer.surface, kTitlePromptFrame.x1, kTitlePromptFrame.y1, kTitlePromptFrame.x2, kTitlePromptFrame.y2, 1,
            kSolidStyle);
  std::array<int, 3> colours{1, 2, 3};
  float lastChange = viewer.clock.ClockSeconds();
  const int length = static_cast<int>(kTitlePrompt.size());
  for (;;) {
    // Groups of three while the group's start is within the prompt: positions 1 ... 30, the last
    // two past its end drawing nothing (but still setting the colour, as any text does).
    for (int j = 0; j <= length; j += 3) {
      for (int i = 1; i <= 3; ++i) {
        const int p = j + i;
        const std::string_view character =
            p <= length ? kTitlePrompt.substr(static_cast<std::size_t>(p - 1), 1) : std::string_view{};
        DrawText(viewer.surface, viewer.strokes, viewer.glyphs, 6 * p + kTitlePromptLeft, kTitlePromptTop, character,
                 colours[static_cast<std::size_t>(i - 1)]);
      }
    }
    const float now = viewer.clock.ClockSeconds();
    if (SecondsSince(now, lastChange) > kTitleRotationPeriod) {
      lastChange = now;
      colours = {colours[1], colours[2], colours[0]};
    }
    if (!viewer.keyboard.PollKey().empty()) return;
  }
}

std::string ShowModeChoiceScreen(Viewer& viewer) {
  Surface& surface = viewer.surface;

  FillBox(surface, kChoiceFrameInside.x1, kChoiceFrameInside.y1, kChoiceFrameInside.x2, kChoiceFrameInside.y2, 0);

  for (const PlacedText& text : ChoiceTexts) DrawPlacedText(viewer, text);
  const std::string_view contact = ContactEmail();
  DrawText(surface, viewer.strokes, viewer.glyphs, kContactLeft, kContactTop, contact, kContactColour);
  const PunctuationOverlay overlay = MakePunctuationOverlay(contact);
  if (!overlay.text.empty()) {
    DrawText(surface, viewer.strokes, viewer.glyphs, kContactLeft + 6 * overlay.firstIndex, kContactTop, overlay.text,
             kContactPunctuationColour);
  }

  ClearBoxes(surface, WebAddressBoxes);
  DrawPlacedText(viewer, kWebAddressCaption);
  DrawText(surface, viewer.strokes, viewer.glyphs, kWebAddressLeft, kWebAddressTop, WebAddress(), kWebAddressColour);

  ClearBoxes(surface, CreditBoxes);
  for (const PlacedText& text : CreditTexts) DrawPlacedText(viewer, text);

  std::string strokes;
  strokes.reserve(256);
  for (const LargeWordLayer& layer : LargeWordLayers) DrawLargeWordLayer(viewer, strokes, layer);

  for (std::string_view art : ChoiceLineArt) DrawStrokes(surface, viewer.strokes, art);

  viewer.state.room = 1;
  int blinkColour = 2;
  float lastChange = viewer.clock.ClockSeconds();
  for (;;) {
    if (SecondsSince(viewer.clock.ClockSeconds(), lastChange) > kBlinkPeriod) {
      DrawBlinkDot(viewer, strokes, blinkColour, kLeftBlinkDot);
      blinkColour = blinkColour == 2 ? 3 : 2;
      DrawBlinkDot(viewer, strokes, blinkColour, kRightBlinkDot);
      lastChange = viewer.clock.ClockSeconds();
    }
    std::string key = viewer.keyboard.PollKey();
    if (key == "1" || key == "2" || IsKeyText(key, Key::Escape)) return key;
  }
}

}  // namespace vorn
