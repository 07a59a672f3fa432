#pragma once

#include "VexaTypes.h"

// Height of a world position above the ground: the core's terrain where it has one, else the
// planet's sphere. False when the position is not over the planet at all: within half the
// planet radius of its centre, where paths are a scene of their own, not a flight over the globe.
bool HeightAboveGround(const Vec3d& position, double& height);

// Relative to the planet radius (6 mm on the Earth): a position this little below the ground is
// on it, as the rounding of a point placed at height 0 leaves it.
constexpr double kGroundRounding = 1e-9;
