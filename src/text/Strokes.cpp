#include "text/Strokes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/Failure.h"
#include "display/Lines.h"

namespace vorn {
namespace {

constexpr int kEnd = -1;  // what Fetch returns once the string is used up

// The read position in one string. Fetch skips blanks and tabs and turns a ... z into A ... Z;
// GiveBack returns the character Fetch took last, so that it is read again.
struct StrokeReader {
  std::string_view text;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  const char* lastStart = at;
};

// Each byte as Fetch returns it: a ... z as A ... Z, the rest as they are.
constexpr std::array<std::uint8_t, 256> MakeUpperCase() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return table;
}
constexpr std::array<std::uint8_t, 256> kUpperCase = MakeUpperCase();

inline int Fetch(StrokeReader& reader) {
  for (const char* at = reader.at; at != reader.end; ++at) {
    const auto c = static_cast<unsigned char>(*at);
    if (c == ' ' || c == '\t') continue;
    reader.lastStart = at;
    reader.at = at + 1;
    return kUpperCase[c];
  }
  reader.at = reader.lastStart = reader.end;
  return kEnd;
}

inline void GiveBack(StrokeReader& reader) { reader.at = reader.lastStart; }

inline bool IsLetter(int c) { return c >= 'A' && c <= 'Z'; }
inline bool IsDigit(int c) { return static_cast<unsigned>(c - '0') <= 9; }

[[noreturn]] [[gnu::cold]] void FailAt(const StrokeReader& reader, const char* why) {
  const auto at = static_cast<std::size_t>(reader.lastStart - reader.text.data());
  Fail(kBadRequest,
       "stroke string at character " + std::to_string(at + 1) + " " + TextWindow(reader.text, at) + ": " + why);
}

// A number whose first character `c` has already been fetched. Up to four digits; a fifth is
// accepted only as the last thing in the string.
inline std::int32_t ReadNumber(StrokeReader& reader, int c) {
  bool negative = false;
  while (c == '+' || c == '-') [[unlikely]] {
      if (c == '-') negative = !negative;
      c = Fetch(reader);
    }
  std::int32_t value = 0;
  int digits = 0;
  while (IsDigit(c)) {
    value = value * 10 + (c - '0');
    if (++digits == 5) [[unlikely]] {
      if (Fetch(reader) != kEnd) FailAt(reader, "a number goes on after its fifth digit");
      return negative ? -value : value;
    }
    c = Fetch(reader);
  }
  if (c != kEnd && c != ';') GiveBack(reader);
  return negative ? -value : value;
}

// The number after U ... H, C and S: none when the string ends or a letter follows.
inline std::optional<std::int32_t> ReadOptionalNumber(StrokeReader& reader) {
  const int c = Fetch(reader);
  if (c == kEnd) return std::nullopt;
  if (IsLetter(c)) {
    GiveBack(reader);
    return std::nullopt;
  }
  return ReadNumber(reader, c);
}

// The two numbers of M and P around their comma.
struct NumberPair {
  std::int32_t first;
  std::int32_t second;
};

NumberPair ReadNumberPair(StrokeReader& reader, int first, char command) {
  const std::int32_t a = ReadNumber(reader, first);
  if (Fetch(reader) != ',') FailAt(reader, command == 'M' ? "M without its comma" : "P without its comma");
  const int c = Fetch(reader);
  if (c == kEnd) FailAt(reader, command == 'M' ? "M without its second number" : "P without its second number");
  return {a, ReadNumber(reader, c)};
}

std::int64_t Scaled(const StrokeState& state, std::int64_t units) {
  return state.scale == 0 ? units : units * state.scale / 4;
}

// Points beyond the 16-bit range are held at its edge: the cursor stays a valid signed 16-bit
// position, and a stroke toward such a point is drawn to the edge point.
std::int16_t ClampCoordinate(std::int64_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
}

struct Prefixes {
  bool blank = false;
  bool returnAfter = false;
};

void Move(Surface& surface, Prefixes& prefixes, std::int64_t targetX, std::int64_t targetY) {
  const std::int16_t x = ClampCoordinate(targetX);
  const std::int16_t y = ClampCoordinate(targetY);
  if (!prefixes.blank) TraceSolidSegment(surface, x, y, surface.pen.x, surface.pen.y);
  if (!prefixes.returnAfter) {
    surface.pen.x = x;
    surface.pen.y = y;
  }
  prefixes = {};
}

struct Direction {
  char letter;
  int dx;
  int dy;
};
constexpr Direction kDirections[] = {
    {'U', 0, -1}, {'D', 0, 1}, {'L', -1, 0}, {'R', 1, 0}, {'E', 1, -1}, {'F', 1, 1}, {'G', -1, 1}, {'H', -1, -1},
};

// What a fetched character starts: one of the eight directions (its index in kDirections), one of
// the other commands, or nothing. One look-up replaces a chain of comparisons, most of which would
// be mispredicted in a string that changes direction every few characters.
enum CommandKind : std::uint8_t { kMoveTo = 8, kBlank, kNoDraw, kColour, kScale, kPaint, kNotACommand };

constexpr std::array<std::uint8_t, 256> MakeCommandTable() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotACommand);
  for (std::size_t i = 0; i < std::size(kDirections); ++i) {
    table[static_cast<unsigned char>(kDirections[i].letter)] = static_cast<std::uint8_t>(i);
  }
  table['M'] = kMoveTo;
  table['B'] = kBlank;
  table['N'] = kNoDraw;
  table['C'] = kColour;
  table['S'] = kScale;
  table['P'] = kPaint;
  return table;
}
constexpr std::array<std::uint8_t, 256> kCommandTable = MakeCommandTable();

