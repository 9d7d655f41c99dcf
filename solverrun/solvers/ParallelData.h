#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tessaro {

class SettingsMap;

enum ParallelMode
{
    SEQUENTIAL = 0,
    LOCAL_THREADS = 1,
    LOCAL_MPI = 2,
    DISTRIBUTED = 3,
    CLUSTER = 4,
    REMOTE_THREADS = 5,
    REMOTE_MPI = 6
};

// The parallelisation choice of one external solver run and the numbers the
// dispatcher script receives. A mode outside 0..6 (-1 after reading an
// unknown name) counts as local, not MPI, with 1 for every count.
class ParallelData
{
public:
    ParallelData() = default;

    // Stored names ("SEQUENTIAL", ...) and dialog captions, in mode order.
    static QStringList modeNames();
    static QStringList modeCaptions();

    void setMode(int mode) { m_mode = mode; }
    void setNumberOfThreads(int threads) { m_threads = threads; }
    void setNumberOfProcesses(int processes) { m_processes = processes; }
    void setNumberOfNodes(int nodes) { m_nodes = nodes; }
    void setProcessesPerNode(int processes) { m_processesPerNode = processes; }
    void setClusterName(const QString& name) { m_clusterName = name; }
    // Also sets the process count to the list's length.
    void setHostList(const QStringList& hosts);

    int getMode() const { return m_mode; }
    QStringList getHostList() const { return m_hostList; }
    QString getClusterName() const { return m_clusterName; }
    int getProcessesPerNode() const { return m_processesPerNode; }

    int getNumberOfProcesses() const;
    int getNumberOfThreads() const;
    int getNumberOfCores() const;
    int getNumberOfMachines() const;
    bool isMPI() const;
    // "local" or "remote".
    QString getHostMode() const;

    // The "Parallelization" block under the map's current prefix.
    bool read(SettingsMap& map);
    bool write(SettingsMap& map) const;

    // Flags indexed by mode; missing entries allow their mode.
    bool checkMode(std::vector<bool> allowed, QString& message) const;

    // The machine file of the MPI modes 2, 3 and 4. True when written or
    // when the mode needs none; false when it could not be made (the run
    // then passes "SCRIPT").
    bool writeHostFile(const QString& fileName) const;

    QString getDescription(bool localParallel) const;

private:
    bool validMode() const { return m_mode >= SEQUENTIAL && m_mode <= REMOTE_MPI; }

    int m_mode = SEQUENTIAL;
    int m_threads = 1;
    int m_processes = 1;
    int m_nodes = 1;
    int m_processesPerNode = 1;
    QStringList m_hostList;
    QString m_clusterName;
};

}  // namespace tessaro
