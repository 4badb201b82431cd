#include <iostream>

#include "display/Failure.h"
#include "tools/commands/Commands.h"

namespace vorn {

void FailUsage(std::string_view subcommand, const std::string& why) {
  Fail(kUsageError, subcommand.empty() ? why : std::string(subcommand) + ": " + why);
}

void ReportFailure(const Failure& failure) {
  // The message holds outside text (file names, attribute values) that may hold anything.
  const std::string shown = PrintableText(failure.what(), kLongestMessage);
  if (failure.code() == kUsageError) {
    std::cerr << "vornlens-tool: " << shown << "\n";
  } else {
    std::cerr << "failure " << failure.code() << ": " << shown << "\n";
  }
}

}  // namespace vorn
