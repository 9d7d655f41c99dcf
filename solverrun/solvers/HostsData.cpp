/*
 * Reads numbered blocks of a settings file into parallel lists, one entry per block in each list,
 * all during construction. The counts stored in the file decide how many blocks are read, so a
 * block numbered beyond its count is ignored. When the copy or the read fails, the failure is only
 * logged, the lists stay empty and remote solvers stay disabled.
 */
#include "solverrun/solvers/HostsData.h"

#include "core/startup/Config.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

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
    const int hosts = map.getInt(keys::NumberOfHosts, 0);
    const int clusters = map.getInt(keys::NumberOfClusters, 0);
    m_enableRemoteSolvers = map.getBool(keys::EnableRemoteSolvers, false);
    // Blocks count from 1 but lists from 0, so Host1 lands at index 0. A missing key still appends
    // its default, which keeps the lists equally long.
    for (int i = 1; i <= hosts; ++i) {
        map.push(QStringLiteral("Host") + QString::number(i));
        m_hostNames << map.getString(keys::Name, QString());
        m_hostProcessors.push_back(map.getInt(keys::NumberOfProcessors, 0));
        map.pop(1);
    }
    for (int i = 1; i <= clusters; ++i) {
        map.push(QStringLiteral("Cluster") + QString::number(i));
        m_clusterNames << map.getString(keys::Name, QString());
        m_clusterNodes.push_back(map.getInt(keys::NumberOfNodes, 0));
        m_clusterProcessorsPerNode.push_back(map.getInt(keys::ProcessorsPerNode, 0));
        m_clusterNodeFileEnvVars << map.getString(keys::NodeFileEnvVar, QString());
        // Without this pop the next cluster would be looked up beneath the current one.
        map.pop(1);
    }
}

}  // namespace tessaro
