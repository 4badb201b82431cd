// vornlens-tool draw: stroke strings and stroke-font texts run in order on the drawing page of a
// fresh surface, the pen carrying from one to the next, and the page written as an image.
//
// Exit status: 0; 2 for a malformed text: argument (nothing is run or written); otherwise the
// failure code of the first failing argument, after the page as drawn up to it has been written.
// Without --game the letters have no glyphs: a text with letters (or the digit 5) fails with 5.
#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/Files.h"
#include "data/GameFiles.h"
#include "display/Failure.h"
#include "display/Surface.h"
#include "text/Font.h"
#include "text/Strokes.h"
#include "tools/commands/Commands.h"
#include "tools/files/GameFolder.h"
#include "tools/formats/ImageFile.h"
#include "viewer/Flow.h"

namespace vorn {
namespace {

constexpr std::string_view kTextPrefix = "text:";
constexpr int kGlyphFileNumber = 2;

struct TextItem {
  int x = 0;
  int y = 0;
  int colour = 0;
  std::string text;
};

// One argument: a stroke string, or a text when `text` is set.
struct DrawStep {
  std::string strokes;
  std::optional<TextItem> text;
};

// Takes a whole number and its comma off the front of `rest`.
bool TakeNumber(std::string_view& rest, int& value) {
  const std::size_t comma = rest.find(',');
  if (comma == std::string_view::npos || comma == 0) return false;
  const char* first = rest.data();
  const char* last = rest.data() + comma;
  const auto result = std::from_chars(first, last, value);
  if (result.ec != std::errc() || result.ptr != last) return false;
  rest.remove_prefix(comma + 1);
  return true;
}

std::optional<TextItem> ParseText(std::string_view argument) {
  std::string_view rest = argument.substr(kTextPrefix.size());
  TextItem item;
  if (!TakeNumber(rest, item.x) || !TakeNumber(rest, item.y) || !TakeNumber(rest, item.colour)) return std::nullopt;
  item.text = std::string(rest);  // the rest, commas included
  return item;
}

// Without a glyph file the letters (and 5, drawn with the letter s) have no glyphs; a text that
// needs them fails rather than leaving gaps the user takes for a fault of the glyphs.
void CheckGlyphsExist(const GlyphTable& glyphs, std::string_view text) {
  if (glyphs.hasLetters) return;
  std::string missing;
  for (const char c : text) {
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    const bool needsGame = (lower >= 'a' && lower <= 'z' && lower != 'q' && lower != 'z') || lower == '5';
    if (!needsGame || missing.find(lower) != std::string::npos) continue;
    missing += missing.empty() ? "" : ", ";
    missing += lower;
  }
  if (!missing.empty()) {
    Fail(kBadRequest, "no glyphs for " + missing + " without --game (the letters come from the game's vorn.dat)");
  }
}

}  // namespace

int RunDraw(const DrawOptions& options) {
  std::vector<DrawStep> steps;
  for (const std::string& argument : options.args) {
    DrawStep step;
    if (std::string_view(argument).starts_with(kTextPrefix)) {
      step.text = ParseText(argument);
      if (!step.text) {
        FailUsage("draw", "argument " + std::to_string(steps.size() + 1) + " " + TextWindow(argument, 0) +
                              ": malformed text item (expected text:X,Y,COLOUR,TEXT)");
      }
    } else {
      step.strokes = argument;
    }
    steps.push_back(std::move(step));
  }

  Surface surface;
  StrokeState state;
  AttachStrokeState(surface, state);
  GlyphTable glyphs;
  glyphs.hasLetters = false;
  FileTable files;

  int status = 0;
  std::optional<std::size_t> running;  // the argument being run, once the set-up is done
  try {
    SetUpDrawingMode(surface, options.mode);
    if (!options.game.empty()) {
      files.directory = options.game;
      if (IsSourceFolder(options.game)) AttachGameFolder(files, ReadGameFolder(options.game));
      OpenTextFile(files, GameFileName(GameFileKind::Glyphs), kGlyphFileNumber);
      ReadGlyphFile(files, kGlyphFileNumber, glyphs);
      glyphs.hasLetters = true;
    }
    for (std::size_t index = 0; index < steps.size(); ++index) {
      running = index;
      const DrawStep& step = steps[index];
      if (step.text) {
        CheckGlyphsExist(glyphs, step.text->text);
        DrawText(surface, state, glyphs, step.text->x, step.text->y, step.text->text, step.text->colour);
      } else {
        DrawStrokes(surface, state, step.strokes);
      }
    }
  } catch (const Failure& failure) {
    status = failure.code();
    ReportFailure(running ? Failure(failure.code(), "argument " + std::to_string(*running + 1) + ": " + failure.what())
                          : failure);
  }
  CloseAllFiles(files);

  PageColours page;
  DrawingPageColours(surface, page);
  WriteImage(options.out, PageImage(page), ModePalette(surface.mode), options.format);
  return status;
}

}  // namespace vorn
