#include "generators/objectediting/commands/RotateTadCmd.h"

#include "generators/objectediting/commands/CoreTad.h"

namespace tessaro {

namespace {

const QString psiKey = QStringLiteral("Psi");
const QString thetaKey = QStringLiteral("Theta");
const QString phiKey = QStringLiteral("Phi");

}  // namespace

bool RotateTadCmd::readParameters(SettingsMap& map)
{
    m_psi = map.getDouble(psiKey, 0.0);
    m_theta = map.getDouble(thetaKey, 0.0);
    m_phi = map.getDouble(phiKey, 0.0);
    return true;
}

bool RotateTadCmd::writeParameters(SettingsMap& map)
{
    map.put(psiKey, m_psi);
    map.put(thetaKey, m_theta);
    map.put(phiKey, m_phi);
    return true;
}

bool RotateTadCmd::checkPreconditions()
{
    return checkMatchingTad(QStringLiteral("No TAD data in memory to rotate."), m_errorMessage);
}

bool RotateTadCmd::run()
{
    TadGeometry geometry = coreTadGeometry();
    return geometry.rotate(m_psi, m_theta, m_phi, m_errorMessage) && geometry.voxelizeAsCurrent(false, m_errorMessage);
}

}  // namespace tessaro
