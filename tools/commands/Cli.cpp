/*
 * Turns the process's arguments into one filled option record, hands it to the function that runs
 * the chosen subcommand, and gives back the exit status. Control goes through three layers: the
 * outer one checks the standard streams last, the middle one turns exceptions into one reported
 * line and a code, and the inner one declares, parses, converts and dispatches. CLI11 writes
 * through references into local records, so these are declared before parsing and read only after
 * it. Words such as a format or a mode are first checked and put in lower case, then turned into
 * enum values. Usage errors are thrown like other failures, so they take the same way out.
 */
#include "tools/commands/Cli.h"

#include <CLI/CLI.hpp>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "data/Files.h"
#include "data/GameFiles.h"
#include "display/Failure.h"
#include "input/Keys.h"
#include "tools/commands/Commands.h"
#include "tools/files/FileAccess.h"
#include "tools/formats/ImageFile.h"
#include "tools/formats/ShareLinks.h"

namespace vorn {
namespace {

// Takes one of `names` in any case of letters and leaves it in lower case; anything else is refused
// with a message that names it.
CLI::Validator OneOf(const std::vector<std::string>& names) {
  // The names must be given in lower case, since the lowered argument is compared with them
  // exactly. The joined list, such as "ega|cga", serves both the refusal message and the
  // validator's description.
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : "|") + name;
  return CLI::Validator(
      [names, list](std::string& value) -> std::string {
        // The lowered copy is kept apart so that a refusal quotes what the user typed. An empty
        // returned string means accepted. The new value reaches the option only because callers
        // attach this with transform().
        std::string lower = value;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string& name : names) {
          if (name == lower) {
            value = lower;
            return {};
          }
        }
        return TextWindow(value, 0) + " is not one of " + list;
      },
      list);
}

// A whole number lo ... hi written as plain decimal digits, or one of `words`. CLI11's own number
// checks take " 1", "+1" and "0x1", which then fail later with another code.
CLI::Validator WholeNumber(int lo, int hi, const std::vector<std::string>& words = {}) {
  // The range text is built once, for example "1 ... 25 or all", and serves as both the help
  // description and the end of the error message.
  std::string description = std::to_string(lo) + " ... " + std::to_string(hi);
  for (const std::string& word : words) description += " or " + word;
  return CLI::Validator(
      [lo, hi, words, description](std::string& value) -> std::string {
        // The words are matched exactly, so with "all" allowed, "ALL" is refused.
        for (const std::string& word : words) {
          if (value == word) return {};
        }
        long number = 0;
        // Nine digits at most keep the sum within even a 32-bit long: 999999999 fits, and a tenth
        // digit is refused before anything is added.
        bool digits = !value.empty() && value.size() <= 9;
        for (const char c : value) {
          if (c < '0' || c > '9') digits = false;
          // Adding stops at the first character that is no digit. "25" goes 2, then 2 * 10 + 5 =
          // 25; "2x5" stays at 2 and is refused because `digits` has turned false, whatever the
          // range.
          if (digits) number = number * 10 + (c - '0');
        }
        if (!digits || number < lo || number > hi) return TextWindow(value, 0) + " is not " + description;
        return {};
      },
      description);
}

// CLI11's messages quote the arguments they name, which may be of any length and hold anything.
std::string OneShortLine(std::string_view message) { return PrintableText(message, 200); }

// One row supplies the name typed on the command line, the help text and the name in the list of
// subcommands, so the three cannot drift apart.
struct Subcommand {
  std::string_view name;
  std::string_view description;
};
// The size is written out and must follow the rows: with fewer rows than that, the array would end
// in entries with empty names, which would show up in the printed list.
constexpr std::array<Subcommand, 8> kSubcommandTable{{
    {"replay", "Run the viewer headless on scripted keys and write the shown page"},
    {"draw", "Run stroke strings and texts and write the drawing page"},
    {"export", "Write room pictures as image files"},
    {"pack", "Build the five game files from a source folder"},
    {"unpack", "Turn a game directory back into editable sources"},
    {"view", "Show a game folder, or a source folder packed in memory, in the viewer's window, on a room"},
    {"link", "Print the share link of the changes from a base game to an edited one (rooms and tile records)"},
    {"apply", "Write the edited game a share link makes of its base game, in one commit"},
}};

// "replay, draw, ... and view"
std::string SubcommandList() {
  std::string list;
  for (std::size_t i = 0; i < kSubcommandTable.size(); ++i) {
    // The separator goes before each name, chosen by position: none for the first, " and " for the
    // last, a comma otherwise. Three names a, b, c give "a, b and c".
    list += std::string(i == 0                             ? ""
                        : i + 1 == kSubcommandTable.size() ? " and "
                                                           : ", ") +
            std::string(kSubcommandTable[i].name);
  }
  return list;
}

