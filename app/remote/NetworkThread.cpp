#include "app/remote/NetworkThread.h"

#include "app/remote/TCPIP.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>

namespace tessaro {

NetworkThread::NetworkThread(QTcpSocket* socket, RemoteChannel::Role role, const QString& token, TCPIP& hub)
    : m_hub(hub), m_channel(new RemoteChannel(socket, role, token, this))
{
    m_channel->parser().setPutFileSink(this);
    connect(m_channel, &RemoteChannel::messageReceived, this, &NetworkThread::received);
    connect(m_channel, &RemoteChannel::authenticated, this, [this] { emit Connected(this); });
    connect(m_channel, &RemoteChannel::authenticationFailed, this, &NetworkThread::Disconnect);
    connect(m_channel, &RemoteChannel::protocolError, this, &NetworkThread::Disconnect);
    connect(socket, &QTcpSocket::disconnected, this, &NetworkThread::Disconnect);
    m_channel->leaveReadsToOwner();
    connect(socket, &QTcpSocket::readyRead, this, &NetworkThread::ReadyRead);
}

NetworkThread::~NetworkThread()
{
    // A transfer cut off by the end of the connection leaves the target as
    // it was.
    dropPart();
}

void NetworkThread::dropPart()
{
    if (!m_part)
        return;
    m_part->close();
    m_part->remove();
    m_part.reset();
}

void NetworkThread::Initialize()
{
    m_channel->start();
}

void NetworkThread::ReadyRead()
{
    m_channel->readAvailable();
}

void NetworkThread::Write(const QString& msg)
{
    const qsizetype nul = msg.indexOf(QChar(0));
    WriteB((nul < 0 ? msg : msg.left(nul)).toLatin1());
}

void NetworkThread::WriteB(const QByteArray& msg)
{
    if (m_channel->send(msg))
        waitWritten();
}

void NetworkThread::waitWritten()
{
    // Messages that come in during the wait and answer on the socket go out
    // after it; the outermost wait sends them.
    const bool outermost = !m_sending;
    m_sending = true;
    m_channel->socket()->waitForBytesWritten(3000);
    if (!outermost)
        return;
    m_sending = false;
    replayDeferred();
}

void NetworkThread::replayDeferred()
{
    // Answers held back meanwhile go out in the order they came.
    std::vector<RemoteMessage> deferred;
    deferred.swap(m_deferred);
    for (const RemoteMessage& message : deferred)
        if (!m_gone)
            received(message);
}

void NetworkThread::DisconnectThis()
{
    m_channel->socket()->disconnectFromHost();
    if (m_channel->socket()->state() == QAbstractSocket::UnconnectedState)
        Disconnect();
}

void NetworkThread::Disconnect()
{
    if (m_gone)
        return;
    m_gone = true;
    QTcpSocket* socket = m_channel->socket();
    disconnect(socket, nullptr, this, nullptr);
    disconnect(m_channel, nullptr, this, nullptr);
    socket->abort();
    if (m_part) {
        dropPart();
        m_hub.setTransferResult(false);
    }
    emit Disconnected(this);
}

void NetworkThread::begin(const QString& path, std::int64_t length)
{
    Q_UNUSED(length);
    m_hub.noteTransferBytes();
    dropPart();
    m_targetPath = path;
    m_part = std::make_unique<QFile>(path + QStringLiteral(".part")
                                     + QString::number(QRandomGenerator::global()->generate64(), 16));
    m_targetFailed = !m_part->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
}

void NetworkThread::data(const char* bytes, qsizetype n)
{
    m_hub.noteTransferBytes();
    if (!m_targetFailed && m_part->write(bytes, n) != n)
        m_targetFailed = true;
}

void NetworkThread::finishPutFile()
{
    bool stored = false;
    if (m_part) {
        m_part->close();
        stored = !m_targetFailed && m_part->error() == QFileDevice::NoError
                 && std::rename(QFile::encodeName(m_part->fileName()).constData(),
                                QFile::encodeName(m_targetPath).constData())
                        == 0;
        if (!stored)
            m_part->remove();
        m_part.reset();
    }
    if (!stored)
        emit Print(QStringLiteral("File Access Error!\n"));
    m_hub.setTransferResult(stored);
}

void NetworkThread::SendFile(const QString& source, const QString& target)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        emit Print(QStringLiteral("File Access Error!\n"));
        return;
    }
    const bool outermost = !m_sending;
    m_sending = true;
    sendPieces(file, target);
    if (!outermost)
        return;
    m_sending = false;
    replayDeferred();
}

void NetworkThread::sendPieces(QFile& file, const QString& target)
{
    // The header goes out first; the file follows in pieces so that the
    // socket holds at most one piece more than it has sent.
    const qint64 size = file.size();
    m_channel->send(remote::putFileHeader(target, size));
    constexpr qint64 piece = 4 << 20;
    QTcpSocket* socket = m_channel->socket();
    for (qint64 remaining = size; remaining > 0;) {
        const QByteArray bytes = file.read(std::min(piece, remaining));
        // A file that shrank, or a peer that takes nothing for the write
        // limit, leaves a message that cannot be completed: the stream
        // would fall out of step, so the connection ends.
        if (bytes.isEmpty() || !m_channel->send(bytes)) {
            emit Print(QStringLiteral("File Access Error!\n"));
            Disconnect();
            return;
        }
        remaining -= bytes.size();
        while (socket->bytesToWrite() > piece) {
            if (!socket->waitForBytesWritten(3000)) {
                Disconnect();
                return;
            }
        }
    }
}

void NetworkThread::received(const RemoteMessage& message)
{
    using Kind = RemoteMessage::Kind;
    if (m_sending && (message.kind == Kind::StatusRequest || message.kind == Kind::GetFile
                      || message.kind == Kind::Disconnect)) {
        m_deferred.push_back(message);
        return;
    }
    switch (message.kind) {
    case Kind::Command:
        emit ExecuteCommand(message.text);
        break;
    case Kind::StatusRequest:
        m_channel->send(remote::statusMessage(m_hub.statusText()));
        break;
    case Kind::Status:
        emit StatusRecieved(message.text);
        break;
    case Kind::Debug:
        emit Print(message.text);
        break;
    case Kind::Finish:
        if (message.status == QLatin1String("SUCS"))
            m_hub.setCommandEnd(QStringLiteral("SUCCESS"), QStringLiteral("Success"));
        else if (message.status == QLatin1String("BUSY"))
            m_hub.setCommandEnd(QStringLiteral("BUSY"), QStringLiteral("Target is Busy. Command was not executed."));
        else
            m_hub.setCommandEnd(QStringLiteral("FAILED"), message.text);
        break;
    case Kind::PutFile:
        finishPutFile();
        break;
    case Kind::GetFile:
        SendFile(message.path, message.secondPath);
        break;
    case Kind::Disconnect:
        DisconnectThis();
        break;
    case Kind::Abort:
        m_hub.requestAbort();
        std::fputs("Remote: Cancel Request\n", stdout);
        std::fflush(stdout);
        break;
    case Kind::AuthChallenge:
    case Kind::AuthResponse:
        break;
    }
}

}  // namespace tessaro
