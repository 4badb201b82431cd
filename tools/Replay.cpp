#include "tools/Commands.h"

namespace vorn {
int RunReplay(const ReplayOptions&) { return 0; }
}  // namespace vorn
