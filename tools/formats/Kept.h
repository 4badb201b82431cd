// kept.txt: the kept bytes of the game files (data/GameCodec.h) as the text of the source folder,
// so that unpack followed by pack gives the same bytes.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "data/GameCodec.h"
#include "tools/formats/SourceText.h"

namespace vorn {

// The kept bytes of the game files, by name, as kept.txt holds them.
struct Kept {
  std::map<std::string, KeptBytes, std::less<>> files;  // by game file name
};
const KeptBytes& KeptFor(const Kept& kept, std::string_view name);

// Fails with code 5 naming the line and column of what is wrong.
Kept ParseKept(const SourceText& source);
std::string RenderKept(const Kept& kept);

}  // namespace vorn
