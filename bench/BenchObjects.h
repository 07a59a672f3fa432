#pragma once

// Placed path objects and a camera for the object-level cases, made only through the host
// interface as the host itself would make them.

#include "QZ_Nurbs.h"
#include "VexaCore.h"

#include <memory>
#include <vector>

namespace bench {

// Registers the module's factory with globalCore once, so that project files can be loaded.
void RegisterFactory();

// A placed object whose curve runs through points (4 to 64 of them): "Num Points" set, the
// creation drag finished with the object at the world origin (object space is world space), the
// points written through the host interface and the curve rebuilt by flipping the point order
// twice. Null when the object did not take the points.
std::unique_ptr<QZ_Nurbs> PlaceObject(const std::vector<Vec3d>& points);

// An 800 x 600 view with a vertical field of view of 45 degrees that frames the whole curve of
// object (world space = object space), looking from viewDirection's side (towards the curve).
void FrameCurve(QZ_Nurbs& object, const Vec3d& viewDirection, Camera& camera);

} // namespace bench
