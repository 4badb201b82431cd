#include "platform/terminal/Terminal.h"

#include <unistd.h>

#include <string_view>

namespace vorn {
namespace {

// Cursor home, then erase the whole screen: what DOS's clear left, the prompt at the top. The
// scroll-back is kept (the user may want what was there before the viewer started).
constexpr std::string_view kClearSequence = "\x1b[H\x1b[2J";

void WriteLine(const Terminal& terminal, std::string_view text) {
  if (terminal.muted || terminal.stream == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), terminal.stream);
  std::fputc('\n', terminal.stream);
  std::fflush(terminal.stream);
}

void ClearTerminal(const Terminal& terminal) {
  if (terminal.muted || !terminal.clearsScreen || terminal.stream == nullptr) return;
  if (::isatty(::fileno(terminal.stream)) != 1) return;
  std::fwrite(kClearSequence.data(), 1, kClearSequence.size(), terminal.stream);
  std::fflush(terminal.stream);
}

}  // namespace

void AttachTerminal(Surface& surface, Terminal& terminal) {
  surface.hooks.terminalLine = [&terminal](std::string_view text) { WriteLine(terminal, text); };
  surface.hooks.clearTerminal = [&terminal] { ClearTerminal(terminal); };
}

}  // namespace vorn