// Looks the description up by name, so a subcommand can be declared only if it has a row in the
// table; without one the tool fails before it parses anything. The app owns the returned object,
// which must not be deleted or used after the app is gone.
CLI::App* AddSubcommand(CLI::App& app, std::string_view name) {
  for (const Subcommand& subcommand : kSubcommandTable) {
    if (subcommand.name == name) return app.add_subcommand(std::string(name), std::string(subcommand.description));
  }
  Fail(kBadRequest, "no subcommand " + std::string(name));
}

// The first argument when it is neither an option nor a subcommand: CLI11 would only say that a
// subcommand is required.
std::string UnknownSubcommand(int argc, char** argv) {
  // Empty means "nothing to complain about": no argument, an option such as --version, or a known
  // name. An empty first argument also comes back empty, and is left to CLI11.
  if (argc < 2 || argv[1][0] == '-') return {};
  for (const Subcommand& subcommand : kSubcommandTable) {
    if (std::string_view(argv[1]) == subcommand.name) return {};
  }
  return argv[1];
}

// "1 ... 25"
std::string RoomRange() { return "1 ... " + std::to_string(kRoomCount); }

// The names of the image formats that hold tall pixels: "png".
std::string TallPixelFormats() {
  std::string list;
  for (const ImageFormatEntry& entry : ImageFormatTable) {
    if (entry.tallPixels) list += (list.empty() ? "" : " or ") + std::string(entry.name);
  }
  return list;
}

// Standard output and standard error are files like any other: a write that failed there (a full
// disk, a closed terminal) is a failure of the run, not a success.
int CheckStandardStreams(int status) {
  // Cleared so that a code left over from an earlier call is not reported as the reason for this
  // flush.
  errno = 0;
  std::cout.flush();  // through to stdout's buffer and its flush, which sets errno when it fails
  const bool flushFailed = std::fflush(stdout) != 0;
  // Read at once, before another library call can change it.
  const int error = errno;
  // The flush alone is not enough: an earlier write may have failed while the last flush had
  // nothing left to do. The error flags of both the C stream and the C++ stream remember that, and
  // errno may then be 0, hence the general wording below.
  if (flushFailed || std::ferror(stdout) || !std::cout.good()) {
    const std::string why = error != 0 ? std::generic_category().message(error) : "a write failed";
    std::cerr << "failure " << kDeviceIo << ": standard output: " << why << "\n";
    // A status the subcommand already gave is kept, as it tells more than the lost output does.
    if (status == 0) status = kDeviceIo;
  }
  std::cerr.flush();
  // There is nowhere left to report a failure of standard error, so it shows in the exit status
  // alone.
  if ((std::fflush(stderr) != 0 || std::ferror(stderr) || !std::cerr.good()) && status == 0) status = kDeviceIo;
  return status;
}

// Image formats and modes are read as words and turned into their records after parsing.
struct Words {
  // Must be a name in the format table, because FormatOf converts it even for subcommands that
  // were not called.
  std::string format = "png";
  // Empty when --mode was not given; ModeOf then keeps the option record's own default.
  std::string mode;
};

// Builds the help, the short option text and the accepted names from the format table, so a new
// row there appears in each of them. `words` is bound by reference and must outlive the parsing.
void AddFormat(CLI::App* command, Words& words) {
  std::vector<std::string> names;
  std::string help = "Image format: ";
  std::string text;
  for (const ImageFormatEntry& entry : ImageFormatTable) {
    // Both flags are taken before the name is added, so names.size() is the index of the current
    // entry. With a single entry both are true, and "first" wins, giving no separator.
    const bool first = names.empty();
    const bool last = names.size() + 1 == ImageFormatTable.size();
    names.emplace_back(entry.name);
    help += std::string(first  ? ""
                        : last ? " or "
                               : ", ") +
            std::string(entry.name) + " (" + std::string(entry.description) + ")";
    text += std::string(first ? "" : "|") + std::string(entry.name);
  }
  command->add_option("--format", words.format, help)->transform(OneOf(names))->option_text(text);
}

void AddMode(CLI::App* command, Words& words, const char* help) {
  command->add_option("--mode", words.mode, help)->transform(OneOf({"ega", "cga"}))->option_text("ega|cga");
}

