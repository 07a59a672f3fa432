#include "CommandError.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "GroundRasters.h"
#include "NumberText.h"
#include "ObjectAccess.h"
#include "OptionText.h"
#include "OutputFile.h"
#include "PathCurve.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {
constexpr int kMinNumPoints = 4; // "Num Points" range
constexpr int kMaxNumPoints = 64;

struct EditOptions
{
    std::string project;
    std::size_t object = 0;
    std::optional<int> numPoints;
    bool flip = false;
    std::optional<int> selectLow; // with selectHigh; 0 <= low <= high <= 63
    std::optional<int> selectHigh;
    bool drop = false;
    std::optional<double> offset;
    std::vector<std::string> terrain; // elevation rasters: the ground of the drop
    std::string output;
};

// Relative to the drop height: a point this close to it from the planet centre is on the ground.
constexpr double kOnGround = 1e-9;

// A drop the object refused leaves every selected point where it was; a point that was there
// already lies at the drop height, which tells such a point from a refusal.
void RequireDropped(PreviewObject& object, const std::vector<Vec3d>& before, double height,
                    const std::string& project)
{
    const std::vector<Vec3d> after = WorldPoints(object);
    const int low = std::max(0, RequireParam(object, "Select Range Low").GetInt());
    const int high = std::min(static_cast<int>(after.size()) - 1,
                              RequireParam(object, "Select Range High").GetInt());
    if (after.size() != before.size() || low > high)
        return;
    bool moved = false;
    bool offGround = false;
    for (int i = low; i <= high; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        moved = moved || !(after[k] == before[k]);
        offGround = offGround || std::fabs(after[k].Length() - height) > kOnGround * height;
    }
    if (!moved && offGround)
        Fail(project + ": the path refused the drop of points " + std::to_string(low) + " to " +
             std::to_string(high) + " to " + NumberText(height) +
             " from the planet centre; a path there would be too large for its curve to be "
             "computed");
}

// The edits reach the object as the host's parameter panel sends them, one parameter at a time
// with an Update for it, in the order the options are listed: point count, flip, selection,
// offset, drop.
void RunEdit(const EditOptions& options, const std::string& modulePath, std::ostream& out)
{
    RequireOutputApartFromInputs(options.output, InputAndTerrain(options.project, options.terrain));
    // Installed first: the objects loaded then evaluate "Ground Reference" on that ground.
    const GroundRasters ground(options.terrain);
    HostSession session;
    OpenProjectOrFail(session, modulePath, options.project);
    PreviewObject& object = RequireCurveObject(session, options.object, options.project);

    if (options.numPoints) {
        SetIntParam(object, "Num Points", *options.numPoints);
        if (RequireParam(object, "Num Points").GetInt() != *options.numPoints)
            Fail(options.project + ": the path refused to be resampled to " +
                 std::to_string(*options.numPoints) +
                 " points; its length is not finite (coordinates too large)");
    }
    if (options.flip)
        SetIntParam(object, "Flip Direction !", 1);
    if (options.selectLow) {
        const int count = RequireParam(object, "Num Points").GetInt();
        if (*options.selectHigh >= count)
            Fail(options.project + ": selection " + std::to_string(*options.selectLow) + ":" +
                 std::to_string(*options.selectHigh) + " goes beyond the last point, " +
                 std::to_string(count - 1));
        SetSelectRange(object, *options.selectLow, *options.selectHigh);
    }
    if (options.offset)
        SetDoubleParam(object, "Ground Offset", *options.offset);
    if (options.drop) {
        const double height =
            globalCore.PlanetRadius() + RequireParam(object, "Ground Offset").GetDouble();
        if (!(std::fabs(height) < kMaxPathCoordinate))
            Fail(options.project + ": a drop to " + NumberText(height) +
                 " from the planet centre gives coordinates too large for the path's curve to "
                 "be computed");
        const std::vector<Vec3d> before = WorldPoints(object);
        SetIntParam(object, "Drop to ground !", 1);
        RequireDropped(object, before, height, options.project);
    }

    if (!std::isfinite(object.CurveLength()))
        Fail(
            options.project + ": the edit leaves object " + std::to_string(options.object) +
            " without a finite length; its coordinates are too large for its curve to be computed");

    ground.RequireReadable();
    std::string error;
    if (!session.SaveProject(options.output, error))
        Fail(error);
    if (OutputFile::IsStandardOutputPath(options.output))
        return;
    out << "wrote " << options.output << ": " << RequireParam(object, "Num Points").GetInt()
        << " points, length " << NumberText(object.CurveLength()) << "\n";
}

const CLI::Validator kSelectRange = StructuredValue(
    [](const std::string& text, std::string& why) {
        int low = 0;
        int high = 0;
        return ParseSelectRange(text, low, high, why);
    },
    "");

struct EditArguments
{
    EditOptions options;
    int numPoints = 0;      // --num-points, when given
    std::string selectText; // --select LOW:HIGH, when given
    double offset = 0.0;    // --offset, when given
};
} // namespace

void AddEditCommand(CLI::App& app, const CommandSetup& setup)
{
    auto edit = std::make_shared<EditArguments>();
    CLI::App* command =
        app.add_subcommand("edit", "parameter changes as the parameter panel sends them");
    AddProjectArgument(*command, edit->options.project);
    CLI::Option* numPointsOption =
        command->add_option("--num-points", edit->numPoints, "resample to N points, 4 to 64")
            ->type_name("N")
            ->transform(WholeNumber(kMinNumPoints, kMaxNumPoints));
    command->add_flag("--flip", edit->options.flip, "reverse the point order");
    CLI::Option* selectOption =
        command->add_option("--select", edit->selectText, "select points LOW to HIGH, 0 to 63")
            ->type_name("LOW:HIGH")
            ->check(kSelectRange);
    command->add_flag("--drop", edit->options.drop, "drop the selected points to the ground");
    CLI::Option* offsetOption =
        command
            ->add_option("--offset", edit->offset,
                         "\"Ground Offset\": height above the ground for the drop")
            ->type_name("H")
            ->check(kFinite);
    AddTerrainOption(*command, edit->options.terrain)->needs("--drop");
    AddObjectOption(*command, edit->options.object);
    command->add_option("-o,--output", edit->options.output, "project file to write")
        ->required()
        ->type_name("OUT");
    command->callback([edit, numPointsOption, selectOption, offsetOption, &setup] {
        EditOptions& options = edit->options;
        if (numPointsOption->count() > 0)
            options.numPoints = edit->numPoints;
        if (selectOption->count() > 0) {
            int low = 0;
            int high = 0;
            std::string why;
            ParseSelectRange(edit->selectText, low, high, why);
            options.selectLow = low;
            options.selectHigh = high;
        }
        if (offsetOption->count() > 0)
            options.offset = edit->offset;
        setup.run = [edit, &setup](std::ostream& o) {
            RunEdit(edit->options, setup.modulePath, o);
        };
    });
}
