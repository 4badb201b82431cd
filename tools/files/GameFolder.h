// The folder a command reads a game from: a game folder read in place, or a source folder (one that
// holds rooms/, as unpack writes it) packed in memory with nothing written. Every command that
// reads a game (replay, export, draw, view) takes either.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "data/Files.h"
#include "tools/files/Commit.h"

namespace vorn {

struct GameFolder {
  std::filesystem::path folder;
  std::vector<CommitFile> files;  // the five files packed from a source folder; empty for a game folder
};

bool IsSourceFolder(const std::filesystem::path& folder);
// The folder holds one of the five game files (in any case of letters).
bool HoldsGameFile(const std::filesystem::path& folder);

// Packs a source folder (failing as pack fails, with the file, line and column), or checks a game
// folder (refused when a pack into it was cut short).
std::shared_ptr<const GameFolder> ReadGameFolder(const std::filesystem::path& folder);

// Points a file table at the game: its directory, and for a packed source the files in memory (the
// table holds on to the game).
void AttachGameFolder(FileTable& files, const std::shared_ptr<const GameFolder>& game);

}  // namespace vorn
