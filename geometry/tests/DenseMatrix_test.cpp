#include "DenseMatrix.h"

#include <gtest/gtest.h>

namespace {

constexpr double kRounding = 1e-14;

TEST(DenseMatrix, CreatesZeroFilled)
{
    DenseMatrix m(2, 3);
    m[1][2] = 5.0;
    ASSERT_TRUE(m.Create(3, 2));
    EXPECT_EQ(m.RowCount(), 3);
    EXPECT_EQ(m.ColumnCount(), 2);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(m[i][j], 0.0);
    EXPECT_FALSE(m.Create(-1, 2));
}

TEST(DenseMatrix, InvertsWithFullPivoting)
{
    // A zero in the first pivot position needs pivoting; inverse by hand:
    // [[0 2 0] [1 0 0] [0 0 4]]^-1 = [[0 1 0] [.5 0 0] [0 0 .25]].
    DenseMatrix m(3, 3);
    m[0][1] = 2.0;
    m[1][0] = 1.0;
    m[2][2] = 4.0;
    ASSERT_TRUE(m.Invert(1e-8));
    const double expected[3][3] = {{0, 1, 0}, {0.5, 0, 0}, {0, 0, 0.25}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m[i][j], expected[i][j], kRounding) << i << j;
}

TEST(DenseMatrix, InverseTimesMatrixIsTheIdentity)
{
    DenseMatrix a(4, 4);
    const double values[4][4] = {{4, 1, 0, 2}, {1, 3, 1, 0}, {0, 1, 5, 1}, {2, 0, 1, 6}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            a[i][j] = values[i][j];
    DenseMatrix inverse(4, 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            inverse[i][j] = values[i][j];
    ASSERT_TRUE(inverse.Invert(1e-8));
    DenseMatrix product;
    ASSERT_TRUE(DenseMatrix::Multiply(inverse, a, product));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(product[i][j], i == j ? 1.0 : 0.0, kRounding);
}

TEST(DenseMatrix, SingularMatrixFailsAtTheTolerance)
{
    DenseMatrix m(2, 2);
    m[0][0] = 1.0;
    m[0][1] = 2.0;
    m[1][0] = 0.5;
    m[1][1] = 1.0 + 1e-9; // the second pivot is 1e-9
    EXPECT_FALSE(m.Invert(1e-8));
    DenseMatrix n(2, 2);
    n[0][0] = 1.0;
    n[0][1] = 2.0;
    n[1][0] = 0.5;
    n[1][1] = 1.0 + 1e-9;
    EXPECT_TRUE(n.Invert(1e-10));
}

// The reduction of a consistent singular system (a repeated equation) with a right-hand side:
// rows stay where they are, the tie between the equal rows goes to the first, and the
// elimination stops with the repeated row left at zero and column 2 free. By hand: x0 = 1/2 +
// x2 / 2 and x1 = 2 - x2 solve 2 x0 + x1 = 3 and x1 + x2 = 2.
TEST(DenseMatrix, ReductionInPlaceLeavesTheFreeColumns)
{
    DenseMatrix m(3, 4);
    const double values[3][4] = {{2, 1, 0, 3}, {2, 1, 0, 3}, {0, 1, 1, 2}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = values[i][j];
    ASSERT_EQ(m.EliminateWithFullPivoting(1e-8, DenseMatrix::PivotRows::InPlace), 2);
    EXPECT_EQ(m.PivotRow(0), 0);
    EXPECT_EQ(m.PivotColumn(0), 0);
    EXPECT_EQ(m.PivotRow(1), 2);
    EXPECT_EQ(m.PivotColumn(1), 1);
    const int freeAndRight[] = {2, 3};
    const double row0[] = {-0.5, 0.5};
    const double row2[] = {1.0, 2.0};
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(m[0][freeAndRight[k]], row0[k], kRounding) << k;
        EXPECT_NEAR(m[1][freeAndRight[k]], 0.0, kRounding) << k;
        EXPECT_NEAR(m[2][freeAndRight[k]], row2[k], kRounding) << k;
    }
}

TEST(DenseMatrix, ProductShapes)
{
    DenseMatrix a(2, 3);
    DenseMatrix b(2, 1);
    DenseMatrix r;
    EXPECT_FALSE(DenseMatrix::Multiply(a, b, r));
    a[0][0] = 1.0;
    a[1][2] = 2.0;
    DenseMatrix c(3, 1);
    c[0][0] = 3.0;
    c[2][0] = 4.0;
    ASSERT_TRUE(DenseMatrix::Multiply(a, c, r));
    EXPECT_EQ(r.RowCount(), 2);
    EXPECT_EQ(r[0][0], 3.0);
    EXPECT_EQ(r[1][0], 8.0);
    EXPECT_FALSE(DenseMatrix::Multiply(a, c, a));
}

} // namespace
