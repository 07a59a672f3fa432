#pragma once

#include "ObjectAccess.h"
#include "VexaCore.h"

#include <vector>

// What the window reads of a path's points and of the ground under them, for its own marks,
// fields and status line.

// The user points of the object, as its "Num Points" says (0 without that parameter).
inline int PointCount(const PreviewObject& object)
{
    const int index = FindParam(object, "Num Points");
    return index < 0 ? 0 : object.GetParam(index)->GetInt();
}

// The user points in world space, read through the host interface (no stored form is made).
inline std::vector<Vec3d> UserPoints(PreviewObject& object)
{
    const int count = PointCount(object);
    std::vector<Vec3d> points;
    points.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i)
        points.push_back(ToWorld(object, object.GetGlobalPoint(i)));
    return points;
}

// The distance of the ground from the planet centre under (or over) world point p: the base
// sphere plus the terrain's height there (metres).
inline double GroundRadius(const Vec3d& p)
{
    FunContext context = globalCore.currentContext;
    context.evalPosition = p;
    return globalCore.PlanetRadius() + globalCore.PlanetHeight(&context, 0);
}

// Metres above the ground straight below p; negative below it.
inline double HeightAboveGround(const Vec3d& p)
{
    return p.Length() - GroundRadius(p);
}

// The point on the ground straight below (or above) p; p itself at the planet centre.
inline Vec3d GroundBelow(const Vec3d& p)
{
    const double length = p.Length();
    return length > 0.0 ? p * (GroundRadius(p) / length) : p;
}
