#include "generators/objectediting/commands/PeriodicDomainCopiesCmd.h"

#include "generators/objectediting/commands/CoreTad.h"

namespace tessaro {

namespace {

const QString copyKeys[3] = {QStringLiteral("PeriodicCopiesX"), QStringLiteral("PeriodicCopiesY"),
                             QStringLiteral("PeriodicCopiesZ")};

}  // namespace

bool PeriodicDomainCopiesCmd::readParameters(SettingsMap& map)
{
    for (int a = 0; a < 3; ++a)
        m_copies[a] = map.getInt(copyKeys[a], 0);
    return true;
}

bool PeriodicDomainCopiesCmd::writeParameters(SettingsMap& map)
{
    for (int a = 0; a < 3; ++a)
        map.put(copyKeys[a], m_copies[a]);
    return true;
}

bool PeriodicDomainCopiesCmd::checkParameters()
{
    for (int a = 0; a < 3; ++a) {
        if (m_copies[a] < 0) {
            m_errorMessage = QStringLiteral("The '%1' must not be negative.").arg(copyKeys[a]);
            return false;
        }
    }
    return true;
}

bool PeriodicDomainCopiesCmd::checkPreconditions()
{
    return checkMatchingTad(QStringLiteral("No TAD data in memory."), m_errorMessage);
}

bool PeriodicDomainCopiesCmd::run()
{
    TadGeometry geometry = coreTadGeometry();
    return geometry.addPeriodicDomainCopies(m_copies[0], m_copies[1], m_copies[2], m_errorMessage) &&
           geometry.voxelizeAsCurrent(false, m_errorMessage);
}

}  // namespace tessaro
