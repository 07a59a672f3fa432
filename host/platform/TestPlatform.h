#pragma once

#include <string>
#include <vector>

// What tests need from the system beyond the standard library, one source per platform.

// A new, empty folder under the system's temporary folder whose name starts with prefix; empty
// when none can be made. The caller removes it.
std::string MakeTemporaryFolder(const std::string& prefix);

// The running process's id (to keep names of parallel test programs apart).
long ProcessId();

// Runs program with args (no shell; a program without a folder is searched for on the PATH) with
// its standard output and error written to the files given, and environment ("NAME=value"
// entries) instead of this process's when it is not empty; its exit status, or -1 when it could
// not be started or did not exit normally.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& outPath, const std::string& errPath,
               const std::vector<std::string>& environment = {});

// Whether files carry POSIX permission bits that a replacement can keep.
bool HasPosixPermissions();
