#include "CommandError.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "NumberText.h"
#include "ObjectAccess.h"
#include "OutputFile.h"

#include <cmath>
#include <memory>
#include <sstream>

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
void RunPath(const PathOptions& options, const std::string& modulePath, std::ostream& out)
{
    HostSession session;
    OpenProjectOrFail(session, modulePath, options.project);
    PreviewObject& object = RequireCurveObject(session, options.object, options.project);
    const double length = object.CurveLength();
    std::vector<CurveSample> samples;
    for (double s : SampleDistances(options, length, IsLoop(object))) {
        CurveSample c;
        c.s = s;
        c.t = object.EvaluatePointAtMetricPosition(s, c.point, c.tangent, c.bend);
        if (options.world) {
            c.point = ToWorld(object, c.point);
            c.tangent = DirectionToWorld(object, c.tangent);
            c.bend = DirectionToWorld(object, c.bend);
        }
        samples.push_back(c);
    }

    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const CurveSample& c : samples)
        list.push_back(SampleJson(c, true));
    const nlohmann::ordered_json answer = {{"length", length}, {"samples", list}};
    RequireFiniteNumbers(answer, options.project);
    std::string text;
    if (options.json) {
        text = JsonText(answer);
    } else {
        std::ostringstream csv;
        csv << "s,t,x,y,z,tangent_x,tangent_y,tangent_z,bend_x,bend_y,bend_z\n";
        for (const CurveSample& c : samples) {
            csv << NumberText(c.s) << "," << NumberText(c.t);
            for (const Vec3d* v : {&c.point, &c.tangent, &c.bend})
                csv << "," << NumberText(v->x) << "," << NumberText(v->y) << ","
                    << NumberText(v->z);
            csv << "\n";
        }
        text = csv.str();
    }
    WriteOutput(options.output, text, out);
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
