#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tessaro {

// Snapshot of the user's hosts file "tessaro_hosts.ini", which is seeded from
// the installation default when missing. Rebuilt at every use, so edits to
// the file are seen at once. Index i belongs to the block numbered i+1.
class HostsData
{
public:
    HostsData();

    int numberOfHosts() const { return static_cast<int>(m_hostNames.size()); }
    int numberOfClusters() const { return static_cast<int>(m_clusterNames.size()); }
    bool enableRemoteSolvers() const { return m_enableRemoteSolvers; }

    QString hostName(int i) const { return m_hostNames.value(i); }
    int hostProcessors(int i) const { return valueAt(m_hostProcessors, i); }
    QString clusterName(int i) const { return m_clusterNames.value(i); }
    int clusterNodes(int i) const { return valueAt(m_clusterNodes, i); }
    int clusterProcessorsPerNode(int i) const { return valueAt(m_clusterProcessorsPerNode, i); }
    QString clusterNodeFileEnvVar(int i) const { return m_clusterNodeFileEnvVars.value(i); }

private:
    void load(const QString& userFile, const QString& defaultFile);
    static int valueAt(const std::vector<int>& values, int i)
    {
        return i >= 0 && i < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(i)] : 0;
    }

    QStringList m_hostNames;
    std::vector<int> m_hostProcessors;
    QStringList m_clusterNames;
    std::vector<int> m_clusterNodes;
    std::vector<int> m_clusterProcessorsPerNode;
    QStringList m_clusterNodeFileEnvVars;
    bool m_enableRemoteSolvers = false;
};

}  // namespace tessaro
