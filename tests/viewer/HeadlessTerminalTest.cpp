// The terminal hooks of the Text80 screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/terminal/Terminal.h"

namespace vorn {
namespace {

// unique_ptr calls this only for a non-null pointer, so a failed tmpfile never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string Contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  // `c` is an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(Terminal, WritesLinesAndClearsOnlyATerminal) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
  ASSERT_TRUE(file);
  Surface surface;
  Terminal terminal{.stream = file.get()};
  AttachTerminal(surface, terminal);
  ClearScreen(surface);  // not a terminal: nothing is written
  PrintLine(surface, "");
  PrintLine(surface, "Thanks");
  // Set after attaching and still obeyed, so the hooks read the caller's Terminal, which must
  // outlive their use.
  terminal.muted = true;
  PrintLine(surface, "dropped");
  ClearScreen(surface);
  EXPECT_EQ(Contents(file.get()), "\nThanks\n");
}

}  // namespace
}  // namespace vorn
