/*
 * Accepts the unpack options, does nothing with them and returns 0.
 */
#include "tools/Commands.h"

namespace vorn {
int RunUnpack(const UnpackOptions&) { return 0; }
}  // namespace vorn
