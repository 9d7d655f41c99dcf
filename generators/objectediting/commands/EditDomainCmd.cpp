#include "generators/objectediting/commands/EditDomainCmd.h"

#include "generators/objectediting/commands/CoreTad.h"
#include "structure/materials/ConstituentMaterials.h"
#include "structure/voxelizer/StructureHost.h"

namespace tessaro {

namespace {

const QString automaticPrefix = QStringLiteral("automatic");

}  // namespace

bool EditDomainCmd::readParameters(SettingsMap& map)
{
    m_domain.read(map, getRelease(), automaticPrefix);
    return true;
}

bool EditDomainCmd::writeParameters(SettingsMap& map)
{
    m_domain.write(map, Release2017, automaticPrefix);
    return true;
}

bool EditDomainCmd::checkPreconditions()
{
    if (!checkMatchingTad(QStringLiteral("No TAD data in memory to edit."), m_errorMessage))
        return false;
    return m_domain.check(m_errorMessage);
}

bool EditDomainCmd::run()
{
    const StructureHost& core = StructureHost::current();
    const std::vector<BaseTAD*> objects = core.getTADObjects();
    TadGeometry geometry(m_domain, core.getTADMaterialIDs(), std::vector<const BaseTAD*>(objects.begin(), objects.end()));
    const bool ok = geometry.voxelizeAsCurrent(false, m_errorMessage);
    setConstituentMaterial(0, m_domain.getMatrixMaterial());
    return ok;
}

}  // namespace tessaro
