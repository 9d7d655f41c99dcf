/*
 * Starts from the general parallelisation input and, once the base constructor has run, switches
 * off four of its modes.
 */
#include "modules/twophase/dialogs/EJParallelDataInput.h"

#include "core/settings/vocabulary/KeyVocabulary.h"
#include "solverrun/solvers/ParallelData.h"

namespace tessaro {

EJParallelDataInput::EJParallelDataInput()
    : ParallelDataInput(keys::Parallelization)
{
    for (int mode : {LOCAL_THREADS, DISTRIBUTED, CLUSTER, REMOTE_MPI})
        setModeAllowed(mode, false);
}

}  // namespace tessaro
