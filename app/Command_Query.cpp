#include "CommandError.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "CsvWriter.h"
#include "JsonWriter.h"
#include "NumberText.h"
#include "ObjectAccess.h"
#include "PathCurve.h"
#include "TextOutput.h"

#include <cmath>
#include <memory>
#include <sstream>

namespace {
constexpr std::size_t kMaxPathSamples = 100000; // bounds the output of path --step
// Relative to the length: a last step sample this close to the end is the end sample itself.
constexpr double kEndMerge = 1e-12;

struct CurveSample
{
    double s = 0.0; // distance from the start, scene units
    double t = 0.0; // curve parameter
    Vec3d point;
    Vec3d tangent;
    Vec3d bend;
};

nlohmann::ordered_json SampleJson(const CurveSample& c, bool withDistance)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    if (withDistance)
        j["s"] = c.s;
    j["t"] = c.t;
    j["point"] = VectorJson(c.point);
    j["tangent"] = VectorJson(c.tangent);
    j["bend"] = VectorJson(c.bend);
    return j;
}
} // namespace

// The distances of the samples: count of them spread evenly over [0, length], or one every
// step from 0 with the end added when the last one falls short of it. Around a loop one lap:
// count of them at i length / count, or one every step below the length (the end is point 0
// again).
std::vector<double> SampleDistances(const PathOptions& options, double length, bool loop)
{
    std::vector<double> distances;
    if (options.count) {
        const int n = *options.count;
        for (int i = 0; i < n; ++i) {
            if (loop)
                distances.push_back(length * i / n);
            else
                distances.push_back(i == n - 1 ? length : length * i / (n - 1));
        }
        return distances;
    }
    const double step = *options.step;
    const double steps = std::floor(length / step);
    if (steps + 2.0 > static_cast<double>(kMaxPathSamples))
        Fail(options.project + ": a step of " + NumberText(step) + " along a path of length " +
             NumberText(length) + " gives more than " + std::to_string(kMaxPathSamples) +
             " samples");
    for (double i = 0.0; i <= steps; i += 1.0) {
        const double s = i * step;
        if (s > length) // the quotient may round up to the next whole step
            break;
        if (loop && s > 0.0 && !(length - s > kEndMerge * length))
            break; // the end of the lap is its start
        distances.push_back(s);
    }
    if (!loop && length - distances.back() > kEndMerge * length)
        distances.push_back(length);
    return distances;
}

void RunAt(const AtOptions& options, const std::string& modulePath, std::ostream& out)
{
    HostSession session;
    OpenProjectOrFail(session, modulePath, options.project);
    PreviewObject& object = RequireCurveObject(session, options.object, options.project);
    CurveSample c;
    if (options.t) {
        c.t = *options.t;
        object.EvaluatePoint(c.t, c.point, c.tangent, c.bend);
    } else {
        const double length = object.CurveLength();
        double s = *options.s;
        if (IsLoop(object) && length > 0.0) {
            if (s < 0.0 || s > length) {
                // Lap after lap, either way round: the distance into the lap, where a lap ends
                // at the length (as a flight along the loop counts it).
                const double into = std::fmod(s, length);
                s = into < 0.0 ? into + length : (into > 0.0 ? into : (s > 0.0 ? length : 0.0));
                s = s < length ? s : length;
            }
        } else if (s < 0.0) {
            // In the range of --s (a loop takes any distance), but not on this open path.
            Fail(options.project + ": distance " + NumberText(s) +
                 " is before the start of the path");
        } else if (s > length) {
            Fail(options.project + ": distance " + NumberText(s) +
                 " is beyond the end of the path (length " + NumberText(length) + ")");
        }
        c.t = object.EvaluatePointAtMetricPosition(s, c.point, c.tangent, c.bend);
    }
    const nlohmann::ordered_json answer = SampleJson(c, false);
    RequireFiniteNumbers(answer, options.project);
    if (options.json) {
        out << JsonText(answer);
        return;
    }
    std::ostringstream text;
    if (options.s)
        text << "s " << NumberText(*options.s) << "\n";
    text << "t " << NumberText(c.t) << "\n"
         << "point " << VectorText(c.point) << "\n"
         << "tangent " << VectorText(c.tangent) << "\n"
         << "bend " << VectorText(c.bend) << "\n";
    out << text.str();
}

namespace {
// The samples of qzhost path in turn, each passed to use as soon as it is made.
template <typename Use>
void ForEachSample(const PathOptions& options, PreviewObject& object, double length, Use use)
{
    for (double s : SampleDistances(options, length, IsLoop(object))) {
        CurveSample c;
        c.s = s;
        c.t = object.EvaluatePointAtMetricPosition(s, c.point, c.tangent, c.bend);
        if (options.world) {
            c.point = ToWorld(object, c.point);
            c.tangent = DirectionToWorld(object, c.tangent);
            c.bend = DirectionToWorld(object, c.bend);
        }
        use(c);
    }
}

// Where the first number of a sample that is not finite sits ("point/1"), or false; in the
// order of the sample's members.
bool NonFiniteMember(const CurveSample& c, std::string& where)
{
    const std::pair<const char*, double> scalars[] = {{"s", c.s}, {"t", c.t}};
    for (const auto& [name, value] : scalars)
        if (!std::isfinite(value)) {
            where = name;
            return true;
        }
    const std::pair<const char*, const Vec3d*> vectors[] = {
        {"point", &c.point}, {"tangent", &c.tangent}, {"bend", &c.bend}};
    for (const auto& [name, v] : vectors) {
        const double components[] = {v->x, v->y, v->z};
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(components[i])) {
                where = std::string(name) + "/" + std::to_string(i);
                return true;
            }
    }
    return false;
}

