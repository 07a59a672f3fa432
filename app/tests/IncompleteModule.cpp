// Four of the five entry points a module must export: Plugin is missing, so the host must refuse
// the module before calling anything in it.

#include "VexaExport.h"

extern "C" {
VEXA_MODULE_ENTRY const char* AboutString()
{
    return "A module without factories.";
}
VEXA_MODULE_ENTRY const char* VersionString()
{
    return "v0.0.0";
}
VEXA_MODULE_ENTRY float Version()
{
    return 0.0f;
}
VEXA_MODULE_ENTRY int NumPlugs()
{
    return 1;
}
}
