// kept.txt: the kept bytes of any game file survive their text, so that pack builds the file back.
#include <gtest/gtest.h>

#include <random>

#include "data/GameCodec.h"
#include "support/TestSupport.h"
#include "tools/formats/Kept.h"

namespace vorn {
namespace {

TEST(KeptTest, KeptTextRebuildsGeneratedFiles) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(11);
  const auto bytes = [&](std::size_t count) { return test::RandomBytes(random, count); };
  std::string glyphs = " r2 ,\"a,b\"\n\r\n";
  // Two items stand in the first line, and 24 more make the 26 letters. The text after the 0x1A
  // byte has to survive as well.
  for (int i = 2; i < 26; ++i) glyphs += "u4\r\n";
  glyphs += "\x1atail";
  const std::vector<std::pair<GameFileKind, std::vector<std::uint8_t>>> cases{
      {GameFileKind::Rooms, bytes(10043)},
      {GameFileKind::Rooms, bytes(3)},
      {GameFileKind::EgaTiles, test::MemoryImageBytes(0x2345, 0x10, bytes(20 * 138 + 5))},
      {GameFileKind::CgaTiles, test::MemoryImageBytes(0, 0, bytes(100))},
      {GameFileKind::Title, test::MemoryImageBytes(0xB800, 100, bytes(9000))},
      {GameFileKind::Glyphs, std::vector<std::uint8_t>(glyphs.begin(), glyphs.end())},
  };
  for (const auto& [kind, file] : cases) {
    GameContents contents;
    DecodeGameFile(kind, file, contents, "file");
    const std::string name(FindGameFileLayout(kind).name);
    Kept kept;
    kept.files[name] = DeriveKept(kind, file, contents);
    // The kept bytes go through their text form, and the file is rebuilt from what was parsed
    // back. Something lost in rendering or parsing therefore shows in the comparisons below.
    const Kept reread = ParseKept(SplitSourceText("kept.txt", RenderKept(kept)));
    EXPECT_EQ(KeptFor(reread, name), kept.files[name]) << name;
    // Contents and kept bytes together must give the exact file, even for a rooms file of 3 bytes
    // that holds no whole room.
    EXPECT_EQ(BuildGameFile(kind, contents, KeptFor(reread, name)).bytes, file) << name;
  }
}

}  // namespace
}  // namespace vorn
