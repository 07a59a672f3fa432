#include "VexaCore.h"

#include <cmath>

namespace {
// The world position of the object's origin: row 3 of a row-vector transform.
Vec3d OriginOf(const Matrix& t)
{
    return Vec3d(t.m[3][0], t.m[3][1], t.m[3][2]);
}

// base followed by m applied about the world point centre.
Matrix AboutPoint(const Matrix& base, const Matrix& m, const Vec3d& centre)
{
    return base * Matrix::Translation(-centre) * m * Matrix::Translation(centre);
}
} // namespace

Object::Object() = default;
Object::Object(const Object& other) = default;
Object& Object::operator=(const Object& other) = default;
Object::~Object() = default;

void Object::Translate(Vec3d v, Matrix* start, Matrix*)
{
    const Matrix base = start != nullptr ? *start : m_transform;
    SetTransform(base * Matrix::Translation(v));
}

// Scales along the world axes about the object's origin.
void Object::Scale(Vec3d factors, Matrix* start, Matrix*)
{
    const Matrix base = start != nullptr ? *start : m_transform;
    Matrix scaling;
    scaling.m[0][0] = factors.x;
    scaling.m[1][1] = factors.y;
    scaling.m[2][2] = factors.z;
    SetTransform(AboutPoint(base, scaling, OriginOf(base)));
}

void Object::Rotate(Vec3d axis, double angle, Matrix* start, Matrix*)
{
    const Matrix base = start != nullptr ? *start : m_transform;
    SetTransform(AboutPoint(base, Matrix::Rotation(axis, angle), OriginOf(base)));
}

// Rows 0 to 2 are the images of the object's axes; each is brought to unit length. A row of
// zero length (a collapsed axis) cannot be given a direction and is left as it is.
void Object::SetUnitScale()
{
    Matrix t = m_transform;
    for (int r = 0; r < 3; ++r) {
        const double length = Vec3d(t.m[r][0], t.m[r][1], t.m[r][2]).Length();
        if (!(length > 0.0))
            continue;
        for (int c = 0; c < 3; ++c)
            t.m[r][c] /= length;
    }
    SetTransform(t);
}

void Object::TransformEnd()
{
    ConformMatrices();
}

void Object::TransformStart()
{
    m_transformAtStart = m_transform;
}

// Recomputes the inverse from the transform; a singular transform keeps the last inverse.
void Object::ConformMatrices()
{
    Matrix inverse = m_transform;
    if (inverse.Invert())
        m_inverseTransform = inverse;
}

// The stand-in keeps no pivot apart from the object's origin; pivot edits change nothing.
void Object::TranslatePivot(Vec3d) {}
void Object::RotatePivot(Vec3d, double) {}

bool Object::SetTransform(const Matrix& transform)
{
    Matrix inverse = transform;
    if (!inverse.Invert())
        return false;
    m_transform = transform;
    m_inverseTransform = inverse;
    return true;
}
