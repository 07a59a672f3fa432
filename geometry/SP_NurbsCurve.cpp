#include "SP_NurbsCurve.h"

#include "CurveWorkspace.h"

#include <map>
#include <mutex>
#include <new>
#include <utility>

namespace {
constexpr std::uint32_t kSamplesPerRecord = 1024; // table resolution; samples span t in [0, 1]
constexpr std::uint32_t kSpareEntries = 10;       // never read; absorbs one write past the end
constexpr int kLoopExtraKnots = 3; // periodic knots u(-2), u(-1) and u(n) beside u(0 .. n - 1)

// The block directory's parameters of a table of count samples a step apart: they depend on the
// count alone, and accumulating every sample's parameter costs a tenth of a 64-point rebuild, so
// each count's are worked out once per process and shared by its curves (a map's entries stay
// where they are while others are added). Throws std::bad_alloc when memory is short.
const std::vector<SampleBlock>& BlockParameters(std::uint32_t count, double step)
{
    static std::mutex guard;
    static std::map<std::uint32_t, std::vector<SampleBlock>> known;
    const std::lock_guard<std::mutex> lock(guard);
    const auto found = known.find(count);
    if (found != known.end())
        return found->second;
    std::vector<SampleBlock> blocks((count + kSamplesPerBlock - 1u) / kSamplesPerBlock);
    // The table's parameters are t_0 = 0, t_k = t_(k-1) + step, each sum rounded. Within one
    // binade every sum rounds the same way, so a block's parameters are its start plus a multiple
    // of one increment, exactly; a block where that fails (it crosses a binade, or a step rounds
    // to even) is marked and its parameters are accumulated again when asked.
    double t = 0.0;
    for (std::uint32_t block = 0; block < blocks.size(); ++block) {
        SampleBlock& b = blocks[block];
        b.start = t;
        const std::uint32_t first = block * kSamplesPerBlock;
        const std::uint32_t end =
            first + kSamplesPerBlock < count ? first + kSamplesPerBlock : count;
        b.increment = (t + step) - t;
        b.uniform = true;
        for (std::uint32_t k = first; k < end; ++k) {
            if (b.start + static_cast<double>(k - first) * b.increment != t)
                b.uniform = false; // exact on purpose: the accumulated value is the definition
            t += step;
        }
    }
    return known.emplace(count, std::move(blocks)).first->second;
}
} // namespace

CurveWorkspace::CurveWorkspace(int recordCount, int vertexCount)
{
    const std::size_t n = recordCount > 0 ? static_cast<std::size_t>(recordCount) : 0;
    const std::size_t v = vertexCount > 0 ? static_cast<std::size_t>(vertexCount) : 0;
    spans.assign(v >= 3 ? v - 2 : 0, PowerSpan{});
    boundTree.assign(2 * spans.size(), SpanBound{});
    parameters.assign(n, 0.0);
    loopKnots.assign(v > n ? n + kLoopExtraKnots : 0, 0.0);
    lengthIndex.assign(n > 0 ? kLengthIndexEntries + 1 : 0, 0u);
    rowSpan.assign(n, 0);
    rowBasis.assign(3 * n, 0.0);
    diagonal.assign(n, 0.0);
    lower.assign(n, 0.0);
    upper.assign(n, 0.0);
    lastColumn.assign(n, 0.0);
    lastRowTerms.assign(n, 0.0);
    unit.assign(n, 0.0);
    rowSums.assign(n, 0.0);
    right.assign(n, Vec3d());
    solution.assign(v > n ? v : n, Vec3d());
    keptKnots.assign(v > n ? 0 : n + 1, 0.0);
}

