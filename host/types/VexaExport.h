#pragma once

// Symbols of the host's two libraries that other modules link against. On Windows a DLL exports
// exactly what is marked dllexport while it is built and its users import it; elsewhere every
// symbol is hidden unless marked visible.
#if defined(_WIN32)
#if defined(VEXAUTIL_BUILD)
#define VEXAUTIL_API __declspec(dllexport)
#else
#define VEXAUTIL_API __declspec(dllimport)
#endif
#if defined(VEXA_BUILD)
#define VEXA_API __declspec(dllexport)
#else
#define VEXA_API __declspec(dllimport)
#endif
// The five entry points of a module are named by its .def file.
#define VEXA_MODULE_ENTRY
#else
#define VEXAUTIL_API __attribute__((visibility("default")))
#define VEXA_API __attribute__((visibility("default")))
#define VEXA_MODULE_ENTRY __attribute__((visibility("default")))
#endif
