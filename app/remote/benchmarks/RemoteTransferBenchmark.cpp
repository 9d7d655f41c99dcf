// 256 MiB sent with "Doridudez:tcpSend" to a second instance of the program
// over loopback, against a plain socket copy of the same bytes in the same
// run; and the receiving instance's peak memory against the file size.
#include "app/remote/TCPIP.h"
#include "app/remote/commands/TcpCommands.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr qint64 fileSize = qint64(256) << 20;
constexpr qint64 piece = qint64(4) << 20;
const char* token = "benchmark-token";

// The receiving process's peak resident memory (VmHWM) in bytes.
qint64 peakMemory(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// File to socket to file through a loopback connection, reading and writing
// in pieces: what the transfer costs without the program around it.
double rawCopySeconds(const QString& source, const QString& target)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    QElapsedTimer clock;
    clock.start();
    std::thread receiver([&] {
        const int connection = ::accept(listener, nullptr, nullptr);
        QFile out(target);
        out.open(QIODevice::WriteOnly);
        std::vector<char> buffer(piece);
        ssize_t n = 0;
        while ((n = ::recv(connection, buffer.data(), buffer.size(), 0)) > 0)
            out.write(buffer.data(), n);
        out.close();
        ::close(connection);
    });
    const int sender = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    QFile in(source);
    in.open(QIODevice::ReadOnly);
    while (!in.atEnd()) {
        const QByteArray bytes = in.read(piece);
        for (qint64 sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(sender, bytes.constData() + sent, bytes.size() - sent, 0);
            if (n <= 0)
                break;
            sent += n;
        }
    }
    ::close(sender);
    receiver.join();
    ::close(listener);
    return clock.elapsed() / 1000.0;
}

bool sameFiles(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd())
        if (fa.read(piece) != fb.read(piece))
            return false;
    return true;
}

void writeText(const QString& path, const QString& text)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.toUtf8());
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace tessaro;
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir(root).mkpath(QStringLiteral("settings"));
    QDir(root).mkpath(QStringLiteral("child/settings"));
    qputenv("TESSARO_SETTINGS_DIR", (root + "/settings").toUtf8());
    QCoreApplication app(argc, argv);
    SettingsStore::instance().startupSettings.put(QStringLiteral("Tessaro:Remote:AuthToken"), QString::fromLatin1(token));

    const QString source = root + "/source.bin";
    {
        QFile out(source);
        out.open(QIODevice::WriteOnly);
        std::vector<quint32> words(piece / 4);
        for (qint64 done = 0; done < fileSize; done += piece) {
            QRandomGenerator::global()->fillRange(words.data(), words.size());
            out.write(reinterpret_cast<const char*>(words.data()), piece);
        }
    }

    // Best of a few rounds each: the machine is shared.
    constexpr int rounds = 3;
    double raw = 1e30;
    for (int i = 0; i < rounds; ++i) {
        raw = std::min(raw, rawCopySeconds(source, root + "/raw.bin"));
        if (!sameFiles(source, root + "/raw.bin"))
            std::printf("raw copy DIFFERENT\n");
        QFile::remove(root + "/raw.bin");
    }
    std::printf("raw socket copy of %lld MiB: %.3f s (best of %d)\n", fileSize >> 20, raw, rounds);

    TCPIP& hub = TCPIP::instance();
    hub.startServer(0);
    SettingsMap startup;
    startup.put(QStringLiteral("Tessaro:Remote:AuthToken"), QString::fromLatin1(token));
    startup.writeFile(root + "/child/settings/" + QFileInfo(Config::instance().getStartupSettingsFile()).fileName(),
                      false, true);
    // The child waits for files nobody sends; each wait ends with one big
    // file, the last one keeps it alive until this side disconnects.
    const QString waitForever = QStringLiteral("Doridudez:tcpDemand {\n  FileName %1/none\n  FileName2 none\n}\n");
    writeText(root + "/child/run.tmc",
              QStringLiteral("<Header>\nRelease 2017\n</Header>\n<Macro>\nDoridudez:tcpConnect {\n  Port %1\n  IP "
                             "127.0.0.1\n}\n")
                      .arg(hub.serverPort())
                  + waitForever.arg(root).repeated(rounds + 1) + QStringLiteral("</Macro>\n"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESSARO_SETTINGS_DIR", root + "/child/settings");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(root + "/child");
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(TESSARO_APP_PROGRAM), {QStringLiteral("-s"), QStringLiteral("run.tmc")});
    QElapsedTimer wait;
    wait.start();
    while (!hub.isConnected() && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!hub.isConnected()) {
        std::printf("the second instance did not connect\n");
        child.kill();
        return 1;
    }
    QThread::msleep(500);  // the child settles in its wait
    QCoreApplication::processEvents();
    const qint64 before = peakMemory(child.processId());

    double remote = 1e30;
    qint64 peak = before;
    bool same = true;
    for (int i = 0; i < rounds; ++i) {
        const QString target = root + QStringLiteral("/child/received%1.bin").arg(i);
        QElapsedTimer clock;
        clock.start();
        tcpSendCmd send;
        send.fileName = source;
        send.fileName2 = target;
        const bool sent = send.run();
        if (!sent) {
            std::printf("tcpSend failed: %s\n", send.getErrorMessage().toUtf8().constData());
            child.kill();
            return 1;
        }
        // The target appears only once its last byte is stored.
        // Polled gently, so the two processes' connection threads have the
        // machine.
        while (!QFileInfo::exists(target) && clock.elapsed() < 300000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
            peak = std::max(peak, peakMemory(child.processId()));
        }
        remote = std::min(remote, clock.elapsed() / 1000.0);
        peak = std::max(peak, peakMemory(child.processId()));
        same = same && sameFiles(source, target);
        QFile::remove(target);
    }
    std::printf("tcpSend to a second instance: %.3f s (best of %d, %s), %.2fx the raw copy (target at most 2x)\n",
                remote, rounds, same ? "identical" : "DIFFERENT", remote / raw);
    std::printf("receiver peak memory: %.1f MiB (%.1f MiB before the transfers), %.2fx the file (target at most "
                "1.2x)\n",
                peak / 1048576.0, before / 1048576.0, double(peak) / double(fileSize));
    hub.disconnectServer();
    child.waitForFinished(10000);
    return same ? 0 : 1;
}
