#pragma once

#include <cstddef>
#include <string>

// The descriptor-level file calls behind the program's atomic file replacement, one source per
// platform. Descriptors are the C runtime's; every file is opened in binary mode (no newline
// translation). Failures return false or -1 with errno set.

// A new file, created exclusively and opened for writing; permissions as for any new file.
int FileCreateNew(const std::string& path);
// An existing file opened for writing, without truncating it.
int FileOpenToWrite(const std::string& path);
// Writes up to size bytes; the count written, or -1.
long FileWrite(int descriptor, const void* bytes, std::size_t size);
// Flushes a descriptor opened for writing to the disk.
bool FileSync(int descriptor);
bool FileClose(int descriptor);
// Gives the file at from the permissions of the file at model where the platform has them;
// true where it has none (there is nothing to keep).
bool FileKeepPermissions(int descriptor, const std::string& model);
// Renames from onto to, replacing an existing file in one step.
bool FileReplace(const std::string& from, const std::string& to);
bool FileRemove(const std::string& path);
// Flushes the folder's entries to the disk where the platform can; failures are not reported.
void FolderSync(const std::string& folder);
// Distinguishes the temporary names of concurrent processes.
unsigned long CurrentProcessNumber();
