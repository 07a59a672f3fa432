/*
 * Inverts and reduces dense matrices by Gauss-Jordan elimination inside their own storage, and
 * multiplies them. The elimination picks a pivot, records its row and column, and has
 * EliminatePivot write the inverse's column where the eliminated one stood. Invert then replays
 * the recorded pivots backwards, so those lists describe only the latest elimination.
 */
#include "DenseMatrix.h"

#include <cmath>
#include <utility>

bool DenseMatrix::Create(int rows, int columns)
{
    if (rows < 0 || columns < 0) {
        m_rows = 0;
        m_columns = 0;
        m_values.clear();
        return false;
    }
    m_rows = rows;
    m_columns = columns;
    // The factors are widened before multiplying, so the product is not computed in int. Multiply
    // relies on the zero fill when it accumulates into its result.
    m_values.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 0.0);
    return true;
}

void DenseMatrix::Reserve(int rows, int columns)
{
    if (rows <= 0 || columns <= 0)
        return;
    m_values.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    const std::size_t side = static_cast<std::size_t>(rows > columns ? rows : columns);
    m_pivotRows.reserve(side);
    m_pivotColumns.reserve(side);
    m_columnUsed.reserve(side);
    m_rowUsed.reserve(side);
}

int DenseMatrix::EliminateWithFullPivoting(double zeroTolerance, PivotRows placement)
{
    const int n = m_rows;
    const int width = m_columns;
    if (n > width)
        return 0;
    m_pivotRows.assign(static_cast<std::size_t>(n), 0);
    m_pivotColumns.assign(static_cast<std::size_t>(n), 0);
    m_columnUsed.assign(static_cast<std::size_t>(n), 0);
    m_rowUsed.assign(static_cast<std::size_t>(n), 0);
    DenseMatrix& a = *this;

    for (int step = 0; step < n; ++step) {
        // Full pivoting over the rows and columns not yet used.
        double largest = -1.0;
        int pivotRow = 0;
        int pivotColumn = 0;
        for (int i = 0; i < n; ++i) {
            if (m_rowUsed[static_cast<std::size_t>(i)])
                continue;
            for (int j = 0; j < n; ++j) {
                if (m_columnUsed[static_cast<std::size_t>(j)])
                    continue;
                const double magnitude = std::fabs(a[i][j]);
                if (magnitude > largest) {
                    largest = magnitude;
                    pivotRow = i;
                    pivotColumn = j;
                }
            }
        }
        // NaN entries never win the comparison above, so if only they remain, largest is still -1
        // and a tolerance of zero or more ends the elimination here.
        if (!(largest > zeroTolerance))
            return step;
        m_pivotRows[static_cast<std::size_t>(step)] = pivotRow;
        m_pivotColumns[static_cast<std::size_t>(step)] = pivotColumn;
        m_columnUsed[static_cast<std::size_t>(pivotColumn)] = 1;
        int line = pivotRow;
        if (placement == PivotRows::OntoDiagonal) {
            line = pivotColumn;
            // Row pivotColumn holds no earlier pivot in this mode, so the exchange disturbs no
            // finished row; it spans the full width to keep right-hand sides with their equation.
            if (pivotRow != pivotColumn)
                for (int j = 0; j < width; ++j)
                    std::swap(a[pivotRow][j], a[pivotColumn][j]);
        }
        // Moved onto the diagonal, row c is used exactly when column c is.
        m_rowUsed[static_cast<std::size_t>(line)] = 1;
        EliminatePivot(line, pivotColumn);
    }
    return n;
}

void DenseMatrix::EliminatePivot(int line, int column)
{
    DenseMatrix& a = *this;
    double* pivotLine = a[line];
    const double inverse = 1.0 / pivotLine[column];
    // Putting 1 here before scaling leaves 1 / pivot in this column: row (4, 3) with pivot 4
    // becomes (0.25, 0.75).
    pivotLine[column] = 1.0;
    for (int j = 0; j < m_columns; ++j)
        pivotLine[j] *= inverse;
    for (int i = 0; i < m_rows; ++i) {
        if (i == line)
            continue;
        double* other = a[i];
        const double factor = other[column];
        if (factor == 0.0) // exact on purpose: nothing to eliminate
            continue;
        // Zeroed once factor is read, so the loop leaves -factor / pivot here: row (2, 1) against
        // (0.25, 0.75) becomes (-0.5, -0.5).
        other[column] = 0.0;
        for (int j = 0; j < m_columns; ++j)
            other[j] -= pivotLine[j] * factor;
    }
}

bool DenseMatrix::Invert(double zeroTolerance)
{
    const int n = m_rows;
    if (n != m_columns)
        return false;
    if (EliminateWithFullPivoting(zeroTolerance, PivotRows::OntoDiagonal) < n)
        return false;
    DenseMatrix& a = *this;
    // Undo the row interchanges as column interchanges, last first.
    for (int step = n - 1; step >= 0; --step) {
        const int r = m_pivotRows[static_cast<std::size_t>(step)];
        const int c = m_pivotColumns[static_cast<std::size_t>(step)];
        // For rows (2, 1) and (4, 3), step 0 takes the 4 from row 1, column 0. Elimination ends
        // with (-0.5, 1.5) and (1, -2), and swapping columns 1 and 0 gives the inverse (1.5, -0.5)
        // and (-2, 1).
        if (r != c)
            for (int i = 0; i < n; ++i)
                std::swap(a[i][r], a[i][c]);
    }
    return true;
}

bool DenseMatrix::Multiply(const DenseMatrix& left, const DenseMatrix& right, DenseMatrix& result)
{
    // A result that is also a factor is refused because Create would zero it before it is read.
    if (left.m_columns != right.m_rows || &result == &left || &result == &right)
        return false;
    result.Create(left.m_rows, right.m_columns);
    for (int i = 0; i < left.m_rows; ++i) {
        const double* line = left[i];
        double* out = result[i];
        for (int k = 0; k < left.m_columns; ++k) {
            const double factor = line[k];
            const double* other = right[k];
            for (int j = 0; j < right.m_columns; ++j)
                out[j] += factor * other[j];
        }
    }
    return true;
}
