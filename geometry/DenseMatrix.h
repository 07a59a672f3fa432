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

    // In-place inverse by Gauss-Jordan elimination with full pivoting (the largest remaining
    // entry in magnitude is the pivot). A pivot whose magnitude is not greater than
    // zeroTolerance ends the elimination: the result is false and the matrix holds the state of
    // the elimination at that point. Square matrices only.
    bool Invert(double zeroTolerance);

    // result = left * right; false (result untouched) when the shapes do not fit. result must not
    // be one of the factors.
    static bool Multiply(const DenseMatrix& left, const DenseMatrix& right, DenseMatrix& result);

private:
    int m_rows = 0;
    int m_columns = 0;
    std::vector<double> m_values;
    std::vector<int> m_pivotRows; // inversion bookkeeping, kept to avoid reallocation
    std::vector<int> m_pivotColumns;
    std::vector<char> m_columnUsed;
};