bool CurveWorkspace::ReserveDense(int recordCount)
{
    if (denseReserved)
        return true;
    const std::size_t n = recordCount > 0 ? static_cast<std::size_t>(recordCount) : 0;
    const int count = static_cast<int>(n);
    try {
        pivotColumn.assign(n, -1);
        freeColumns.reserve(n);
        columnUsed.assign(n, 0);
        system.Reserve(count, count);
        positions.Reserve(count, kCoordinateColumns);
        vertices.Reserve(count, kCoordinateColumns);
        augmented.Reserve(count, count + kCoordinateColumns);
        nullBasis.Reserve(count, count);
        energy.Reserve(count, count);
        energyRight.Reserve(count, kCoordinateColumns);
    } catch (const std::bad_alloc&) {
        // What was reserved goes too: a curve that cannot solve densely holds none of it.
        std::vector<int>().swap(pivotColumn);
        std::vector<int>().swap(freeColumns);
        std::vector<char>().swap(columnUsed);
        system = DenseMatrix();
        positions = DenseMatrix();
        vertices = DenseMatrix();
        augmented = DenseMatrix();
        nullBasis = DenseMatrix();
        energy = DenseMatrix();
        energyRight = DenseMatrix();
        return false;
    }
    denseReserved = true;
    return true;
}

SP_NurbsCurve::SP_NurbsCurve(int order, unsigned pointCount, bool closed)
    : m_blockParameters(nullptr), m_sampleCount(0), m_sampleStep(0.0), m_userPointCount(pointCount),
      m_pointCount(pointCount), m_degree(0), m_closed(closed && pointCount >= kMinLoopPoints),
      m_tablesBuilt(false), m_usable(false)
{
    if (order <= 1)
        order = 2;
    if (!m_closed && static_cast<unsigned>(order) >= pointCount)
        order = static_cast<int>(pointCount) - 1;
    m_degree = order - 1;
    const int vertexCount = static_cast<int>(m_pointCount) + (m_closed ? kLoopExtraVertices : 0);
    try {
        AllocateSamples();
        m_points.assign(m_pointCount + kSpareEntries, GlobalPointInfo{});
        m_workspace = std::make_unique<CurveWorkspace>(static_cast<int>(m_pointCount), vertexCount);
        m_usable = m_pointCount > 0;
    } catch (const std::bad_alloc&) {
        // Without memory the curve stays inert: no records, no samples, every query answers 0.
        ReleaseLazySamples();
        m_sampleLengths.clear();
        m_blockParameters = nullptr;
        m_blockSpans.clear();
        m_points.clear();
        m_workspace.reset();
        m_sampleCount = 0;
        m_usable = false;
    }
    Allocate(3, true, order, vertexCount);
}

SP_NurbsCurve::~SP_NurbsCurve() = default;

void SP_NurbsCurve::AllocateSamples()
{
    m_sampleCount = m_pointCount * kSamplesPerRecord;
    m_sampleStep = 1.0 / static_cast<double>(m_sampleCount - 1u);
    m_sampleLengths.assign(m_sampleCount + kSpareEntries, 0.0);
    const std::vector<SampleBlock>& directory = BlockParameters(m_sampleCount, m_sampleStep);
    m_blockSpans.assign(directory.size(), 0);
    m_blockParameters = directory.data();
}

bool SP_NurbsCurve::EnsureLazySamples()
{
    if (!m_samplePoints.empty())
        return true;
    try {
        m_samplePoints.assign(m_sampleCount + kSpareEntries, Vec3d());
        m_sampleTangents.assign(m_sampleCount + kSpareEntries, Vec3d());
        m_sampleBends.assign(m_sampleCount + kSpareEntries, Vec3d());
        m_sampleReady.assign(m_sampleCount + kSpareEntries, 0);
    } catch (const std::bad_alloc&) {
        ReleaseLazySamples();
        return false;
    }
    return true;
}

void SP_NurbsCurve::ReleaseLazySamples()
{
    std::vector<Vec3d>().swap(m_samplePoints);
    std::vector<Vec3d>().swap(m_sampleTangents);
    std::vector<Vec3d>().swap(m_sampleBends);
    std::vector<std::uint8_t>().swap(m_sampleReady);
}

void SP_NurbsCurve::SetPoint(int index, const Vec3d& p)
{
    if (!m_usable)
        return;
    m_points[static_cast<std::size_t>(index)].position = p;
}

Vec3d SP_NurbsCurve::GetPoint(int index)
{
    if (!m_usable)
        return Vec3d();
    return m_points[static_cast<std::size_t>(index)].position;
}

int SP_NurbsCurve::PointCount()
{
    return static_cast<int>(m_userPointCount);
}

void SP_NurbsCurve::GetPointInfo(int index, GlobalPointInfo& info)
{
    if (!m_usable)
        return;
    info = m_points[static_cast<std::size_t>(index)];
}
