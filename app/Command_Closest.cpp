#include "CommandError.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "NumberText.h"
#include "ObjectAccess.h"
#include "PathCurve.h"

#include <memory>
#include <sstream>
#include <vector>

namespace {
struct ClosestOptions
{
    std::string project;
    std::size_t object = 0;
    Vec3d position;       // object space of the curve
    bool nearest = false; // the point nearest to position, not to the line through it
    bool json = false;
};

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

struct ClosestArguments
{
    ClosestOptions options;
    std::vector<double> nearest; // --nearest X Y Z, when given
};
} // namespace

void AddClosestCommand(CLI::App& app, const CommandSetup& setup)
{
    auto closest = std::make_shared<ClosestArguments>();
    Vec3d& position = closest->options.position;
    CLI::App* command = app.add_subcommand(
        "closest", "the path point nearest to the line through a position and the planet "
                   "centre (the world origin), as the host asks; prints found: false and "
                   "no point when the line passes far from the path. With --nearest, the path "
                   "point nearest to the position itself, and its distance");
    AddProjectArgument(*command, closest->options.project);
    CLI::Option* xOption =
        command->add_option("X", position.x, "position in the path's own coordinates")
            ->type_name("NUMBER")
            ->check(kFinite);
    command->add_option("Y", position.y)->type_name("NUMBER")->check(kFinite);
    // Positionals fill in order: a Z means all three.
    CLI::Option* zOption =
        command->add_option("Z", position.z)->type_name("NUMBER")->check(kFinite);
    CLI::Option* nearestOption =
        command
            ->add_option("--nearest", closest->nearest,
                         "instead of X Y Z: the path point nearest to this position (path's own "
                         "coordinates), over the whole path")
            ->type_name("NUMBER")
            ->expected(3)
            ->check(kFinite);
    AddObjectOption(*command, closest->options.object);
    command->add_flag("--json", closest->options.json, "print JSON");
    command->callback([closest, xOption, zOption, nearestOption, &setup] {
        if (nearestOption->count() > 0) {
            if (xOption->count() > 0)
                throw CLI::ValidationError("--nearest", "takes the place of X Y Z");
            const std::vector<double>& n = closest->nearest;
            closest->options.position = Vec3d(n[0], n[1], n[2]);
            closest->options.nearest = true;
        } else if (zOption->count() == 0) {
            throw CLI::RequiredError("X Y Z (or --nearest X Y Z)");
        }
        setup.run = [closest, &setup](std::ostream& o) {
            RunClosest(closest->options, setup.modulePath, o);
        };
    });
}
