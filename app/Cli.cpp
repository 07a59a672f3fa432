#include "Cli.h"

#include "CommandError.h"
#include "Commands.h"
#include "DisplayText.h"
#include "HostSession.h"
#include "OptionChecks.h"
#include "OptionText.h"
#include "TrackCommands.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>

namespace {
constexpr int kExitDone = 0;

// The subcommands in the order of the help; import and export come with the track formats.
using AddCommand = void (*)(CLI::App& app, const CommandSetup& setup);
constexpr AddCommand kCommands[] = {
    AddDemoCommand,    AddNewCommand,  AddInfoCommand,   AddAtCommand,      AddPathCommand,
    AddClosestCommand, AddEditCommand, AddRenderCommand, AddAnimateCommand, AddViewCommand,
};

// One line of valid UTF-8 for the terminal, whatever the text holds (names and file names are
// quoted as they came): line breaks as spaces, other control characters written out.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return VisibleText(text);
}

// A word of the command line that reads as a number that is not finite ("-inf", "-nan"), and
// what it is the value of: the parser takes words that start with '-' for options, so they surface
// as a missing value or an unknown option. The owner is the nearest option before it with only
// numbers between (a value of --nearest X Y Z), else the subcommand's positionals; empty when no
// word is such a number.
struct NonFiniteWord
{
    std::string word;
    std::string owner;
};

bool ReadsAsNumber(const std::string& word)
{
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return !word.empty() && end == word.c_str() + word.size();
}

NonFiniteWord FindNonFiniteWord(const CLI::App& app, int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.empty() || word.front() != '-' || !ReadsAsNumber(word) ||
            std::isfinite(std::strtod(word.c_str(), nullptr)))
            continue;
        int before = i - 1;
        while (before > 0 && ReadsAsNumber(argv[before]))
            --before;
        const std::string option = before > 0 ? argv[before] : "";
        if (option.size() > 1 && option.front() == '-' && option.find('=') == std::string::npos)
            return {word, option};
        std::string positionals;
        for (const CLI::App* command : app.get_subcommands())
            for (const CLI::Option* o : command->get_options())
                if (o->get_positional() && o->get_name() != "PROJECT")
                    positionals += (positionals.empty() ? "" : " ") + o->get_name();
        return {word, positionals};
    }
    return {};
}

// Standard output is checked once everything is printed: a report that did not arrive (a full
// disk, a closed pipe) fails the run with one line, unless it failed already.
int FlushOutput(int status, std::ostream& out, std::ostream& err)
{
    // Cleared first so that the message below gives a reason only if the flush set one, not a
    // leftover from earlier calls.
    errno = 0;
    out.flush();
    // A run that failed already keeps its own status and has printed its line.
    if (out || status != kExitDone)
        return status;
    err << "qzhost: standard output: cannot write"
        << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << "\n";
    return CommandError::Failure;
}

// A command line the parser refused: one line naming what is wrong.
int UsageFault(const CLI::App& app, const CLI::ParseError& error, int argc, const char* const* argv,
               std::ostream& err)
{
    const NonFiniteWord nonFinite = FindNonFiniteWord(app, argc, argv);
    if (!nonFinite.word.empty()) {
        err << "qzhost: " << OneLine(nonFinite.owner) << (nonFinite.owner.empty() ? "" : ": ")
            << OneLine(OptionNumberFault(nonFinite.word, false)) << " (see qzhost --help)\n";
        return CommandError::Usage;
    }
    const std::vector<std::string> unused = app.remaining();
    if (app.get_subcommands().empty() && !unused.empty() && unused.front().rfind('-', 0) != 0) {
        err << "qzhost: unknown subcommand '" << OneLine(unused.front())
            << "' (see qzhost --help)\n";
        return CommandError::Usage;
    }
    err << "qzhost: " << OneLine(error.what()) << " (see qzhost --help)\n";
    return CommandError::Usage;
}

// Runs the chosen work; a failure prints one line and gives its exit status.
int RunSelected(const Run& run, std::ostream& out, std::ostream& err)
{
    // The order of the handlers matters: bad_alloc is a std::exception and would otherwise lose
    // its own text, and CommandError, the one that carries its own status, is tried before the
    // general case.
    try {
        run(out);
    } catch (const CommandError& e) {
        err << "qzhost: " << OneLine(e.what()) << "\n";
        return e.kind();
    } catch (const std::bad_alloc&) {
        err << "qzhost: out of memory\n";
        return CommandError::Failure;
    } catch (const std::exception& e) {
        err << "qzhost: " << OneLine(e.what()) << "\n";
        return CommandError::Failure;
    }
    return kExitDone;
}
} // namespace

