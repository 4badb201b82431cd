/*
 * Builds the texts that name the window's screen, room or failure. Titled puts the program name
 * and a dash before what it is given, and FailureText shortens a cause to fit a title line.
 * FailureNotice bypasses both, so its cause keeps its full length and its line breaks.
 */
#include "platform/sdl/WindowTitle.h"

namespace vorn {
namespace {

constexpr std::string_view kProgram = "Vornlens";
constexpr std::string_view kDash = " \u2014 ";  // an em dash between blanks
constexpr std::string_view kEllipsis = "\u2026";

std::string Titled(std::string_view where) { return std::string(kProgram) + std::string(kDash) + std::string(where); }

// "failure N: cause", the cause kept to one line of at most kLongestTitleCause bytes.
std::string FailureText(int code, std::string_view cause) {
  std::string line;
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would compare as negative and
  // turn into blanks.
  for (const char c : cause.substr(0, kLongestTitleCause)) {
    line += static_cast<unsigned char>(c) < ' ' || c == '\x7f' ? ' ' : c;
  }
  if (cause.size() > kLongestTitleCause) {
    // Not in the middle of a UTF-8 sequence: drop continuation bytes and the lead byte before them.
    while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) line.pop_back();
    // A whole multi-byte character that ends exactly at the cut is dropped too.
    if (!line.empty() && static_cast<unsigned char>(line.back()) >= 0xC0) line.pop_back();
    line += kEllipsis;
  }
  return "failure " + std::to_string(code) + (line.empty() ? "" : ": " + line);
}

}  // namespace

std::string ScreenTitle(FlowScreen screen) {
  switch (screen) {
    case FlowScreen::Title:
      return Titled("title");
    case FlowScreen::ModeChoice:
      return Titled("choose colours");
    case FlowScreen::Exit:
      return Titled("exit");
    case FlowScreen::Room:
    case FlowScreen::Failure:
      // Both get the bare program name.
      break;
  }
  return std::string(kProgram);
}

std::string RoomTitle(const ViewerState& state, DisplayMode mode) {
  std::string title = Titled("room " + std::to_string(state.room));
  title += kDash;
  title += mode == DisplayMode::Ega16 ? "16 colours" : "4 colours";
  title += kDash;
  // The two switches have opposite senses: with both 0 the title reads "hidden walls hidden,
  // walk-through walls shown".
  title += state.showHiddenWalls != 0 ? "hidden walls shown" : "hidden walls hidden";
  title += state.hideWalkThroughWalls != 0 ? ", walk-through walls hidden" : ", walk-through walls shown";
  return title;
}

std::string FailureTitle(int code, std::string_view cause) { return Titled(FailureText(code, cause)); }

std::string TitleWithFailure(const std::string& title, int code, std::string_view cause) {
  const std::string lead = std::string(kProgram) + std::string(kDash);
  // Strips the lead so the program name is not repeated: "Vornlens — room 3" gives "room 3". A
  // title without it is kept whole.
  const std::string_view where =
      title.starts_with(lead) ? std::string_view(title).substr(lead.size()) : std::string_view(title);
  return Titled(FailureText(code, cause)) + std::string(kDash) + "last good picture: " + std::string(where);
}

std::string FailureNotice(int code, std::string_view cause) {
  return "failure " + std::to_string(code) + (cause.empty() ? "" : ": " + std::string(cause));
}

}  // namespace vorn
