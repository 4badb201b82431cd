// The subcommands of vornlens-tool. Each returns the process's exit status; the command line
// (Cli.cpp) only fills the option records.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vorn {

class Failure;

// "--out -": the picture goes to standard output.
inline const std::filesystem::path kStandardStream = "-";

// The one form of a failure on standard error: "failure N: WHERE: why".
void ReportFailure(const Failure& failure);

enum class ImageFormat { Png, Pgm };
enum class ToolMode { Ega, Cga };

struct ReplayOptions {
  std::filesystem::path game = ".";
  std::string keys;
  ImageFormat format = ImageFormat::Png;
  std::filesystem::path out;
};
int RunReplay(const ReplayOptions& options);

struct DrawOptions {
  ToolMode mode = ToolMode::Ega;
  std::filesystem::path game;  // empty: letters have no glyph
  ImageFormat format = ImageFormat::Png;
  std::filesystem::path out;
  std::vector<std::string> args;
};
int RunDraw(const DrawOptions& options);

struct ExportOptions {
  std::filesystem::path game = ".";
  ToolMode mode = ToolMode::Ega;
  std::string room = "1";  // 1 ... 25 or "all"
  bool showHiddenWalls = false;
  bool hideWalkThroughWalls = false;
  int scale = 1;
  // As the window shows the picture: each pixel 6/5 as tall as wide, `scale` (a multiple of 5)
  // pixels wide and scale * 6 / 5 tall. PNG only.
  bool tallPixels = false;
  bool atlasLabels = false;  // a gap between the atlas's rooms and each room's number above it
  ImageFormat format = ImageFormat::Png;
  std::filesystem::path out;
};
int RunExport(const ExportOptions& options);

struct PackOptions {
  std::filesystem::path source;
  std::filesystem::path out;
};
int RunPack(const PackOptions& options);

struct ViewOptions {
  std::filesystem::path folder;  // a game folder, or a source folder (one that holds rooms/)
  ToolMode mode = ToolMode::Ega;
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

}  // namespace vorn