bool EndsWith(const std::string& text, const std::string& end)
{
    // The length test comes first: without it the subtraction would wrap for a text shorter than
    // end. The comparison is case-sensitive, so "a.CSV" does not end in ".csv".
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A parser of a structured option value, run once the option is read.
CLI::Validator StructuredValue(std::function<bool(const std::string&, std::string&)> check,
                               const std::string& name)
{
    // check is copied into the validator, which outlives this call. A fault is reported as the
    // text itself followed by the reason.
    return CLI::Validator(
        [check](std::string& text) {
            std::string why;
            return check(text, why) ? std::string() : text + ": " + why;
        },
        name);
}

namespace {
// Checks of the structured option values; the same parsers read the values once checked.
const CLI::Validator kImageSize = StructuredValue(
    [](const std::string& text, std::string& why) {
        int w = 0;
        int h = 0;
        return ParseImageSize(text, w, h, why);
    },
    "");
const CLI::Validator kCameraText = StructuredValue(
    [](const std::string& text, std::string& why) {
        Vec3d eye;
        Vec3d target;
        double fov = 0.0;
        return ParseCameraText(text, eye, target, fov, why);
    },
    "");
} // namespace

// The project file every query and edit reads, a required positional.
void AddProjectArgument(CLI::App& command, std::string& project)
{
    command.add_option("PROJECT", project, "project file")->required()->type_name("FILE");
}

// --object INDEX: which object of the project, 0 for the first.
void AddObjectOption(CLI::App& command, std::size_t& object)
{
    command.add_option("--object", object, "index of the object in the project")
        ->type_name("INDEX")
        ->transform(WholeNumber(0, kLargestIndex))
        ->default_str("0");
}

CLI::Option* AddSizeOption(CLI::App& command, std::string& text, const std::string& help)
{
    // The size stays text until the callback: ReadSize needs the returned option to see whether it
    // was given at all.
    return command.add_option("--size", text, help)->type_name("WxH")->check(kImageSize);
}

CLI::Option* AddCameraOption(CLI::App& command, std::string& text, const std::string& help)
{
    return command.add_option("--camera", text, help)
        ->type_name("EYE:TARGET:FOV")
        ->check(kCameraText);
}

CLI::Option* AddTerrainOption(CLI::App& command, std::vector<std::string>& files)
{
    return command
        .add_option("--terrain", files,
                    "elevation rasters for the ground: GeoTIFF, SRTM .hgt, ASCII grid or anything "
                    "GDAL reads, heights in metres above the planet's sphere (adjacent tiles "
                    "together)")
        ->type_name("FILE...");
}

// The size and camera options, read into the options once given (their text is checked already).
void ReadSize(const CLI::Option* option, const std::string& text, int& width, int& height)
{
    // Without --size, width and height keep the defaults they came with; why is filled but not
    // needed.
    std::string why;
    if (option->count() > 0)
        ParseImageSize(text, width, height, why);
}

void ReadCamera(const CLI::Option* option, const std::string& text,
                std::optional<CameraPlacement>& camera)
{
    if (option->count() == 0)
        return;
    // Filled completely before it is assigned, so camera is either left as it was or replaced
    // whole.
    CameraPlacement placement;
    std::string why;
    ParseCameraText(text, placement.eye, placement.target, placement.fovY, why);
    camera = placement;
}

int RunQzhost(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
              ViewRunner viewRunner)
{
    CLI::App app{"Loads the QZ_Nurbs module and drives its path objects as the host does: "
                 "creation, editing, queries, rendering, saving.",
                 "qzhost"};
    app.require_subcommand(1);
    app.fallthrough();
    std::string modulePath = DefaultModulePath();
    app.add_option("--module", modulePath, "the module to load")
        ->type_name("PATH")
        ->default_str(modulePath);
    Run run;
    const CommandSetup setup{modulePath, err, viewRunner, run};
    for (const AddCommand add : kCommands)
        add(app, setup);
    AddTrackCommands(app, modulePath, err, run);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return FlushOutput(app.exit(e, out, err), out, err);
    } catch (const CLI::CallForAllHelp& e) {
        return FlushOutput(app.exit(e, out, err), out, err);
    } catch (const CLI::ParseError& e) {
        return UsageFault(app, e, argc, argv, err);
    }
    return FlushOutput(RunSelected(run, out, err), out, err);
}
