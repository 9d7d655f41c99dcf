/*
 * Checks how the settings of a parallel run turn into process and core counts, a Parallelization
 * settings block and a machine file, and how the hosts file is read. The record tests build their
 * data through withMode, set the numbers the mode uses and compare derived values or written text.
 * The cluster and HostsData tests go through the one hosts file whose path Config gives, so each
 * prepares or removes that file before the code that reads it runs. The machine file tests write
 * to one path again and again, so the order of calls decides what it holds.
 */
#include "solverrun/solvers/ParallelData.h"

#include "core/startup/Config.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"
#include "solverrun/solvers/HostsData.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;

ParallelData withMode(int mode)
{
    ParallelData data;
    data.setMode(mode);
    return data;
}

TEST(ParallelData, DerivedNumbersFollowTheMode)
{
    ParallelData cluster = withMode(CLUSTER);
    cluster.setNumberOfNodes(3);
    cluster.setProcessesPerNode(2);
    ParallelData threads = withMode(LOCAL_THREADS);
    threads.setNumberOfThreads(8);
    ParallelData remote = withMode(REMOTE_MPI);
    remote.setNumberOfProcesses(4);
    // Mode -1 matches no known mode, so the 9 processes set next must not show through: the table
    // expects 1 process and "<undefined>".
    ParallelData unknown = withMode(-1);
    unknown.setNumberOfProcesses(9);
    // A thread count of 0 reads back as 1, which keeps the core count at 1 instead of 0.
    ParallelData zeroThreads = withMode(REMOTE_THREADS);
    zeroThreads.setNumberOfThreads(0);

    struct Case
    {
        const char* name;
        ParallelData data;
        const char* hostMode;
        bool mpi;
        int processes, threads, cores, machines;
        const char* description;
    };
    // Cores are processes times threads. The cluster row has 3 nodes with 2 processes each: 6
    // processes, 1 thread, 6 cores on 3 machines. The threads row has 1 process with 8 threads, so
    // 8 cores on 1 machine. The remote rows report 1 machine, and only the two MPI modes among
    // these rows give true for isMPI.
    const Case cases[] = {
        {"default", ParallelData(), "local", false, 1, 1, 1, 1, "<none - sequential>"},
        {"cluster", cluster, "local", true, 6, 1, 6, 3, "<cluster - 6x>"},
        {"threads", threads, "local", false, 1, 8, 8, 1, "<local threads - 8x>"},
        {"remote mpi", remote, "remote", true, 4, 1, 4, 1, "<remote mpi - 4x>"},
        {"unknown", unknown, "local", false, 1, 1, 1, 1, "<undefined>"},
        {"zero threads", zeroThreads, "remote", false, 1, 1, 1, 1, "<remote threads - 1x>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.data.getHostMode(), QString::fromLatin1(c.hostMode));
        EXPECT_EQ(c.data.isMPI(), c.mpi);
        EXPECT_EQ(c.data.getNumberOfProcesses(), c.processes);
        EXPECT_EQ(c.data.getNumberOfThreads(), c.threads);
        EXPECT_EQ(c.data.getNumberOfCores(), c.cores);
        EXPECT_EQ(c.data.getNumberOfMachines(), c.machines);
        EXPECT_EQ(c.data.getDescription(false), QString::fromLatin1(c.description));
    }
    // The flag changes the wording for local threads to "local parallel", while the count stays 8.
    EXPECT_EQ(threads.getDescription(true), QStringLiteral("<local parallel - 8x>"));
}

TEST(ParallelData, WritesAndReadsTheParallelizationBlock)
{
    SettingsMap map;
    map.push(QStringLiteral("Flow"));
    ParallelData().write(map);
    // The pushed "Flow" prefix would otherwise still apply to the lookups below, which spell out
    // the full key.
    map.resetPrefix();
    // A sequential record writes nothing but its mode: no process count and no node list.
    EXPECT_EQ(map.keys(true), QStringList{QStringLiteral("Flow:Parallelization:Mode")});
    EXPECT_EQ(map.getString(QStringLiteral("Flow:Parallelization:Mode")), QStringLiteral("SEQUENTIAL"));

    ParallelData distributed = withMode(DISTRIBUTED);
    // The process count is never set here. The 3 expected below comes from the length of the list,
    // in which the repeated host "a" counts twice.
    distributed.setHostList({QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("b")});
    SettingsMap out;
    distributed.write(out);
    EXPECT_EQ(out.getString(QStringLiteral("Parallelization:NodeList")), QStringLiteral("a,a,b"));
    EXPECT_EQ(out.getInt(QStringLiteral("Parallelization:NumberOfProcesses")), 3);

    SettingsMap in;
    // The empty entry between the two commas must survive reading. Dropping it would leave 2 hosts
    // against the 3 processes given.
    ASSERT_TRUE(in.readString(QStringLiteral("<Parallelization>\nMode DISTRIBUTED\nNumberOfProcesses 3\n"
                                             "NodeList x,,y\n</Parallelization>\n")));
    ParallelData read;
    read.read(in);
    EXPECT_EQ(read.getMode(), DISTRIBUTED);
    EXPECT_EQ(read.getHostList(), (QStringList{QStringLiteral("x"), QString(), QStringLiteral("y")}));
    EXPECT_EQ(read.getNumberOfProcesses(), 3);

    // Keys missing from the block keep the values the record holds.
    SettingsMap sparse;
    ASSERT_TRUE(sparse.readString(QStringLiteral("<Parallelization>\nMode DISTRIBUTED\n</Parallelization>\n")));
    read.read(sparse);
    EXPECT_EQ(read.getHostList(), (QStringList{QStringLiteral("x"), QString(), QStringLiteral("y")}));
    EXPECT_EQ(read.getNumberOfProcesses(), 3);
}

TEST(ParallelData, CheckModeReportsUnknownAndUnsupportedModes)
{
    SettingsMap in;
    // An unknown mode name does not make read fail at this point; checkMode is what reports it,
    // with the list of accepted names.
    ASSERT_TRUE(in.readString(QStringLiteral("<Parallelization>\nMode FAST\n</Parallelization>\n")));
    ParallelData unknown;
    unknown.read(in);
    QString message;
    EXPECT_FALSE(unknown.checkMode({}, message));
    EXPECT_EQ(message, QStringLiteral("Parallelization Mode must be in {SEQUENTIAL,LOCAL_THREADS,LOCAL_MPI,"
                                      "DISTRIBUTED,CLUSTER,REMOTE_THREADS,REMOTE_MPI}"));

    message.clear();
    // The flags are matched to the modes in the order of the list in the message above. CLUSTER is
    // fifth there, and the fifth flag is false, so the mode is known but refused.
    EXPECT_FALSE(withMode(CLUSTER).checkMode({true, true, true, true, false}, message));
    EXPECT_EQ(message, QStringLiteral("Parallelization Mode CLUSTER is not supported."));
    // A successful check must leave the message alone, so a marker text is put in first.
    message = QStringLiteral("untouched");
    // Modes beyond a short allowed set are allowed.
    EXPECT_TRUE(withMode(REMOTE_MPI).checkMode({true, false}, message));
    EXPECT_EQ(message, QStringLiteral("untouched"));
}

TEST(ParallelData, MachineFilesOfLocalAndDistributedRuns)
{
    const QString file = QString::fromStdString((testDir() / "machines.txt").string());
    ParallelData local = withMode(LOCAL_MPI);
    local.setNumberOfProcesses(2);
    ASSERT_TRUE(local.writeHostFile(file));
    // Local MPI writes this machine's name once per process, so 2 processes give 2 equal lines.
    EXPECT_EQ(readFile(testDir() / "machines.txt"), hostName() + "\n" + hostName() + "\n");

    ParallelData distributed = withMode(DISTRIBUTED);
    distributed.setHostList({QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_TRUE(distributed.writeHostFile(file));
    EXPECT_EQ(readFile(testDir() / "machines.txt"), "a\na\nb\n");

    // These modes need no machine file: the call succeeds without touching the path, which
    // therefore still holds the three lines of the distributed run above.
    for (int mode : {SEQUENTIAL, LOCAL_THREADS, REMOTE_THREADS, REMOTE_MPI}) {
        EXPECT_TRUE(withMode(mode).writeHostFile(file));
        EXPECT_EQ(readFile(testDir() / "machines.txt"), "a\na\nb\n");
    }
    // The parent directory does not exist, so the file cannot be created, and the failure comes
    // back as false.
    EXPECT_FALSE(local.writeHostFile(QString::fromStdString((testDir() / "missing" / "m.txt").string())));
}

TEST(ParallelData, ClusterMachineFileComesFromTheNodeFile)
{
    Config& config = Config::instance();
    // Two clusters are needed: "batch" names the environment variable that holds the node file's
    // path, while "plain" has NONE and so no node file at all. The cluster is looked up by its
    // name.
    writeFile(config.getHostsFile().toStdString(),
              "NumberOfClusters 2\n<Cluster1>\nName plain\nNodeFileEnvVar NONE\n</Cluster1>\n"
              "<Cluster2>\nName batch\nNumberOfNodes 8\nNodeFileEnvVar TESSARO_TEST_NODES\n</Cluster2>\n");
    // Names may be separated by spaces, tabs or line ends, and "alpha" appears twice. The three
    // distinct names in order of first appearance, each repeated for the 2 processes per node,
    // give the six lines expected below.
    writeFile(testDir() / "nodes.txt", "alpha beta\n   alpha\tgamma\n");
    qputenv("TESSARO_TEST_NODES", (testDir() / "nodes.txt").c_str());

    const QString file = QString::fromStdString((testDir() / "machines.txt").string());
    ParallelData cluster = withMode(CLUSTER);
    cluster.setClusterName(QStringLiteral("batch"));
    cluster.setNumberOfNodes(3);
    cluster.setProcessesPerNode(2);
    ASSERT_TRUE(cluster.writeHostFile(file));
    EXPECT_EQ(readFile(testDir() / "machines.txt"), "alpha\nalpha\nbeta\nbeta\ngamma\ngamma\n");

    // A node-file path holding "=" is still found through its variable.
    std::filesystem::create_directories(testDir() / "job=7");
    writeFile(testDir() / "job=7" / "nodes.txt", "delta\n");
    qputenv("TESSARO_TEST_NODES", (testDir() / "job=7" / "nodes.txt").c_str());
    cluster.setNumberOfNodes(1);
    cluster.setProcessesPerNode(1);
    ASSERT_TRUE(cluster.writeHostFile(file));
    EXPECT_EQ(readFile(testDir() / "machines.txt"), "delta\n");

    // The node file now lists only "delta", so a request for 4 nodes cannot be met and no
    // shortened list is accepted.
    cluster.setNumberOfNodes(4);
    EXPECT_FALSE(cluster.writeHostFile(file));
    // A cluster whose variable is NONE has no node file to read, so this call returns false too.
    cluster.setClusterName(QStringLiteral("plain"));
    EXPECT_FALSE(cluster.writeHostFile(file));
}

TEST(HostsData, SeedsTheUserFileFromTheDefault)
{
    Config& config = Config::instance();
    // With the user's file gone, constructing HostsData has to create it. A file left by another
    // test would be read instead, and the comparison with the default would fail.
    QFile::remove(config.getHostsFile());
    // The installation default lies beside the test program.
    const QString seeded = config.getDefaultHostsFile();
    ASSERT_TRUE(QFile::exists(seeded));
    const HostsData hosts;
    EXPECT_TRUE(QFile::exists(config.getHostsFile()));
    EXPECT_EQ(readFile(config.getHostsFile().toStdString()), readFile(seeded.toStdString()));
    EXPECT_GE(hosts.numberOfHosts(), 1);
    EXPECT_EQ(hosts.hostName(0), QStringLiteral("localhost"));
}

TEST(HostsData, ReadsHostAndClusterBlocks)
{
    writeFile(Config::instance().getHostsFile().toStdString(),
              "NumberOfHosts 2\nNumberOfClusters 1\nEnableRemoteSolvers true\n"
              "<Host1>\nName node1\nNumberOfProcessors 16\n</Host1>\n<Host2>\nName node2\n</Host2>\n"
              "<Cluster1>\nName big\nNumberOfNodes 12\nProcessorsPerNode 32\nNodeFileEnvVar PBS_NODEFILE\n"
              "</Cluster1>\n");
    const HostsData hosts;
    ASSERT_EQ(hosts.numberOfHosts(), 2);
    EXPECT_EQ(hosts.hostName(1), QStringLiteral("node2"));
    EXPECT_EQ(hosts.hostProcessors(0), 16);
    // Host2 gives no NumberOfProcessors, and the missing key reads as 0. Indices count from 0
    // while the blocks count from 1, so Host2 is index 1.
    EXPECT_EQ(hosts.hostProcessors(1), 0);
    ASSERT_EQ(hosts.numberOfClusters(), 1);
    EXPECT_EQ(hosts.clusterName(0), QStringLiteral("big"));
    EXPECT_EQ(hosts.clusterNodes(0), 12);
    EXPECT_EQ(hosts.clusterProcessorsPerNode(0), 32);
    EXPECT_EQ(hosts.clusterNodeFileEnvVar(0), QStringLiteral("PBS_NODEFILE"));
    EXPECT_TRUE(hosts.enableRemoteSolvers());
}

// Open MPI accepts the machine file as written.
TEST(ParallelData, MpirunAcceptsTheMachineFile)
{
    const QString mpirun = QStandardPaths::findExecutable(QStringLiteral("mpirun"));
    if (mpirun.isEmpty())
        GTEST_SKIP() << "mpirun is not installed";
    const QString file = QString::fromStdString((testDir() / "machines.txt").string());
    ParallelData local = withMode(LOCAL_MPI);
    local.setNumberOfProcesses(3);
    ASSERT_TRUE(local.writeHostFile(file));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Open MPI refuses to start as root unless both of these variables are set, and test
    // containers often run as root.
    environment.insert(QStringLiteral("OMPI_ALLOW_RUN_AS_ROOT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    // The host is listed 3 times in the file, which Open MPI counts as 3 slots, enough for the 3
    // processes asked for.
    process.start(mpirun, {QStringLiteral("--hostfile"), file, QStringLiteral("-np"), QStringLiteral("3"),
                           QStringLiteral("hostname")});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QString expected = QString::fromStdString(hostName());
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Each process prints the host name once, so the output must be three equal lines that match
    // the name written to the file.
    EXPECT_EQ(lines, QStringList(3, expected));
}

}  // namespace
}  // namespace tessaro
