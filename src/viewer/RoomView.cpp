#include "viewer/RoomView.h"

namespace vorn {
void PrepareRoomView(Viewer&, std::string_view) {}
RoomGrid ReadRoom(FileTable&, int) { return {}; }
void DrawRoom(Viewer&) {}
}  // namespace vorn
