#include "app/generalcommands/DeleteCmd.h"

#include "app/core/TS.h"

namespace tessaro {

bool DeleteCmd::run()
{
    TS& core = TS::instance();
    core.setStructureFile(QString(), QString());
    core.deleteVG();
    return true;
}

}  // namespace tessaro
