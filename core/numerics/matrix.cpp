/*
 * Implements a dense matrix as an array of VectorX rows, which resize brings to a common length.
 * The in-place operators work row by row through VectorX, and the binary ones apply them to a copy
 * of the left operand. A size mismatch is written to standard error instead of being thrown: the
 * target then stays as it was, and the two product operators hand back a copy of an operand. The
 * iterative solvers use apply, while QR and Gauss change the elements directly.
 */
#include "core/numerics/matrix.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace tessaro {

namespace {

const char* const kProductFault = "matrix*VectorX dimension fault";

}  // namespace

matrix::matrix(int n)
{
    // For n = 0 no row array is allocated at all, a state the copy constructor checks for.
    if (n != 0)
        resize(n, n);
}

matrix::matrix(int r, int c)
{
    resize(r, c);
}

matrix::matrix(const VectorX& v)
{
    // The vector becomes a single column, one row per element.
    resize(v.size(), 1);
    for (int i = 0; i < m_nRows; ++i)
        m_rowVectors[i][0] = v[i];
}

matrix::matrix(const matrix& other)
    : matrixBase(other)
{
    if (!other.m_rowVectors)
        return;
    // The rows need their length before the loop, because VectorX assignment refuses a source of
    // another size.
    resize(other.m_nRows, other.m_nCols);
    for (int i = 0; i < m_nRows; ++i)
        m_rowVectors[i] = other.m_rowVectors[i];
}

matrix::matrix(matrix&& other) noexcept
    : matrixBase(std::move(other)),
      m_rowVectors(std::move(other.m_rowVectors)),
      m_nRows(other.m_nRows),
      m_nCols(other.m_nCols)
{
    // The row array has gone to the new matrix; zero counts keep the loops of the old one from
    // reaching for it.
    other.m_nRows = 0;
    other.m_nCols = 0;
}

matrix& matrix::operator=(const matrix& other)
{
    if (!sameSize(other)) {
        std::cerr << "matrix::= dimension fault\n";
        return *this;
    }
    if (this != &other) {
        for (int i = 0; i < m_nRows; ++i)
            m_rowVectors[i] = other.m_rowVectors[i];
    }
    return *this;
}

void matrix::resize(int r, int c)
{
    // Old contents are dropped, not carried over: every element is zero afterwards. Negative sizes
    // count as 0.
    m_rowVectors.reset();
    m_nRows = std::max(r, 0);
    m_nCols = std::max(c, 0);
    m_rowVectors.reset(new VectorX[m_nRows]);
    for (int i = 0; i < m_nRows; ++i)
        m_rowVectors[i].resize(m_nCols);
}

VectorX& matrix::apply(const VectorX& x, VectorX& y) const
{
    if (m_nCols != x.size() || m_nRows != y.size()) {
        std::cerr << kProductFault;
        return y;
    }
    // y[i] is stored while later rows still read x, so x and y must be different vectors.
    for (int i = 0; i < m_nRows; ++i) {
        const VectorX& row = m_rowVectors[i];
        double sum = 0.0;
        for (int j = 0; j < m_nCols; ++j)
            sum += row[j] * x[j];
        y[i] = sum;
    }
    return y;
}

VectorX& matrix::applyOnRows(const VectorX& x, VectorX& y, const std::list<int>& indices) const
{
    if (m_nCols != x.size() || m_nRows != y.size()) {
        std::cerr << kProductFault;
        return y;
    }
    // Multiplies by the submatrix whose rows and columns are both in the list. With indices 0 and
    // 2 of a 3 x 3 matrix, y[0] = a00 x0 + a02 x2, y[2] is formed likewise and y[1] keeps its
    // value. Indices are not range-checked, and one listed twice adds its column twice.
    for (int s : indices) {
        const VectorX& row = m_rowVectors[s];
        double sum = 0.0;
        for (int t : indices)
            sum += row[t] * x[t];
        y[s] = sum;
    }
    return y;
}

void matrix::setZero()
{
    for (int i = 0; i < m_nRows; ++i)
        m_rowVectors[i].setZero();
}

