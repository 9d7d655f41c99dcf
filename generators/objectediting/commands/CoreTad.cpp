#include "generators/objectediting/commands/CoreTad.h"

#include "structure/voxelizer/StructureHost.h"

namespace tessaro {

TadGeometry coreTadGeometry()
{
    const StructureHost& core = StructureHost::current();
    const std::vector<BaseTAD*> objects = core.getTADObjects();
    const std::vector<const BaseTAD*> view(objects.begin(), objects.end());
    const Domain* domain = core.getDomain();
    return TadGeometry(domain ? *domain : Domain(), core.getTADMaterialIDs(), view);
}

bool checkMatchingTad(const QString& noneMessage, QString& errorText)
{
    switch (StructureHost::current().getTADState()) {
    case 0:
        return true;
    case 1:
        errorText = QStringLiteral("TAD data must match VG to do this (green dot).");
        return false;
    default:
        errorText = noneMessage;
        return false;
    }
}

}  // namespace tessaro
