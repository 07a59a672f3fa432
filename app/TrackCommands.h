#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <ostream>
#include <string>

// qzhost import and qzhost export, added to the program's command table when the program is
// built with the track formats (and as nothing otherwise). The chosen command's work is stored
// into run; modulePath is read when it runs; notes go to err (kept by the caller).
void AddTrackCommands(CLI::App& app, const std::string& modulePath, std::ostream& err,
                      std::function<void(std::ostream&)>& run);
