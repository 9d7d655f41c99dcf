/*
 * Holds the parallel mode with its raw counts and derives from them what a run needs: process,
 * thread and machine numbers, a settings block, a machine file and a short description. The mode
 * decides which counts matter; the getters report 1 for a count the mode does not use. Reading and
 * writing switch over the same mode groups, so a new mode or key has to be added to both. The raw
 * counts are stored unchecked and raised to at least 1 only in the getters, which is why the
 * settings block can hold a 0.
 */
#include "solverrun/solvers/ParallelData.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "solverrun/solvers/HostsData.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QSet>
#include <QTextStream>

#include <algorithm>

namespace tessaro {

// The position in this list is the mode number: read() turns a name into a mode by its index and
// write() does the reverse. Reordering the names would change the meaning of stored settings, and
// a new name must sit at its enum value.
QStringList ParallelData::modeNames()
{
    return {QStringLiteral("SEQUENTIAL"), QStringLiteral("LOCAL_THREADS"),  QStringLiteral("LOCAL_MPI"),
            QStringLiteral("DISTRIBUTED"), QStringLiteral("CLUSTER"), QStringLiteral("REMOTE_THREADS"),
            QStringLiteral("REMOTE_MPI")};
}

// Must stay in the same order as modeNames(), since both are indexed by mode.
QStringList ParallelData::modeCaptions()
{
    return {QStringLiteral("Local, Sequential"), QStringLiteral("Local, Threaded"),
            QStringLiteral("Local, MPI Parallel"), QStringLiteral("Distributed"), QStringLiteral("Cluster"),
            QStringLiteral("Remote, Threaded"), QStringLiteral("Remote, MPI Parallel")};
}

void ParallelData::setHostList(const QStringList& hosts)
{
    m_hostList = hosts;
    // An empty list stores 0 here, which getNumberOfProcesses() still reports as 1.
    m_processes = static_cast<int>(hosts.size());
}

// Counts are at least 1, whatever a map or a caller stored.
int ParallelData::getNumberOfProcesses() const
{
    switch (m_mode) {
    case LOCAL_MPI:
    case DISTRIBUTED:
    case REMOTE_MPI:
        return std::max(1, m_processes);
    case CLUSTER:
        // 4 nodes with 8 processes each give 32; a 0 in either factor gives 1.
        return std::max(1, m_nodes * m_processesPerNode);
    default:
        return 1;
    }
}

int ParallelData::getNumberOfThreads() const
{
    return m_mode == LOCAL_THREADS || m_mode == REMOTE_THREADS ? std::max(1, m_threads) : 1;
}

// Threads and processes are never combined in one mode, so the core count is whichever of the two
// the mode uses.
int ParallelData::getNumberOfCores() const
{
    return m_mode == LOCAL_THREADS || m_mode == REMOTE_THREADS ? getNumberOfThreads() : getNumberOfProcesses();
}

int ParallelData::getNumberOfMachines() const
{
    // Every process counts as a machine of its own, even if the host list repeats a name: a, a, b
    // gives 3.
    if (m_mode == DISTRIBUTED)
        return std::max(1, m_processes);
    if (m_mode == CLUSTER)
        return std::max(1, m_nodes);
    return 1;
}

bool ParallelData::isMPI() const
{
    return m_mode == LOCAL_MPI || m_mode == DISTRIBUTED || m_mode == CLUSTER || m_mode == REMOTE_MPI;
}

QString ParallelData::getHostMode() const
{
    return m_mode == REMOTE_THREADS || m_mode == REMOTE_MPI ? QStringLiteral("remote") : QStringLiteral("local");
}

// Reads only the keys that belong to the stored mode; the counts of other modes keep their present
// values. A missing key also keeps the value held, because each current value is passed as the
// default. The result is true even for an unknown mode name, so callers have to find that out
// through checkMode().
bool ParallelData::read(SettingsMap& map)
{
    map.push(keys::Parallelization);
    m_mode = static_cast<int>(modeNames().indexOf(map.getString(keys::Mode, QString())));
    switch (m_mode) {
    case LOCAL_MPI:
    case REMOTE_MPI:
        m_processes = map.getInt(keys::NumberOfProcesses, m_processes);
        break;
    case DISTRIBUTED:
        // The process count comes from its own key and not from the list's length, so the two can
        // differ after reading; writeHostFile() copes with that.
        m_processes = map.getInt(keys::NumberOfProcesses, m_processes);
        // A missing list keeps the one held, as the missing counts do.
        m_hostList = map.getString(keys::NodeList, m_hostList.join(QLatin1Char(',')))
                         .split(QLatin1Char(','), Qt::KeepEmptyParts);
        break;
    case CLUSTER:
        m_nodes = map.getInt(keys::NumberOfNodes, m_nodes);
        m_processesPerNode = map.getInt(keys::ProcessorsPerNode, m_processesPerNode);
        m_clusterName = map.getString(keys::ClusterName, m_clusterName);
        break;
    case LOCAL_THREADS:
    case REMOTE_THREADS:
        m_threads = map.getInt(keys::NumberOfThreads, m_threads);
        break;
    default:
        break;
    }
    // Undoes the push above, so the caller gets the map back with the prefix it had.
    map.pop(1);
    return true;
}

bool ParallelData::write(SettingsMap& map) const
{
    map.push(keys::Parallelization);
    // The check keeps a mode such as -1 from being used as a list index.
    map.put(keys::Mode, validMode() ? modeNames()[m_mode] : QString());
    switch (m_mode) {
    case LOCAL_MPI:
    case REMOTE_MPI:
        map.put(keys::NumberOfProcesses, m_processes);
        break;
    case DISTRIBUTED:
        map.put(keys::NumberOfProcesses, m_processes);
        map.put(keys::NodeList, m_hostList.join(QLatin1Char(',')));
        break;
    case CLUSTER:
        map.put(keys::NumberOfNodes, m_nodes);
        map.put(keys::ProcessorsPerNode, m_processesPerNode);
        map.put(keys::ClusterName, m_clusterName);
        break;
    case LOCAL_THREADS:
    case REMOTE_THREADS:
        map.put(keys::NumberOfThreads, m_threads);
        break;
    default:
        break;
    }
    map.pop(1);
    return true;
}

// The message is set only on failure. An invalid mode is refused first, because the mode is used
// as an index further down.
bool ParallelData::checkMode(std::vector<bool> allowed, QString& message) const
{
    if (!validMode()) {
        message = QStringLiteral("Parallelization Mode must be in {") + modeNames().join(QLatin1Char(','))
                  + QLatin1Char('}');
        return false;
    }
    // The flags are taken by value so they can be padded here to the seven modes. With {true,
    // false}, LOCAL_THREADS is refused and modes 2 to 6 are allowed.
    if (allowed.size() < 7)
        allowed.resize(7, true);
    if (!allowed[static_cast<std::size_t>(m_mode)]) {
        message = QStringLiteral("Parallelization Mode ") + modeNames()[m_mode] + QStringLiteral(" is not supported.");
        return false;
    }
    return true;
}

// Collects the host names first, one line per process to start, and opens the target only
// afterwards. A failure during collection therefore leaves an existing file of that name
// untouched.
bool ParallelData::writeHostFile(const QString& fileName) const
{
    QStringList lines;
    if (m_mode == LOCAL_MPI) {
        const QString host = QString::fromStdString(hostName());
        for (int i = 0; i < getNumberOfProcesses(); ++i)
            lines << host;
    } else if (m_mode == DISTRIBUTED) {
        // A list shorter than the process count is never read past.
        const int count = std::min(getNumberOfProcesses(), static_cast<int>(m_hostList.size()));
        // The process count is at least 1 even for an empty list, so the limit by list size is
        // what keeps this loop in range.
        for (int i = 0; i < count; ++i)
            lines << m_hostList[i];
    } else if (m_mode == CLUSTER) {
        // Constructing this reads the hosts file again, so the lookup by cluster name uses the
        // file's present content. The first cluster with a matching name wins.
        const HostsData hosts;
        QString variable;
        for (int i = 0; i < hosts.numberOfClusters(); ++i)
            if (hosts.clusterName(i) == m_clusterName) {
                variable = hosts.clusterNodeFileEnvVar(i);
                break;
            }
        // Reached with an empty variable when the cluster is not listed or names no variable; no
        // machine file can be made in either case.
        if (variable.isEmpty() || variable == QLatin1String("NONE"))
            return false;
        // The whole value is the path, also when it holds "=": cutting such an
        // entry away would leave an empty machine file reported as written.
        const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (environment.contains(variable)) {
            const QString path = environment.value(variable);
            logDebug("%s\n", path.toLocal8Bit().constData());
            QFile nodeFile(path);
            if (!nodeFile.open(QIODevice::ReadOnly | QIODevice::Text))
                return false;
            // simplified() turns line breaks and runs of blanks into single blanks, so the node
            // file may list its names one per line or side by side.
            const QStringList names =
                QString::fromLocal8Bit(nodeFile.readAll()).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Repeated names are dropped in order of first appearance, so the repetition below
            // depends only on the configured processes per node. For two nodes with two processes
            // each, "n1 n1 n1 n2" becomes n1, n2 and is written as n1, n1, n2, n2.
            QStringList distinct;
            for (const QString& name : names)
                if (!distinct.contains(name))
                    distinct << name;
            // Fewer different machines than requested nodes cannot hold the run as configured.
            if (distinct.size() < m_nodes)
                return false;
            for (const QString& name : distinct)
                for (int i = 0; i < m_processesPerNode; ++i)
                    lines << name;
        }
    } else {
        // Sequential, threaded and undefined modes start no MPI processes, so no file is created
        // and this is not a failure.
        return true;
    }

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const QString& line : lines)
        out << line << '\n';
    // The text is buffered, so it has to be flushed before the error state is asked; otherwise a
    // full disk could go unnoticed.
    out.flush();
    return file.error() == QFileDevice::NoError;
}

