#pragma once

#include "core/numerics/VectorX.h"

#include <list>

namespace tessaro {

// A linear operator known only through its products; the iterative solvers
// accept any implementation. Derived classes rely on this order of the
// virtual operations.
class matrixBase
{
public:
    virtual ~matrixBase() = default;

    // For each index s of the list: y_s = sum over the listed t of A(s,t) * x_t;
    // entries of y whose index is not listed keep their values.
    virtual VectorX& applyOnRows(const VectorX& x, VectorX& y, const std::list<int>& indices) const = 0;
    // y = A * x into the caller's vector.
    virtual VectorX& apply(const VectorX& x, VectorX& y) const = 0;
    virtual int cols() const = 0;
    virtual int rows() const = 0;
};

}  // namespace tessaro
