#pragma once

#include <vector>

// A dense row-major matrix of doubles: the small linear-algebra layer of the curve construction.
// Storage is kept between uses, so re-creating a matrix of no larger size allocates nothing.
class DenseMatrix
{
public:
    DenseMatrix() = default;
    DenseMatrix(int rows, int columns) { Create(rows, columns); }

    // rows x columns, every entry 0.0; false (and an empty matrix) for a negative size.
    bool Create(int rows, int columns);
    // Room for a rows x columns matrix and its inversion, so later Create and Invert calls of
    // no larger size allocate nothing. The current shape and entries are kept.
    void Reserve(int rows, int columns);
    int RowCount() const { return m_rows; }
    int ColumnCount() const { return m_columns; }
    double* operator[](int row) { return m_values.data() + row * m_columns; }
    const double* operator[](int row) const { return m_values.data() + row * m_columns; }

    // Where a full-pivoting elimination leaves each pivot row.
    enum class PivotRows {
        OntoDiagonal, // exchanged with the row of the pivot's column (the in-place inverse)
        InPlace,      // left where it is, so that row r stays equation r
    };

    // Gauss-Jordan elimination with full pivoting over the leading RowCount() columns (at most
    // ColumnCount()); the columns beyond are carried along as right-hand sides. Each step takes
    // as pivot the largest entry in magnitude among the rows and columns no pivot has used, the
    // first one row by row (rows where they lie at that step, each left to right) on a tie, and
    // ends the elimination when that magnitude is not greater than zeroTolerance. The pivot row
    // is divided by the pivot, its multiples subtracted from every other row, and the pivot's
    // column overwritten in place with the inverse's: 1 / pivot in the pivot row, -entry / pivot
    // elsewhere. Returns the number of pivots taken; step k found its pivot at PivotRow(k)
    // (before any exchange) and PivotColumn(k).
    int EliminateWithFullPivoting(double zeroTolerance, PivotRows placement);
    int PivotRow(int step) const { return m_pivotRows[static_cast<std::size_t>(step)]; }
    int PivotColumn(int step) const { return m_pivotColumns[static_cast<std::size_t>(step)]; }

    // In-place inverse by the elimination above with the pivots moved onto the diagonal, then
    // the row exchanges undone as column exchanges. A pivot whose magnitude is not greater than
    // zeroTolerance ends the elimination: the result is false and the matrix holds the state of
    // the elimination at that point. Square matrices only.
    bool Invert(double zeroTolerance);

    // result = left * right; false (result untouched) when the shapes do not fit. result must not
    // be one of the factors.
    static bool Multiply(const DenseMatrix& left, const DenseMatrix& right, DenseMatrix& result);

private:
    // One step of the elimination: divides row line by its entry in column and subtracts its
    // multiples from every other row, leaving the inverse's column in that column.
    void EliminatePivot(int line, int column);

    int m_rows = 0;
    int m_columns = 0;
    std::vector<double> m_values;
    std::vector<int> m_pivotRows; // elimination bookkeeping, kept to avoid reallocation
    std::vector<int> m_pivotColumns;
    std::vector<char> m_columnUsed;
    std::vector<char> m_rowUsed; // by the rows where they lie
};
