#include "viewer/Flow.h"

#include "viewer/Viewer.h"

namespace vorn {
int RunViewer(Surface&, Keyboard&, Clock&, const std::filesystem::path&) { return 0; }
void DrawRoomPicture(Viewer&) {}
}  // namespace vorn
