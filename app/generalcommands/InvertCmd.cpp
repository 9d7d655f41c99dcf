#include "app/generalcommands/InvertCmd.h"

#include "app/core/TS.h"
#include "structure/grid/ops/VGOperations.h"

namespace tessaro {

bool InvertCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("No object created yet.");
        return false;
    }
    return true;
}

bool InvertCmd::run()
{
    TS& core = TS::instance();
    VGOperations(true).invert(core.getVG());
    core.notifyVGModified(false);
    return true;
}

}  // namespace tessaro
