#pragma once

#include "VexaCore.h"

#include <vector>

// Marks the parts of each path that lie below the ground (the terrain, else the sphere) with a
// dashed warning line drawn over everything, so that a flight along them can be mended before
// it goes underground.
void DrawBelowGround(const std::vector<PreviewObject*>& objects, const Camera& camera);