// One pending row stretch of the fill: columns left ... right of row y, reached going `step`
// (-1 up, +1 down) from the row it came from.
struct Stretch {
  std::int16_t left;
  std::int16_t right;
  std::int16_t y;
  std::int8_t step;
};

class FillWork {
 public:
  explicit FillWork(std::size_t limit) : limit_(limit) {}

  void Add(int left, int right, int y, int step) {
    if (y < 0 || y >= kScreenHeight || left > right) return;
    if (pending_.size() >= limit_) {
      Fail(kFillOverflow, "area fill: more than " + std::to_string(limit_) + " row stretches pending");
    }
    pending_.push_back({static_cast<std::int16_t>(left), static_cast<std::int16_t>(right), static_cast<std::int16_t>(y),
                        static_cast<std::int8_t>(step)});
  }
  bool Empty() const { return pending_.empty(); }
  Stretch Take() {
    const Stretch s = pending_.back();
    pending_.pop_back();
    return s;
  }

 private:
  std::size_t limit_;
  std::vector<Stretch> pending_;
};

// Paints columns left ... right of row y; true when at least one of them was not `fill` before.
// `work` grows by the pixels looked at and painted.
bool PaintRun(Surface& surface, int left, int right, int y, std::uint8_t fill, std::uint64_t& work) {
  bool changed = false;
  int x = left;
  for (; x <= right && !changed; ++x) changed = GetPixel(surface, x, y) != fill;
  work += static_cast<std::uint64_t>(x - left);
  if (changed) {
    FillRun(surface, left, right, y, fill);
    work += static_cast<std::uint64_t>(right - left + 1);
  }
  return changed;
}

[[noreturn]] void FailPastWorkLimit(const StrokeState& state) {
  Fail(kBadRequest, "more than " + std::to_string(state.workLimit) + " steps of drawing work");
}

}  // namespace

void ResetStrokeState(StrokeState& state) { state.scale = 0; }

void AttachStrokeState(Surface& surface, StrokeState& state) {
  surface.hooks.resetStrokeState = [&state] { ResetStrokeState(state); };
}

StrokeStateScope::StrokeStateScope(Surface& surface, StrokeState& state)
    : surface_(surface), saved_(surface.hooks.resetStrokeState) {
  AttachStrokeState(surface, state);
}

StrokeStateScope::~StrokeStateScope() { surface_.hooks.resetStrokeState = saved_; }

void FillRegion(Surface& surface, StrokeState& state, int fillColour, int borderColour) {
  if (!IsGraphicsMode(surface.mode)) Fail(kBadRequest, "area fill in text mode");
  SetDrawingColour(surface, fillColour);
  const std::uint8_t fill = surface.pen.colour;
  const std::uint8_t border = ClampColour(surface.mode, borderColour);
  const int startX = surface.pen.x;
  const int startY = surface.pen.y;
  if (!OnScreen(startX, startY) || GetPixel(surface, startX, startY) == border) return;

  const auto open = [&](int x, int y) {
    if (++state.work > state.workLimit) FailPastWorkLimit(state);
    return GetPixel(surface, x, y) != border;
  };
  FillWork work(state.fillWorkLimit);

  int left = startX;
  int right = startX;
  while (left > 0 && open(left - 1, startY)) --left;
  while (right < kScreenWidth - 1 && open(right + 1, startY)) ++right;
  PaintRun(surface, left, right, startY, fill, state.work);
  work.Add(left, right, startY - 1, -1);
  work.Add(left, right, startY + 1, 1);

  while (!work.Empty()) {
    if (state.work > state.workLimit) FailPastWorkLimit(state);
    const Stretch s = work.Take();
    const int y = s.y;
    int x = s.left;
    while (x <= s.right) {
      if (!open(x, y)) {
        ++x;
        continue;
      }
      int runLeft = x;
      while (runLeft > 0 && open(runLeft - 1, y)) --runLeft;
      int runRight = x;
      while (runRight < kScreenWidth - 1 && open(runRight + 1, y)) ++runRight;
      // A run that was all fill colour already carries nothing on. When the fill and border
      // colours differ, painted pixels stay open, and this is what makes such a fill end: every
      // stretch added is paid for by at least one pixel changed for good.
      if (PaintRun(surface, runLeft, runRight, y, fill, state.work)) {
        work.Add(runLeft, runRight, y + s.step, s.step);
        // The row it came from was covered over the stretch and one pixel either side (the
        // stretch's neighbours there are border or already painted).
        if (runLeft <= s.left - 2) work.Add(runLeft, s.left - 2, y - s.step, -s.step);
        if (runRight >= s.right + 2) work.Add(s.right + 2, runRight, y - s.step, -s.step);
      }
      x = runRight + 2;
    }
  }
}

