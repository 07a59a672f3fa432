#pragma once

#include "QZ_Nurbs.h"

namespace fuzzsupport {

// Everything a host asks of a loaded path without editing it: validity, lengths, points at
// parameters and distances (inside, at and beyond the ends), closest points with and without a
// range, a preview from a camera above the planet and the bounding box. The answers are not
// judged here; the sanitizers judge how they were computed.
void ExercisePath(QZ_Nurbs& object);

} // namespace fuzzsupport
