#pragma once

#include "VexaExport.h"

#include <cmath>

class Matrix;

// A point or direction in scene units; default (0, 0, 0).
struct VEXAUTIL_API Vec3d
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    Vec3d() = default;
    Vec3d(double ax, double ay, double az) : x(ax), y(ay), z(az) {}

    Vec3d operator+(const Vec3d& o) const { return Vec3d(x + o.x, y + o.y, z + o.z); }
    Vec3d operator-(const Vec3d& o) const { return Vec3d(x - o.x, y - o.y, z - o.z); }
    Vec3d operator-() const { return Vec3d(-x, -y, -z); }
    Vec3d operator*(double s) const { return Vec3d(x * s, y * s, z * s); }
    Vec3d operator/(double s) const { return Vec3d(x / s, y / s, z / s); }
    Vec3d& operator+=(const Vec3d& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3d& operator-=(const Vec3d& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vec3d& operator*=(double s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool operator==(const Vec3d& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vec3d& o) const { return !(*this == o); }

    // The point mapped by the full transform (rotation, scale and translation).
    Vec3d operator*(const Matrix& m) const;
    Vec3d& operator*=(const Matrix& m);
    // The direction mapped by the transform without its translation; length not renormalised.
    Vec3d DirectionApply(const Matrix& m) const;

    double Dot(const Vec3d& o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3d Cross(const Vec3d& o) const
    {
        return Vec3d(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }
    double LengthSquared() const { return x * x + y * y + z * z; }
    double Length() const { return std::sqrt(LengthSquared()); }
};

inline Vec3d operator*(double s, const Vec3d& v)
{
    return v * s;
}

// A viewport position (fractions of width and height) or any pair of doubles.
struct VEXAUTIL_API Vec2d
{
    double x = 0.0;
    double y = 0.0;

    Vec2d() = default;
    Vec2d(double ax, double ay) : x(ax), y(ay) {}
};

// Red, green, blue, each nominally in [0, 1]; default black.
struct VEXAUTIL_API Color
{
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;

    Color() = default;
    Color(double ar, double ag, double ab) : r(ar), g(ag), b(ab) {}
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Color& o) const { return !(*this == o); }
};

// A 4x4 affine transform for row vectors: p' = p * M, translation in row 3 (m[3][0..2]).
// Matrix * point gives the same mapping as point * Matrix.
class VEXAUTIL_API Matrix
{
public:
    double m[4][4];

    Matrix(); // identity
    static Matrix Identity() { return Matrix(); }
    static Matrix Translation(const Vec3d& v);
    // Rotation by angle (radians, right-handed) about an axis through the origin.
    static Matrix Rotation(const Vec3d& axis, double angle);
    static Matrix Scaling(double s);

    // this followed by other: p * (A * B) == (p * A) * B.
    Matrix operator*(const Matrix& other) const;
    Vec3d operator*(const Vec3d& p) const;

    // Replaces the matrix by its inverse; false (and unchanged) when it is singular or the
    // inverse would not be finite.
    bool Invert();
    // The inverse; a matrix without one comes back unchanged (use Invert to tell).
    Matrix Inverse() const;

    bool operator==(const Matrix& o) const;
    bool operator!=(const Matrix& o) const { return !(*this == o); }
};

// An axis-aligned box given by two corners.
struct VEXAUTIL_API BBox3d
{
    Vec3d min;
    Vec3d max;

    BBox3d() = default;
    BBox3d(const Vec3d& a, const Vec3d& b) : min(a), max(b) {}

    // Grows the box so that it contains p.
    void Include(Vec3d p);
    // Non-zero when p lies in the box, faces included.
    int Inside(const Vec3d& p) const;
};

// The record the host reads for one control point of a path.
struct VEXAUTIL_API GlobalPointInfo
{
    Vec3d position;   // the control point, object space
    Vec3d tangent;    // first derivative of the curve at parameter (scene units per unit t)
    Vec3d bend;       // bend vector at parameter
    double parameter; // curve parameter in [0, 1]
    double length;    // arc length from parameter 0 to parameter, scene units
};
