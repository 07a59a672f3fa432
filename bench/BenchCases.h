#pragma once

// The benchmark cases of qz_bench, registered by name: BM_<Case>/<row>/<points>.

#include "BenchRows.h"

#include <string>

namespace bench {

constexpr int kPointCounts[] = {4, 16, 64}; // each case runs on curves of these sizes
constexpr Row kRows[] = {Row::Helix, Row::Planet};
constexpr int kLargestCount = 64;         // cases the object's cost matters most for run only here
constexpr unsigned kArgumentCount = 4096; // precomputed random arguments per case (power of two)
constexpr unsigned kArgumentMask = kArgumentCount - 1;
constexpr std::uint64_t kSeed = 0x5eed2024ull; // every argument array starts from this seed

// "BM_<name>/<row>/<n>"
std::string CaseName(const char* name, Row row, int n);

void RegisterGeometryCases();    // Rebuild, LengthAt, SampleAt, ParameterAtLength, NearestPoint,
                                 // Integrator
void RegisterObjectCases();      // ClosestPoint, hover hit test, PreparePreview, save and load
void RegisterLimitKernelCases(); // the reference for Rebuild
void RegisterPeerCases();        // the table queries in general curve libraries, where found

} // namespace bench
