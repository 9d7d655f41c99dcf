#include "generators/processing/commands/RetracoFinishedCmd.h"

#include "app/core/TS.h"

namespace tessaro {

bool RetracoFinishedCmd::run()
{
    TS::instance().notifyVGModified(false);
    return true;
}

}  // namespace tessaro
