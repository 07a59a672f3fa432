// qz_bench: every case registered by name, then Google Benchmark's own command line
// (--benchmark_filter, --benchmark_repetitions, --benchmark_out, ...).

#include "BenchCases.h"

#include <benchmark/benchmark.h>

namespace bench {

std::string CaseName(const char* name, Row row, int n)
{
    return std::string("BM_") + name + "/" + RowName(row) + "/" + std::to_string(n);
}

} // namespace bench

int main(int argc, char** argv)
{
    bench::RegisterGeometryCases();
    bench::RegisterLimitKernelCases();
    bench::RegisterObjectCases();
    bench::RegisterPeerCases();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
