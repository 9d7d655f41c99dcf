#include "generators/objectediting/commands/ScaleTadCmd.h"

#include "generators/objectediting/commands/CoreTad.h"

#include <cmath>

namespace tessaro {

namespace {

const QString factorKey = QStringLiteral("ScalingFactor");

}  // namespace

bool ScaleTadCmd::readParameters(SettingsMap& map)
{
    m_factor = map.getDouble(factorKey, 1.0);
    return true;
}

bool ScaleTadCmd::writeParameters(SettingsMap& map)
{
    map.put(factorKey, m_factor);
    return true;
}

bool ScaleTadCmd::checkParameters()
{
    if (!(m_factor > 0.0) || !std::isfinite(m_factor)) {
        m_errorMessage = QStringLiteral("The 'ScalingFactor' must be a positive number.");
        return false;
    }
    return true;
}

bool ScaleTadCmd::checkPreconditions()
{
    return checkMatchingTad(QStringLiteral("No TAD data in memory to scale."), m_errorMessage);
}

bool ScaleTadCmd::run()
{
    TadGeometry geometry = coreTadGeometry();
    return geometry.scale(m_factor, m_errorMessage) && geometry.voxelizeAsCurrent(false, m_errorMessage);
}

}  // namespace tessaro
