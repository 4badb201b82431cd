#include "viewer/TitleScreens.h"

namespace vorn {
void ShowTitleScreen(Viewer&) {}
std::string ShowModeChoiceScreen(Viewer& viewer) { viewer.state.room = 1; return "\x1b"; }
}  // namespace vorn
