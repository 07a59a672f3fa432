#pragma once

// The host's project file: the objects of a scene with their parameter values, base data and own
// blocks, one length-prefixed record per object. The byte layout is in PROJECT_FORMAT.md.
//
// Saving never destroys the previous file: the project is written to a temporary file in the
// target's folder, flushed to the disk and only then renamed over the target. Loading is all or
// nothing: a damaged object anywhere refuses the whole file with a message that names the file,
// the object (position and class) and the fault.

#include "VexaCore.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Leading bytes of every project file; the CR LF and 0x1A catch text-mode transfers.
constexpr std::uint8_t kProjectSignature[8] = {0x89, 'V', 'X', 'P', '\r', '\n', 0x1A, '\n'};
constexpr unsigned kProjectFormatVersion = 1; // the only version this host reads and writes
constexpr std::size_t kProjectNoWriteLimit = static_cast<std::size_t>(-1);
// The most bytes a project is read from an input that is not a regular file (a FIFO, a device):
// such an input has no size to trust and may never end. 64 MiB holds tens of thousands of paths.
constexpr std::size_t kProjectMaxStreamBytes = 64u * 1024 * 1024;

// Writes a project holding objects (not owned; each must be a ParamObj) in list order. False
// when an object cannot be saved or the stream fails; error (if not null) then says why, and
// what reached s is not a usable project.
VEXA_API bool SaveProjectToStream(VexaOutputStream& s, const std::vector<Plugged*>& objects,
                                  std::string* error);

// The project container around object records: the signature, the format version and the
// number of records, then each record (its bytes, from the class identifier on) after its length.
// WriteProject for a scene's objects writes it; so do the host program for the path it makes and
// the fuzz seeds for records laid out by hand. A record longer than a 4-byte length can say is
// not written: false. Write failures show in s.Failed().
VEXA_API void WriteProjectHeader(VexaOutputStream& s, unsigned recordCount);
VEXA_API bool WriteProjectRecord(VexaOutputStream& s, const std::vector<std::uint8_t>& record);

// Saves into the file at path through the host's checked writer (OutputFile), replacing it only
// once the new file is complete and flushed. On failure the file at path (if any) is left byte
// for byte as it was, no temporary file remains and error (if not null) names the path and the
// cause in the writer's words. failAfterBytes makes the write fail once that many bytes are
// written (a full disk, for tests).
VEXA_API bool SaveProject(const std::string& path, const std::vector<Plugged*>& objects,
                          std::string* error, std::size_t failAfterBytes = kProjectNoWriteLimit);

// Reads a project from the rest of s: each object is made by its class identifier through
// globalCore's factories, reads its parameter values (or its older layout), then its base data
// and block; PostLoad runs for every object once all are read. On success the new objects (owned
// by the caller from then on) are appended to objects. On failure every object made from s is
// deleted, objects is not changed, and error (if not null) reads
// "<sourceName>: object <k> of <n> (class 0x<id> <name>): <fault>" or, for faults of the file
// as a whole, "<sourceName>: <fault>".
VEXA_API bool LoadProjectFromStream(VexaInputStream& s, const std::string& sourceName,
                                    std::vector<Plugged*>* objects, std::string* error);

// LoadProjectFromStream over the file at path, read through the host's bounded whole-file read
// (its messages start with the path). Only the signature is read from a file that does not
// start with it; a regular file is read whole, anything else up to kProjectMaxStreamBytes (more
// is refused). Running out of memory is a failure like any other, naming the object being
// loaded.
VEXA_API bool LoadProject(const std::string& path, std::vector<Plugged*>* objects,
                          std::string* error);
