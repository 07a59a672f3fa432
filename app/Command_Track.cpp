#include "Command_Track.h"

#include "ChildProcess.h"
#include "CommandError.h"
#include "CommandSupport.h"
#include "DisplayText.h"
#include "GroundRasters.h"
#include "NumberText.h"
#include "ObjectAccess.h"
#include "OutputFile.h"
#include "ProgressBar.h"
#include "SP_NurbsCurve.h"
#include "SceneRender.h"
#include "TrackFile.h"
#include "TrackFit.h"
#include "TrackImport.h"

#include <filesystem>

#include <sstream>

namespace {
// Tracks of fewer points fit within a second or so, without a progress bar.
constexpr std::size_t kProgressMinPoints = 200000;
constexpr int kProgressSteps = 100; // of the bar: whole per cent

// Sums the straight chords between neighbours. The loop starts at 1, so an empty or one-point line
// gives 0, and the gap from last to first is not counted even when the line is a loop.
double PolylineLength(const std::vector<Vec3d>& points)
{
    double length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        length += (points[i] - points[i - 1]).Length();
    return length;
}

std::string OneLineName(std::string name)
{
    for (char& c : name) // the report stays one line per item
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return name;
}

// Lines are named by the option that selects them ("--track 2"), never as "line 2", which reads
// as a place in the file's text.
std::string LineLabel(const TrackLine& line, std::size_t index)
{
    std::string label = "--track " + std::to_string(index) + " (" + line.kind;
    if (!line.name.empty())
        label += " \"" + VisibleText(line.name) + "\""; // one line of valid text per item
    return label + ")";
}

TrackDocument ReadTrackOrFail(const std::string& path)
{
    TrackDocument document;
    std::string error;
    if (!ReadTrackFile(path, document, error))
        Fail(error);
    return document;
}

// Heights that put a point at or below the planet centre have no direction from it; only
// --height can give one, the files' heights are range-checked by the readers.
void RequireAboveCentre(const TrackLine& line, double fallback, const std::string& label)
{
    const double radius = globalCore.PlanetRadius();
    const std::vector<double> heights = LineHeights(line, fallback);
    for (std::size_t i = 0; i < heights.size(); ++i)
        if (!(radius + heights[i] > 0.0))
            Fail(label + ": point " + std::to_string(i) + " has height " + NumberText(heights[i]) +
                 ", at or below the planet centre");
}

// The line to import: --track's, or the first one with enough distinct points for the path
// (files from GPS receivers often begin with an empty track), said on err when the file holds
// several.
std::size_t ChooseLine(const TrackDocument& document, const ImportOptions& options,
                       std::ostream& err)
{
    const std::size_t count = document.lines.size();
    if (options.line) {
        if (*options.line >= count)
            Fail(options.track + ": --track " + std::to_string(*options.line) +
                 ": the file holds " + std::to_string(count) +
                 (count == 1 ? " line, --track 0"
                             : " lines, --track 0 to " + std::to_string(count - 1)));
        return *options.line;
    }
    const double radius = globalCore.PlanetRadius();
    const double fallback = options.height.value_or(0.0);
    const std::size_t chosen = FirstUsableLine(document, radius, fallback, options.closed);
    if (chosen == count && count == 1)
        return 0; // refused below, with what the only line holds
    if (chosen == count)
        Fail(options.track + ": no line has " + std::to_string(NeededPoints(options.closed)) +
             " distinct points or more (" + std::to_string(count) +
             (count == 1 ? " line" : " lines") + ", see --list)");
    if (count > 1)
        err << "qzhost: " << options.track << ": importing "
            << LineLabel(document.lines[chosen], chosen) << ", the first line with "
            << NeededPoints(options.closed) << " distinct points or more (the file holds " << count
            << "; see --list)\n";
    return chosen;
}

// The imported path is named after its line, or after the file when the line has no name.
std::string PathName(const TrackLine& line, const std::string& trackPath)
{
    if (!line.name.empty())
        return OneLineName(line.name);
    return std::filesystem::path(trackPath).stem().string();
}

// The "Ground Reference" of a dropped import is the terrain where the drop asks (the session
// plugs an installed terrain into it when it loads the object), else the sphere.
void DropAll(PreviewObject& object, std::size_t count)
{
    SetSelectRange(object, 0, static_cast<int>(count) - 1);
    SetIntParam(object, "Drop to ground !", 1);
}
} // namespace

