/*
 * Supplies the default parameter bounds and the running numbers in object names.
 */
#include "VexaUtil.h"

#include <cfloat>
#include <climits>
#include <map>

void ExtremeHelper::GetExtremes(int& low, int& high)
{
    low = INT_MIN;
    high = INT_MAX;
}

void ExtremeHelper::GetExtremes(double& low, double& high)
{
    // DBL_MIN is the smallest positive normal value, so the lower bound is the negated maximum.
    low = -DBL_MAX;
    high = DBL_MAX;
}

void ExtremeHelper::GetExtremes(Color& low, Color& high)
{
    low = Color(0.0, 0.0, 0.0);
    high = Color(1.0, 1.0, 1.0);
}

std::string ObjectBaseName(const std::string& classWord)
{
    static std::map<std::string, unsigned> counters; // per class word, for the process's life
    // A new word enters the map at 0, so its first number is 1.
    const unsigned number = ++counters[classWord];
    return classWord + " " + std::to_string(number);
}
