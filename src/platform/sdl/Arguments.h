// The viewer's command line. It runs with no arguments, in the game's directory; `--help` prints
// a short usage, `--version` the version, and everything else is refused with the usage.
#pragma once

#include <optional>

namespace vorn {

// nullopt when the viewer is to run; else the exit status, after the usage or version was printed
// (0 for --help or --version on standard output, 2 for anything else on standard error).
std::optional<int> AnswerArguments(int argc, char** argv);

}  // namespace vorn
