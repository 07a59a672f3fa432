#pragma once

#include <string>
#include <vector>

struct ProcessResult
{
    int status = -1; // exit status, or -1 when the process did not end by itself
    std::string out;
    std::string err;
};

// Runs program with args (no shell; a program without a folder is searched for on the PATH) and
// the given environment ("NAME=value" entries; this process's when empty), and waits for it. Its
// standard output and error go to the files stdout and stderr of captureFolder, which are read
// and removed.
ProcessResult RunCaptured(const std::string& program, const std::vector<std::string>& args,
                          const std::string& captureFolder,
                          const std::vector<std::string>& environment = {});
