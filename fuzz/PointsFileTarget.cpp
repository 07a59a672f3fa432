// Fuzz target: bytes as the text of a points file through the host program's reader. A refusal
// must leave the caller's points as they were and name a line of the text (or the file as a
// whole); what is read must be 2 to 64 finite points, and written back with full precision it
// must read as the same points.

#include "PointsFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr int kFullPrecision = 17; // significant digits that bring a double back exactly

void Expect(bool condition)
{
    if (!condition)
        std::abort();
}

bool Finite(const Vec3d& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

std::string Text(const std::vector<Vec3d>& points)
{
    std::string text;
    char line[128];
    for (const Vec3d& p : points) {
        std::snprintf(line, sizeof line, "%.*g %.*g %.*g\n", kFullPrecision, p.x, kFullPrecision,
                      p.y, kFullPrecision, p.z);
        text += line;
    }
    return text;
}

int LineCount(std::string_view text)
{
    int lines = 1;
    for (const char c : text)
        lines += c == '\n' ? 1 : 0;
    return lines;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Vec3d sentinel(-7.0, -7.0, -7.0);
    std::vector<Vec3d> points = {sentinel};
    PointsError error;
    if (!ParsePoints(text, points, error)) {
        Expect(points.size() == 1 && points[0] == sentinel);
        Expect(!error.message.empty());
        Expect(error.line >= 0 && error.line <= LineCount(text));
        return 0;
    }
    Expect(points.size() >= kMinPathPoints && points.size() <= kMaxPathPoints);
    for (const Vec3d& p : points)
        Expect(Finite(p));

    std::vector<Vec3d> again;
    PointsError againError;
    Expect(ParsePoints(Text(points), again, againError));
    Expect(again == points);
    return 0;
}
