#include "tools/Commands.h"

namespace vorn {
int RunPack(const PackOptions&) { return 0; }
}  // namespace vorn
