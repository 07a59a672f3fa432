#include "Nurbs.h"

Nurbs::Nurbs() { Clear(); }
Nurbs::~Nurbs() { Release(); }

void Nurbs::Clear()
{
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
    delete[] m_knots;
    m_knots = new double[count];
    m_knotCapacity = count;
    return true;
}

bool Nurbs::ReserveVertexStorage(int count)
{
    if (count <= m_vertexCapacity)
        return true;
    if (m_vertices != nullptr && m_vertexCapacity <= 0)
        return true;
    delete[] m_vertices;
    m_vertices = new double[count];
    m_vertexCapacity = count;
    return true;
}

bool Nurbs::SetKnotAt(int, double) { return false; }
bool Nurbs::SetVertex(int, const Vec3d&) { return false; }
bool Nurbs::GetVertex(int, Vec3d&) const { return false; }
bool Nurbs::SetVertexWeight(int, double) { return false; }
bool Nurbs::EvaluateAt(double, int, int, double*, int, int*) const { return false; }
