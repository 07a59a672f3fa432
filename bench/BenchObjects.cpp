#include "BenchObjects.h"

#include "QZ_NurbsPlug.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace bench {
namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kViewWidth = 800;            // pixels
constexpr int kViewHeight = 600;           // pixels
constexpr double kFieldOfView = 45.0;      // vertical, degrees
constexpr double kFrameMargin = 1.1;       // the curve's bounding sphere fills 1 / 1.1 of the view
constexpr int kFramingSamples = 1001;      // curve samples, t in [0, 1], that the view must hold
constexpr double kUpAlignmentLimit = 0.99; // |cos| between the view direction and z beyond
                                           // which z cannot serve as the camera's up

// The parameter of the object called name, or -1.
int ParamIndex(QZ_Nurbs& object, const std::string& name)
{
    for (int i = 0; i < object.NumParams(); ++i)
        if (object.GetParam(i)->name == name)
            return i;
    return -1;
}
} // namespace

void RegisterFactory()
{
    static bool registered = false;
    if (registered)
        return;
    globalCore.RegisterFactory(new QZ_NurbsPlug()); // the core owns it
    registered = true;
}

std::unique_ptr<QZ_Nurbs> PlaceObject(const std::vector<Vec3d>& points)
{
    auto object = std::make_unique<QZ_Nurbs>();
    FunContext* context = &globalCore.currentContext;
    const int numPoints = ParamIndex(*object, "Num Points");
    const int flip = ParamIndex(*object, "Flip Direction !");
    if (numPoints < 0 || flip < 0)
        return nullptr;

    // The creation drag builds the first curve with "Num Points" points; a drag symmetric about
    // the origin leaves the object's transform the identity.
    object->GetParam(numPoints)->SetInt(static_cast<int>(points.size()), context);
    object->MouseDown(Vec3d(-1.0, 0.0, 0.0), context, Matrix());
    object->MouseUp(Vec3d(1.0, 0.0, 0.0), context);
    if (object->GetParam(numPoints)->GetInt() != static_cast<int>(points.size()))
        return nullptr;

    PreviewObject* host = object.get(); // the point access is public in the host's interface
    for (std::size_t i = 0; i < points.size(); ++i)
        host->SetGlobalPoint(static_cast<int>(i), points[i]);
    for (int k = 0; k < 2; ++k) { // each flip rebuilds; two restore the order
        object->GetParam(flip)->SetInt(1, context);
        object->Update(flip, context);
    }
    object->ClearNotifications();
    return object;
}

void FrameCurve(QZ_Nurbs& object, const Vec3d& viewDirection, Camera& camera)
{
    std::vector<Vec3d> samples;
    for (int i = 0; i < kFramingSamples; ++i) {
        Vec3d point;
        Vec3d tangent;
        Vec3d bend;
        if (object.EvaluatePoint(static_cast<double>(i) / (kFramingSamples - 1), point, tangent,
                                 bend))
            samples.push_back(point);
    }
    if (samples.empty())
        samples.push_back(Vec3d());

    BBox3d box(samples[0], samples[0]);
    for (const Vec3d& p : samples)
        box.Include(p);
    const Vec3d centre = (box.min + box.max) * 0.5;
    double radius = 0.0;
    for (const Vec3d& p : samples)
        radius = std::max(radius, (p - centre).Length());

    // A sphere of radius r fills the vertical field of view from distance r / sin(fov / 2).
    const double halfAngle = 0.5 * kFieldOfView * kPi / 180.0;
    const double distance = kFrameMargin * std::max(radius, 1.0) / std::sin(halfAngle);
    const Vec3d toEye = viewDirection / viewDirection.Length();
    const Vec3d up =
        std::fabs(toEye.z) < kUpAlignmentLimit ? Vec3d(0.0, 0.0, 1.0) : Vec3d(1.0, 0.0, 0.0);
    camera.Set(centre + toEye * distance, centre, up, kFieldOfView, kViewWidth, kViewHeight);
}

} // namespace bench
