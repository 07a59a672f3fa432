#pragma once

#include "VexaTypes.h"

// A pair of curve parameters in either order.
class ParamInterval
{
public:
    ParamInterval(double a, double b) : m_start(a), m_end(b) {}
    void Set(double a, double b)
    {
        m_start = a;
        m_end = b;
    }
    double Min() const { return m_start > m_end ? m_end : m_start; }
    double Max() const { return m_start > m_end ? m_start : m_end; }

    double m_start;
    double m_end;
};

// One NURBS curve: shape, knots (textbook form without its first and last knot) and control
// vertices (homogeneous when rational). Owns its arrays while their capacity is non-zero.
class Nurbs
{
public:
    Nurbs();
    ~Nurbs();
    Nurbs(const Nurbs&) = delete;
    Nurbs& operator=(const Nurbs&) = delete;

    void Clear();
    void Release();
    bool Allocate(int dimension, bool rational, int order, int vertexCount);
    bool ReserveKnots(int count);
    bool ReserveVertexStorage(int count);

    int Dimension() const { return m_dimension; }
    int Order() const { return m_order; }
    int Degree() const { return m_order >= 2 ? m_order - 1 : 0; }
    int VertexCount() const { return m_vertexCount; }
    int KnotCount() const { return m_order + m_vertexCount - 2; }
    double* Knots() const { return m_knots; }
    double KnotAt(int i) const { return m_knots != nullptr ? m_knots[i] : 0.0; }
    bool SetKnotAt(int i, double value);
    bool SetVertex(int i, const Vec3d& p);
    bool GetVertex(int i, Vec3d& p) const;
    bool SetVertexWeight(int i, double w);
    // Point and derivatives at t into out: block k (k = 0 .. derivativeCount) at out[k * stride].
    bool EvaluateAt(double t, int derivativeCount, int stride, double* out, int side,
                    int* hint) const;

protected:
    int m_dimension;
    bool m_rational;
    int m_order;        // degree + 1, at least 2 once shaped
    int m_vertexCount;  // at least m_order once shaped
    int m_knotCapacity; // doubles allocated for m_knots; 0: absent or not owned
    double* m_knots;
    int m_vertexStride;   // doubles per vertex
    int m_vertexCapacity; // doubles allocated for m_vertices; 0: absent or not owned
    double* m_vertices;
};
