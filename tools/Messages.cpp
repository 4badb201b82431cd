#include <iostream>

#include "display/Failure.h"
#include "tools/Commands.h"

namespace vorn {

void ReportFailure(const Failure& failure) {
  std::cerr << "failure " << failure.code() << ": " << failure.what() << "\n";
}

}  // namespace vorn
