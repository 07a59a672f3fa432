#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The few file-system calls the host and its program make, one implementation per platform.
// Every call that can fail returns false (or -1 for a descriptor) and sets errorNumber to the
// system's error code, which ErrorText turns into the system's message.
namespace platform {

// What a path names once every link in it is followed.
enum class PathKind {
    Missing, // nothing there (or a link that leads nowhere)
    Regular,
    Folder,
    Stream, // a character device or a FIFO: written through, never replaced or synced
    Other   // a block device, a socket: not a place to write a file
};

PathKind KindOf(const std::string& path);

// Whether both paths name one existing file: the same device and file number, so that links and
// other spellings of a path (./name, folder/../name) count as the one file they lead to.
bool SameFile(const std::string& first, const std::string& second);

// The path that the chain of symbolic links starting at path ends at (path itself when it is
// no link); relative link contents are taken from the link's own folder. False on a loop.
bool FollowLinks(const std::string& path, std::string& target, int& errorNumber);

// The folder part of path ("." for a bare name), and its last component.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// Creates a new, empty file for writing in the folder of target, named ".NAME.tmp-…", with the
// permissions of the file at target (or those of a new file when there is none). The file is
// removed if the process is ended by a termination signal before ReplaceWith or
// RemoveTemporary. Returns the descriptor, or -1.
int CreateTemporary(const std::string& target, std::string& temporaryPath, int& errorNumber);
// Makes temporaryPath (closed) the file at target, in one step: readers see the old file or
// the new one. Flushes the folder's entry afterwards; that flush is not reported.
bool ReplaceWith(const std::string& temporaryPath, const std::string& target, int& errorNumber);
// Removes a temporary file that will not be used.
void RemoveTemporary(const std::string& temporaryPath);

// Creates a new, empty folder in parent named ".STEM.tmp-…" for files the program moves out
// once complete. The folder and every file in it (one level: it holds files only) are removed if
// the process is ended by a termination signal before RemoveTemporaryFolder.
bool CreateTemporaryFolder(const std::string& parent, const std::string& stem,
                           std::string& folderPath, int& errorNumber);
// Removes the folder with the files left in it.
void RemoveTemporaryFolder(const std::string& folderPath);

// Opens an existing stream (device or FIFO) for writing without creating or truncating it.
int OpenStream(const std::string& path, int& errorNumber);
// The process's standard output, in binary mode; not to be closed.
int StandardOutput();

// Opens an existing file (or stream) for reading, in binary mode.
int OpenForReading(const std::string& path, int& errorNumber);
// The size in bytes of an open regular file; false for anything else (a FIFO, a device), whose
// size is not known before it ends.
bool RegularFileSize(int descriptor, std::uint64_t& size);
// Reads at most size bytes, resuming after interruptions: the count read, 0 at the end, or -1.
long long ReadSome(int descriptor, void* data, std::size_t size, int& errorNumber);

// Writes every byte, resuming after interruptions and partial writes.
bool WriteAll(int descriptor, const void* data, std::size_t size, int& errorNumber);
// Flushes a regular file's content to the disk.
bool SyncFile(int descriptor, int& errorNumber);
bool CloseFile(int descriptor, int& errorNumber);

// Termination signals (interrupt, terminate, hang-up) remove the temporary files and folders
// that exist at that moment, then end the process as the signal would have; a signal ignored at
// start stays ignored. A write past the file-size limit fails with an error instead of ending the
// process.
void RemoveTemporariesOnSignals();

std::string ErrorText(int errorNumber);

} // namespace platform
