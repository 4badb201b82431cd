// A strip of text under the picture in the window: what the front end has to say about the picture
// (the cause of a failure, a picture kept while its source is broken), outside the 320 x 200 (or
// text screen) picture, which stays exactly as the program draws it, only fitted to the space above
// the strip. Drawn with the 8 x 16 shapes of code page 437, light yellow on black, so that it reads
// as the front end's words, not the program's.
//
// The strip's height does not depend on the text: three lines of cells `scale` times enlarged,
// with half a cell above and below, where `scale` is the largest whole factor up to 4 at which a
// 640 x 480 area fits the output (at least 1). A longer text is wrapped at blanks and cut after
// the third line with "...". A screenshot's reader (tests/e2e/compare_shot.py) works out the same
// height.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

inline constexpr int kNoticeLines = 3;

int NoticeScale(int outputWidth, int outputHeight);
int NoticeStripHeight(int outputWidth, int outputHeight);

// The text as the strip's lines of code page 437 characters, at most `columns` each (at least 1):
// UTF-8 is read (a dash, an ellipsis and a few letters have shapes of their own; other characters
// become "?"), control characters become blanks, lines break at blanks where they can.
std::vector<std::string> WrapNotice(std::string_view text, int columns);

// Draws the strip into rows [top, top + NoticeStripHeight) of an ARGB8888 canvas `width` pixels
// wide and `outputHeight` rows high: black, with `text` on it. Nothing is drawn outside the canvas.
void DrawNoticeStrip(std::string_view text, int width, int outputHeight, int top, std::uint32_t* canvas, int pitch);

}  // namespace vorn
