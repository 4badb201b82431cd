#include "tools/Commands.h"

namespace vorn {
int RunExport(const ExportOptions&) { return 0; }
}  // namespace vorn
