#pragma once

#include "VexaCore.h"

// The installed elevation rasters (GroundRasters) drawn as a mesh at their heights, coloured by
// height and lit as the globe is, in the current OpenGL context with camera's matrices loaded.
// Detail follows the distance: a patch is split while its quads span more than a few pixels and
// more than a raster cell, so a 3,601 x 3,601 tile draws a few hundred thousand triangles at
// most. Nothing without rasters.
void DrawGroundMesh(const Camera& camera);
