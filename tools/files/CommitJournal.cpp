/*
 * Finds the journal with lstat, which doesn't follow links, so even a dangling link under its name
 * counts.
 */
#include "tools/files/CommitJournal.h"

#include <sys/stat.h>

#include <string>

namespace vorn {

bool HasUnfinishedCommit(const std::filesystem::path& directory) {
  const std::filesystem::path journal = directory / std::string(kCommitJournalName);
  struct stat info {};
  return ::lstat(journal.c_str(), &info) == 0;
}

}  // namespace vorn
