#include "CommandError.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "CsvWriter.h"
#include "JsonWriter.h"
#include "NumberText.h"
#include "ObjectAccess.h"
#include "OutputFile.h"
#include "TextOutput.h"

#include <cmath>

namespace {
constexpr int kMinPathCount = 2;                // the start and the end
constexpr int kMaxPathCount = 100000;           // bounds the output
constexpr std::size_t kMaxPathSamples = 100000; // bounds the output of path --step
// Relative to the length: a last step sample this close to the end is the end sample itself.
constexpr double kEndMerge = 1e-12;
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

struct PathArguments
{
    PathOptions options;
    int count = 0;              // --count, when given
    double step = 0.0;          // --step, when given
    std::string format = "csv"; // csv or json
};
} // namespace

void AddPathCommand(CLI::App& app, const CommandSetup& setup)
{
    auto path = std::make_shared<PathArguments>();
    CLI::App* command =
        app.add_subcommand("path", "samples at equal arc-length spacing from start to end");
    AddProjectArgument(*command, path->options.project);
    CLI::Option* countOption =
        command
            ->add_option("--count", path->count,
                         "number of samples, start and end included (a closed path: one lap "
                         "from point 0, which is not repeated), 2 to 100000")
            ->type_name("N")
            ->transform(WholeNumber(kMinPathCount, kMaxPathCount));
    CLI::Option* stepOption =
        command->add_option("--step", path->step, "spacing of the samples along the path, above 0")
            ->type_name("DIST")
            ->check(kFinite)
            ->check(kAboveZero);
    countOption->excludes(stepOption);
    command->add_option("--format", path->format, "output format")
        ->type_name("csv|json")
        ->check(Quiet(CLI::IsMember({"csv", "json"})))
        ->default_str("csv");
    command->add_flag("--world", path->options.world, "world coordinates (default: the object's)");
    AddObjectOption(*command, path->options.object);
    command->add_option("-o,--output", path->options.output, "file to write instead of printing")
        ->type_name("FILE");
    command->callback([path, countOption, stepOption, &setup] {
        if (countOption->count() == 0 && stepOption->count() == 0)
            throw CLI::RequiredError("--count or --step");
        if (countOption->count() > 0)
            path->options.count = path->count;
        else
            path->options.step = path->step;
        path->options.json = path->format == "json";
        setup.run = [path, &setup](std::ostream& o) {
            RunPath(path->options, setup.modulePath, o);
        };
    });
}
