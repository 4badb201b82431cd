#include "viewer/RoomPanel.h"

namespace vorn {
void DrawRoomPanel(Viewer&) {}
}  // namespace vorn
