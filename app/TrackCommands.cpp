#include "TrackCommands.h"

#include "CommandLine.h"
#include "Command_Track.h"
#include "OptionChecks.h"
#include "OptionText.h"

#include <memory>

namespace {
// The help texts of --max-points and --count, and the default shown for --max-points, spell these
// limits out, so they must change together.
constexpr int kMinFitPoints = 2;
constexpr int kMaxFitPoints = 64;
constexpr int kMinCount = 2;      // the start and the end
constexpr int kMaxCount = 100000; // bounds the output

void AddImport(CLI::App& app, const std::string& modulePath, std::ostream& err,
               std::function<void(std::ostream&)>& run)
{
    auto options = std::make_shared<ImportOptions>();
    auto list = std::make_shared<bool>(false);
    auto tolerance = std::make_shared<double>(0.0);
    auto height = std::make_shared<double>(0.0);
    auto line = std::make_shared<std::size_t>(0);
    CLI::App* command = app.add_subcommand(
        "import", "a project with one path fitted to a line of a GPX, KML or GeoJSON file");
    command->add_option("TRACK", options->track, "GPX, KML or GeoJSON file (told by its content)")
        ->required()
        ->type_name("TRACK");
    command->add_flag("--list", *list, "list the lines of the file with their points and lengths");
    CLI::Option* output =
        command->add_option("-o,--output", options->output, "project file to write")
            ->type_name("PROJECT");
    command->add_option("--max-points", options->maxPoints, "points of the path, 2 to 64")
        ->type_name("N")
        ->transform(WholeNumber(kMinFitPoints, kMaxFitPoints))
        ->default_str("64");
    CLI::Option* toleranceOption =
        command
            ->add_option("--tolerance", *tolerance,
                         "largest deviation allowed, metres: the fewest points that meet it")
            ->type_name("METRES")
            ->check(kFinite)
            ->check(kAboveZero);
    command->add_flag("--closed", options->closed, "make a closed path");
    CLI::Option* lineOption =
        command
            ->add_option("--track", *line,
                         "index of the line in the file, from 0 as --list numbers them "
                         "(default: the first with enough distinct points)")
            ->type_name("INDEX")
            ->transform(WholeNumber(0, kLargestIndex));
    CLI::Option* heightOption =
        command
            ->add_option("--height", *height,
                         "height above the sphere, metres, of a line without heights (default 0)")
            ->type_name("H")
            ->check(kFinite);
    CLI::Option* dropOption = command->add_flag(
        "--drop", options->drop, "drop the path's points onto the ground at \"Ground Offset\"");
    heightOption->excludes(dropOption);
    AddTerrainOption(*command, options->terrain)->needs(dropOption);
    command->callback([&run, &modulePath, &err, options, list, tolerance, height, line, output,
                       toleranceOption, heightOption, lineOption] {
        if (*list) {
            run = [options](std::ostream& o) { RunImportList(options->track, o); };
            return;
        }
        if (output->count() == 0)
            throw CLI::RequiredError("-o,--output");
        if (toleranceOption->count() > 0)
            options->tolerance = *tolerance;
        if (heightOption->count() > 0)
            options->height = *height;
        if (lineOption->count() > 0)
            options->line = *line;
        run = [options, &modulePath, &err](std::ostream& o) {
            RunImport(*options, modulePath, o, err);
        };
    });
}

void AddExport(CLI::App& app, const std::string& modulePath,
               std::function<void(std::ostream&)>& run)
{
    auto options = std::make_shared<ExportOptions>();
    auto format = std::make_shared<std::string>();
    auto count = std::make_shared<int>(0);
    auto step = std::make_shared<double>(0.0);
    CLI::App* command = app.add_subcommand(
        "export", "the path sampled at equal arc length, in latitude, longitude and height");
    command->add_option("PROJECT", options->project, "project file")->required()->type_name("FILE");
    command->add_option("--format", *format, "output format")
        ->required()
        ->type_name("gpx|kml|geojson|csv")
        ->check(Quiet(CLI::IsMember({"gpx", "kml", "geojson", "csv"})));
    CLI::Option* countOption =
        command
            ->add_option("--count", *count,
                         "number of samples, start and end included, 2 to 100000 (a closed "
                         "path: N samples over one lap from point 0, then point 0 again, so "
                         "the line closes)")
            ->type_name("N")
            ->transform(WholeNumber(kMinCount, kMaxCount));
    CLI::Option* stepOption =
        command
            ->add_option("--step", *step,
                         "spacing of the samples along the path, metres (the end included; "
                         "a closed path ends on point 0)")
            ->type_name("METRES")
            ->check(kFinite)
            ->check(kAboveZero);
    countOption->excludes(stepOption);
    command->add_option("-o,--output", options->output, "file to write instead of printing")
        ->type_name("FILE");
    command->add_option("--object", options->object, "index of the object in the project")
        ->type_name("INDEX")
        ->transform(WholeNumber(0, kLargestIndex))
        ->default_str("0");
    command->callback([&run, &modulePath, options, format, count, step, countOption, stepOption] {
        if (countOption->count() == 0 && stepOption->count() == 0)
            throw CLI::RequiredError("--count or --step");
        if (countOption->count() > 0)
            options->count = *count;
        else
            options->step = *step;
        const std::string& f = *format;
        options->format = f == "gpx"   ? ExportFormat::Gpx
                          : f == "kml" ? ExportFormat::Kml
                          : f == "csv" ? ExportFormat::Csv
                                       : ExportFormat::GeoJson;
        run = [options, &modulePath](std::ostream& o) { RunExport(*options, modulePath, o); };
    });
}
} // namespace

void AddTrackCommands(CLI::App& app, const std::string& modulePath, std::ostream& err,
                      std::function<void(std::ostream&)>& run)
{
    AddImport(app, modulePath, err, run);
    AddExport(app, modulePath, run);
}
