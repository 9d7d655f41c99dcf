#include "generators/objectediting/commands/ShiftTadCmd.h"

#include "generators/objectediting/commands/CoreTad.h"

namespace tessaro {

namespace {

const QString shiftVectorKey = QStringLiteral("ShiftVector");

}  // namespace

bool ShiftTadCmd::readParameters(SettingsMap& map)
{
    m_shift = map.contains(shiftVectorKey) ? map.getVec3(shiftVectorKey) : Vec3<double>(0, 0, 0);
    return true;
}

bool ShiftTadCmd::writeParameters(SettingsMap& map)
{
    map.put(shiftVectorKey, m_shift);
    return true;
}

bool ShiftTadCmd::checkPreconditions()
{
    return checkMatchingTad(QStringLiteral("No TAD data in memory to shift."), m_errorMessage);
}

bool ShiftTadCmd::run()
{
    TadGeometry geometry = coreTadGeometry();
    return geometry.translate(m_shift, m_errorMessage) && geometry.voxelizeAsCurrent(false, m_errorMessage);
}

}  // namespace tessaro
