#include "Command_Track.h"

#include "CommandError.h"
#include "CommandSupport.h"
#include "GroundRasters.h"
#include "NumberText.h"
#include "ObjectAccess.h"
#include "OutputFile.h"
#include "SP_NurbsCurve.h"
#include "SceneRender.h"
#include "TrackFile.h"
#include "TrackFit.h"

#include <sstream>

namespace {
// Track points closer than this to the previous one are repeats (a stationary receiver, a
// doubled export), metres.
constexpr double kDuplicateDistance = 1e-3;

std::vector<Vec3d> WorldTrack(const TrackLine& line, double radius, double missingHeight)
{
    std::vector<Vec3d> points;
    points.reserve(line.points.size());
    for (const TrackPoint& p : line.points)
        points.push_back(SpherePoint(radius + (p.hasHeight ? p.height : missingHeight), p.latitude,
                                     p.longitude));
    return points;
}

double PolylineLength(const std::vector<Vec3d>& points)
{
    double length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        length += (points[i] - points[i - 1]).Length();
    return length;
}

std::string LineLabel(const TrackLine& line, std::size_t index)
{
    std::string label = "line " + std::to_string(index) + " (" + line.kind;
    if (!line.name.empty()) {
        std::string name = line.name;
        for (char& c : name) // the report stays one line per item
            if (static_cast<unsigned char>(c) < 0x20)
                c = ' ';
        label += " \"" + name + "\"";
    }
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

// The line's points in world coordinates without repeats; throws naming the line when too few
// distinct ones are left for the path.
std::vector<Vec3d> DistinctTrack(const TrackLine& line, const ImportOptions& options,
                                 const std::string& label)
{
    const double radius = globalCore.PlanetRadius();
    for (std::size_t i = 0; i < line.points.size(); ++i) {
        const TrackPoint& p = line.points[i];
        const double height = p.hasHeight ? p.height : options.height.value_or(0.0);
        if (!(radius + height > 0.0)) // no direction from the centre, or the opposite one
            Fail(label + ": point " + std::to_string(i) + " has height " + NumberText(height) +
                 ", at or below the planet centre");
    }
    std::vector<Vec3d> track =
        DropDuplicates(WorldTrack(line, radius, options.height.value_or(0.0)), kDuplicateDistance);
    if (options.closed && track.size() > 1 &&
        (track.back() - track.front()).Length() < kDuplicateDistance)
        track.pop_back(); // a loop written with its start repeated at the end
    const std::size_t needed = options.closed ? kMinLoopPoints : 2u;
    if (track.size() < needed)
        Fail(label + " has " + std::to_string(track.size()) + " distinct points, fewer than " +
             std::to_string(needed));
    return track;
}

// The "Ground Reference" of a dropped import is the terrain height where the drop asks, as in
// the host's own drop onto its planet.
void DropAll(PreviewObject& object, std::size_t count)
{
    RequireParam(object, "Ground Reference").AttachFunction([](FunContext* at) {
        return globalCore.PlanetHeight(at, 0);
    });
    SetSelectRange(object, 0, static_cast<int>(count) - 1);
    SetIntParam(object, "Drop to ground !", 1);
}
} // namespace

void RunImportList(const std::string& track, std::ostream& out)
{
    const TrackDocument document = ReadTrackOrFail(track);
    const double radius = globalCore.PlanetRadius();
    std::ostringstream text;
    text << track << ": " << FormatName(document.format) << ", " << document.lines.size()
         << (document.lines.size() == 1 ? " line" : " lines") << "\n";
    for (std::size_t i = 0; i < document.lines.size(); ++i) {
        const TrackLine& line = document.lines[i];
        text << "  " << LineLabel(line, i) << ": " << line.points.size() << " points, length "
             << NumberText(PolylineLength(WorldTrack(line, radius, 0.0))) << "\n";
    }
    out << text.str();
}

void RunImport(const ImportOptions& options, const std::string& modulePath, std::ostream& out)
{
    RequireOutputApartFromInputs(options.output, InputAndTerrain(options.track, options.terrain));
    const TrackDocument document = ReadTrackOrFail(options.track);
    if (options.line >= document.lines.size())
        Fail(options.track + ": no line " + std::to_string(options.line) + ", the file holds " +
             std::to_string(document.lines.size()));
    const TrackLine& line = document.lines[options.line];
    const std::string label = options.track + ": " + LineLabel(line, options.line);

    const std::vector<Vec3d> track = DistinctTrack(line, options, label);

    FitOptions fit;
    fit.maxPoints = options.maxPoints;
    fit.tolerance = options.tolerance;
    fit.closed = options.closed;
    FitResult result;
    if (!FitTrack(track, fit, result))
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
    WriteOutput(options.output, TrackFileText(options.format, samples, object.Name()), out);
}
