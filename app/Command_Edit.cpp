#include "CommandError.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "NumberText.h"
#include "ObjectAccess.h"
#include "OutputFile.h"
#include "PathCurve.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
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
} // namespace

// The edits reach the object as the host's parameter panel sends them, one parameter at a time
// with an Update for it, in the order the options are listed: point count, flip, selection,
// offset, drop.
void RunEdit(const EditOptions& options, const std::string& modulePath, std::ostream& out)
{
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

    std::string error;
    if (!session.SaveProject(options.output, error))
        Fail(error);
    if (OutputFile::IsStandardOutputPath(options.output))
        return;
    out << "wrote " << options.output << ": " << RequireParam(object, "Num Points").GetInt()
        << " points, length " << NumberText(object.CurveLength()) << "\n";
}
