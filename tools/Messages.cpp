/*
 * Raises usage errors as failures and prints failures to standard error.
 */
#include <iostream>

#include "display/Failure.h"
#include "tools/Commands.h"

namespace vorn {

void FailUsage(std::string_view subcommand, const std::string& why) {
  Fail(kUsageError, subcommand.empty() ? why : std::string(subcommand) + ": " + why);
}

void ReportFailure(const Failure& failure) {
  // Usage errors carry the tool's name; other failures show their code instead.
  if (failure.code() == kUsageError) {
    std::cerr << "vornlens-tool: " << failure.what() << "\n";
  } else {
    std::cerr << "failure " << failure.code() << ": " << failure.what() << "\n";
  }
}

}  // namespace vorn
