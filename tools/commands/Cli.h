// The command line of vornlens-tool. CLI11 is kept to Cli.cpp alone: it is slow to compile.
#pragma once

namespace vorn {

// Parses the arguments, runs the subcommand and returns the exit status: 2 with a one-line message
// on standard error for bad arguments.
int RunToolCommandLine(int argc, char** argv);

}  // namespace vorn
