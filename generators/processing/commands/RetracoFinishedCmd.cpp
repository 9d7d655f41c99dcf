#include "generators/processing/commands/RetracoFinishedCmd.h"

#include "app/core/TS.h"

namespace tessaro {

bool RetracoFinishedCmd::run()
{
    TS& core = TS::instance();
    // Observers of the object state learn that the objects went stale before
    // the change drops them.
    if (core.getTADState() == 0)
        core.setTADState(1);
    core.notifyVGModified(false);
    return true;
}

}  // namespace tessaro
