// The desktop program as the peer: a child process connects to this test's
// hub and drives it with the remote-control commands.
#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/remote/TCPIP.h"
#include "app/remote/commands/RemoteCommandTable.h"
#include "app/remote/tests/RemoteTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <iterator>

namespace tessaro {
namespace {

// The child's status texts, as this side asked for them from inside the
// macros the child sent.
QStringList childStatuses;

// Asks the peer for its status and keeps the answer.
void recordPeerStatus()
{
    TCPIP& hub = TCPIP::instance();
    hub.clearLastStatus();
    hub.sendBytes(QByteArrayLiteral("STR:\n"));
    QElapsedTimer clock;
    clock.start();
    // The answer reaches the hub through the main thread's events.
    while (hub.lastStatus().isEmpty() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    childStatuses << hub.lastStatus();
}

// Works for 1.5 s under a level of its own, long enough for the child's
// mirror to show it, and then looks at what the child shows.
class WaitCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Test:Wait"); }
    bool run() override
    {
        ProgressScope level(QStringLiteral("Waiting"), 15);
        for (int i = 1; i <= 15; ++i) {
            QThread::msleep(100);
            ProgressData::instance().setValue(i);
        }
        recordPeerStatus();
        return true;
    }
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

// Looks at the child's levels before its mirror took its first look.
class ProbeCmd : public WaitCmd
{
public:
    QString name() override { return QStringLiteral("Test:Probe"); }
    bool run() override
    {
        recordPeerStatus();
        return true;
    }
};

Cmd* makeWait() { return new WaitCmd; }
Cmd* makeProbe() { return new ProbeCmd; }
const CmdTableEntry testCommands[] = {
    {"Test:Wait", makeWait, false},
    {"Test:Probe", makeProbe, false},
};

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QString macro(const QString& commands)
{
    return QStringLiteral("<Header>\nRelease 2017\n</Header>\n<Macro>\n") + commands + QStringLiteral("</Macro>\n");
}

QString command(const QString& name, const QStringList& lines)
{
    QString text = name + QStringLiteral(" {\n");
    for (const QString& line : lines)
        text += QStringLiteral("  ") + line + QLatin1Char('\n');
    return text + QStringLiteral("}\n");
}

std::vector<QString> descriptions(const QString& status)
{
    SettingsMap map;
    map.readString(status);
    return map.getStringVector(QStringLiteral("Progress:Description"));
}

TEST(SecondInstanceTest, FilesCrossExactlyRemoteRunsAreMirroredAndAMissingFileEndsTheDemand)
{
    testing::setTestToken();
    addCommandTable(testCommands, std::size(testCommands));
    addRemoteCommands();
    TCPIP& hub = TCPIP::instance();
    hub.startServer(0);
    ASSERT_GT(hub.serverPort(), 0);
    TCPIP::setDemandTimeout(1000);

    const QString here = QDir::currentPath();
    QDir().mkpath("child/settings");
    SettingsMap startup;
    startup.put(QStringLiteral("Tessaro:Remote:AuthToken"), QString::fromLatin1(testing::testToken));
    ASSERT_TRUE(startup.writeFile(
        "child/settings/" + QFileInfo(Config::instance().getStartupSettingsFile()).fileName(), false, true));

    QByteArray childBytes, parentBytes;
    for (int i = 0; i < 70000; ++i) {
        childBytes.append(static_cast<char>(i % 5 == 0 ? 0 : (i * 7) % 256));
        parentBytes.append(static_cast<char>(i % 3 == 0 ? 0 : (i * 11) % 256));
    }
    childBytes.append('\0');
    ASSERT_TRUE(writeFile("child/source.bin", childBytes));
    ASSERT_TRUE(writeFile("parent.bin", parentBytes));
    ASSERT_TRUE(writeFile("child/wait.tmc", macro("Test:Wait {\n}\n").toUtf8()));
    ASSERT_TRUE(writeFile("child/probe.tmc", macro("Test:Probe {\n}\n").toUtf8()));
    ASSERT_TRUE(writeFile("child/missing.tmc", macro(command("Doridudez:tcpDemand",
                                                             {"FileName " + here + "/child/not-there.bin",
                                                              "FileName2 " + here + "/never.bin"}))
                                                   .toUtf8()));
    const QString commands =
        command("Doridudez:tcpConnect", {"Port " + QString::number(hub.serverPort()), "IP 127.0.0.1"})
        + command("Doridudez:tcpSend", {"FileName source.bin", "FileName2 " + here + "/from-child.bin"})
        + command("Doridudez:tcpDemand", {"FileName " + here + "/parent.bin", "FileName2 from-parent.bin"})
        + command("Doridudez:tcpRemoteExecute", {"FileName wait.tmc"})
        + command("Doridudez:tcpRemoteExecute", {"FileName probe.tmc"})
        + command("Doridudez:tcpRemoteExecute", {"FileName missing.tmc"});
    ASSERT_TRUE(writeFile("child/run.tmc", macro(commands).toUtf8()));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESSARO_SETTINGS_DIR", here + "/child/settings");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(here + "/child");
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QString::fromUtf8(TESSARO_APP_PROGRAM), {QStringLiteral("run.tmc")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    // The events keep flowing while the child works, so this side runs what
    // the child sends.
    const bool ended = QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 120000);
    if (!ended)
        child.kill();
    ASSERT_TRUE(ended);
    const QString output = QString::fromUtf8(child.readAll());

    EXPECT_EQ(readFile("from-child.bin"), childBytes) << "NULs and all";
    EXPECT_EQ(readFile("child/from-parent.bin"), parentBytes);

    // While this side waited, the child showed its run plus the mirrored
    // levels; its next run started with only its own level again.
    ASSERT_EQ(childStatuses.size(), 2) << output.toStdString();
    EXPECT_EQ(descriptions(childStatuses[0]),
              (std::vector<QString>{"Executing Macro ...", "Remote Macro...", "Waiting"}))
        << childStatuses[0].toStdString();
    EXPECT_EQ(descriptions(childStatuses[1]), (std::vector<QString>{"Executing Macro ..."}))
        << childStatuses[1].toStdString();

    // The missing file got no answer; the demand gave up after its limit and
    // the child's remote run failed with that text.
    EXPECT_EQ(child.exitCode(), 1) << output.toStdString();
    EXPECT_TRUE(output.contains("the demanded file did not arrive")) << output.toStdString();
    EXPECT_FALSE(QFile::exists("never.bin"));
    EXPECT_LT(clock.elapsed(), 40000) << "the demand gave up long before the default minute";
    EXPECT_EQ(ProgressData::instance().levelCount(), 0);
    hub.disconnectServer();
}

}  // namespace
}  // namespace tessaro
