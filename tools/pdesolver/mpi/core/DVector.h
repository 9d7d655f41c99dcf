#pragma once

#include "tools/pdesolver/mpi/core/DArray.h"

namespace tessaro::pdesolver::mpi {

// The distributed vector of doubles of the Krylov and Schur-complement solvers.
class DVector : public DArray<double>
{
public:
    using DArray<double>::DArray;
};

} // namespace tessaro::pdesolver::mpi
