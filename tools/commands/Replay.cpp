// vornlens-tool replay: the viewer's whole flow on the headless platform, with the screen written
// as an image when the key script is used up, or when the flow ends first on its exit or failure
// screen.
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/Failure.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/terminal/Terminal.h"
#include "tools/commands/Commands.h"
#include "tools/files/GameFolder.h"
#include "tools/formats/ImageFile.h"
#include "viewer/Flow.h"

namespace vorn {

int RunReplay(const ReplayOptions& options) {
  std::vector<ScriptStep> script;
  std::string error;
  if (!ParseKeyScript(options.keys, script, error)) FailUsage("replay", "--keys: " + error);

  Surface surface;
  // A tool run from a shell leaves the user's terminal as it was; the lines still go to stdout.
  // With the picture on standard output, the lines go to standard error.
  Terminal terminal{.stream = options.out == kStandardStream ? stderr : stdout, .muted = false, .clearsScreen = false};
  AttachTerminal(surface, terminal);
  HeadlessPlatform platform(surface, std::move(script));

  // Captured inside the poll, written once the flow has ended: a fault of the image file is the
  // tool's, not the viewer's, and must not show the viewer's failure screen.
  std::unique_ptr<ScreenImage> shown;
  platform.onScriptDone = [&](const Surface& now) {
    shown = std::make_unique<ScreenImage>(CaptureScreen(now));
    terminal.muted = true;
  };

  // A source folder is packed first: a source that does not pack is the tool's failure.
  FileTable files;
  if (IsSourceFolder(options.game)) AttachGameFolder(files, ReadGameFolder(options.game));
  // The failure screen shows only the code; the line on standard error says what and where.
  FlowHooks hooks;
  hooks.failed = [](const Failure& failure) { ReportFailure(failure); };
  hooks.openData = files.openData;
  int status = RunViewer(surface, platform, platform, options.game, hooks);
  surface.hooks = {};
  // The run ended when the script did; what the flow does on its way out does not change that.
  if (shown) {
    status = 0;
  } else {
    shown = std::make_unique<ScreenImage>(CaptureScreen(surface));
  }
  WriteImage(options.out, shown->image, ModePalette(shown->paletteMode), options.format);
  return status;
}

}  // namespace vorn
