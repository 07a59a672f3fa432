// qz_bench_table RESULTS.json [--instructions CASE/ROW=COUNT]...: the medians of a qz_bench run
// (JSON output, with or without repetitions) as two Markdown tables: every case by row and point
// count, then the speed targets with the ratios to the limit kernel and a pass/miss column.
// --instructions adds the instruction count under callgrind of one 64-point Rebuild or
// LimitKernel of a row (CASE/ROW: Rebuild/helix, LimitKernel/planet, ...).

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {
using json = nlohmann::json;

const char* const kRows[] = {"helix", "planet"};
const int kPointCounts[] = {4, 16, 64};
constexpr int kTargetPoints = 64; // the targets are set for the largest curve

// Cases by row and point count, in the order of the first table.
const char* const kCases[] = {"Rebuild",
                              "RebuildFull",
                              "LimitKernel",
                              "LengthAt",
                              "LengthAtFull",
                              "SampleAt",
                              "SampleAtFull",
                              "SampleAtScene",
                              "SampleAtSceneFull",
                              "ParameterAtLength",
                              "ParameterAtLengthFull",
                              "HoverWalk",
                              "HoverWalkFull",
                              "PreviewSweep",
                              "PreviewSweepFull",
                              "ClosestPoint",
                              "NearestPoint",
                              "HoverHit",
                              "PreparePreview",
                              "Integrator",
                              "SaveObject",
                              "LoadObject",
                              "LoopRebuild",
                              "LoopParameterAtLength",
                              "LimitKernelLengths",
                              "RebuildScalar",
                              "RebuildSse2",
                              "RebuildAvx2"};
// Cases timed against the same query on the full per-sample tables ("<case>Full"). The queries that
// read points, tangents or bends evaluate them from the power form, which no lookup matches; they
// are weighed against the peers and the limit kernel's tables instead (kAgainstPeers).
const char* const kAgainstFullTables[] = {"Rebuild", "LengthAt"};
// The queries answered by general curve libraries too ("<case>Peer<library>", 64 points).
const char* const kAgainstPeers[] = {"SampleAt", "SampleAtScene", "PreviewSweep", "HoverWalk",
                                     "ParameterAtLength"};
const char* const kPeers[] = {"Sisl", "Occt", "EigenBoost"};
constexpr double kFullTablesRatio = 1.10; // at most this much slower than the full tables
// The rebuild, which keeps only lengths, against the lengths-only kernel with 4-wide roots.
constexpr double kRebuildOverLengthsKernel = 1.10;
constexpr double kMaxTableBytesPerSample = 9.0;
constexpr double kSamplesPerPoint = 1024.0; // table samples per point record
// The closest-point targets: per row, at most this much on 4 points, on 64 points, as multiples
// of LengthAt on 4 points and of itself on 4 points; the answers' worst excess over a brute
// force, relative to the curve's size.
constexpr double kClosestSmallNs = 1.5e3;
constexpr double kClosestLargeNs = 5e3;
constexpr double kClosestOverLengthAt = 200.0;
constexpr double kClosestLargeOverSmall = 1.5;
constexpr double kDistanceQueryNs = 50.0; // ParameterAtLength on every row, open and closed
constexpr double kRelativeMiss = 1e-9;

struct Result
{
    double nanoseconds = -1.0; // median CPU time per iteration; negative when not measured
    double miss = -1.0;        // worst excess over the brute force, relative to the curve's size
    double tableBytesPerPoint = -1.0; // the case's counter, when it reports one
    std::string error;                // set when the case skipped itself
};

double ToNanoseconds(double value, const std::string& unit)
{
    if (unit == "us")
        return value * 1e3;
    if (unit == "ms")
        return value * 1e6;
    if (unit == "s")
        return value * 1e9;
    return value; // "ns"
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t m = values.size() / 2;
    return values.size() % 2 == 1 ? values[m] : 0.5 * (values[m - 1] + values[m]);
}

// The median aggregate of each case, or the median of its repetitions when there is none;
// timeField is "cpu_time" or "real_time".
std::map<std::string, Result> ReadResults(const json& document, const char* timeField = "cpu_time")
{
    std::map<std::string, Result> results;
    std::map<std::string, std::vector<double>> repetitions;
    for (const json& entry : document.value("benchmarks", json::array())) {
        const std::string name = entry.value("run_name", entry.value("name", std::string()));
        if (entry.value("error_occurred", false)) {
            results[name].error = entry.value("error_message", std::string("skipped"));
            continue;
        }
        const double ns = ToNanoseconds(entry.value(timeField, -1.0),
                                        entry.value("time_unit", std::string("ns")));
        // A counter is the same in every repetition; the spread aggregates report 0 for it.
        const std::string aggregate = entry.value("aggregate_name", std::string());
        if (entry.contains("tableBytesPerPoint") && (aggregate.empty() || aggregate == "median"))
            results[name].tableBytesPerPoint = entry.value("tableBytesPerPoint", -1.0);
        if (entry.contains("miss") && (aggregate.empty() || aggregate == "median"))
            results[name].miss = entry.value("miss", -1.0); // the same in every repetition
        if (entry.value("run_type", std::string()) == "aggregate") {
            if (entry.value("aggregate_name", std::string()) == "median")
                results[name].nanoseconds = ns;
        } else {
            repetitions[name].push_back(ns);
        }
    }
    for (const auto& [name, values] : repetitions)
        if (results[name].nanoseconds < 0.0 && results[name].error.empty())
            results[name].nanoseconds = Median(values);
    return results;
}

// Three significant digits in the largest unit that keeps the number at least 1.
std::string Format(double ns)
{
    if (ns < 0.0)
        return "-";
    const char* unit = "ns";
    double value = ns;
    if (ns >= 1e6) {
        unit = "ms";
        value = ns / 1e6;
    } else if (ns >= 1e3) {
        unit = "us";
        value = ns / 1e3;
    }
    const int decimals = value >= 100.0 ? 0 : value >= 10.0 ? 1 : 2;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
    return text;
}

std::string Key(const std::string& name, const std::string& row, int n)
{
    return "BM_" + name + "/" + row + "/" + std::to_string(n);
}

void PrintMedians(const std::map<std::string, Result>& results)
{
    std::printf("| case |");
    for (const char* row : kRows)
        for (const int n : kPointCounts)
            std::printf(" %s %d |", row, n);
    std::printf("\n|---|");
    for (std::size_t i = 0; i < std::size(kRows) * std::size(kPointCounts); ++i)
        std::printf("---:|");
    std::printf("\n");
    for (const char* name : kCases) {
        bool any = false; // a filtered run leaves whole cases out: no empty lines for them
        for (const char* row : kRows)
            for (const int n : kPointCounts)
                any = any || results.count(Key(name, row, n)) > 0;
        if (!any)
            continue;
        std::printf("| %s |", name);
        for (const char* row : kRows)
            for (const int n : kPointCounts) {
                const auto found = results.find(Key(name, row, n));
                std::string cell = "-";
                if (found != results.end())
                    cell =
                        found->second.error.empty() ? Format(found->second.nanoseconds) : "skipped";
                std::printf(" %s |", cell.c_str());
            }
        std::printf("\n");
    }
    const auto construct = results.find("BM_IntegratorConstruct");
    if (construct != results.end())
        std::printf("\nIntegrator construction alone: %s.\n",
                    Format(construct->second.nanoseconds).c_str());
    for (const auto& [name, result] : results)
        if (!result.error.empty())
            std::printf("%s skipped: %s\n", name.c_str(), result.error.c_str());
}

struct Target
{
    std::string what;
    double measured; // negative when not measured
    std::string measuredText;
    double goal; // negative for a reference figure without a goal
    std::string goalText;
};

// The closest-point search on one row: its time on 4 points, its ratios to LengthAt and to
// itself, and the accuracy of it and of NearestPoint against the brute force.
void ClosestPointTargets(const std::map<std::string, Result>& results, const std::string& row,
                         std::vector<Target>& targets)
{
    const auto get = [&](const std::string& key) {
        const auto found = results.find(key);
        return found == results.end() || !found->second.error.empty() ? Result() : found->second;
    };
    const double small = get(Key("ClosestPoint", row, 4)).nanoseconds;
    const double length = get(Key("LengthAt", row, 4)).nanoseconds;
    targets.push_back(
        {"ClosestPoint " + row + " 4", small, Format(small), kClosestSmallNs, "<= 1.5 us"});
    const auto ratio = [](double a, double b) { return a > 0.0 && b > 0.0 ? a / b : -1.0; };
    char text[64];
    const double overLength = ratio(small, length);
    std::snprintf(text, sizeof text, "%.0fx", overLength);
    targets.push_back({"ClosestPoint " + row + " 4 / LengthAt " + row + " 4", overLength,
                       overLength < 0.0 ? "-" : text, kClosestOverLengthAt, "<= 200x"});
    for (const char* name : {"ClosestPoint", "NearestPoint"}) {
        const double overSmall = ratio(get(Key(name, row, kTargetPoints)).nanoseconds,
                                       get(Key(name, row, 4)).nanoseconds);
        std::snprintf(text, sizeof text, "%.2fx", overSmall);
        targets.push_back({std::string(name) + " " + row + " 64 / " + name + " " + row + " 4",
                           overSmall, overSmall < 0.0 ? "-" : text, kClosestLargeOverSmall,
                           "<= 1.5x"});
    }
    for (const char* name : {"ClosestPoint", "NearestPoint"})
        for (const int n : {4, kTargetPoints}) {
            const double miss = get(Key(name, row, n)).miss;
            std::snprintf(text, sizeof text, "%.1e", miss);
            targets.push_back({std::string(name) + " " + row + " " + std::to_string(n) +
                                   ", worst excess over the brute force / size",
                               miss, miss < 0.0 ? "-" : text, kRelativeMiss, "<= 1e-9"});
        }
}

// Per query and row (64 points): ours, the fastest peer, our time over the peer's, and over the
// same query on the full per-sample tables, which are what the limit kernel writes.
void PrintPeers(const std::map<std::string, Result>& results)
{
    const auto time = [&](const std::string& key) {
        const auto found = results.find(key);
        return found == results.end() || !found->second.error.empty() ? -1.0
                                                                      : found->second.nanoseconds;
    };
    const auto ratio = [](double a, double b) {
        char text[32];
        std::snprintf(text, sizeof text, a / b < 0.1 ? "%.4fx" : "%.2fx", a / b);
        return a > 0.0 && b > 0.0 ? std::string(text) : std::string("-");
    };
    std::printf("| query, 64 points | ours | best peer | ours / peer | ours / limit kernel's "
                "tables |\n|---|---:|---|---:|---:|\n");
    for (const char* query : kAgainstPeers)
        for (const char* row : kRows) {
            const double ours = time(Key(query, row, kTargetPoints));
            const double tables = time(Key(std::string(query) + "Full", row, kTargetPoints));
            double best = -1.0;
            std::string bestName = "-";
            for (const char* peer : kPeers) {
                const double ns = time(Key(std::string(query) + "Peer" + peer, row, kTargetPoints));
                if (ns > 0.0 && (best < 0.0 || ns < best)) {
                    best = ns;
                    bestName = peer;
                }
            }
            std::printf("| %s %s | %s | %s %s | %s | %s |\n", query, row, Format(ours).c_str(),
                        bestName.c_str(), best > 0.0 ? Format(best).c_str() : "",
                        ratio(ours, best).c_str(), ratio(ours, tables).c_str());
        }
    std::printf("\n");
}

void PrintTargets(const std::map<std::string, Result>& results,
                  const std::map<std::string, double>& instructions)
{
    const auto time = [&](const std::string& key) {
        const auto found = results.find(key);
        return found == results.end() || !found->second.error.empty() ? -1.0
                                                                      : found->second.nanoseconds;
    };
    std::vector<Target> targets;
    for (const char* row : kRows) {
        const double rebuild = time(Key("Rebuild", row, kTargetPoints));
        const double kernel = time(Key("LimitKernel", row, kTargetPoints));
        char text[64];
        const double ratio = rebuild > 0.0 && kernel > 0.0 ? rebuild / kernel : -1.0;
        std::snprintf(text, sizeof text, "%.2fx", ratio);
        targets.push_back({"Rebuild " + std::string(row) + " 64 / LimitKernel " + row + " 64",
                           ratio, ratio < 0.0 ? "-" : text, 1.3, "<= 1.30x"});
        const double lengthsKernel = time(Key("LimitKernelLengths", row, kTargetPoints));
        const double lengthsRatio =
            rebuild > 0.0 && lengthsKernel > 0.0 ? rebuild / lengthsKernel : -1.0;
        std::snprintf(text, sizeof text, "%.2fx", lengthsRatio);
        targets.push_back(
            {"Rebuild " + std::string(row) + " 64 / LimitKernelLengths " + row + " 64",
             lengthsRatio, lengthsRatio < 0.0 ? "-" : text, kRebuildOverLengthsKernel, "<= 1.10x"});
        // The SSE2 path (the one the 32-bit Windows build takes without AVX) against the scalar
        // fill that build had before the vector paths.
        const double scalar = time(Key("RebuildScalar", row, kTargetPoints));
        const double sse2 = time(Key("RebuildSse2", row, kTargetPoints));
        const double sse2Ratio = scalar > 0.0 && sse2 > 0.0 ? sse2 / scalar : -1.0;
        std::snprintf(text, sizeof text, "%.2fx", sse2Ratio);
        targets.push_back({"RebuildSse2 " + std::string(row) + " 64 / RebuildScalar " + row + " 64",
                           sse2Ratio, sse2Ratio < 0.0 ? "-" : text, 1.0, "<= 1.00x"});
        // The loop does the open curve's work on one more span, and a cyclic solve.
        const double loop = time(Key("LoopRebuild", row, kTargetPoints));
        const double loopRatio = loop > 0.0 && kernel > 0.0 ? loop / kernel : -1.0;
        std::snprintf(text, sizeof text, "%.2fx", loopRatio);
        targets.push_back({"LoopRebuild " + std::string(row) + " 64 / LimitKernel " + row + " 64",
                           loopRatio, loopRatio < 0.0 ? "-" : text, 1.3, "<= 1.30x"});
    }
    const struct
    {
        const char* name;
        double goalNs;
        const char* goalText;
    } absolute[] = {
        {"ParameterAtLength", 150.0, "<= 150 ns"},
        {"LoopParameterAtLength", 150.0, "<= 150 ns"},
        {"LengthAt", 10.0, "<= ~10 ns"},
        {"SampleAt", 25.0, "<= ~25 ns"},
        {"ClosestPoint", kClosestLargeNs, "<= 5 us"},
        {"HoverHit", 250e3, "<= 0.25 ms"},
        {"PreparePreview", 50e3, "<= 50 us"},
    };
    for (const auto& a : absolute)
        for (const char* row : kRows) {
            const double ns = time(Key(a.name, row, kTargetPoints));
            targets.push_back(
                {std::string(a.name) + " " + row + " 64", ns, Format(ns), a.goalNs, a.goalText});
        }
    for (const char* name : {"ParameterAtLength", "LoopParameterAtLength"})
        for (const char* row : kRows)
            for (const int n : {4, kTargetPoints}) {
                const double ns = time(Key(name, row, n));
                targets.push_back({std::string(name) + " " + row + " " + std::to_string(n), ns,
                                   Format(ns), kDistanceQueryNs, "<= 50 ns"});
            }
    for (const char* name : kAgainstFullTables)
        for (const char* row : kRows) {
            const double ns = time(Key(name, row, kTargetPoints));
            const double full = time(Key(std::string(name) + "Full", row, kTargetPoints));
            const double ratio = ns > 0.0 && full > 0.0 ? ns / full : -1.0;
            char text[64];
            std::snprintf(text, sizeof text, "%.2fx", ratio);
            targets.push_back({std::string(name) + " " + row + " 64 / " + name + "Full", ratio,
                               ratio < 0.0 ? "-" : text, kFullTablesRatio, "<= 1.10x"});
        }
    for (const char* row : kRows) {
        const auto found = results.find(Key("Rebuild", row, kTargetPoints));
        const double bytes = found == results.end() ? -1.0 : found->second.tableBytesPerPoint;
        char text[64];
        std::snprintf(text, sizeof text, "%.0f B (%.2f B a sample)", bytes,
                      bytes / kSamplesPerPoint);
        targets.push_back({std::string("Table bytes per point, ") + row + " 64",
                           bytes < 0.0 ? -1.0 : bytes / kSamplesPerPoint, bytes < 0.0 ? "-" : text,
                           kMaxTableBytesPerSample, "<= 9 B a sample"});
        const auto full = results.find(Key("RebuildFull", row, kTargetPoints));
        if (full != results.end() && full->second.tableBytesPerPoint > 0.0) {
            std::snprintf(text, sizeof text, "%.0f B", full->second.tableBytesPerPoint);
            targets.push_back({std::string("Full table bytes per point, ") + row + " 64",
                               full->second.tableBytesPerPoint, text, -1.0, "reference"});
        }
    }
    for (const char* row : kRows)
        ClosestPointTargets(results, row, targets);
    for (const char* row : kRows) {
        const auto rebuild = instructions.find(std::string("Rebuild/") + row);
        const auto kernel = instructions.find(std::string("LimitKernel/") + row);
        char text[64];
        if (rebuild != instructions.end()) {
            if (kernel != instructions.end() && kernel->second > 0.0)
                std::snprintf(text, sizeof text, "%.2f M (%.2fx kernel)", rebuild->second / 1e6,
                              rebuild->second / kernel->second);
            else
                std::snprintf(text, sizeof text, "%.2f M", rebuild->second / 1e6);
            targets.push_back({"Rebuild " + std::string(row) + " 64, instructions (callgrind)",
                               rebuild->second, text, 25e6, "<= 25 M"});
        }
        if (kernel != instructions.end()) {
            std::snprintf(text, sizeof text, "%.2f M", kernel->second / 1e6);
            targets.push_back({"LimitKernel " + std::string(row) + " 64, instructions (callgrind)",
                               kernel->second, text, -1.0, "reference"});
        }
        const auto lengths = instructions.find(std::string("LimitKernelLengths/") + row);
        if (lengths != instructions.end()) {
            std::snprintf(text, sizeof text, "%.2f M", lengths->second / 1e6);
            targets.push_back(
                {"LimitKernelLengths " + std::string(row) + " 64, instructions (callgrind)",
                 lengths->second, text, -1.0, "reference"});
        }
    }

    std::printf("| target | measured | goal | result |\n|---|---:|---:|---|\n");
    for (const Target& t : targets) {
        const char* result = "-"; // a reference figure has no goal
        if (t.goal >= 0.0)
            result = t.measured < 0.0 ? "not measured" : t.measured <= t.goal ? "pass" : "miss";
        std::printf("| %s | %s | %s | %s |\n", t.what.c_str(), t.measuredText.c_str(),
                    t.goalText.c_str(), result);
    }
}
// The editing window's figures (wall-clock time: the software renderer works in threads of its
// own, which the frame waits for).
void PrintWindowTargets(const json& document)
{
    const std::map<std::string, Result> results = ReadResults(document, "real_time");
    const struct
    {
        const char* name;
        const char* what;
    } cases[] = {
        {"BM_WindowFrame/min_time:2.000/real_time",
         "Window frame 1280x800: scene, overlay, panel; 10 paths of 64 points"},
        {"BM_DragMoveToFrame/min_time:2.000/real_time",
         "Window: mouse move to redrawn frame during a drag"},
    };
    constexpr double kFrameGoal = 16e6; // ns: 60 frames a second
    std::printf("\n| window target (median wall time) | measured | goal | result |\n"
                "|---|---:|---:|---|\n");
    for (const auto& c : cases) {
        const auto found = results.find(c.name);
        const double ns = found == results.end() || !found->second.error.empty()
                              ? -1.0
                              : found->second.nanoseconds;
        std::printf("| %s | %s | <= 16 ms | %s |\n", c.what, Format(ns).c_str(),
                    ns < 0.0           ? "not measured"
                    : ns <= kFrameGoal ? "pass"
                                       : "miss");
    }
    // The drag's latency at 1598 x 960: the median and 90th percentile of one run's moves (the
    // median of those over the repetitions).
    for (const json& entry : document.value("benchmarks", json::array())) {
        const std::string aggregate = entry.value("aggregate_name", std::string());
        if (entry.value("run_name", std::string()).rfind("BM_DragLatency", 0) != 0 ||
            !(aggregate.empty() || aggregate == "median") || !entry.contains("p90_ms"))
            continue;
        for (const auto& [counter, what] : {std::pair<const char*, const char*>{"p50_ms", "median"},
                                            {"p90_ms", "90th percentile"}}) {
            const double ns = entry.value(counter, -1.0) * 1e6;
            std::printf(
                "| Window 1598x960: drag move to redrawn frame, %s | %s | <= 16 ms | %s |\n", what,
                Format(ns).c_str(), ns <= kFrameGoal ? "pass" : "miss");
        }
        break;
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: qz_bench_table RESULTS.json [--instructions CASE/ROW=COUNT]... "
                     "[--window WINDOW.json]\n");
        return 2;
    }
    std::map<std::string, double> instructions;
    std::string windowResults;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--window") {
            windowResults = value;
            continue;
        }
        const std::size_t equals = value.find('=');
        if (flag != "--instructions" || equals == std::string::npos) {
            std::fprintf(stderr, "qz_bench_table: cannot read '%s %s'\n", flag.c_str(),
                         value.c_str());
            return 2;
        }
        instructions[value.substr(0, equals)] = std::stod(value.substr(equals + 1));
    }

    std::ifstream file(argv[1]);
    const json document = file ? json::parse(file, nullptr, false) : json(json::value_t::discarded);
    if (document.is_discarded()) {
        std::fprintf(stderr, "qz_bench_table: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::map<std::string, Result> results = ReadResults(document);
    const json context = document.value("context", json::object());
    std::printf("Medians of the CPU time per call (%d CPUs at %.0f MHz).\n\n",
                context.value("num_cpus", 0), context.value("mhz_per_cpu", 0.0));
    PrintMedians(results);
    std::printf("\n");
    PrintPeers(results);
    PrintTargets(results, instructions);
    if (!windowResults.empty()) {
        std::ifstream windowFile(windowResults);
        const json window =
            windowFile ? json::parse(windowFile, nullptr, false) : json(json::value_t::discarded);
        if (window.is_discarded()) {
            std::fprintf(stderr, "qz_bench_table: cannot read %s\n", windowResults.c_str());
            return 1;
        }
        PrintWindowTargets(window);
    }
    return 0;
}
