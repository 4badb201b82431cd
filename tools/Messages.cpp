#include <iostream>

#include "display/Failure.h"
#include "tools/Commands.h"

namespace vorn {

void ReportFailure(const Failure& failure) {
  // The message holds outside text (file names, attribute values) that may hold anything.
  std::cerr << "failure " << failure.code() << ": " << PrintableText(failure.what(), kLongestMessage) << "\n";
}

}  // namespace vorn