void WriteSampleJson(JsonWriter& json, const CurveSample& c)
{
    json.BeginObject();
    json.Key("s");
    json.Number(c.s);
    json.Key("t");
    json.Number(c.t);
    json.Key("point");
    json.Vector(c.point);
    json.Key("tangent");
    json.Vector(c.tangent);
    json.Key("bend");
    json.Vector(c.bend);
    json.EndObject();
}

void WriteSampleCsv(CsvWriter& csv, const CurveSample& c)
{
    csv.Field(c.s);
    csv.Field(c.t);
    for (const Vec3d* v : {&c.point, &c.tangent, &c.bend}) {
        csv.Field(v->x);
        csv.Field(v->y);
        csv.Field(v->z);
    }
    csv.EndRow();
}
} // namespace

// The samples are made twice, each time one at a time: once to check that every number is
// finite before a byte is written, once to write them, so the memory taken does not grow with
// their count.
void RunPath(const PathOptions& options, const std::string& modulePath, std::ostream& out)
{
    RequireOutputApartFromInputs(options.output, {options.project});
    HostSession session;
    OpenProjectOrFail(session, modulePath, options.project);
    PreviewObject& object = RequireCurveObject(session, options.object, options.project);
    const double length = object.CurveLength();
    if (!std::isfinite(length))
        FailNonFinite(options.project, "length");
    std::size_t index = 0;
    ForEachSample(options, object, length, [&](const CurveSample& c) {
        std::string where;
        if (NonFiniteMember(c, where))
            FailNonFinite(options.project, "samples/" + std::to_string(index) + "/" + where);
        ++index;
    });

    TextOutput text(options.output, out);
    if (options.json) {
        JsonWriter json(text);
        json.BeginObject();
        json.Key("length");
        json.Number(length);
        json.Key("samples");
        json.BeginArray();
        ForEachSample(options, object, length,
                      [&](const CurveSample& c) { WriteSampleJson(json, c); });
        json.EndArray();
        json.EndObject();
        json.Finish();
    } else {
        CsvWriter csv(text);
        for (const char* column : {"s", "t", "x", "y", "z", "tangent_x", "tangent_y", "tangent_z",
                                   "bend_x", "bend_y", "bend_z"})
            csv.Field(column);
        csv.EndRow();
        ForEachSample(options, object, length,
                      [&](const CurveSample& c) { WriteSampleCsv(csv, c); });
    }
    text.Commit();
}

namespace {
// The point of the path's curve nearest to the position, on the curve built from the object's
// stored points (the host's interface has no such query).
void RunNearest(const ClosestOptions& options, PreviewObject& object, std::ostream& out)
{
    PathBlock block;
    if (!ReadPathBlock(object, block))
        Fail(options.project + ": object " + std::to_string(options.object) +
             " has no readable points");
    const std::unique_ptr<SP_NurbsCurve> curve = BuildPathCurve(block.points, block.closed);
    double t = 0.0;
    Vec3d nearest;
    if (!curve || !curve->NearestPoint(options.position, t, nearest))
        Fail(options.project + ": object " + std::to_string(options.object) +
             " has no curve to measure against");
    const double distance = (nearest - options.position).Length();
    nlohmann::ordered_json answer = {
        {"found", true}, {"t", t}, {"point", VectorJson(nearest)}, {"distance", distance}};
    RequireFiniteNumbers(answer, options.project);
    if (options.json) {
        out << JsonText(answer);
        return;
    }
    std::ostringstream text;
    text << "found yes\n"
         << "t " << NumberText(t) << "\n"
         << "point " << VectorText(nearest) << "\n"
         << "distance " << NumberText(distance) << "\n";
    out << text.str();
}
} // namespace

void RunClosest(const ClosestOptions& options, const std::string& modulePath, std::ostream& out)
{
    HostSession session;
    OpenProjectOrFail(session, modulePath, options.project);
    PreviewObject& object = RequireCurveObject(session, options.object, options.project);
    if (options.nearest) {
        RunNearest(options, object, out);
        return;
    }
    Vec3d closest;
    double t = 0.0;
    const bool found = object.GetClosestPoint(options.position, closest, t);
    // Without an answer the query's outputs hold no point of the search, so none is printed.
    nlohmann::ordered_json answer = {{"found", found}};
    if (found) {
        answer["t"] = t;
        answer["point"] = VectorJson(closest);
    }
    RequireFiniteNumbers(answer, options.project);
    if (options.json) {
        out << JsonText(answer);
        return;
    }
    std::ostringstream text;
    text << "found " << (found ? "yes" : "no") << "\n";
    if (found)
        text << "t " << NumberText(t) << "\n"
             << "point " << VectorText(closest) << "\n";
    out << text.str();
}