void RunImportList(const std::string& track, std::ostream& out)
{
    const TrackDocument document = ReadTrackOrFail(track);
    const double radius = globalCore.PlanetRadius();
    const std::size_t chosen = FirstUsableLine(document, radius, 0.0, false);
    std::ostringstream text;
    text << VisibleText(track) << ": " << FormatName(document.format) << ", "
         << document.lines.size() << (document.lines.size() == 1 ? " line" : " lines") << "\n";
    for (std::size_t i = 0; i < document.lines.size(); ++i) {
        const TrackLine& line = document.lines[i];
        const std::vector<Vec3d> distinct = DistinctTrack(line, radius, 0.0, false);
        text << "  " << LineLabel(line, i) << ": " << line.points.size() << " points, "
             << distinct.size() << " distinct, length " << NumberText(PolylineLength(distinct))
             << (i == chosen ? " (imported without --track)" : "") << "\n";
    }
    out << text.str();
}

void RunImport(const ImportOptions& options, const std::string& modulePath, std::ostream& out,
               std::ostream& err)
{
    RequireOutputApartFromInputs(options.output, InputAndTerrain(options.track, options.terrain));
    const TrackDocument document = ReadTrackOrFail(options.track);
    const std::size_t index = ChooseLine(document, options, err);
    const TrackLine& line = document.lines[index];
    const std::string label = options.track + ": " + LineLabel(line, index);

    const double fallback = options.height.value_or(0.0);
    RequireAboveCentre(line, fallback, label);
    const std::vector<Vec3d> track =
        DistinctTrack(line, globalCore.PlanetRadius(), fallback, options.closed);
    if (track.size() < NeededPoints(options.closed))
        Fail(label + " has " + std::to_string(track.size()) + " distinct points, fewer than " +
             std::to_string(NeededPoints(options.closed)));

    FitOptions fit;
    fit.maxPoints = options.maxPoints;
    fit.tolerance = options.tolerance;
    fit.closed = options.closed;
    ProgressBar progress(err, kProgressSteps,
                         track.size() >= kProgressMinPoints && StandardErrorIsTerminal(),
                         "fitting");
    fit.progress = [&progress](double done) {
        progress.Update(static_cast<int>(done * kProgressSteps));
    };
    FitResult result;
    const bool fitted = FitTrack(track, fit, result);
    progress.Finish();
    if (!fitted)
        Fail(label + ": out of memory while fitting the path");
    if (!result.met)
        Fail(label + ": " + std::to_string(result.points.size()) +
             " points reach a largest deviation of " + NumberText(result.deviation) +
             ", above the tolerance " + NumberText(*options.tolerance) + "; nothing written");

    HostSession session;
    LoadModuleOrFail(session, modulePath);
    const GroundRasters ground(options.terrain);
    PreviewObject& object =
        MakePathObject(session, modulePath, result.points, options.closed, options.track);
    object.SetName(PathName(line, options.track));
    if (options.drop)
        DropAll(object, result.points.size());
    ground.RequireReadable();
    std::string error;
    if (!session.SaveProject(options.output, error))
        Fail(error);
    if (OutputFile::IsStandardOutputPath(options.output))
        return; // the project went to standard output: no report beside it

    std::ostringstream text;
    text << "read " << label << ": " << line.points.size() << " points, " << track.size()
         << " distinct\n"
         << "wrote " << options.output << ": " << result.points.size() << " points, length "
         << NumberText(object.CurveLength()) << ", largest deviation "
         << NumberText(result.deviation) << " over all " << track.size() << " track points";
    if (result.douglasPeucker > 0.0)
        text << " (Douglas-Peucker's " << std::min(options.maxPoints, track.size())
             << " points: " << NumberText(result.douglasPeucker) << ")";
    text << "\n";
    if (options.drop)
        text << "dropped the points onto the ground at \"Ground Offset\" "
             << NumberText(RequireParam(object, "Ground Offset").GetDouble())
             << " (the deviation is that of the path before the drop)\n";
    out << text.str();
}

void RunExport(const ExportOptions& options, const std::string& modulePath, std::ostream& out)
{
    RequireOutputApartFromInputs(options.output, {options.project});
    HostSession session;
    OpenProjectOrFail(session, modulePath, options.project);
    PreviewObject& object = RequireCurveObject(session, options.object, options.project);
    PathOptions path;
    path.project = options.project;
    path.count = options.count;
    path.step = options.step;
    const double length = object.CurveLength();

    std::vector<GeoSample> samples;
    for (double s : SampleDistances(path, length, IsLoop(object))) {
        Vec3d point;
        Vec3d tangent;
        Vec3d bend;
        object.EvaluatePointAtMetricPosition(s, point, tangent, bend);
        GeoSample g;
        g.s = s;
        double distance = 0.0;
        SphereCoordinates(ToWorld(object, point), g.latitude, g.longitude, distance);
        g.height = distance - globalCore.PlanetRadius();
        samples.push_back(g);
    }
    if (IsLoop(object)) { // samples start at s = 0 whatever the count or step: never empty
        GeoSample end = samples.front(); // the loop closes on its first point, exactly
        end.s = length;
        samples.push_back(end);
    }
    WriteOutput(options.output, TrackFileText(options.format, samples, object.Name()), out);
}
