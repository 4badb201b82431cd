// Share links on the desktop: the payload of data/ShareLink.h deflated with zlib (raw deflate, as
// the page's CompressionStream('deflate-raw') writes it) and inflated into a buffer bounded by the
// largest payload the format allows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/ShareLink.h"

namespace vorn {

std::vector<std::uint8_t> DeflateRaw(std::span<const std::uint8_t> bytes);
// Fails with code 5 ("link: ...") for damaged data, data cut short, bytes after its end, or more
// than kLargestSharePayload bytes of output (a deflate bomb is stopped there).
std::vector<std::uint8_t> InflateSharePayload(std::span<const std::uint8_t> compressed);

// The five files of a game folder, found as the viewer finds them (any case of letters); a folder
// left unfinished by a cut-short pack is refused.
GameFileBytes ReadGameFileBytes(const std::filesystem::path& folder);

// The link from `base` to `edited` for the page at `page`; `onlyRoom` as DiffGames takes it.
std::string MakeShareLink(const GameFileBytes& base, const GameFileBytes& edited, std::string_view page,
                          int onlyRoom = 0);
// The edited game a link makes of `base`.
GameFileBytes OpenShareLink(std::string_view link, const GameFileBytes& base);

// The page address links name by default: the build's web address with the page's file name.
std::string DefaultSharePage();

}  // namespace vorn