// Relies on the option's transform having put the name in lower case, or on the untouched default.
ImageFormat FormatOf(const Words& words) {
  const auto format = FindImageFormatNamed(words.format);
  // The option's check lets only the table's names through.
  if (!format) Fail(kBadRequest, "no image format \"" + words.format + "\"");
  return *format;
}

// The format of a picture written to `out`: --format when given, else the one the name's extension
// (in any case of letters) names, else PNG. A name whose extension names another format than the
// one --format gives is refused: "problem" says why.
void TakeFormatFromName(CLI::App* command, Words& words, const std::filesystem::path& out, std::string& problem) {
  // A subcommand that was not called has no output name to judge, and "-" has no extension, so in
  // both cases the format stays as it is.
  if (!command->parsed() || out == kStandardStream) return;
  // The extension comes with its dot, so "a.PNG" is compared as ".png" with the table's entries.
  std::string extension = out.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const ImageFormatEntry* named = nullptr;
  for (const ImageFormatEntry& entry : ImageFormatTable) {
    if (entry.extension == extension) named = &entry;
  }
  // An unknown or absent extension is no error: --format or the default decides.
  if (named == nullptr) return;
  // The count tells a typed "--format png" from the default "png", which the string alone cannot.
  // The default gives way to the file name, while a typed format that disagrees with it is a
  // conflict.
  if (command->count("--format") == 0) {
    words.format = std::string(named->name);
  } else if (words.format != named->name) {
    problem = "--out " + TextWindow(out.string(), 0) + " names a " + std::string(named->name) + " file, but --format " +
              words.format + " was asked for";
  }
}

DisplayMode ModeOf(const Words& words, DisplayMode fallback) {
  if (words.mode.empty()) return fallback;
  // Only "ega" is tested, since the option's check lets nothing but "ega" and "cga" through.
  return words.mode == "ega" ? DisplayMode::Ega16 : DisplayMode::Cga4;
}

