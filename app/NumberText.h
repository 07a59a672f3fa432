#pragma once

#include "VexaTypes.h"

#include <string>

// Shortest decimal text that reads back to the same double ("0.1", "6371000", "1e-09");
// non-finite values as "nan", "inf", "-inf".
std::string NumberText(double value);
// Three numbers separated by single spaces.
std::string VectorText(const Vec3d& v);
