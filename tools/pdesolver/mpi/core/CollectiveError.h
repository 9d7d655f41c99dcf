#pragma once

#include "core/errors/FatalError.h"

namespace tessaro::pdesolver::mpi {

// A fatal error that every process of the job raises at the same point of a
// collective check, so each can leave through MPI_Finalize with exit code 1.
// A plain FatalError may be raised on some processes only; the program's
// boundary then aborts the whole job so that no process waits in a
// collective. Rank 0 carries the report; the other processes' texts are
// their own part of it (or empty).
class CollectiveError : public FatalError
{
public:
    using FatalError::FatalError;
    ~CollectiveError() override;
};

} // namespace tessaro::pdesolver::mpi
