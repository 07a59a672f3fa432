/*
 * Keeps one curve's knots and control vertices in two flat arrays and evaluates it by finding the
 * knot span of a parameter and passing on the arrays from that span. Allocate fixes the shape and
 * makes room; the caller then fills in knots and vertices, as new arrays start with undefined
 * values. A zero capacity beside a non-null pointer marks a borrowed array, which is used but
 * neither replaced nor freed.
 */
#include "Nurbs.h"

#include "SpanEvaluation.h"

#include <new>

Nurbs::Nurbs()
{
    Clear();
}
Nurbs::~Nurbs()
{
    Release();
}

void Nurbs::Clear()
{
    // Drops the pointers without freeing them, so Release deletes owned arrays first. The
    // constructor uses it to give the members their first values.
    m_dimension = 0;
    m_rational = false;
    m_order = 0;
    m_vertexCount = 0;
    m_knotCapacity = 0;
    m_knots = nullptr;
    m_vertexStride = 0;
    m_vertexCapacity = 0;
    m_vertices = nullptr;
}

void Nurbs::Release()
{
    if (m_knots != nullptr && m_knotCapacity != 0)
        delete[] m_knots;
    if (m_vertices != nullptr && m_vertexCapacity != 0)
        delete[] m_vertices;
    Clear();
}

bool Nurbs::Allocate(int dimension, bool rational, int order, int vertexCount)
{
    if (dimension <= 0 || order < 2 || vertexCount < order)
        return false;
    m_dimension = dimension;
    m_rational = rational;
    m_order = order;
    m_vertexCount = vertexCount;
    m_vertexStride = rational ? dimension + 1 : dimension;
    // Order 3 with 5 rational vertices in 3 dimensions needs 3 + 5 - 2 = 6 knots and 4 * 5 = 20
    // doubles. Both requests run even if the first fails.
    const bool knots = ReserveKnots(order + vertexCount - 2);
    const bool vertices = ReserveVertexStorage(m_vertexStride * vertexCount);
    return knots && vertices;
}

bool Nurbs::ReserveKnots(int count)
{
    if (count <= m_knotCapacity)
        return true;
    if (m_knots != nullptr && m_knotCapacity <= 0)
        return true;
    // Old values are not carried over. A failed allocation leaves null and capacity 0, which reads
    // as absent.
    delete[] m_knots;
    m_knots = new (std::nothrow) double[count];
    m_knotCapacity = m_knots != nullptr ? count : 0;
    return m_knots != nullptr;
}

bool Nurbs::ReserveVertexStorage(int count)
{
    if (count <= m_vertexCapacity)
        return true;
    if (m_vertices != nullptr && m_vertexCapacity <= 0)
        return true;
    delete[] m_vertices;
    m_vertices = new (std::nothrow) double[count];
    m_vertexCapacity = m_vertices != nullptr ? count : 0;
    return m_vertices != nullptr;
}

bool Nurbs::SetKnotAt(int i, double value)
{
    if (m_knots == nullptr || i < 0 || i >= KnotCount())
        return false;
    m_knots[i] = value;
    return true;
}

bool Nurbs::SetVertex(int i, const Vec3d& p)
{
    if (m_vertices == nullptr)
        return false;
    double* v = m_vertices + i * m_vertexStride;
    v[0] = p.x;
    if (m_dimension > 1)
        v[1] = p.y;
    if (m_dimension > 2)
        v[2] = p.z;
    for (int c = 3; c < m_dimension; ++c)
        v[c] = 0.0;
    // Resetting the weight lets the coordinates be stored as given, so any other weight has to be
    // set after the point.
    if (m_rational)
        v[m_dimension] = 1.0;
    return true;
}

bool Nurbs::GetVertex(int i, Vec3d& p) const
{
    if (m_vertices == nullptr)
        return false;
    const double* v = m_vertices + i * m_vertexStride;
    const double w = m_rational ? v[m_dimension] : 1.0;
    if (w == 0.0) // exact on purpose: only a stored zero weight is refused
        return false;
    const double y = m_dimension > 1 ? v[1] : 0.0;
    const double z = m_dimension > 2 ? v[2] : 0.0;
    p = m_rational ? Vec3d(v[0] / w, y / w, z / w) : Vec3d(v[0], y, z);
    return true;
}

bool Nurbs::SetVertexWeight(int i, double w)
{
    if (!m_rational)
        return w == 1.0; // exact on purpose: a plain curve has weight one and nothing else
    if (m_vertices == nullptr)
        return false;
    // The stored coordinates stay as they are, so the point moves: (2, 4, 6) given weight 2 reads
    // back as (1, 2, 3).
    m_vertices[i * m_vertexStride + m_dimension] = w;
    return true;
}

bool Nurbs::EvaluateAt(double t, int derivativeCount, int stride, double* out, int side,
                       int* hint) const
{
    if (m_knots == nullptr || m_vertices == nullptr || m_order < 2 || m_vertexCount < m_order)
        return false;
    const int j =
        FindKnotSpan(m_order, m_vertexCount, m_knots, t, side, hint != nullptr ? *hint : 0);
    const bool evaluated =
        EvaluateNurbsSpan(m_dimension, m_rational, m_order, m_knots + j, m_vertexStride,
                          m_vertices + j * m_vertexStride, derivativeCount, t, stride, out);
    // The span is handed back even when evaluation fails, as the starting guess for the next
    // search.
    if (hint != nullptr)
        *hint = j;
    return evaluated;
}
