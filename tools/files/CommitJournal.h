// The mark of an unfinished commit. vornlens-tool replaces a set of files in a folder (the five
// game files, a set of room pictures) as one step, and keeps a journal in the folder while it does:
// a folder that holds the journal may hold some old files and some new ones. Readers refuse such a
// folder and ask for pack to be run again, which finishes the business (the old files come back)
// before it writes anything.
#pragma once

#include <filesystem>
#include <string_view>

namespace vorn {

inline constexpr std::string_view kCommitJournalName = ".vornlens-commit";

// True when `directory` holds a journal (any kind of entry under its name counts: the folder is
// not to be trusted either way). Looks only; never writes.
bool HasUnfinishedCommit(const std::filesystem::path& directory);

}  // namespace vorn
