#include "PathBlock.h"

#include <utility>

void WritePathBlock(VexaOutputStream& s, const PathBlock& block)
{
    s << static_cast<unsigned>(block.count) << block.closed << block.storedVector;
    for (const Vec3d& p : block.points)
        s << p;
}

bool ReadPathBlock(VexaInputStream& s, PathBlock& block, std::uint32_t maxPoints)
{
    PathBlock read;
    unsigned count = 0;
    s >> count >> read.closed >> read.storedVector;
    if (s.Failed() || count > maxPoints ||
        static_cast<std::uint64_t>(count) * kStoredPointBytes > s.Remaining())
        return false;
    read.count = count;
    read.points.resize(count);
    for (Vec3d& p : read.points)
        s >> p;
    if (s.Failed())
        return false;
    block = std::move(read);
    return true;
}