// DrawText starts every cell with "bm" + " x" + ", y" (x and y from 0 on). Taken at the start of a
// string, with at most four digits each and neither a digit nor a blank, tab or ';' right after
// y's digits (any of which the general reading would treat differently), that is a blank move to
// (x, y) and nothing else; this reads it in one pass. False, reading nothing, for anything else.
bool ReadCellStart(StrokeReader& reader, Surface& surface) {
  const char* at = reader.at;
  const auto remaining = [&] { return reader.end - at; };
  if (remaining() < 7 || (at[0] | 0x20) != 'b' || (at[1] | 0x20) != 'm' || at[2] != ' ') return false;
  at += 3;
  const auto readDigits = [&](std::int32_t& value) {
    value = 0;
    int digits = 0;
    // A fifth digit already rules the shortcut out; stopping there keeps the value small.
    for (; at != reader.end && IsDigit(*at) && digits < 5; ++at, ++digits) value = value * 10 + (*at - '0');
    return digits >= 1 && digits <= 4;
  };
  std::int32_t x = 0;
  std::int32_t y = 0;
  if (!readDigits(x) || remaining() < 3 || at[0] != ',' || at[1] != ' ') return false;
  at += 2;
  if (!readDigits(y)) return false;
  if (at != reader.end && (*at == ' ' || *at == '\t' || *at == ';')) return false;
  surface.pen.x = static_cast<std::int16_t>(x);
  surface.pen.y = static_cast<std::int16_t>(y);
  reader.at = reader.lastStart = at;
  return true;
}

bool MayFill(std::string_view strokes) { return strokes.find_first_of("Pp") != std::string_view::npos; }

constexpr std::uint32_t kInterruptCheckCommands = 4096;

void DrawStrokes(Surface& surface, StrokeState& state, std::string_view strokes) {
  if (!IsGraphicsMode(surface.mode)) Fail(kBadRequest, "stroke string run in text mode");
  StrokeReader reader{strokes};
  Prefixes prefixes;
  ReadCellStart(reader, surface);
  for (std::uint32_t commands = 1;; ++commands) {
    // A string of any length may come from a glyph file; every command is cheap, so a check every
    // 4096 of them costs nothing and leaves milliseconds between two.
    if (commands % kInterruptCheckCommands == 0 && surface.hooks.interruptCheck) surface.hooks.interruptCheck();
    const int command = Fetch(reader);
    if (command == kEnd) return;
    if (++state.work > state.workLimit) FailPastWorkLimit(state);
    const std::uint8_t kind = kCommandTable[static_cast<std::size_t>(command)];
    if (kind < std::size(kDirections)) {
      const Direction& d = kDirections[kind];
      const std::int64_t n = ReadOptionalNumber(reader).value_or(1);
      Move(surface, prefixes, surface.pen.x + Scaled(state, d.dx * n), surface.pen.y + Scaled(state, d.dy * n));
      continue;
    }
    switch (kind) {
      case kMoveTo: {
        const int first = Fetch(reader);
        if (first == kEnd) FailAt(reader, "M at the end of the string");
        const NumberPair p = ReadNumberPair(reader, first, 'M');
        if (first == '+' || first == '-') {
          Move(surface, prefixes, surface.pen.x + Scaled(state, p.first), surface.pen.y + Scaled(state, p.second));
        } else {
          Move(surface, prefixes, p.first, p.second);
        }
        break;
      }
      case kBlank:
        prefixes.blank = true;
        break;
      case kNoDraw:
        prefixes.returnAfter = true;
        break;
      case kColour: {
        const auto n = ReadOptionalNumber(reader);
        if (!n) FailAt(reader, "C without a number");
        SetDrawingColour(surface, *n);
        break;
      }
      case kScale: {
        const auto n = ReadOptionalNumber(reader);
        if (!n) FailAt(reader, "S without a number");
        if (*n < 1 || *n > 255) FailAt(reader, "S outside 1 ... 255");
        state.scale = static_cast<std::uint8_t>(*n);
        break;
      }
      case kPaint: {
        const int first = Fetch(reader);
        if (first == kEnd) FailAt(reader, "P at the end of the string");
        const NumberPair p = ReadNumberPair(reader, first, 'P');
        FillRegion(surface, state, p.first, p.second);
        break;
      }
      default:
        FailAt(reader, "not a command letter");
    }
  }
}

}  // namespace vorn
