/*
 * Keeps a plain, unlocked user count that decides when the library's threads start, when they stop
 * and whether a plan thread count is passed on.
 */
#include "tools/pdesolver/solvers/FftwThreads.h"

#include <fftw3.h>

namespace tessaro::pdesolver {

namespace {
int g_users = 0;
}

bool FftwThreads::acquire()
{
    if (g_users == 0 && fftw_init_threads() == 0)
        return false;
    ++g_users;
    return true;
}

void FftwThreads::release()
{
    // An unmatched release is ignored, which keeps the count from going negative.
    if (g_users == 0)
        return;
    if (--g_users == 0)
        fftw_cleanup_threads();
}

int FftwThreads::users()
{
    return g_users;
}

void FftwThreads::planWith(int threads)
{
    if (g_users > 0)
        fftw_plan_with_nthreads(threads > 0 ? threads : 1);
}

} // namespace tessaro::pdesolver
