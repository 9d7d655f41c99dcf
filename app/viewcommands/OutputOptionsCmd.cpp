#include "app/viewcommands/OutputOptionsCmd.h"

#include "app/viewcommands/ViewHost.h"

namespace tessaro {

bool outCmd::run()
{
    if (ViewHost* host = ViewHost::instance())
        host->applyViewOptions(options);
    return true;
}

}  // namespace tessaro