matrix& matrix::operator+=(const matrix& b)
{
    if (!sameSize(b)) {
        std::cerr << "matrix::+= dimension fault\n";
        return *this;
    }
    for (int i = 0; i < m_nRows; ++i)
        m_rowVectors[i] += b.m_rowVectors[i];
    return *this;
}

matrix& matrix::operator-=(const matrix& b)
{
    if (!sameSize(b)) {
        std::cerr << "matrix::-= dimension fault\n";
        return *this;
    }
    for (int i = 0; i < m_nRows; ++i)
        m_rowVectors[i] -= b.m_rowVectors[i];
    return *this;
}

matrix& matrix::operator*=(double x)
{
    for (int i = 0; i < m_nRows; ++i)
        m_rowVectors[i] *= x;
    return *this;
}

matrix& matrix::operator/=(double x)
{
    for (int i = 0; i < m_nRows; ++i)
        m_rowVectors[i] /= x;
    return *this;
}

matrix& matrix::multiply(const matrix& b, matrix& c) const
{
    if (b.m_nRows != m_nCols || c.m_nRows != m_nRows || c.m_nCols != b.m_nCols) {
        std::cerr << "matrix.multiply() dimension fault";
        return c;
    }
    // c is written while both factors are still being read, so it must be neither this matrix nor
    // b.
    for (int i = 0; i < m_nRows; ++i) {
        for (int j = 0; j < b.m_nCols; ++j) {
            double sum = 0.0;
            for (int k = 0; k < m_nCols; ++k)
                sum += m_rowVectors[i][k] * b.m_rowVectors[k][j];
            c.m_rowVectors[i][j] = sum;
        }
    }
    return c;
}

void matrix::flipRows()
{
    // With an odd count the middle row stays put: 3 rows need the single swap of 0 and 2.
    for (int i = 0; i < m_nRows / 2; ++i) {
        VectorX& upper = m_rowVectors[i];
        VectorX& lower = m_rowVectors[m_nRows - 1 - i];
        // Elements are swapped one by one because std::swap on whole rows would fail: moving a row
        // out leaves it with size 0, and VectorX assignment then refuses the other row.
        for (int j = 0; j < m_nCols; ++j)
            std::swap(upper[j], lower[j]);
    }
}

void matrix::flipCols()
{
    for (int i = 0; i < m_nRows; ++i) {
        VectorX& row = m_rowVectors[i];
        for (int j = 0; j < m_nCols / 2; ++j)
            std::swap(row[j], row[m_nCols - 1 - j]);
    }
}

matrix operator+(const matrix& a, const matrix& b)
{
    // On a size mismatch += leaves the copy alone, so the caller gets a back.
    matrix result(a);
    result += b;
    return result;
}

matrix operator-(const matrix& a, const matrix& b)
{
    matrix result(a);
    result -= b;
    return result;
}

matrix operator*(const matrix& a, double x)
{
    matrix result(a);
    result *= x;
    return result;
}

matrix operator*(double x, const matrix& a)
{
    return a * x;
}

matrix operator*(const matrix& a, const matrix& b)
{
    // The check comes before the result is created; on a mismatch the caller receives a copy of
    // the left factor, with that factor's size.
    if (b.rows() != a.cols()) {
        std::cerr << "matrix*matrix dimension fault";
        return a;
    }
    matrix result(a.rows(), b.cols());
    a.multiply(b, result);
    return result;
}

VectorX operator*(const matrix& a, const VectorX& v)
{
    if (a.cols() != v.size()) {
        std::cerr << kProductFault;
        // The fallback has the length of v, not the row count of a.
        return v;
    }
    // Sized to the rows of a, so that the length test in apply passes.
    VectorX result(a.rows());
    a.apply(v, result);
    return result;
}

matrix transpose(const matrix& a)
{
    matrix result(a.cols(), a.rows());
    for (int i = 0; i < a.rows(); ++i)
        for (int j = 0; j < a.cols(); ++j)
            result[j][i] = a[i][j];
    return result;
}

std::ostream& operator<<(std::ostream& os, const matrix& a)
{
    for (int i = 0; i < a.rows(); ++i)
        os << a[i];
    return os;
}

}  // namespace tessaro
