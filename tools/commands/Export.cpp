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
#include "tools/commands/Commands.h"
#include "tools/files/Commit.h"
#include "tools/files/FileAccess.h"
#include "tools/files/GameFolder.h"
#include "tools/formats/ImageFile.h"
#include "tools/formats/Lettering.h"
#include "viewer/Flow.h"
#include "viewer/RoomView.h"
#include "viewer/Viewer.h"

namespace vorn {
namespace {

// The atlas is the 25 room grids, without the panel, five to a row in room order.
constexpr int kAtlasColumns = 5;
constexpr int kGridWidth = kGridColumns * kCellSize;  // 256: x 51 ... 306
constexpr int kGridHeight = kGridRows * kCellSize;    // 192: y 0 ... 191

// The viewer as the flow has it after the mode choice: files open, glyphs read, mode set, tile
// sheet loaded and overlays built. The order of the steps is the flow's, so a game missing several
// files fails on the same one the viewer would.
class ExportSession {
 public:
  explicit ExportSession(const ExportOptions& options)
      : platform_(surface_, {}), viewer_(surface_, platform_, platform_, options.game) {
    // The files are opened and the sheet read as one game: a pack into the folder is waited for.
    // Open, the files stay those of that game whatever is renamed over them.
    const FolderLock reading(options.game, FolderLock::Kind::Shared);
    AttachStrokeState(surface_, viewer_.strokes);
    if (IsSourceFolder(options.game)) AttachGameFolder(viewer_.files, ReadGameFolder(options.game));
    OpenGameFiles(viewer_);
    EnterRoomView(viewer_, options.mode);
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
  DisplayMode Mode() const { return surface_.mode; }

 private:
  Surface surface_;
  HeadlessPlatform platform_;
  Viewer viewer_;
  PageColours page_{};
};

// How many picture pixels one pixel of the screen becomes, across and down.
struct PixelSize {
  int width;
  int height;
};
PixelSize PixelSizeOf(const ExportOptions& options) {
  return {options.scale, options.tallPixels ? options.scale * 6 / 5 : options.scale};
}

std::vector<std::uint8_t> EncodeScaled(const IndexedImage& image, std::span<const Rgb, 16> palette,
                                       const ExportOptions& options) {
  const PixelSize size = PixelSizeOf(options);
  const bool scaled = size.width > 1 || size.height > 1;
  return EncodeImage(scaled ? ScaleImage(image, size.width, size.height) : image, palette, options.format);
}

// The atlas: grids side by side, or with --atlas-labels each under a band holding its number and
// a few pixels apart, so that rooms whose edges are open do not run into each other.
struct AtlasLayout {
  int gap;   // between two grids, across and down
  int band;  // above each grid, for its number
  int Width() const { return kAtlasColumns * kGridWidth + (kAtlasColumns - 1) * gap; }
  int Height() const {
    const int rows = kRoomCount / kAtlasColumns;
    return rows * (band + kGridHeight) + (rows - 1) * gap;
  }
  int Left(int room) const { return ((room - 1) % kAtlasColumns) * (kGridWidth + gap); }
  int Top(int room) const { return ((room - 1) / kAtlasColumns) * (band + kGridHeight + gap) + band; }
};
AtlasLayout AtlasLayoutOf(const ExportOptions& options) {
  return options.atlasLabels ? AtlasLayout{4, 10} : AtlasLayout{0, 0};
}

void CopyGridIntoAtlas(const PageColours& page, int room, const AtlasLayout& layout, IndexedImage& atlas) {
  const int left = layout.Left(room);
  const int top = layout.Top(room);
  for (int y = 0; y < kGridHeight; ++y) {
    const std::uint8_t* from = page.data() + static_cast<std::size_t>(y * kScreenWidth + kGridLeft);
    std::uint8_t* to = atlas.pixels.data() + static_cast<std::size_t>((top + y) * atlas.width + left);
    std::memcpy(to, from, kGridWidth);
  }
}

bool FitsTheTools(const ExportOptions& options, int scale, bool allRooms) {
  ExportOptions scaled = options;
  scaled.scale = scale;
  const PixelSize size = PixelSizeOf(scaled);
  const AtlasLayout layout = AtlasLayoutOf(options);
  const auto width =
      static_cast<std::size_t>(allRooms ? layout.Width() : kScreenWidth) * static_cast<std::size_t>(size.width);
  const auto height =
      static_cast<std::size_t>(allRooms ? layout.Height() : kScreenHeight) * static_cast<std::size_t>(size.height);
  return width <= kLargestImagePixels && height <= kLargestImagePixels && width * height <= kLargestImagePixels;
}

// The largest scale whose pictures (the atlas with --room all) the tools can write.
int LargestScale(const ExportOptions& options, bool allRooms) {
  const int step = options.tallPixels ? 5 : 1;
  const int limit = options.tallPixels ? kLargestTallScale : kLargestSquareScale;
  int scale = step;
  while (scale + step <= limit && FitsTheTools(options, scale + step, allRooms)) scale += step;
  return scale;
}

}  // namespace

void CheckExportOptions(const ExportOptions& options) {
  const bool allRooms = !options.room;
  const auto fail = [](const std::string& why) { FailUsage("export", why); };
  if (options.room && (*options.room < 1 || *options.room > kRoomCount)) {
    fail("--room " + std::to_string(*options.room) + " is not 1 ... " + std::to_string(kRoomCount) + " or all");
  }
  if (allRooms && options.out == kStandardStream) fail("--out - writes one picture; --room all needs a directory");
  if (options.tallPixels && !FindImageFormat(options.format).tallPixels) {
    std::string formats;
    for (const ImageFormatEntry& entry : ImageFormatTable) {
      if (!entry.tallPixels) continue;
      std::string name(entry.name);
      for (char& c : name) c = static_cast<char>(c - 'a' + 'A');
      formats += (formats.empty() ? "" : " or ") + name;
    }
    fail("--aspect 4:3 writes " + formats + " only");
  }
  if (options.tallPixels && (options.scale < 5 || options.scale > kLargestTallScale || options.scale % 5 != 0)) {
    // 4:3 in whole pixels: 5 columns to 6 rows, so the scale is a multiple of 5.
    fail("--scale " + std::to_string(options.scale) +
         ": with --aspect 4:3 the scale is a multiple of 5 (5 gives 1600 x 1200, each pixel 5 wide and 6 tall)");
  }
  if (!options.tallPixels && (options.scale < 1 || options.scale > kLargestSquareScale)) {
    fail("--scale " + std::to_string(options.scale) + " is not 1 ... " + std::to_string(kLargestSquareScale));
  }
  if (options.atlasLabels && !allRooms) fail("--atlas-labels labels the atlas, which only --room all writes");
  // Found before anything is drawn or written, not after 25 pictures.
  if (!FitsTheTools(options, options.scale, allRooms)) {
    fail("--scale " + std::to_string(options.scale) + (allRooms ? " with --room all" : "") +
         " makes pictures larger than the tools write; the largest scale here is " +
         std::to_string(LargestScale(options, allRooms)));
  }
}

int RunExport(const ExportOptions& options) {
  CheckExportOptions(options);
  const bool allRooms = !options.room;

  // The session holds three pages and the tile sheet: too large for the stack of every platform.
  const auto session = std::make_unique<ExportSession>(options);
  if (!allRooms) {
    WriteImageBytes(options.out,
                    EncodeScaled(PageImage(session->DrawRoomPage(*options.room)), session->Palette(), options));
    return 0;
  }

  // Every room is drawn before anything is written: a room that fails leaves no files at all
  // rather than the first few rooms of a set.
  std::vector<PageColours> pages(kRoomCount);
  const AtlasLayout layout = AtlasLayoutOf(options);
  IndexedImage atlas{.width = layout.Width(), .height = layout.Height(), .pixels = {}};
  atlas.pixels.assign(static_cast<std::size_t>(atlas.width) * static_cast<std::size_t>(atlas.height), 0);
  for (int r = 1; r <= kRoomCount; ++r) {
    pages[static_cast<std::size_t>(r - 1)] = session->DrawRoomPage(r);
    CopyGridIntoAtlas(pages[static_cast<std::size_t>(r - 1)], r, layout, atlas);
    if (options.atlasLabels) {
      // The number one pixel into its band, in the colour of the viewer's character-cell text.
      WriteLettering(atlas, layout.Left(r), layout.Top(r) - layout.band + 1, "Room " + std::to_string(r),
                     static_cast<std::uint8_t>(DefaultDrawingColour(session->Mode())));
    }
  }

  // The set replaces the earlier one in one commit: never some new pictures among old ones.
  const std::string extension(FindImageFormat(options.format).extension);
  std::vector<CommitFile> files;
  for (int r = 1; r <= kRoomCount; ++r) {
    const std::string number = (r < 10 ? "0" : "") + std::to_string(r);
    files.push_back({"room-" + number + extension,
                     EncodeScaled(PageImage(pages[static_cast<std::size_t>(r - 1)]), session->Palette(), options)});
  }
  files.push_back({"atlas" + extension, EncodeScaled(atlas, session->Palette(), options)});
  MakeFolder(options.out);
  CommitFiles(options.out, files);
  return 0;
}

}  // namespace vorn
