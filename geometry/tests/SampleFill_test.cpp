// The vector runs of the sample fill, called on their own: how far a run goes, what it leaves to
// the scalar steps, and the choice of a path.

#include "CurveFixtures.h"
#include "SampleFill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Peer = SP_NurbsCurveTestPeer;

struct VectorPath
{
    SampleFillPath path;
    SampleRunFill (*run)();
    int lanes;
};
const VectorPath kVectorPaths[] = {{SampleFillPath::Sse2, SampleRunFillSse2, 2},
                                   {SampleFillPath::Avx2, SampleRunFillAvx2, 4},
                                   {SampleFillPath::Avx512, SampleRunFillAvx512, 8}};

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The speed at sample k as the fill computes it: the length of the sample's tangent.
double SampleSpeed(const SP_NurbsCurve& curve, std::uint32_t k)
{
    const Vec3d d = Peer::Tangents(curve)[k];
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// A helix of 16 points built by the scalar fill, whose span 8 holds a few thousand samples; the
// runs are held to its lengths. first: the first sample whose step lies inside the span; last:
// the last sample in it.
struct HelixSpan
{
    HelixSpan() : curve(3, 16, false)
    {
        ForceSampleFillPath(SampleFillPath::Scalar);
        fixtures::Build(curve, fixtures::HelixRow(16));
        ForceSampleFillPath(SampleFillPath::Automatic);
        const PowerSpan& s = Peer::Workspace(curve).spans[kSpan];
        const double h = curve.SampleStep();
        first = 0;
        while (!(Peer::SampleParameter(curve, first) - h >= s.start))
            ++first;
        last = first;
        while (Peer::SampleParameter(curve, last + 1) <= s.end)
            ++last;
    }
    static constexpr int kSpan = 8;
    SP_NurbsCurve curve;
    std::uint32_t first;
    std::uint32_t last;
};

TEST(SampleFillRuns, FillEveryWholeRunInsideTheSpanAndLeaveTheRest)
{
    const HelixSpan helix;
    const SP_NurbsCurve& curve = helix.curve;
    const PowerSpan& s = Peer::Workspace(curve).spans[HelixSpan::kSpan];
    const std::vector<double>& expected = Peer::Lengths(curve);
    const int count = static_cast<int>(curve.SampleCount());
    const SampleFillRule rule = MakeSampleFillRule();
    for (const VectorPath& p : kVectorPaths) {
        SCOPED_TRACE(p.lanes);
        const SampleRunFill run = p.run();
        if (run == nullptr || !SampleFillPathAvailable(p.path))
            continue;
        std::vector<double> lengths(expected);
        std::fill(lengths.begin() + helix.first, lengths.end(), -1.0);
        std::vector<SampleBlock> blocks(curve.SampleCount() / kSamplesPerBlock + 1);
        for (SampleBlock& b : blocks)
            b.span = -1;
        double t = Peer::SampleParameter(curve, helix.first);
        double speed = SampleSpeed(curve, helix.first - 1);
        const int next =
            run(rule, s, HelixSpan::kSpan, curve.SampleStep(), static_cast<int>(helix.first), count,
                s.end, t, speed, lengths.data(), blocks.data());
        // Whole runs only, and none that would reach past the span's last sample.
        ASSERT_EQ((next - static_cast<int>(helix.first)) % p.lanes, 0);
        EXPECT_LE(next, static_cast<int>(helix.last) + 1);
        EXPECT_GT(next + p.lanes, static_cast<int>(helix.last) + 1);
        for (int k = static_cast<int>(helix.first); k < next; ++k)
            ASSERT_TRUE(SameBits(lengths[k], expected[k])) << k;
        EXPECT_EQ(lengths[next], -1.0); // the scalar steps take it
        EXPECT_TRUE(SameBits(t, Peer::SampleParameter(curve, static_cast<std::uint32_t>(next))));
        EXPECT_TRUE(SameBits(speed, SampleSpeed(curve, static_cast<std::uint32_t>(next - 1))));
        for (std::uint32_t b = 0; b < blocks.size(); ++b) {
            const std::uint32_t k = b * kSamplesPerBlock;
            const bool filled = k >= helix.first && k < static_cast<std::uint32_t>(next);
            EXPECT_EQ(blocks[b].span, filled ? HelixSpan::kSpan : -1) << "block " << b;
        }
    }
}

// A run whose first step starts before the span, or whose last sample is past the count or past
// the fill's end, is left to the scalar steps whole: nothing written, nothing moved on.
TEST(SampleFillRuns, LeaveARunThatDoesNotLieWhollyInsideToTheScalarSteps)
{
    const HelixSpan helix;
    const SP_NurbsCurve& curve = helix.curve;
    const PowerSpan& s = Peer::Workspace(curve).spans[HelixSpan::kSpan];
    const SampleFillRule rule = MakeSampleFillRule();
    for (const VectorPath& p : kVectorPaths) {
        const SampleRunFill run = p.run();
        if (run == nullptr || !SampleFillPathAvailable(p.path))
            continue;
        struct Case
        {
            const char* name;
            std::uint32_t from;
            int count;
            double end;
        };
        const std::uint32_t tail = helix.last + 2 - static_cast<std::uint32_t>(p.lanes);
        const Case cases[] = {
            {"its first step starts before the span", helix.first - 1, 1 << 30, s.end},
            {"its last sample lies past the span", tail, 1 << 30, s.end},
            {"its last sample is past the count", helix.first,
             static_cast<int>(helix.first) + p.lanes - 1, s.end},
            {"its last sample is at the fill's end", helix.first, 1 << 30,
             Peer::SampleParameter(curve, helix.first + static_cast<std::uint32_t>(p.lanes) - 1)},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", lanes " + std::to_string(p.lanes));
            std::vector<double> lengths(curve.SampleCount() + 16, -1.0);
            std::vector<SampleBlock> blocks(curve.SampleCount() / kSamplesPerBlock + 1);
            const double t0 = Peer::SampleParameter(curve, c.from);
            double t = t0;
            double speed = 1.0;
            EXPECT_EQ(run(rule, s, HelixSpan::kSpan, curve.SampleStep(), static_cast<int>(c.from),
                          c.count, c.end, t, speed, lengths.data(), blocks.data()),
                      static_cast<int>(c.from));
            EXPECT_TRUE(SameBits(t, t0));
            EXPECT_EQ(speed, 1.0);
            EXPECT_EQ(lengths[c.from], -1.0);
        }
    }
}

// A path is taken only where this build and this processor have it; no other value is a path.
TEST(SampleFillPaths, AreForcedOnlyWhereTheMachineHasThem)
{
    EXPECT_TRUE(SampleFillPathAvailable(SampleFillPath::Scalar));
    EXPECT_NE(ActiveSampleFillPath(), SampleFillPath::Automatic);
    const SampleFillPath none = static_cast<SampleFillPath>(99);
    EXPECT_FALSE(ForceSampleFillPath(none));
    EXPECT_NE(ActiveSampleFillPath(), none);
    for (const VectorPath& p : kVectorPaths) {
        SCOPED_TRACE(p.lanes);
        const SampleFillPath before = ActiveSampleFillPath();
        const bool available = SampleFillPathAvailable(p.path);
        EXPECT_EQ(ForceSampleFillPath(p.path), available);
        EXPECT_EQ(ActiveSampleFillPath(), available ? p.path : before);
    }
    ASSERT_TRUE(ForceSampleFillPath(SampleFillPath::Automatic));
    EXPECT_NE(ActiveSampleFillPath(), SampleFillPath::Automatic);
}

} // namespace