QString ParallelData::getDescription(bool localParallel) const
{
    const QString n = QString::number(m_mode == LOCAL_THREADS || m_mode == REMOTE_THREADS ? getNumberOfThreads()
                                                                                          : getNumberOfProcesses());
    // With localParallel set, both local modes share one wording: 8 threads and 8 MPI processes
    // both read "<local parallel - 8x>". Other modes are not affected by the flag.
    if (localParallel && (m_mode == LOCAL_THREADS || m_mode == LOCAL_MPI))
        return QStringLiteral("<local parallel - ") + n + QStringLiteral("x>");
    switch (m_mode) {
    case SEQUENTIAL:
        return QStringLiteral("<none - sequential>");
    case LOCAL_THREADS:
        return QStringLiteral("<local threads - ") + n + QStringLiteral("x>");
    case LOCAL_MPI:
        return QStringLiteral("<local mpi - ") + n + QStringLiteral("x>");
    case DISTRIBUTED:
        return QStringLiteral("<distributed - ") + n + QStringLiteral("x>");
    case CLUSTER:
        return QStringLiteral("<cluster - ") + n + QStringLiteral("x>");
    case REMOTE_THREADS:
        return QStringLiteral("<remote threads - ") + n + QStringLiteral("x>");
    case REMOTE_MPI:
        return QStringLiteral("<remote mpi - ") + n + QStringLiteral("x>");
    default:
        return QStringLiteral("<undefined>");
    }
}

}  // namespace tessaro
