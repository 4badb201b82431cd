/*
 * Passes the arguments to RunToolCommandLine, whose return value becomes the exit status.
 */
#include "tools/commands/Cli.h"

int main(int argc, char** argv) { return vorn::RunToolCommandLine(argc, argv); }
