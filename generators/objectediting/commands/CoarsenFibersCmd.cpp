#include "generators/objectediting/commands/CoarsenFibersCmd.h"

#include "generators/objectediting/commands/CoreTad.h"
#include "structure/voxelizer/StructureHost.h"

namespace tessaro {

namespace {

const QString angleKey = QStringLiteral("ThresholdAngle");
const QString torsionKey = QStringLiteral("ThresholdTorsion");
const QString lengthKey = QStringLiteral("ThresholdLength");
const QString useAngleKey = QStringLiteral("UseThresholdAngle");
const QString useTorsionKey = QStringLiteral("UseThresholdTorsion");
const QString useLengthKey = QStringLiteral("UseThresholdLength");

}  // namespace

bool CoarsenFibersCmd::readParameters(SettingsMap& map)
{
    m_angle = map.getDouble(angleKey, 0.0);
    m_torsion = map.getDouble(torsionKey, 0.0);
    m_length = map.getDouble(lengthKey, 0.0);
    m_useAngle = map.getBool(useAngleKey, false);
    m_useTorsion = map.getBool(useTorsionKey, false);
    m_useLength = map.getBool(useLengthKey, false);
    return true;
}

bool CoarsenFibersCmd::writeParameters(SettingsMap& map)
{
    map.put(angleKey, m_angle);
    map.put(lengthKey, m_length);
    map.put(torsionKey, m_torsion);
    map.put(useAngleKey, m_useAngle);
    map.put(useTorsionKey, m_useTorsion);
    map.put(useLengthKey, m_useLength);
    return true;
}

bool CoarsenFibersCmd::checkPreconditions()
{
    if (StructureHost::current().getTADObjects().empty()) {
        m_errorMessage = QStringLiteral("No analytic data (TAD) in memory to coarsen.");
        return false;
    }
    return true;
}

bool CoarsenFibersCmd::run()
{
    TadGeometry geometry = coreTadGeometry();
    geometry.coarsenFibers(m_useLength, m_useAngle, m_useTorsion, m_length, m_angle, m_torsion);
    return geometry.voxelizeAsCurrent(false, m_errorMessage);
}

}  // namespace tessaro
