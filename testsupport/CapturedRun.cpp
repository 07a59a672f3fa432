/*
 * Runs a program with both output streams sent to files, then returns their text together with the
 * status.
 */
#include "CapturedRun.h"

#include "TestFolder.h"
#include "TestPlatform.h"

#include <filesystem>

ProcessResult RunCaptured(const std::string& program, const std::vector<std::string>& args,
                          const std::string& captureFolder,
                          const std::vector<std::string>& environment)
{
    // The two names are fixed, so runs going on at the same time need separate capture folders.
    const std::string outPath = captureFolder + "/stdout";
    const std::string errPath = captureFolder + "/stderr";
    ProcessResult run;
    run.status = RunProgram(program, args, outPath, errPath, environment);
    run.out = ReadWholeFile(outPath);
    run.err = ReadWholeFile(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return run;
}
