#include "solverrun/solvers/HostsData.h"

#include "core/startup/Config.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"

#include <QFile>

namespace tessaro {

HostsData::HostsData()
{
    load(Config::instance().getHostsFile(), Config::instance().getDefaultHostsFile());
}

void HostsData::load(const QString& userFile, const QString& defaultFile)
{
    if (!QFile::exists(userFile) && !QFile::copy(defaultFile, userFile)) {
        logMessage("Could not copy '%s' to '%s'\n", defaultFile.toLocal8Bit().constData(),
                   userFile.toLocal8Bit().constData());
        return;
    }
    SettingsMap map;
    if (!map.readFile(userFile)) {
        logMessage("Could not open file '%s'\n", userFile.toLocal8Bit().constData());
        return;
    }
    const int hosts = map.getInt(QStringLiteral("NumberOfHosts"), 0);
    const int clusters = map.getInt(QStringLiteral("NumberOfClusters"), 0);
    m_enableRemoteSolvers = map.getBool(QStringLiteral("EnableRemoteSolvers"), false);
    for (int i = 1; i <= hosts; ++i) {
        map.push(QStringLiteral("Host") + QString::number(i));
        m_hostNames << map.getString(QStringLiteral("Name"), QString());
        m_hostProcessors.push_back(map.getInt(QStringLiteral("NumberOfProcessors"), 0));
        map.pop(1);
    }
    for (int i = 1; i <= clusters; ++i) {
        map.push(QStringLiteral("Cluster") + QString::number(i));
        m_clusterNames << map.getString(QStringLiteral("Name"), QString());
        m_clusterNodes.push_back(map.getInt(QStringLiteral("NumberOfNodes"), 0));
        m_clusterProcessorsPerNode.push_back(map.getInt(QStringLiteral("ProcessorsPerNode"), 0));
        m_clusterNodeFileEnvVars << map.getString(QStringLiteral("NodeFileEnvVar"), QString());
        map.pop(1);
    }
}

}  // namespace tessaro
