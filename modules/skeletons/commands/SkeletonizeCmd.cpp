/*
 * Thins the core's structure in place; run() dereferences the pointer that checkPreconditions()
 * tests, so that check must pass first.
 */
#include "modules/skeletons/commands/SkeletonizeCmd.h"

#include "app/core/TS.h"
#include "modules/skeletons/Skeletonizer.h"
#include "structure/grid/VG.h"

namespace tessaro {

bool SkeletonizeCmd::checkPreconditions()
{
    return TS::instance().getVG() != nullptr;
}

bool SkeletonizeCmd::run()
{
    Skeletonizer(*TS::instance().getVG()).thin();
    return true;
}

}  // namespace tessaro
