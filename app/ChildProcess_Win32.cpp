#include "ChildProcess.h"

#include <cstdio>
#include <io.h>

// The Windows build runs no child processes (it writes no videos); the progress bar still asks
// about the console.

ChildProcess::~ChildProcess() = default;

bool ChildProcess::Start(const std::vector<std::string>& arguments, std::string& error, OutputSink)
{
    error = "cannot run " + (arguments.empty() ? std::string("a program") : arguments[0]) +
            ": child processes are not available in this build";
    return false;
}

bool ChildProcess::Write(const void*, std::size_t)
{
    return false;
}

bool ChildProcess::Finish(std::string& error)
{
    error = "no child process is running";
    return false;
}

bool ChildProcess::Drain(bool)
{
    return false;
}

void ChildProcess::DrainErrors() {}

void ChildProcess::DrainOutput() {}

void ChildProcess::Stop() {}

bool StandardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}
