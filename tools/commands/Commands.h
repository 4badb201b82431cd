// The subcommands of vornlens-tool. Each returns the process's exit status; the command line
// (Cli.cpp) only fills the option records.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "display/Surface.h"

namespace vorn {

class Failure;

// "--out -": the picture goes to standard output.
inline const std::filesystem::path kStandardStream = "-";

// The exit status of a command line the tool cannot run, and the code of the failure that says
// so: thrown where the fault is found, like every other failure, and reported in its own form.
inline constexpr int kUsageError = 2;
// Fails with kUsageError; `subcommand` may be empty for the command line as a whole.
[[noreturn]] void FailUsage(std::string_view subcommand, const std::string& why);

// The one reporter of failures on standard error: "vornlens-tool: SUBCOMMAND: why" for a usage
// error, "failure N: WHERE: why" for every other failure.
void ReportFailure(const Failure& failure);

enum class ImageFormat { Png, Pgm };

struct ReplayOptions {
  std::filesystem::path game = ".";
  std::string keys;
  ImageFormat format = ImageFormat::Png;
  std::filesystem::path out;
};
int RunReplay(const ReplayOptions& options);

struct DrawOptions {
  DisplayMode mode = DisplayMode::Ega16;
  std::filesystem::path game;  // empty: letters have no glyph
  ImageFormat format = ImageFormat::Png;
  std::filesystem::path out;
  std::vector<std::string> args;
};
int RunDraw(const DrawOptions& options);

// Export's scales: 1 ... 8 with square pixels, 5, 10, ... 25 with --aspect 4:3.
inline constexpr int kLargestSquareScale = 8;
inline constexpr int kLargestTallScale = 25;

struct ExportOptions {
  std::filesystem::path game = ".";
  DisplayMode mode = DisplayMode::Ega16;
  std::optional<int> room = 1;  // nullopt: all the rooms, one picture each, and the atlas
  bool showHiddenWalls = false;
  bool hideWalkThroughWalls = false;
  int scale = 1;
  // As the window shows the picture: each pixel 6/5 as tall as wide, `scale` (a multiple of 5)
  // pixels wide and scale * 6 / 5 tall, in the formats whose row of ImageFormatTable allows it.
  bool tallPixels = false;
  bool atlasLabels = false;  // a gap between the atlas's rooms and each room's number above it
  ImageFormat format = ImageFormat::Png;
  std::filesystem::path out;
};
// Export's rules of its options, all in one place: fails with kUsageError naming the first that is
// broken. RunExport checks them first; the command line needs no checks of its own.
void CheckExportOptions(const ExportOptions& options);
int RunExport(const ExportOptions& options);

struct PackOptions {
  std::filesystem::path source;
  std::filesystem::path out;
};
int RunPack(const PackOptions& options);

struct ViewOptions {
  std::filesystem::path folder;  // a game folder, or a source folder (one that holds rooms/)
  DisplayMode mode = DisplayMode::Ega16;
  int room = 1;
  bool fullscreen = false;
  bool watch = false;
  bool title = false;  // start on the title screen and the colour choice, as the viewer does
  std::filesystem::path captures = "captures";
};
// Runs the window until Esc or a close and ends the process with the status (it does not return).
[[noreturn]] void RunView(const ViewOptions& options);

struct UnpackOptions {
  std::filesystem::path game;
  std::filesystem::path out;
  bool roomsAsTiledMaps = false;  // rooms/room-NN.tmx and their tileset instead of legend maps
  bool tilesAsPng = false;        // tiles/*/record-NN.png instead of hex-digit text
};
int RunUnpack(const UnpackOptions& options);

// link: the share link of the changes from a base game to an edited one, printed on standard output.
struct LinkOptions {
  std::filesystem::path base;
  std::filesystem::path edited;
  std::string page;  // empty: the build's web address
  int room = 0;      // 1 ... 25: that room's changes alone
};
int RunLink(const LinkOptions& options);

// apply: the edited game a link makes of a base game, written into OUT_DIR in one commit.
struct ApplyOptions {
  std::string link;  // "-": read from standard input
  std::filesystem::path base;
  std::filesystem::path out;
};
int RunApply(const ApplyOptions& options);

}  // namespace vorn
