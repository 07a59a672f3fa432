#pragma once

#include "VexaExport.h"
#include "VexaTypes.h"

#include <string>

// Default bounds of a typed parameter, filled when the parameter is built.
class VEXAUTIL_API ExtremeHelper
{
public:
    static void GetExtremes(int& low, int& high);       // full int range
    static void GetExtremes(double& low, double& high); // -DBL_MAX .. DBL_MAX
    static void GetExtremes(Color& low, Color& high);   // (0,0,0) .. (1,1,1)
};

// A readable name for a new object of a class: "QZ_Nurbs 1", "QZ_Nurbs 2", ... counted per
// class word from 1 for the life of the process.
VEXAUTIL_API std::string ObjectBaseName(const std::string& classWord);
