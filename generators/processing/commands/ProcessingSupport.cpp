/*
 * Processing commands share these steps around a change of the structure: check that one exists,
 * copy the objects beforehand, then fit the domain and notify the core. A kept copy can go back in
 * at the end.
 */
#include "generators/processing/commands/ProcessingSupport.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"

namespace tessaro {

VG* processedStructure(QString& errorText)
{
    VG* vg = TS::instance().getVG();
    if (!vg)
        errorText = QStringLiteral("You need a structure in memory to do this.");
    return vg;
}

std::unique_ptr<TadGeometry> copyCoreObjects()
{
    TS& core = TS::instance();
    if (core.getTADState() == kNoObjectsInCore)
        return nullptr;
    // The second vector only turns the pointers into pointers to const, the element type passed to
    // TadGeometry.
    const std::vector<BaseTAD*> objects = core.getTADObjects();
    const std::vector<const BaseTAD*> view(objects.begin(), objects.end());
    const Domain* domain = core.getDomain();
    return std::make_unique<TadGeometry>(domain ? *domain : Domain(), core.getTADMaterialIDs(), view);
}

void fitDomainToStructure()
{
    TS& core = TS::instance();
    const VG* vg = core.getVG();
    Domain* domain = core.getDomain();
    // Without a structure or a domain there is nothing to fit, and the call does nothing.
    if (!vg || !domain)
        return;
    if (domain->getNX() != vg->nx())
        domain->setNX(vg->nx());
    if (domain->getNY() != vg->ny())
        domain->setNY(vg->ny());
    if (domain->getNZ() != vg->nz())
        domain->setNZ(vg->nz());
}

void finishStructureChange(const TadGeometry* keptObjects)
{
    fitDomainToStructure();
    TS::instance().notifyVGModified(false);
    // The copy goes in after the notification, which would otherwise drop it again.
    if (keptObjects)
        keptObjects->setAsCurrent(kObjectsNotMatching, nullptr);
}

}  // namespace tessaro
