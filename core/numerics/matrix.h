#pragma once

#include "core/numerics/VectorX.h"
#include "core/numerics/matrixBase.h"

#include <iosfwd>
#include <list>
#include <memory>

namespace tessaro {

// Dense matrix stored as one separately allocated VectorX per row. Size
// mismatches print a fixed message to standard error and leave the target
// unchanged (or return the stated fallback); nothing throws.
class matrix : public matrixBase
{
public:
    // n x n zeros; n = 0 leaves the row array null (the empty matrix).
    explicit matrix(int n);
    // r rows of c zeros; the row array is allocated even for r = 0.
    matrix(int r, int c);
    // Column matrix: element (i, 0) = v_i.
    explicit matrix(const VectorX& v);
    matrix(const matrix& other);
    matrix(matrix&& other) noexcept;
    ~matrix() override = default;

    // Element-wise copy; both dimensions must agree, storage is kept.
    matrix& operator=(const matrix& other);

    VectorX& applyOnRows(const VectorX& x, VectorX& y, const std::list<int>& indices) const override;
    VectorX& apply(const VectorX& x, VectorX& y) const override;
    int cols() const override { return m_nCols; }
    int rows() const override { return m_nRows; }

    // Discards all rows, then r rows of c zeros.
    void resize(int r, int c);

    VectorX& operator[](int i) { return m_rowVectors[i]; }
    const VectorX& operator[](int i) const { return m_rowVectors[i]; }

    void setZero();

    matrix& operator+=(const matrix& b);
    matrix& operator-=(const matrix& b);
    matrix& operator*=(double x);
    matrix& operator/=(double x);

    // C = A * B into the existing C; returns C.
    matrix& multiply(const matrix& b, matrix& c) const;

    void flipRows();
    void flipCols();

private:
    bool sameSize(const matrix& b) const { return m_nRows == b.m_nRows && m_nCols == b.m_nCols; }

    std::unique_ptr<VectorX[]> m_rowVectors;
    int m_nRows = 0;
    int m_nCols = 0;
};

matrix operator+(const matrix& a, const matrix& b);
matrix operator-(const matrix& a, const matrix& b);
matrix operator*(const matrix& a, double x);
matrix operator*(double x, const matrix& a);
// A's rows by B's columns; on mismatched inner sizes a copy of A.
matrix operator*(const matrix& a, const matrix& b);
// One entry per row of A; on a size mismatch a copy of v.
VectorX operator*(const matrix& a, const VectorX& v);

matrix transpose(const matrix& a);

// Every row in the vector text form, one line each.
std::ostream& operator<<(std::ostream& os, const matrix& a);

}  // namespace tessaro
