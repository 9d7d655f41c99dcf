#include "generators/objectediting/commands/CutFibersToWorldCmd.h"

#include "generators/objectediting/commands/CoreTad.h"
#include "structure/voxelizer/StructureHost.h"

namespace tessaro {

bool CutFibersToWorldCmd::checkPreconditions()
{
    if (StructureHost::current().getTADObjects().empty()) {
        m_errorMessage = QStringLiteral("No analytic data (TAD) in memory.");
        return false;
    }
    return true;
}

bool CutFibersToWorldCmd::run()
{
    TadGeometry geometry = coreTadGeometry();
    geometry.cutFibersToDomain();
    return geometry.voxelizeAsCurrent(false, m_errorMessage);
}

}  // namespace tessaro
