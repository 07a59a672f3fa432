#pragma once

// The point rows every benchmark case runs on, and a deterministic source of random arguments,
// so that two runs (and two machines) time the same work.

#include "VexaTypes.h"

#include <cstdint>
#include <vector>

namespace bench {

enum class Row {
    Helix,  // radius 100, pitch 30 (rise per turn), a point every 30 degrees
    Planet, // a 500 km great-circle arc on the planet sphere, heights varying by +-50
};

const char* RowName(Row row); // "helix" or "planet"

// The first n points of the row, in scene units.
std::vector<Vec3d> RowPoints(Row row, int n);

// The sum of the distances between consecutive points divided by their number: a length scale
// of the row (scene units) for offsets that should mean the same on both rows.
double MeanChord(const std::vector<Vec3d>& points);

// splitmix64: the same sequence everywhere, unlike the standard distributions.
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next();
    double Uniform();                        // in [0, 1)
    double Uniform(double low, double high); // in [low, high)

private:
    std::uint64_t m_state;
};

} // namespace bench
