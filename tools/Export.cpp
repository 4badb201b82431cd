// vornlens-tool export: room pictures as image files, drawn by the viewer's own room loop step so
// that a file shows exactly what the viewer shows for that room and those switch states.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "data/Files.h"
#include "display/Failure.h"
#include "display/Surface.h"
#include "platform/headless/HeadlessPlatform.h"
#include "text/Font.h"
#include "text/Strokes.h"
#include "tools/Commands.h"
#include "tools/Commit.h"
#include "tools/ImageFile.h"
#include "viewer/Flow.h"
#include "viewer/RoomView.h"
#include "viewer/Viewer.h"

namespace vorn {
namespace {

// The atlas is the 25 room grids, without the panel, five to a row in room order.
constexpr int kAtlasColumns = 5;
constexpr int kGridWidth = kGridColumns * kCellSize;  // 256: x 51 ... 306
constexpr int kGridHeight = kGridRows * kCellSize;    // 192: y 0 ... 191

std::string Extension(ImageFormat format) { return format == ImageFormat::Png ? ".png" : ".pgm"; }

int ParseRoom(const std::string& text) {
  int room = 0;
  for (const char c : text) {
    if (c < '0' || c > '9' || room > kRoomCount) Fail(kBadRequest, "room \"" + text + "\" is not 1 ... 25 or all");
    room = room * 10 + (c - '0');
  }
  if (text.empty() || room < 1 || room > kRoomCount) Fail(kBadRequest, "room \"" + text + "\" is not 1 ... 25 or all");
  return room;
}

// The viewer as the flow has it after the mode choice: files open, glyphs read, mode set, tile
// sheet loaded and overlays built. The order of the steps is the flow's, so a game missing several
// files fails on the same one the viewer would.
class ExportSession {
 public:
  explicit ExportSession(const ExportOptions& options)
      : platform_(surface_, {}),
        viewer_(surface_, platform_, platform_, options.game) {
    AttachStrokeState(surface_, viewer_.strokes);
    OpenGameFiles(viewer_);
    PrepareRoomView(viewer_, SetUpRoomMode(viewer_, options.mode == ToolMode::Ega ? DisplayMode::Ega16 : DisplayMode::Cga4));
    viewer_.state.showHiddenWalls = options.showHiddenWalls ? 1 : 0;
    viewer_.state.hideWalkThroughWalls = options.hideWalkThroughWalls ? 1 : 0;
  }
  ExportSession(const ExportSession&) = delete;
  ExportSession& operator=(const ExportSession&) = delete;

  // The shown page once the room loop has drawn `room`.
  const PageColours& DrawRoomPage(int room) {
    viewer_.state.room = room;
    DrawRoomPicture(viewer_);
    ShownPageColours(surface_, page_);
    return page_;
  }

  std::span<const Rgb, 16> Palette() const { return ModePalette(surface_.mode); }

 private:
  Surface surface_;
  HeadlessPlatform platform_;
  Viewer viewer_;
  PageColours page_{};
};

std::vector<std::uint8_t> EncodeScaled(const IndexedImage& image, std::span<const Rgb, 16> palette,
                                       const ExportOptions& options) {
  return EncodeImage(options.scale > 1 ? ScaleImage(image, options.scale) : image, palette, options.format);
}

void CopyGridIntoAtlas(const PageColours& page, int room, IndexedImage& atlas) {
  const int left = ((room - 1) % kAtlasColumns) * kGridWidth;
  const int top = ((room - 1) / kAtlasColumns) * kGridHeight;
  for (int y = 0; y < kGridHeight; ++y) {
    const std::uint8_t* from = page.data() + static_cast<std::size_t>(y * kScreenWidth + kGridLeft);
    std::uint8_t* to = atlas.pixels.data() + static_cast<std::size_t>((top + y) * atlas.width + left);
    std::memcpy(to, from, kGridWidth);
  }
}

void CreateOutputDirectory(const std::filesystem::path& directory) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) Fail(FailureCodeForErrno(error.value()), directory.string() + ": cannot create: " + error.message());
  if (!std::filesystem::is_directory(directory, error)) {
    Fail(kPathFileAccess, directory.string() + ": exists and is not a directory");
  }
}

// The largest scale whose pictures (the atlas with --room all) the tools can write.
int LargestScale(bool allRooms) {
  const std::size_t width = allRooms ? kAtlasColumns * kGridWidth : kScreenWidth;
  const std::size_t height = allRooms ? (kRoomCount / kAtlasColumns) * kGridHeight : kScreenHeight;
  int scale = 1;
  while (scale < 8 && width * height * static_cast<std::size_t>((scale + 1) * (scale + 1)) <= kLargestImagePixels) ++scale;
  return scale;
}

}  // namespace

int RunExport(const ExportOptions& options) {
  if (options.scale < 1 || options.scale > 8) Fail(kBadRequest, "scale " + std::to_string(options.scale) + " is not 1 ... 8");
  const bool allRooms = options.room == "all";
  const int room = allRooms ? 0 : ParseRoom(options.room);
  // Found before anything is drawn or written, not after 25 pictures.
  if (options.scale > LargestScale(allRooms)) {
    std::cerr << "vornlens-tool export: --scale " << options.scale << (allRooms ? " with --room all" : "")
              << " makes pictures larger than the tools write; the largest scale here is " << LargestScale(allRooms)
              << "\n";
    return 2;
  }

  // The session holds three pages and the tile sheet: too large for the stack of every platform.
  const auto session = std::make_unique<ExportSession>(options);
  if (!allRooms) {
    WriteImageBytes(options.out, EncodeScaled(PageImage(session->DrawRoomPage(room)), session->Palette(), options));
    return 0;
  }

  // Every room is drawn before anything is written: a room that fails leaves no files at all
  // rather than the first few rooms of a set.
  std::vector<PageColours> pages(kRoomCount);
  IndexedImage atlas{.width = kAtlasColumns * kGridWidth,
                     .height = (kRoomCount / kAtlasColumns) * kGridHeight,
                     .pixels = {}};
  atlas.pixels.assign(static_cast<std::size_t>(atlas.width) * static_cast<std::size_t>(atlas.height), 0);
  for (int r = 1; r <= kRoomCount; ++r) {
    pages[static_cast<std::size_t>(r - 1)] = session->DrawRoomPage(r);
    CopyGridIntoAtlas(pages[static_cast<std::size_t>(r - 1)], r, atlas);
  }

  // The set replaces the earlier one in one commit: never some new pictures among old ones.
  const std::string extension = Extension(options.format);
  std::vector<CommitFile> files;
  for (int r = 1; r <= kRoomCount; ++r) {
    const std::string number = (r < 10 ? "0" : "") + std::to_string(r);
    files.push_back({"room-" + number + extension,
                     EncodeScaled(PageImage(pages[static_cast<std::size_t>(r - 1)]), session->Palette(), options)});
  }
  files.push_back({"atlas" + extension, EncodeScaled(atlas, session->Palette(), options)});
  CreateOutputDirectory(options.out);
  CommitFiles(options.out, files);
  return 0;
}

}  // namespace vorn
