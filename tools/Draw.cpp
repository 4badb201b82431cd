#include "tools/Commands.h"

namespace vorn {
int RunDraw(const DrawOptions&) { return 0; }
}  // namespace vorn
