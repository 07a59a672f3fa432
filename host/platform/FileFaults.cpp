#include "FileFaults.h"

namespace {
constexpr int kCallKinds = 5; // the values of FileCall
int g_planted[kCallKinds];    // the armed error of each kind, 0 for none
} // namespace

namespace platform {

void FailNextCall(FileCall call, int errorNumber)
{
    g_planted[static_cast<int>(call)] = errorNumber;
}

bool TakePlantedFailure(FileCall call, int& errorNumber)
{
    int& planted = g_planted[static_cast<int>(call)];
    if (planted == 0)
        return false;
    errorNumber = planted;
    planted = 0;
    return true;
}

} // namespace platform
