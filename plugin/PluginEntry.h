#pragma once

// The five entry points the host looks up by name when it loads the module.
class Plugin;

#include "VexaExport.h"

extern "C" {
VEXA_MODULE_ENTRY const char* AboutString();
VEXA_MODULE_ENTRY const char* VersionString();
VEXA_MODULE_ENTRY float Version();
VEXA_MODULE_ENTRY int NumPlugs();
VEXA_MODULE_ENTRY class Plugin* Plugin(int index);
}
