// pack's building half: the five game files made from a source folder, in memory.
#pragma once

#include <filesystem>
#include <vector>

#include "tools/files/Commit.h"

namespace vorn {

// Reads and checks the source folder (rooms, tiles, title, glyphs, kept.txt) as pack does and
// returns the five game files, writing nothing. Failures as pack's (`FILE:LINE:COLUMN: why`).
std::vector<CommitFile> BuildGameFromSource(const std::filesystem::path& source);

}  // namespace vorn
