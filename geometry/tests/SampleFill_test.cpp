// The vector runs of the sample fill, called on their own: how far a run goes, what it leaves to
// the scalar steps, and the choice of a path.

#include "CurveFixtures.h"
#include "CurveWorkspace.h"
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
        std::vector<std::int32_t> blocks(curve.SampleCount() / kSamplesPerBlock + 1, -1);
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
            EXPECT_EQ(blocks[b], filled ? HelixSpan::kSpan : -1) << "block " << b;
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
            std::vector<std::int32_t> blocks(curve.SampleCount() / kSamplesPerBlock + 1);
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

// One span over [0, 1] whose squared-speed polynomial need not be the square of its tangent: the
// fill integrates the polynomial's root and takes each sample's speed from the tangent, so any
// coefficients test the lanes' arithmetic. Families where the lanes could go astray: a polynomial
// below zero (the fill takes its magnitude; the sign of a zero shows in its root), a double root
// whose expanded form rounds below zero near it, a near-double root whose steps refine, smooth
// spans, and uneven tangents that no span vouches for. The first three are filled both as spans
// that refine the steps whose levels disagree and as spans that vouch for every step.
PowerSpan RandomSpan(int family, fixtures::Random& random)
{
    PowerSpan s;
    s.start = 0.0;
    s.end = 1.0;
    s.d1 = Vec3d(random.Uniform(-2, 2), random.Uniform(-2, 2), random.Uniform(-2, 2));
    s.d2 = Vec3d(random.Uniform(-9, 9), random.Uniform(-9, 9), random.Uniform(-9, 9));
    const double root = random.Uniform(0.1, 0.9);
    const double scale = std::exp2(random.Uniform(-20, 20));
    switch (family) {
    case 0: // negative everywhere, down to -0 at one end
        s.speed0 = -0.0;
        s.speed1 = -scale;
        s.speed2 = -scale * random.Uniform();
        break;
    case 1: // scale (u - root)^2, expanded
        s.speed0 = scale * root * root;
        s.speed1 = -2.0 * scale * root;
        s.speed2 = scale;
        break;
    case 2: { // scale ((u - root)^2 + width^2), width a fraction of a sample step
        const double width = std::exp2(random.Uniform(-40, -12));
        s.speed0 = scale * (root * root + width * width);
        s.speed1 = -2.0 * scale * root;
        s.speed2 = scale;
        break;
    }
    default: // the tangent's own square
        s.speed0 = s.d1.Dot(s.d1);
        s.speed1 = 2.0 * s.d1.Dot(s.d2);
        s.speed2 = s.d2.Dot(s.d2);
        break;
    }
    // The flag is the fill's input: a smooth span takes every 9-point value unrefined.
    s.smoothSteps = family == 3 || (family < 3 && random.Uniform() < 0.5);
    return s;
}

// The lengths of count samples a step h apart on the one span s, filled by the scalar path and by
// every vector path the machine has, compared bit for bit.
void ExpectEveryPathFillsAsTheScalarPath(const PowerSpan& s, double h, int count)
{
    struct RestoreAutomatic
    {
        ~RestoreAutomatic() { ForceSampleFillPath(SampleFillPath::Automatic); }
    } restore;
    CurveWorkspace ws(4, 4);
    ws.spans.assign(1, s);
    ws.firstSpan = 0;
    ws.lastSpan = 0;
    std::vector<double> expected(static_cast<std::size_t>(count));
    std::vector<std::int32_t> blocks(static_cast<std::size_t>(count) / kSamplesPerBlock + 1);
    ASSERT_TRUE(ForceSampleFillPath(SampleFillPath::Scalar));
    FillSampleLengths(ws, h, count, expected.data(), blocks.data());
    for (const VectorPath& p : kVectorPaths) {
        if (!ForceSampleFillPath(p.path))
            continue;
        std::vector<double> lengths(static_cast<std::size_t>(count), -1.0);
        FillSampleLengths(ws, h, count, lengths.data(), blocks.data());
        for (std::size_t k = 0; k < lengths.size(); ++k)
            ASSERT_TRUE(SameBits(lengths[k], expected[k]))
                << "lanes " << p.lanes << ", sample " << k << ": " << lengths[k] << " against "
                << expected[k];
    }
}

TEST(SampleFillPaths, AgreeWithTheScalarFillOnRandomSpans)
{
    constexpr int kFamilies = 5;
    constexpr int kSpansPerFamily = 8;
    constexpr int kSamples = 4 * 1024; // a curve of 4 points
    for (int family = 0; family < kFamilies; ++family) {
        for (int n = 0; n < kSpansPerFamily; ++n) {
            SCOPED_TRACE("family " + std::to_string(family) + ", span " + std::to_string(n));
            fixtures::Random random(static_cast<std::uint64_t>(1000 * family + n));
            ExpectEveryPathFillsAsTheScalarPath(RandomSpan(family, random), 1.0 / (kSamples - 1),
                                                kSamples);
        }
    }
}

// A span of a 17-point curve (found by search) with a near-double root 0.57 sample steps off the
// axis, where the step ending at sample 11193 fails the first refinement's first test alone: its
// 5- and 9-point means disagree while its raw sums agree. Filled over the whole curve's samples.
TEST(SampleFillPaths, RefineAStepThatOnlyTheFirstTestRefuses)
{
    PowerSpan s;
    s.start = 0x1.36e7532de0d29p-1;
    s.end = 0x1.5b777299e67dbp-1;
    s.d1 = Vec3d(0x1.18457115a4af7p+8, 0x1.d86147a6be99ep-2, 0.0);
    s.d2 = Vec3d(-0x1.ea55cfff00e2ap+12, -0x1.5154bb26886bcp+2, 0.0);
    s.speed0 = 0x1.32d830afedb19p+16;
    s.speed1 = -0x1.0c6982104a428p+22;
    s.speed2 = 0x1.d5965c63fd627p+25;
    ExpectEveryPathFillsAsTheScalarPath(s, 0x1.e1e8f821c442ep-15, 17 * 1024);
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
    // The widest the machine has, each path its own width's runs.
    SampleFillPath widest = SampleFillPath::Scalar;
    for (const VectorPath& p : kVectorPaths) {
        EXPECT_EQ(SampleRunFillOf(p.path), SampleFillPathAvailable(p.path) ? p.run() : nullptr);
        if (SampleFillPathAvailable(p.path))
            widest = p.path;
    }
    EXPECT_EQ(ActiveSampleFillPath(), widest);
}

} // namespace
