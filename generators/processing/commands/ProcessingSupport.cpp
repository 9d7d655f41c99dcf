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
    if (keptObjects)
        keptObjects->setAsCurrent(kObjectsNotMatching, nullptr);
}

void LayerMargins::read(SettingsMap& map)
{
    xMinus = map.getInt(QStringLiteral("XMinus"), 0);
    xPlus = map.getInt(QStringLiteral("XPlus"), 0);
    yMinus = map.getInt(QStringLiteral("YMinus"), 0);
    yPlus = map.getInt(QStringLiteral("YPlus"), 0);
    zMinus = map.getInt(QStringLiteral("ZMinus"), 0);
    zPlus = map.getInt(QStringLiteral("ZPlus"), 0);
}

void LayerMargins::write(SettingsMap& map) const
{
    map.put(QStringLiteral("XMinus"), xMinus);
    map.put(QStringLiteral("XPlus"), xPlus);
    map.put(QStringLiteral("YMinus"), yMinus);
    map.put(QStringLiteral("YPlus"), yPlus);
    map.put(QStringLiteral("ZMinus"), zMinus);
    map.put(QStringLiteral("ZPlus"), zPlus);
}

bool LayerMargins::anyNegative() const
{
    return xPlus < 0 || xMinus < 0 || yPlus < 0 || yMinus < 0 || zPlus < 0 || zMinus < 0;
}

}  // namespace tessaro
