#pragma once

#include "solverrun/solvers/widgets/ParallelDataInput.h"

namespace tessaro {

// The parallelisation of the two-phase solver tabs: sequential, local MPI
// and remote threads; the solver takes no local threads, distributed,
// cluster or remote MPI runs from these dialogs.
class EJParallelDataInput : public ParallelDataInput
{
    Q_OBJECT

public:
    // Joins no group: the solver tab places it.
    EJParallelDataInput();
};

}  // namespace tessaro
