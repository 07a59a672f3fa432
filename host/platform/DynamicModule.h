#pragma once

#include <string>

// The system's dynamic loader and the program's own location, behind a few calls; one source
// per platform implements them.

// The file name ending of a loadable module on this platform (".so", ".dll").
const char* ModuleFileSuffix();

// Loads the module at path (relative paths are taken from the current folder, never searched
// for); null with error set to the loader's message when it cannot be loaded.
void* OpenModule(const std::string& path, std::string& error);
// The address of an exported name, or null.
void* ModuleSymbol(void* module, const char* name);
void CloseModule(void* module);

// The folder holding the running executable, empty when the system does not say.
std::string ExecutableFolder();