// Declares all subcommands, parses, settles the values that depend on each other, converts words
// to enums and then runs the one that was called. The order matters: conversion before parsing
// would see only defaults.
int RunCommands(int argc, char** argv) {
  // Done before the app is built, so a mistyped name gets a message listing the real ones.
  if (const std::string unknown = UnknownSubcommand(argc, argv); !unknown.empty()) {
    FailUsage("", "unknown subcommand " + TextWindow(unknown, 0) + "; the subcommands are " + SubcommandList());
  }
  CLI::App app{"vornlens-tool: " + SubcommandList() + " Bellomarti room sets", "vornlens-tool"};
  // Exactly one subcommand is needed for a run.
  app.require_subcommand(1);
  app.set_version_flag("--version", "vornlens-tool " VORN_VERSION, "Print the version and exit");

  ReplayOptions replay;
  CLI::App* replayCommand = AddSubcommand(app, "replay");
  // The directory check applies to a value that is typed; the default "." does not go through it.
  replayCommand->add_option("--game", replay.game, "Game directory (default: the current directory)")
      ->check(CLI::ExistingDirectory);
  replayCommand->add_option("--keys", replay.keys,
                            "Comma-separated keys, one per keyboard poll: a character, " + KeyNameList() +
                                "; KEY*N queues N at once; wait:S lets S seconds pass");
  Words replayWords;
  AddFormat(replayCommand, replayWords);
  replayCommand->add_option("--out", replay.out, "Image file written when the keys are used up")->required();

  DrawOptions draw;
  CLI::App* drawCommand = AddSubcommand(app, "draw");
  Words drawWords;
  AddMode(drawCommand, drawWords, "ega (16 colours; default) or cga (4 colours, palette 0)");
  drawCommand->add_option("--game", draw.game, "Game directory whose vorn.dat gives the letter glyphs")
      ->check(CLI::ExistingDirectory);
  AddFormat(drawCommand, drawWords);
  drawCommand->add_option("--out", draw.out, "Image file to write")->required();
  drawCommand->add_option("args", draw.args, "Stroke strings, or text:X,Y,COLOUR,TEXT, run in order")->required();

  ExportOptions exportOptions;
  CLI::App* exportCommand = AddSubcommand(app, "export");
  exportCommand->add_option("--game", exportOptions.game, "Game directory (default: the current directory)")
      ->check(CLI::ExistingDirectory);
  Words exportWords;
  AddMode(exportCommand, exportWords, "ega (default) or cga");
  // Held as text because "all" is a valid answer too; it becomes an optional number after parsing.
  std::string exportRoom = "1";
  exportCommand->add_option("--room", exportRoom, "Room " + RoomRange() + ", or all (then --out is a directory)")
      ->check(WholeNumber(1, kRoomCount, {"all"}));
  exportCommand->add_flag("--show-hidden-walls", exportOptions.showHiddenWalls, "Switch 1 on");
  exportCommand->add_flag("--hide-walk-through-walls", exportOptions.hideWalkThroughWalls, "Switch 2 on");
  // The check covers the wider of the two ranges, as the aspect may still be unknown when the
  // scale is read. A scale of 12 passes here, and is left to the export's own rules.
  exportCommand
      ->add_option("--scale", exportOptions.scale,
                   "Pixel size 1 ... " + std::to_string(kLargestSquareScale) +
                       "; with --aspect 4:3 the width 5, 10, ... " + std::to_string(kLargestTallScale))
      ->check(WholeNumber(1, kLargestTallScale))
      ->option_text("N");
  std::string exportAspect = "1:1";
  exportCommand
      ->add_option("--aspect", exportAspect,
                   "1:1 (square pixels) or 4:3 (as the window shows it: pixels 6/5 as tall as wide; " +
                       TallPixelFormats() + " only)")
      ->transform(OneOf({"1:1", "4:3"}))
      ->option_text("1:1|4:3");
  exportCommand->add_flag("--atlas-labels", exportOptions.atlasLabels,
                          "With --room all: a gap between the atlas's rooms and each room's number");
  AddFormat(exportCommand, exportWords);
  exportCommand->add_option("--out", exportOptions.out, "Image file, or directory with --room all")->required();

  PackOptions pack;
  CLI::App* packCommand = AddSubcommand(app, "pack");
  packCommand->add_option("SRC_DIR", pack.source, "Source folder (rooms, tiles, title, glyphs)")
      ->required()
      ->check(CLI::ExistingDirectory);
  // Output folders get no existence check, unlike the source, so a folder that does not exist yet
  // is not refused here.
  packCommand->add_option("OUT_DIR", pack.out, "Folder for " + GameFileNameList())->required();

  UnpackOptions unpack;
  CLI::App* unpackCommand = AddSubcommand(app, "unpack");
  unpackCommand->add_option("GAME_DIR", unpack.game, "Game directory")->required()->check(CLI::ExistingDirectory);
  unpackCommand->add_option("OUT_DIR", unpack.out, "Folder for the sources")->required();
  std::string unpackRooms = "txt";
  unpackCommand->add_option("--rooms", unpackRooms, "Rooms as txt (legend characters) or tmx (Tiled maps)")
      ->transform(OneOf({"txt", "tmx"}))
      ->option_text("txt|tmx");
  std::string unpackTiles = "txt";
  unpackCommand->add_option("--tiles", unpackTiles, "Tiles as txt (hex digits) or png (indexed, the mode's palette)")
      ->transform(OneOf({"txt", "png"}))
      ->option_text("txt|png");

  ViewOptions view;
  CLI::App* viewCommand = AddSubcommand(app, "view");
  Words viewWords;
  AddMode(viewCommand, viewWords, "ega (16 colours; default) or cga (4 colours)");
  viewCommand->add_option("--room", view.room, "Room " + RoomRange() + " to start on (default 1)")
      ->check(WholeNumber(1, kRoomCount));
  viewCommand->add_flag("--fullscreen", view.fullscreen, "Start in full screen");
  viewCommand->add_flag("--watch", view.watch, "Read the folder again and redraw whenever a file under it changes");
  viewCommand->add_flag("--title", view.title,
                        "Start on the title screen and the colour choice, as the viewer does; the choice gives the "
                        "mode");
  viewCommand->add_option("--captures", view.captures, "Folder for F12's captures (default: captures)");
  viewCommand->add_option("DIR", view.folder, "Game folder, or source folder (one holding rooms/)")
      ->required()
      ->check(CLI::ExistingDirectory);

  LinkOptions link;
  CLI::App* linkCommand = AddSubcommand(app, "link");
  // Positional arguments are filled in the order they are declared, so the base must stay ahead of
  // the edited game.
  linkCommand->add_option("BASE_DIR", link.base, "The game the changes were made on")
      ->required()
      ->check(CLI::ExistingDirectory);
  linkCommand->add_option("EDITED_DIR", link.edited, "The edited game")->required()->check(CLI::ExistingDirectory);
  // The default is only named in the help; without the option the record's page stays empty.
  linkCommand->add_option("--page", link.page,
                          "Address of the page the link opens (default: " + DefaultSharePage() + ")");
  // Without the option the record keeps 0, which lies outside the accepted range and so stands for
  // no single room.
  linkCommand->add_option("--room", link.room, "Share room " + RoomRange() + " alone")
      ->check(WholeNumber(1, kRoomCount));

  ApplyOptions apply;
  CLI::App* applyCommand = AddSubcommand(app, "apply");
  applyCommand->add_option("LINK", apply.link, "The link, its part from #, or - to read it from standard input")
      ->required();
  applyCommand->add_option("BASE_DIR", apply.base, "The game the link was made from")
      ->required()
      ->check(CLI::ExistingDirectory);
  applyCommand->add_option("OUT_DIR", apply.out, "Folder for the five files of the edited game")->required();

  // Nothing asked: what can be asked, as a usage error.
  if (argc <= 1) {
    std::cerr << app.help();
    return 2;
  }
  try {
    // The help and version exceptions derive from ParseError in CLI11, so their handlers must come
    // first; otherwise asking for help would end as a usage error. For them, app.exit prints the
    // text and returns 0.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    FailUsage("", OneShortLine(e.what()));
  }
  // A picture's format follows the name it is written under, unless told.
  {
    // One string is enough for the three calls, because only the parsed subcommand can fill it.
    std::string problem;
    TakeFormatFromName(replayCommand, replayWords, replay.out, problem);
    TakeFormatFromName(drawCommand, drawWords, draw.out, problem);
    // With "all" the output is a directory, and a dot in its name says nothing about a format.
    if (exportRoom != "all") TakeFormatFromName(exportCommand, exportWords, exportOptions.out, problem);
    if (!problem.empty()) FailUsage("", problem);
  }
  exportOptions.tallPixels = exportAspect == "4:3";
  // 4:3 in whole pixels: 5 columns to 6 rows, so the scale is a multiple of 5.
  if (exportOptions.tallPixels && exportCommand->count("--scale") == 0) exportOptions.scale = 5;
  // std::stoi cannot throw here: the text is the default "1" or digits that passed the range
  // check. No value stands for all rooms.
  exportOptions.room = exportRoom == "all" ? std::nullopt : std::optional<int>(std::stoi(exportRoom));

  // Converted for each subcommand, called or not; the uncalled ones simply hold their defaults.
  replay.format = FormatOf(replayWords);
  draw.format = FormatOf(drawWords);
  draw.mode = ModeOf(drawWords, draw.mode);
  exportOptions.format = FormatOf(exportWords);
  exportOptions.mode = ModeOf(exportWords, exportOptions.mode);
  unpack.roomsAsTiledMaps = unpackRooms == "tmx";
  unpack.tilesAsPng = unpackTiles == "png";
  view.mode = ModeOf(viewWords, view.mode);

  if (replayCommand->parsed()) return RunReplay(replay);
  if (drawCommand->parsed()) return RunDraw(draw);
  if (exportCommand->parsed()) return RunExport(exportOptions);
  if (packCommand->parsed()) return RunPack(pack);
  if (unpackCommand->parsed()) return RunUnpack(unpack);
  if (linkCommand->parsed()) return RunLink(link);
  if (applyCommand->parsed()) return RunApply(apply);
  // RunView ends the process itself, so nothing is returned here and the stream check in
  // RunToolCommandLine does not follow it.
  if (viewCommand->parsed()) RunView(view);
  // Not reached after a successful parse, which demands a subcommand. FailUsage does not return,
  // so the function needs no final status.
  FailUsage("", "no subcommand");
}

// Every failure ends here as one line: the tool's own, and the few the standard library throws
// (a file-system error that slipped past a check, memory exhausted), so that nothing ends in an
// abort.
int RunGuarded(int argc, char** argv) {
  try {
    return RunCommands(argc, argv);
  } catch (const Failure& failure) {
    ReportFailure(failure);
    // The failure's code becomes the exit status, so a usage error ends with 2.
    return failure.code();
  } catch (const std::filesystem::filesystem_error& error) {
    // The system's error number is mapped to one of the tool's failure codes, so the user sees the
    // same form of message as for the tool's own file errors.
    const Failure failure(FailureCodeForErrno(error.code().value()),
                          error.path1().string() + ": " + error.code().message());
    ReportFailure(failure);
    return failure.code();
  } catch (const std::bad_alloc&) {
    ReportFailure(Failure(kOutOfMemory, "out of memory"));
    return kOutOfMemory;
  }
}

}  // namespace

int RunToolCommandLine(int argc, char** argv) {
  RemoveTemporariesOnInterrupt();
  // The stream check wraps the whole run, so it also covers the failure lines reported inside
  // RunGuarded and can still turn a 0 into a failure.
  return CheckStandardStreams(RunGuarded(argc, argv));
}

}  // namespace vorn
