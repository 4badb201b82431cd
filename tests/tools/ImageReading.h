// Image files read back, for the tests of what the tools write: an indexed PNG (palette indices
// kept, the palette's colours ignored) or a P5 PGM (values kept), told apart by their first bytes.
// No tool reads these (pack reads PNG pictures by their colours, tools/formats/TileImages.h).
//
// Failures: 5 for a file that is neither an indexed PNG nor a P5 PGM with a largest value of 255
// or less, or a truncated one; 53 for a missing file, 75 for a directory, and the system's other
// errors as FailureCodeForErrno maps them.
#pragma once

#include <filesystem>

#include "tools/formats/ImageFile.h"

namespace vorn {

IndexedImage ReadImage(const std::filesystem::path& path);

}  // namespace vorn
