// vornlens-tool's whole command line, in-process: the input is the arguments, split at NUL bytes,
// run in a scratch folder that holds a source folder "src" and its game "game". Arguments that
// could name anything outside the scratch folder (holding '/' or "..") are dropped, so every path
// the tool is given lies inside it.
//
// What must hold: the exit status is 0, 1, 2 or a code of the failure table, and nothing escapes
// as an exception (an escape aborts, which the fuzzer reports).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "FuzzSupport.h"
#include "tools/commands/Cli.h"

namespace {

constexpr std::size_t kMaxArguments = 16;

// Run with -close_fd_mask, the fuzzer closes standard output and error; the tool's writes there
// must still succeed, or every run would end as a write failure.
bool OpenClosedStandardStreams() {
  for (const int fd : {1, 2}) {
    if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", O_WRONLY) != fd) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorn;
  static fuzz::ToolScratch scratch;
  static const bool entered = ::chdir(scratch.path().c_str()) == 0;
  static const bool streams = OpenClosedStandardStreams();
  if (!entered || !streams) fuzz::Violated("cannot set up the scratch folder");
  std::clearerr(stdout);
  std::clearerr(stderr);
  std::cout.clear();
  std::cerr.clear();

  std::vector<std::string> arguments{"vornlens-tool"};
  std::string current;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != 0) {
      current += static_cast<char>(data[i]);
      continue;
    }
    if (current.find('/') == std::string::npos && current.find("..") == std::string::npos) {
      arguments.push_back(current);
    }
    current.clear();
    if (arguments.size() > kMaxArguments) break;
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const int status = RunToolCommandLine(static_cast<int>(arguments.size()), argv.data());
  if (status != 0 && status != 1 && status != 2 && !IsKnownFailureCode(status)) {
    fuzz::Violated("exit status outside 0, 1, 2 and the failure table");
  }
  scratch.Reset();
  return 0;
}
