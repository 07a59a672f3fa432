#pragma once

// The five entry points the host looks up by name when it loads the module.
class Plugin;

extern "C" {
__attribute__((visibility("default"))) const char* AboutString();
__attribute__((visibility("default"))) const char* VersionString();
__attribute__((visibility("default"))) float Version();
__attribute__((visibility("default"))) int NumPlugs();
__attribute__((visibility("default"))) class Plugin* Plugin(int index);
}
