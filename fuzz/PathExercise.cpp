#include "PathExercise.h"

namespace fuzzsupport {
namespace {
// Parameters asked for: before the start, the ends, inside, past the end.
constexpr double kParameters[] = {-0.5, 0.0, 0.3, 0.5, 1.0, 2.0};
// Distances as fractions of the length: before the start, inside, at and past the end.
constexpr double kLengthFractions[] = {-1.0, 0.0, 0.5, 1.0, 2.0};
constexpr double kRangeStart = 0.6; // a reversed range, searched as [0.2, 0.6]
constexpr double kRangeEnd = 0.2;
constexpr double kMaxDistance = 1000.0; // scene units from the search line
constexpr double kCameraHeight = 2.0e7; // eye above the planet centre, scene units
constexpr double kFieldOfView = 45.0;   // degrees
constexpr int kViewWidth = 800;         // pixels
constexpr int kViewHeight = 600;
} // namespace

void ExercisePath(QZ_Nurbs& object)
{
    object.Valid();
    const double length = object.CurveLength();
    object.CurveLength(0.25, 0.75);
    Vec3d point, tangent, bend;
    for (const double t : kParameters)
        object.EvaluatePoint(t, point, tangent, bend);
    for (const double fraction : kLengthFractions)
        object.EvaluatePointAtMetricPosition(fraction * length, point, tangent, bend);

    Vec3d probe;
    object.EvaluatePoint(0.5, probe, tangent, bend);
    Vec3d closest;
    double t = 0.0;
    object.GetClosestPoint(probe + Vec3d(1.0, 2.0, 3.0), closest, t);
    object.GetClosestPoint(probe, closest, t, kMaxDistance, kRangeStart, kRangeEnd);

    Camera camera;
    camera.Set(Vec3d(0.0, 0.0, kCameraHeight), Vec3d(0.0, 0.0, 0.0), Vec3d(0.0, 1.0, 0.0),
               kFieldOfView, kViewWidth, kViewHeight);
    FunContext context;
    object.UpdatePreview(&camera, &context);
    object.PrimBoundBox(&context);
    object.DeletePreview();
}

} // namespace fuzzsupport
