/*
 * Forwards both calls to the rendering switch, which does the work.
 */
#include "app/macros/ViewUpdates.h"

#include "app/commands/RenderingSwitch.h"

namespace tessaro {

void suspendViewUpdates()
{
    suspendRendering();
}

void resumeViewUpdates()
{
    resumeRendering();
}

}  // namespace tessaro
