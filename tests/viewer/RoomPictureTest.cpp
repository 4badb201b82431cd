#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"
#include "viewer/Flow.h"
#include "viewer/RoomFixture.h"

namespace vorn::test {
namespace {

// Whole room pictures as the room loop shows them (grid, markers, caption, panel) with the fixture
// game: every tile code, both overlays, the caption of room 18 and the three markers of room 25.
struct PictureCase {
  const char* golden;
  DisplayMode mode;
  ViewerState state;
};
const PictureCase kPictures[] = {
    {"room-ega-18-switches-on", DisplayMode::Ega16, {18, 1, 1}},
    {"room-ega-25", DisplayMode::Ega16, {25, 0, 0}},
    {"room-cga-18", DisplayMode::Cga4, {18, 0, 0}},
    {"room-cga-7-switches-on", DisplayMode::Cga4, {7, 1, 1}},
};

TEST(RoomPicture, MatchesTheReferencePictures) {
  ScratchDir dir;
  RoomFile rooms;
  for (int room = 1; room <= kRoomCount; ++room) rooms.rooms[room] = SampleGrid();
  WriteFixtureGame(dir.path(), rooms);
  for (const PictureCase& c : kPictures) {
    SCOPED_TRACE(c.golden);
    RoomRig rig(dir.path(), c.mode);
    rig.viewer.state = c.state;
    DrawRoomPicture(rig.viewer);
    PageColours shown;
    ShownPageColours(rig.surface, shown);
    ExpectMatchesGolden(shown, c.golden);
  }
}

}  // namespace
}  // namespace vorn::test
