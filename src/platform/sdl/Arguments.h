// The viewer's command line. It runs with no arguments, in the game's directory; `--help` prints
// a short usage and everything else is refused with it.
#pragma once

#include <optional>

namespace vorn {

// nullopt when the viewer is to run; else the exit status, after the usage was printed (0 for
// --help on standard output, 2 for anything else on standard error).
std::optional<int> AnswerArguments(int argc, char** argv);

}  // namespace vorn
