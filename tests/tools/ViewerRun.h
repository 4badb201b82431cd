// The viewer run in-process on the headless platform: what the tools' output is compared with.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display/Surface.h"
#include "platform/headless/HeadlessPlatform.h"
#include "viewer/Flow.h"

namespace vorn::test {

// The shown page when the key script `keys` is used up, on the game in `game`.
inline PageColours ShownPageAfterKeys(const std::filesystem::path& game, const std::string& keys) {
  std::vector<ScriptStep> script;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(keys, script, error)) << error;
  Surface surface;
  HeadlessPlatform platform(surface, std::move(script));
  PageColours shown{};
  platform.onScriptDone = [&shown](const Surface& now) { ShownPageColours(now, shown); };
  RunViewer(surface, platform, platform, game);
  return shown;
}

}  // namespace vorn::test
