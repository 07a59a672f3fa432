#include "CommandError.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "NumberText.h"
#include "ObjectAccess.h"

#include <cmath>
#include <memory>
#include <optional>
#include <sstream>

namespace {
struct AtOptions
{
    std::string project;
    std::size_t object = 0;
    std::optional<double> t; // curve parameter in [0, 1]
    std::optional<double> s; // distance along the path from its start, scene units, >= 0
    bool json = false;
};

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

struct AtArguments
{
    AtOptions options;
    double t = 0.0; // --t, when given
    double s = 0.0; // --s, when given
};
} // namespace

void AddAtCommand(CLI::App& app, const CommandSetup& setup)
{
    auto at = std::make_shared<AtArguments>();
    CLI::App* command =
        app.add_subcommand("at", "point, tangent and bend at a parameter or a distance");
    AddProjectArgument(*command, at->options.project);
    CLI::Option* tOption = command->add_option("--t", at->t, "curve parameter, 0 to 1")
                               ->type_name("T")
                               ->check(kFinite)
                               ->check(kZeroToOne);
    CLI::Option* sOption =
        command
            ->add_option("--s", at->s,
                         "distance along the path from its start, 0 to the length (a closed "
                         "path: any, taken modulo the lap)")
            ->type_name("S")
            ->check(kFinite);
    tOption->excludes(sOption);
    AddObjectOption(*command, at->options.object);
    command->add_flag("--json", at->options.json, "print JSON");
    command->callback([at, tOption, sOption, &setup] {
        if (tOption->count() == 0 && sOption->count() == 0)
            throw CLI::RequiredError("--t or --s");
        if (tOption->count() > 0)
            at->options.t = at->t;
        else
            at->options.s = at->s;
        setup.run = [at, &setup](std::ostream& o) { RunAt(at->options, setup.modulePath, o); };
    });
}
