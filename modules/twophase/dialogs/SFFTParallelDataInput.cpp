/*
 * Narrows the general parallelisation input by disallowing four modes: local threads, distributed,
 * cluster and remote MPI.
 */
#include "modules/twophase/dialogs/SFFTParallelDataInput.h"

#include "core/settings/vocabulary/KeyVocabulary.h"
#include "solverrun/solvers/ParallelData.h"

namespace tessaro {

SFFTParallelDataInput::SFFTParallelDataInput()
    : ParallelDataInput(keys::Parallelization)
{
    for (int mode : {LOCAL_THREADS, DISTRIBUTED, CLUSTER, REMOTE_MPI})
        setModeAllowed(mode, false);
}

}  // namespace tessaro
