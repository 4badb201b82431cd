/*
 * Reads the command line with CLI11 and runs the one subcommand it names. Each subcommand has an
 * option record whose fields are bound to its options by reference, so parsing fills the record
 * directly and an option left out keeps the default from Commands.h. Parsing comes first and does
 * no tool work; the matching Run function is then called with its filled record. Its result
 * becomes the exit status, bad usage gives 2, and a thrown Failure gives its own code.
 */
#include "tools/Cli.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <map>

#include "display/Failure.h"
#include "tools/Commands.h"

namespace vorn {
namespace {

const std::map<std::string, ImageFormat> kFormats{{"png", ImageFormat::Png}, {"pgm", ImageFormat::Pgm}};
const std::map<std::string, ToolMode> kModes{{"ega", ToolMode::Ega}, {"cga", ToolMode::Cga}};

// Binds the option to the caller's record, which must therefore outlive the parse. The transformer
// turns the typed name into the enum value and rejects unknown names; "PNG" and "png" both give
// ImageFormat::Png.
void AddFormat(CLI::App* command, ImageFormat& format) {
  command->add_option("--format", format, "Image format: png (indexed, the mode's palette) or pgm (colour numbers)")
      ->transform(CLI::CheckedTransformer(kFormats, CLI::ignore_case));
}

}  // namespace

int RunToolCommandLine(int argc, char** argv) {
  CLI::App app{"vornlens-tool: replay, draw, export, pack and unpack Bellomarti room sets", "vornlens-tool"};
  // Exactly one subcommand is accepted; a line without one ends as a parse error with status 2.
  app.require_subcommand(1);

  ReplayOptions replay;
  CLI::App* replayCommand =
      app.add_subcommand("replay", "Run the viewer headless on scripted keys and write the shown page");
  // The check runs on a value that was typed, so the default "." goes through without it.
  replayCommand->add_option("--game", replay.game, "Game directory (default: the current directory)")
      ->check(CLI::ExistingDirectory);
  replayCommand->add_option("--keys", replay.keys,
                            "Comma-separated keys, one per keyboard poll: a character, esc, enter, space, tab, "
                            "backspace, up, down, left, right, home, end, pgup, pgdn, ins, del, f1 ... f10; "
                            "KEY*N queues N at once; wait:S lets S seconds pass");
  AddFormat(replayCommand, replay.format);
  replayCommand->add_option("--out", replay.out, "Image file written when the keys are used up")->required();

  DrawOptions draw;
  CLI::App* drawCommand = app.add_subcommand("draw", "Run stroke strings and texts and write the drawing page");
  drawCommand->add_option("--mode", draw.mode, "cga (4 colours, palette 0; default) or ega (16 colours)")
      ->transform(CLI::CheckedTransformer(kModes, CLI::ignore_case));
  drawCommand->add_option("--game", draw.game, "Game directory whose vorn.dat gives the letter glyphs")
      ->check(CLI::ExistingDirectory);
  AddFormat(drawCommand, draw.format);
  drawCommand->add_option("--out", draw.out, "Image file to write")->required();
  drawCommand->add_option("args", draw.args, "Stroke strings, or text:X,Y,COLOUR,TEXT, run in order")->required();

  ExportOptions exportOptions;
  CLI::App* exportCommand = app.add_subcommand("export", "Write room pictures as image files");
  exportCommand->add_option("--game", exportOptions.game, "Game directory (default: the current directory)")
      ->check(CLI::ExistingDirectory);
  exportCommand->add_option("--mode", exportOptions.mode, "ega (default) or cga")
      ->transform(CLI::CheckedTransformer(kModes, CLI::ignore_case));
  // The two checks are joined by or: "7" and "all" pass, "0" and "26" do not. The value stays
  // text, and RunExport tells the two forms apart.
  exportCommand
      ->add_option("--room", exportOptions.room, "Room 1 ... 25, or all (then --out is a directory)")
      ->check(CLI::Range(1, 25) | CLI::IsMember({"all"}));
  exportCommand->add_flag("--show-hidden-walls", exportOptions.showHiddenWalls, "Switch 1 on");
  exportCommand->add_flag("--hide-walk-through-walls", exportOptions.hideWalkThroughWalls, "Switch 2 on");
  exportCommand->add_option("--scale", exportOptions.scale, "Pixel size 1 ... 8 (png only)")->check(CLI::Range(1, 8));
  AddFormat(exportCommand, exportOptions.format);
  exportCommand->add_option("--out", exportOptions.out, "Image file, or directory with --room all")->required();

  PackOptions pack;
  CLI::App* packCommand = app.add_subcommand("pack", "Build the five game files from a source folder");
  packCommand->add_option("SRC_DIR", pack.source, "Source folder (rooms, tiles, title, glyphs)")
      ->required()
      ->check(CLI::ExistingDirectory);
  // Unlike SRC_DIR, this folder need not exist when the line is parsed.
  packCommand->add_option("OUT_DIR", pack.out, "Folder for VORN.ROO, VORN.EGA, VORN.CGA, VORN.TIT, vorn.dat")
      ->required();

  UnpackOptions unpack;
  CLI::App* unpackCommand = app.add_subcommand("unpack", "Turn a game directory back into editable sources");
  unpackCommand->add_option("GAME_DIR", unpack.game, "Game directory")->required()->check(CLI::ExistingDirectory);
  unpackCommand->add_option("OUT_DIR", unpack.out, "Folder for the sources")->required();

  // The help classes derive from ParseError, so they must be caught before it; otherwise asking
  // for help would be reported as an error with status 2. app.exit prints the help and returns 0.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "vornlens-tool: " << e.what() << "\n";
    return 2;
  }

  try {
    if (replayCommand->parsed()) return RunReplay(replay);
    if (drawCommand->parsed()) return RunDraw(draw);
    if (exportCommand->parsed()) return RunExport(exportOptions);
    if (packCommand->parsed()) return RunPack(pack);
    if (unpackCommand->parsed()) return RunUnpack(unpack);
  } catch (const Failure& failure) {
    std::cerr << "failure " << failure.code() << ": " << failure.what() << "\n";
    return failure.code();
  }
  // The parse has already refused a line without a subcommand, so this only completes the
  // function.
  return 2;
}

}  // namespace vorn
