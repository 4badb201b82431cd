/*
 * Decides from the command line whether the viewer starts or the process ends with a printed
 * answer and an exit status.
 */
#include "platform/sdl/Arguments.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "data/GameFiles.h"

namespace vorn {
namespace {

std::string Usage() {
  return "Usage: vornlens [--help | --version]\n"
         "Shows the rooms of Bellomarti: start it in the game's directory\n(" +
         GameFileNameList() +
         "). It takes no arguments and writes nothing.\n"
         "Keys: any key leaves the title; 1 picks 16 colours, 2 four colours; in a room the arrow keys\n"
         "step through the rooms, 1 and 2 flip the switches; Esc leaves; Alt+Enter or F11 toggles full\n"
         "screen.\n"
         "To view another folder, start in a mode or a room, or follow a room set as you edit it:\n"
         "  vornlens-tool view [--mode ega|cga] [--room N] [--fullscreen] [--watch] [--title] [--captures DIR] DIR\n";
}

}  // namespace

std::optional<int> AnswerArguments(int argc, char** argv) {
  // argv[1] may be read only past this point; argc can even be 0.
  if (argc <= 1) return std::nullopt;
  const std::string_view first = argv[1];
  if (argc == 2 && (first == "--help" || first == "-h" || first == "--version")) {
    // The temporary string from Usage() lives until fputs returns, so its pointer stays valid.
    std::fputs(first == "--version" ? "vornlens " VORN_VERSION "\n" : Usage().c_str(), stdout);
    // Flushing brings out errors of buffered output, such as a full disk, as status 1.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  // Also reached by "--help" followed by a second argument.
  std::fprintf(stderr, "vornlens: unexpected argument \"%s\"\n%s", argv[1], Usage().c_str());
  return 2;
}

}  // namespace vorn
