#pragma once

#include "CommandLine.h"
#include "VexaTypes.h"

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The subcommands of qzhost, one file each (Command_<Name>.cpp): its options, their checks and
// its run. Each adds itself to the parser with the setup below; once the command line is read,
// its callback stores its work into setup.run. The work loads the module from setup.modulePath
// into a fresh HostSession, writes its report to the stream it is given and throws a
// CommandError when it cannot do its work. Output files are complete or absent: an existing file
// is replaced only by a complete new one.

void AddDemoCommand(CLI::App& app, const CommandSetup& setup);
void AddNewCommand(CLI::App& app, const CommandSetup& setup);
void AddInfoCommand(CLI::App& app, const CommandSetup& setup);
void AddAtCommand(CLI::App& app, const CommandSetup& setup);
void AddPathCommand(CLI::App& app, const CommandSetup& setup);
void AddClosestCommand(CLI::App& app, const CommandSetup& setup);
void AddEditCommand(CLI::App& app, const CommandSetup& setup);
void AddRenderCommand(CLI::App& app, const CommandSetup& setup);
void AddAnimateCommand(CLI::App& app, const CommandSetup& setup);
void AddViewCommand(CLI::App& app, const CommandSetup& setup);

// Options more than one command reads: the samples of qzhost path (qzhost export takes the
// same), a camera placement (render, view), the window's options (the window's own library).

struct PathOptions
{
    std::string project;
    std::size_t object = 0;
    std::optional<int> count;   // samples, start and end included, >= 2
    std::optional<double> step; // spacing in scene units, > 0
    bool json = false;          // --format json; csv otherwise
    bool world = false;
    std::string output; // empty: standard output
};

struct CameraPlacement
{
    Vec3d eye;
    Vec3d target;
    double fovY = 45.0; // degrees
};

struct ViewOptions
{
    std::string project; // empty: an empty scene
    std::string script;  // empty: interactive
    int width = 1280;    // window size in screen coordinates
    int height = 800;
    std::optional<CameraPlacement> camera; // none: framing every path
    std::vector<std::string> terrain;      // elevation rasters: the ground drawn and dropped on
};
