/*
 * Implements module loading with the dlopen family and finds the program's folder through the proc
 * file system.
 */
#include "DynamicModule.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

const char* ModuleFileSuffix()
{
    return ".so";
}

void* OpenModule(const std::string& path, std::string& error)
{
    // A name without a slash would make the loader search the library path instead.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // Drops any older message, so the text read after a failure belongs to this load.
    dlerror();
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the module's symbols from later-loaded modules.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* text = dlerror();
        error = text != nullptr ? text : "unknown loader error";
    }
    return module;
}

void* ModuleSymbol(void* module, const char* name)
{
    dlerror();
    return dlsym(module, name);
}

void CloseModule(void* module)
{
    dlclose(module);
}

std::string ExecutableFolder()
{
    std::error_code code;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", code);
    return code ? std::string() : executable.parent_path().string();
}
