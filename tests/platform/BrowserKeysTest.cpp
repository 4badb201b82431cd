// The browser's key names as the key texts the screens read.
#include <gtest/gtest.h>

#include <string>

#include "platform/web/BrowserKeys.h"

namespace vorn {
namespace {

using namespace std::string_literals;

struct BrowserKeyCase {
  const char* key;
  bool ctrlOrMeta;
  std::string text;
};

class BrowserKeyText : public testing::TestWithParam<BrowserKeyCase> {};

TEST_P(BrowserKeyText, IsTheDesktopsKeyText) {
  const BrowserKeyCase& c = GetParam();
  EXPECT_EQ(KeyTextOfBrowserKey(c.key, c.ctrlOrMeta), c.text) << c.key;
}

// Scan codes from the PC's keyboard tables; the keypad's arrows (Num Lock off) are named as the
// grey arrows, its digits (Num Lock on) as digits.
INSTANTIATE_TEST_SUITE_P(
    Keys, BrowserKeyText,
    testing::Values(BrowserKeyCase{"ArrowUp", false, "\0\x48"s}, BrowserKeyCase{"ArrowLeft", false, "\0\x4B"s},
                    BrowserKeyCase{"ArrowRight", false, "\0\x4D"s}, BrowserKeyCase{"ArrowDown", false, "\0\x50"s},
                    BrowserKeyCase{"Home", false, "\0\x47"s}, BrowserKeyCase{"PageDown", false, "\0\x51"s},
                    BrowserKeyCase{"Delete", false, "\0\x53"s}, BrowserKeyCase{"F1", false, "\0\x3B"s},
                    BrowserKeyCase{"F10", false, "\0\x44"s}, BrowserKeyCase{"Escape", false, "\x1b"s},
                    BrowserKeyCase{"Enter", false, "\r"s}, BrowserKeyCase{"Backspace", false, "\b"s},
                    BrowserKeyCase{"Tab", false, "\t"s}, BrowserKeyCase{"1", false, "1"s},
                    BrowserKeyCase{"2", false, "2"s}, BrowserKeyCase{" ", false, " "s},
                    BrowserKeyCase{"A", false, "A"s}, BrowserKeyCase{"~", false, "~"s},
                    // Characters of code page 437's upper half, as typed.
                    BrowserKeyCase{"\u00e9", false, "\x82"s}, BrowserKeyCase{"\u00df", false, "\xe1"s},
                    BrowserKeyCase{"\u20ac", false, ""s},  // the euro sign: none
                    BrowserKeyCase{"\u00e9\u00e9", false, ""s},
                    // No PC code, or the browser's.
                    BrowserKeyCase{"F11", false, ""s}, BrowserKeyCase{"F12", false, ""s},
                    BrowserKeyCase{"Shift", false, ""s}, BrowserKeyCase{"Dead", false, ""s},
                    BrowserKeyCase{"Unidentified", false, ""s}, BrowserKeyCase{"", false, ""s},
                    BrowserKeyCase{"r", true, ""s}, BrowserKeyCase{"ArrowLeft", true, ""s}));

TEST(BrowserFullscreenKey, IsAltEnterOnly) {
  EXPECT_TRUE(IsBrowserFullscreenKey("Enter", true));
  EXPECT_FALSE(IsBrowserFullscreenKey("Enter", false));
  EXPECT_FALSE(IsBrowserFullscreenKey("F11", false));
  EXPECT_FALSE(IsBrowserFullscreenKey("a", true));
}

}  // namespace
}  // namespace vorn
