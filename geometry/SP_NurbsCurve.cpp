#include "SP_NurbsCurve.h"

SP_NurbsCurve::SP_NurbsCurve(int order, unsigned pointCount, bool closed)
    : m_sampleCount(0), m_sampleStep(0.0), m_userPointCount(pointCount), m_pointCount(0),
      m_degree(0), m_closed(closed), m_firstUserPoint(closed ? 1 : 0),
      m_extraPoints(closed ? 2 : 0)
{
    if (order <= 1)
        order = 2;
    if (static_cast<unsigned>(order) >= pointCount)
        order = static_cast<int>(pointCount) - 1;
    m_pointCount = pointCount + static_cast<unsigned>(m_extraPoints);
    AllocateSamples();
    m_degree = order - 1;
    m_points.assign(m_pointCount + 10, GlobalPointInfo{});
    Allocate(3, true, order, static_cast<int>(m_pointCount));
}

SP_NurbsCurve::~SP_NurbsCurve() = default;

void SP_NurbsCurve::AllocateSamples()
{
    m_sampleCount = m_pointCount * 1024u;
    m_sampleStep = 1.0 / static_cast<double>(m_sampleCount - 1u);
    m_samplePoints.assign(m_sampleCount + 10, Vec3d());
    m_sampleTangents.assign(m_sampleCount + 10, Vec3d());
    m_sampleBends.assign(m_sampleCount + 10, Vec3d());
    m_sampleLengths.assign(m_sampleCount + 10, 0.0);
    m_sampleReady.assign(m_sampleCount + 10, 0);
}

bool SP_NurbsCurve::ClosestPoint(const Vec3d*, const Vec3d*, double* tOut, Vec3d* pointOut,
                                 double, const ParamInterval*)
{
    *tOut = 0.0;
    *pointOut = Vec3d();
    return false;
}

void SP_NurbsCurve::SetPoint(int index, const Vec3d& p)
{
    m_points[static_cast<std::size_t>(m_firstUserPoint + index)].position = p;
    if (m_closed) {
        if (index == static_cast<int>(m_userPointCount) - 1)
            m_points[0].position = p;
        if (index == 0)
            m_points[m_pointCount - 1].position = p;
    }
}

Vec3d SP_NurbsCurve::GetPoint(int index)
{
    return m_points[static_cast<std::size_t>(m_firstUserPoint + index)].position;
}

int SP_NurbsCurve::PointCount() { return static_cast<int>(m_userPointCount); }

void SP_NurbsCurve::GetPointInfo(int index, GlobalPointInfo& info)
{
    info = m_points[static_cast<std::size_t>(m_firstUserPoint + index)];
}

double SP_NurbsCurve::TotalLength() { return 0.0; }

int SP_NurbsCurve::IntervalLength(double* out, double, const ParamInterval*)
{
    *out = 0.0;
    return 1;
}

void SP_NurbsCurve::Rebuild() {}
void SP_NurbsCurve::BuildSampleTables() {}
void SP_NurbsCurve::EvaluateD1(double, Vec3d& point, Vec3d& d1, int, int*) const
{
    point = Vec3d();
    d1 = Vec3d();
}
void SP_NurbsCurve::EvaluateD2(double, Vec3d& point, Vec3d& d1, Vec3d& d2, int, int*) const
{
    point = Vec3d();
    d1 = Vec3d();
    d2 = Vec3d();
}
bool SP_NurbsCurve::LookupSample(double, int& lo, int& hi)
{
    lo = 0;
    hi = 0;
    return true;
}
double SP_NurbsCurve::LengthAt(double) { return 0.0; }
Vec3d SP_NurbsCurve::SampleAt(double, Vec3d& tangent, Vec3d& bend)
{
    tangent = Vec3d();
    bend = Vec3d();
    return Vec3d();
}
Vec3d SP_NurbsCurve::SamplePointAt(double) { return Vec3d(); }
double SP_NurbsCurve::ParameterAtLength(double, Vec3d& point, Vec3d& tangent, Vec3d& bend)
{
    point = Vec3d();
    tangent = Vec3d();
    bend = Vec3d();
    return 0.0;
}
