/*
 * Arithmetic for row-vector affine transforms and axis-aligned boxes. A point stands on the left
 * of the matrix, so translation sits in row 3 and a product A * B applies A first; the factories,
 * the mapping operators and the inverse share that layout. Mapping a point reads the first three
 * columns and does not divide by a fourth coordinate, so the last column is taken to be (0, 0, 0,
 * 1), whereas the matrix product and Invert work on all sixteen entries.
 */
#include "VexaTypes.h"

#include <cmath>
#include <utility>

namespace {
constexpr double kSingularPivot = 1e-300; // absolute; a pivot this small means no inverse
}

Vec3d Vec3d::operator*(const Matrix& t) const
{
    return Vec3d(x * t.m[0][0] + y * t.m[1][0] + z * t.m[2][0] + t.m[3][0],
                 x * t.m[0][1] + y * t.m[1][1] + z * t.m[2][1] + t.m[3][1],
                 x * t.m[0][2] + y * t.m[1][2] + z * t.m[2][2] + t.m[3][2]);
}

// The product is complete before the assignment, so each new component is computed from the old x,
// y and z.
Vec3d& Vec3d::operator*=(const Matrix& t)
{
    *this = *this * t;
    return *this;
}

Vec3d Vec3d::DirectionApply(const Matrix& t) const
{
    return Vec3d(x * t.m[0][0] + y * t.m[1][0] + z * t.m[2][0],
                 x * t.m[0][1] + y * t.m[1][1] + z * t.m[2][1],
                 x * t.m[0][2] + y * t.m[1][2] + z * t.m[2][2]);
}

Matrix::Matrix()
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = r == c ? 1.0 : 0.0;
}

Matrix Matrix::Translation(const Vec3d& v)
{
    Matrix t;
    t.m[3][0] = v.x;
    t.m[3][1] = v.y;
    t.m[3][2] = v.z;
    return t;
}

Matrix Matrix::Rotation(const Vec3d& axis, double angle)
{
    Matrix t;
    const double length = axis.Length();
    // The negated comparison sends a NaN length this way as well as a zero one; both give the
    // identity. The formula below needs a unit axis.
    if (!(length > 0.0))
        return t;
    const Vec3d a = axis / length;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double k = 1.0 - c;
    // Row-vector form: the transpose of the usual column-vector rotation.
    t.m[0][0] = c + a.x * a.x * k;
    // For axis (0, 0, 1) and a quarter turn, c is about 0 and s and k about 1: this entry becomes
    // 1 and m[1][0] becomes -1, so (1, 0, 0) goes to (0, 1, 0).
    t.m[0][1] = a.x * a.y * k + a.z * s;
    t.m[0][2] = a.x * a.z * k - a.y * s;
    t.m[1][0] = a.y * a.x * k - a.z * s;
    t.m[1][1] = c + a.y * a.y * k;
    t.m[1][2] = a.y * a.z * k + a.x * s;
    t.m[2][0] = a.z * a.x * k + a.y * s;
    t.m[2][1] = a.z * a.y * k - a.x * s;
    t.m[2][2] = c + a.z * a.z * k;
    return t;
}

Matrix Matrix::Scaling(double s)
{
    Matrix t;
    t.m[0][0] = s;
    t.m[1][1] = s;
    t.m[2][2] = s;
    return t;
}

Matrix Matrix::operator*(const Matrix& o) const
{
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += m[i][k] * o.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

Vec3d Matrix::operator*(const Vec3d& p) const
{
    return p * *this;
}

bool Matrix::Invert()
{
    // Gauss-Jordan with partial pivoting on [M | I].
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[r][c];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        // Rows above col already hold finished pivots, so the search for the largest entry runs
        // downwards only.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        // Negated so that a NaN pivot is refused too. The elimination works on a copy, so m is
        // still untouched on this return.
        if (!(std::fabs(a[pivot][col]) > kSingularPivot))
            return false;
        if (pivot != col)
            for (int c = 0; c < 8; ++c)
                std::swap(a[pivot][c], a[col][c]);
        const double inv = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c)
            a[col][c] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == col || a[r][col] == 0.0)
                continue;
            // Saved first, because the loop below turns a[r][col] itself into 0 on its way through
            // the row.
            const double f = a[r][col];
            for (int c = 0; c < 8; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    // Entries that overflowed (or an infinite input) give no usable inverse either.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(a[r][c + 4]))
                return false;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = a[r][c + 4];
    return true;
}

Matrix Matrix::Inverse() const
{
    Matrix r = *this;
    r.Invert();
    return r;
}

// Exact comparison without tolerance: 0.0 equals -0.0, and a matrix holding a NaN differs even
// from itself.
bool Matrix::operator==(const Matrix& o) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != o.m[r][c])
                return false;
    return true;
}

// A default box is the single point (0, 0, 0), so growing one keeps the origin inside. fmin and
// fmax ignore a NaN coordinate and leave that bound as it was.
void BBox3d::Include(Vec3d p)
{
    min.x = std::fmin(min.x, p.x);
    min.y = std::fmin(min.y, p.y);
    min.z = std::fmin(min.z, p.z);
    max.x = std::fmax(max.x, p.x);
    max.y = std::fmax(max.y, p.y);
    max.z = std::fmax(max.z, p.z);
}

int BBox3d::Inside(const Vec3d& p) const
{
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
                   p.z <= max.z
               ? 1
               : 0;
}
