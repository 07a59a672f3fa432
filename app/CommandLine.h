#pragma once

#include "Cli.h"
#include "OptionChecks.h"

#include <CLI/CLI.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct CameraPlacement;

// What the subcommands' setups share: the setup every command gets, and the options and checks
// several commands use, in the words of the help text. Defined with the dispatcher (Cli.cpp).

// The chosen subcommand's work, stored by its callback once the command line is read.
using Run = std::function<void(std::ostream&)>;

// modulePath is read when the work runs; err takes progress and warnings of long work; view is
// the window's command (null in a build without the window). All outlive the parse and the run.
struct CommandSetup
{
    const std::string& modulePath;
    std::ostream& err;
    ViewRunner viewRunner;
    Run& run;
};

bool EndsWith(const std::string& text, const std::string& end);
// A parser of a structured option value, run once the option is read.
CLI::Validator StructuredValue(std::function<bool(const std::string&, std::string&)> check,
                               const std::string& name);

// The project file every query and edit reads, a required positional.
void AddProjectArgument(CLI::App& command, std::string& project);
// --object INDEX: which object of the project, 0 for the first.
void AddObjectOption(CLI::App& command, std::size_t& object);
// --size WxH and --camera EYE:TARGET:FOV, their text checked as it is read.
CLI::Option* AddSizeOption(CLI::App& command, std::string& text, const std::string& help);
CLI::Option* AddCameraOption(CLI::App& command, std::string& text, const std::string& help);
// --terrain FILE...: elevation rasters for the ground (repeatable; several files after one
// --terrain too).
CLI::Option* AddTerrainOption(CLI::App& command, std::vector<std::string>& files);
// The size and camera options, read into the options once given (their text is checked already).
void ReadSize(const CLI::Option* option, const std::string& text, int& width, int& height);
void ReadCamera(const CLI::Option* option, const std::string& text,
                std::optional<CameraPlacement>& camera);
