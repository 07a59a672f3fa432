#pragma once

#include "VexaStream.h"
#include "VexaTypes.h"

#include <cstdint>
#include <vector>

// The path object's own block of its stored form, after the base data the host writes for every
// object: the point count, the closed flag, the stored vector and the points in object space.
// The object writes and reads it; the host program writes it for the paths it makes and reads it
// from an object's saved bytes; the fuzz seeds lay it out from here too.
struct PathBlock
{
    std::uint32_t count = 0; // user points; written as given, so it may disagree with points
    bool closed = false;
    Vec3d storedVector;        // kept for the stored form; nothing reads it
    std::vector<Vec3d> points; // object space
};

constexpr std::uint64_t kStoredPointBytes = 24; // a Vec3d in the host stream: three doubles

// Writes a block of count points: count, closed, the stored vector, then pointAt(i) (a Vec3d,
// object space) for i = 0 … count − 1. Allocates nothing, so a save never runs out of memory.
template <class PointAt>
void WritePathBlock(VexaOutputStream& s, std::uint32_t count, bool closed,
                    const Vec3d& storedVector, PointAt pointAt)
{
    s << static_cast<unsigned>(count) << closed << storedVector;
    for (std::uint32_t i = 0; i < count; ++i)
        s << pointAt(i);
}

// Writes block.count, block.closed, block.storedVector and then every entry of block.points.
void WritePathBlock(VexaOutputStream& s, const PathBlock& block);

// Reads a block from s into block. False, with block unchanged, when the stream ends early or
// count is above maxPoints or above what the rest of the stream can hold (both checked before
// anything is allocated). Reads no further than the block: what follows is the caller's.
bool ReadPathBlock(VexaInputStream& s, PathBlock& block, std::uint32_t maxPoints);
