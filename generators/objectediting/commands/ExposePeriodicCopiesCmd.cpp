#include "generators/objectediting/commands/ExposePeriodicCopiesCmd.h"

#include "core/startup/MessageBox.h"
#include "generators/objectediting/commands/CoreTad.h"
#include "structure/voxelizer/StructureHost.h"

namespace tessaro {

namespace {

constexpr int kNoObjects = 2;

}  // namespace

bool ExposePeriodicCopiesCmd::checkPreconditions()
{
    // Objects that no longer match the structure can still be exposed.
    if (StructureHost::current().getTADState() == kNoObjects) {
        m_errorMessage = QStringLiteral("No analytic data (TAD) in memory. Expose periodic objects is not possible.");
        return false;
    }
    return true;
}

bool ExposePeriodicCopiesCmd::run()
{
    TadGeometry geometry = coreTadGeometry();
    QString warnings;
    geometry.exposePeriodicObjects(warnings);
    if (!geometry.voxelizeAsCurrent(false, m_errorMessage))
        return false;
    if (!warnings.isEmpty())
        messageBoxWarning(nullptr, QStringLiteral("Periodic Copies Warning"), warnings);
    return true;
}

}  // namespace tessaro
