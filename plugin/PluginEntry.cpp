// The host's class Plugin must be declared before the entry point of the same name hides it.
#include "QZ_NurbsPlug.h"

#include "PluginEntry.h"

#include "AllocationHook.h"

#include <new>

namespace {
constexpr char kAboutText[] = "NURBS curve plugin to use as animation path.\n"
                              "Made by the QZ_Nurbs developers.";
constexpr char kVersionText[] = "v3.0.0";
constexpr float kVersion = 3.0f;
constexpr int kPlugCount = 1;
} // namespace

extern "C" {

const char* AboutString()
{
    return kAboutText;
}

const char* VersionString()
{
    return kVersionText;
}

float Version()
{
    return kVersion;
}

int NumPlugs()
{
    return kPlugCount;
}

class Plugin* Plugin(int index)
{
    if (index != 0)
        return nullptr;
    return NewOrNull<QZ_NurbsPlug>(); // the host owns it; null when memory is short
}
}
