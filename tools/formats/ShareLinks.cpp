// vornlens-tool link BASE_DIR EDITED_DIR and vornlens-tool apply LINK BASE_DIR OUT_DIR.
#include "tools/formats/ShareLinks.h"

#include <zlib.h>

#include <iostream>

#include "data/Files.h"
#include "display/Failure.h"
#include "tools/commands/Commands.h"
#include "tools/files/Commit.h"
#include "tools/files/FileAccess.h"
#include "viewer/Viewer.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Links this long are cut by common chat services.
constexpr std::size_t kChatLinkLimit = 2000;

[[noreturn]] void Refuse(const std::string& why) { Fail(kBadRequest, "link: " + why); }

// A link read from standard input ("-"): a little above the longest a link can be.
constexpr std::uint64_t kLargestLinkText = kLargestLinkData + 64 * 1024;

std::string ReadLinkArgument(const std::string& argument) {
  if (argument != "-") return argument;
  std::string text;
  char buffer[4096];
  // The last, partly filled read sets the fail state but still has characters, hence the gcount
  // test. The size is checked after each chunk, so endless input is stopped.
  while (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(std::cin.gcount()));
    if (text.size() > kLargestLinkText) Refuse("standard input holds more than any link is long");
  }
  return text;
}

}  // namespace

std::vector<std::uint8_t> DeflateRaw(std::span<const std::uint8_t> bytes) {
  // The zeroed zalloc, zfree and opaque fields make zlib use its default allocator.
  z_stream stream{};
  // -15: raw deflate with the largest window; level 9 and memory level 9, since links are small.
  if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    Fail(kOutOfMemory, "link: cannot start deflating");
  }
  // The bytes go through in a single deflate call with Z_FINISH, which works because the buffer
  // has the size deflateBound gives for this input; a status other than Z_STREAM_END means the
  // stream was not finished.
  std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
  // The cast is for zlib's non-const input pointer; deflate does not write to its input.
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) Fail(kBadRequest, "link: deflating the changes failed");
  return out;
}

std::vector<std::uint8_t> InflateSharePayload(std::span<const std::uint8_t> compressed) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) Fail(kOutOfMemory, "link: cannot start inflating");
  // One byte more than the largest payload: output that reaches it is refused without reading on.
  std::vector<std::uint8_t> out(kLargestSharePayload + 1);
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&stream, Z_FINISH);
  const std::size_t produced = stream.total_out;
  const std::size_t left = stream.avail_in;
  inflateEnd(&stream);
  // This test comes before those of the status because a full buffer can also give Z_BUF_ERROR,
  // which would be reported as a link cut short.
  if (produced > kLargestSharePayload) {
    Refuse("its data unpacks to more than " + std::to_string(kLargestSharePayload) +
           " bytes, more than any link holds");
  }
  if (status == Z_STREAM_END && left > 0) Refuse("bytes follow the end of its compressed data: the link was changed");
  // Output space was left at this point, so Z_BUF_ERROR means that the input ran out before the
  // end of the stream.
  if (status == Z_BUF_ERROR || (status == Z_OK && left == 0)) {
    Refuse("its compressed data stops short: the link was cut short");
  }
  if (status != Z_STREAM_END) Refuse("its compressed data is damaged: the link was changed on the way");
  out.resize(produced);
  return out;
}

// The shared lock is taken before the check for an unfinished pack and held through all the reads.
// Each file goes to the slot of its kind, whatever its place in the table.
GameFileBytes ReadGameFileBytes(const fs::path& folder) {
  const FolderLock reading(folder, FolderLock::Kind::Shared);
  RefuseUnfinishedPack(folder);
  GameFileBytes game;
  for (const GameFileLayout& layout : GameFileTable) {
    game[static_cast<std::size_t>(layout.kind)] = ReadFileBytes(FindDataFile(folder, layout.name));
  }
  return game;
}

// The changes are found, encoded, deflated and then put into the link text; OpenShareLink undoes
// these steps in reverse order.
std::string MakeShareLink(const GameFileBytes& base, const GameFileBytes& edited, std::string_view page, int onlyRoom) {
  return WriteShareLink(page, DeflateRaw(EncodeSharePayload(DiffGames(base, edited, onlyRoom))));
}

GameFileBytes OpenShareLink(std::string_view link, const GameFileBytes& base) {
  const std::vector<std::uint8_t> compressed = ReadShareLinkData(link);
  return ApplySharePayload(DecodeSharePayload(InflateSharePayload(compressed)), base);
}

// An address that ends in .html is taken as it is; site and site/ both become site/index.html.
std::string DefaultSharePage() {
  std::string page(WebAddress());
  if (page.ends_with(".html")) return page;
  if (!page.ends_with("/")) page += "/";
  return page + "index.html";
}

// Only the link goes to standard output; the warning about its length goes to standard error, so
// the output can be piped. A long link is still a success.
int RunLink(const LinkOptions& options) {
  const GameFileBytes base = ReadGameFileBytes(options.base);
  const GameFileBytes edited = ReadGameFileBytes(options.edited);
  const std::string link =
      MakeShareLink(base, edited, options.page.empty() ? DefaultSharePage() : options.page, options.room);
  std::cout << link << "\n";
  // The hint about --room is left out when a room was already chosen, since 0 stands for the whole
  // game.
  if (link.size() > kChatLinkLimit) {
    std::cerr << "vornlens-tool: link: the link is " << link.size() << " characters long; chat services often cut "
              << "links past " << kChatLinkLimit << (options.room == 0 ? " (--room N shares one room)" : "") << "\n";
  }
  return 0;
}

int RunApply(const ApplyOptions& options) {
  // The link is opened against the base before the output folder is made, so a bad link or base
  // leaves no new folder behind.
  const std::string link = ReadLinkArgument(options.link);
  const GameFileBytes base = ReadGameFileBytes(options.base);
  const GameFileBytes edited = OpenShareLink(link, base);
  std::vector<CommitFile> files;
  for (const GameFileLayout& layout : GameFileTable) {
    files.push_back({std::string(layout.name), edited[static_cast<std::size_t>(layout.kind)]});
  }
  MakeFolder(options.out);
  CommitFiles(options.out, files);
  std::cout << "applied the link to " << options.base.string() << " into " << options.out.string() << "\n";
  return 0;
}

}  // namespace vorn
