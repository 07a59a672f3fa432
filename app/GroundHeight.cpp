#include "GroundHeight.h"

#include "VexaCore.h"

namespace {
constexpr double kOverPlanetShare = 0.5; // of the planet radius, from its centre (see the header)
}

bool HeightAboveGround(const Vec3d& position, double& height)
{
    const double radius = globalCore.PlanetRadius();
    if (!(radius > 0.0) || position.Length() < kOverPlanetShare * radius)
        return false;
    FunContext context;
    context.evalPosition = position;
    height = position.Length() - radius - globalCore.PlanetHeight(&context, 0);
    return true;
}
