#pragma once

#include <ostream>
#include <string>

struct ViewOptions;

// The editing window's command; a build without the window passes none, and "view" then fails.
using ViewRunner = void (*)(const ViewOptions& options, const std::string& modulePath,
                            std::ostream& out);

// The whole program: parses the command line, runs the subcommand and returns the exit status
// (0 done, 1 failure, 2 bad usage). Reports go to out; a failure prints exactly one line on err.
int RunQzhost(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
              ViewRunner view = nullptr);
