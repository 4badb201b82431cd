// vornlens-tool replay: the viewer's whole flow on the headless platform, with the shown page
// written as an image when the key script is used up.
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/Terminal.h"
#include "tools/Commands.h"
#include "tools/ImageFile.h"
#include "viewer/Flow.h"

namespace vorn {
namespace {

// The page as the user saw it when the script ran out, with the mode that gives its colours.
struct ShownPage {
  PageColours colours{};
  DisplayMode mode = DisplayMode::Cga4;
};

}  // namespace

int RunReplay(const ReplayOptions& options) {
  std::vector<ScriptStep> script;
  std::string error;
  if (!ParseKeyScript(options.keys, script, error)) {
    std::cerr << "vornlens-tool replay: --keys: " << error << "\n";
    return 2;
  }

  Surface surface;
  // A tool run from a shell leaves the user's terminal as it was; the lines still go to stdout.
  Terminal terminal{.stream = stdout, .muted = false, .clearsScreen = false};
  AttachTerminal(surface, terminal);
  HeadlessPlatform platform(surface, std::move(script));

  // Captured inside the poll, written once the flow has ended: a fault of the image file is the
  // tool's, not the viewer's, and must not show the viewer's failure screen.
  std::unique_ptr<ShownPage> shown;
  platform.onScriptDone = [&](const Surface& now) {
    shown = std::make_unique<ShownPage>();
    ShownPageColours(now, shown->colours);
    shown->mode = now.mode;
    terminal.muted = true;
  };

  const int status = RunViewer(surface, platform, platform, options.game);
  surface.hooks = {};
  if (!shown) return status;
  // The run ended when the script did; what the flow does on its way out does not change that.
  WriteImage(options.out, PageImage(shown->colours), ModePalette(shown->mode), options.format);
  return 0;
}

}  // namespace vorn
