#include "app/remote/NetworkThread.h"

#include "app/remote/TCPIP.h"

#include <QFile>
#include <QTcpSocket>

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
}

NetworkThread::~NetworkThread()
{
    // A transfer cut off by the end of the connection leaves the target as
    // it was.
    if (m_target)
        m_target->cancelWriting();
}

void NetworkThread::Initialize()
{
    m_channel->start();
}

void NetworkThread::Write(const QByteArray& msg)
{
    m_channel->send(msg);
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
    if (m_target) {
        m_target->cancelWriting();
        m_target.reset();
        m_hub.setTransferResult(false);
    }
    emit Disconnected(this);
}

void NetworkThread::begin(const QString& path, std::int64_t length)
{
    Q_UNUSED(length);
    m_hub.noteTransferBytes();
    m_target = std::make_unique<QSaveFile>(path);
    m_targetFailed = !m_target->open(QIODevice::WriteOnly);
}

void NetworkThread::data(const char* bytes, qsizetype n)
{
    m_hub.noteTransferBytes();
    if (!m_targetFailed && m_target->write(bytes, n) != n)
        m_targetFailed = true;
}

void NetworkThread::finishPutFile()
{
    bool stored = false;
    if (m_target) {
        if (m_targetFailed)
            m_target->cancelWriting();
        stored = !m_targetFailed && m_target->commit();
        m_target.reset();
    }
    if (!stored)
        emit Print(QStringLiteral("File Access Error!\n"));
    m_hub.setTransferResult(stored);
}

void NetworkThread::sendFile(const QString& source, const QString& target)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        emit Print(QStringLiteral("File Access Error!\n"));
        return;
    }
    // The header goes out first; the file follows in pieces so that the
    // socket holds at most one piece more than it has sent.
    m_channel->send(remote::putFileHeader(target, file.size()));
    constexpr qint64 piece = 4 << 20;
    QTcpSocket* socket = m_channel->socket();
    while (!file.atEnd() && socket->state() == QAbstractSocket::ConnectedState) {
        const QByteArray bytes = file.read(piece);
        if (bytes.isEmpty())
            break;
        m_channel->send(bytes);
        while (socket->bytesToWrite() > piece && socket->state() == QAbstractSocket::ConnectedState)
            socket->waitForBytesWritten(3000);
    }
}

void NetworkThread::received(const RemoteMessage& message)
{
    using Kind = RemoteMessage::Kind;
    switch (message.kind) {
    case Kind::Command:
        emit ExecuteCommand(message.text);
        break;
    case Kind::StatusRequest:
        m_channel->send(remote::statusMessage(m_hub.statusText()));
        break;
    case Kind::Status:
        m_hub.statusrecieved(message.text);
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
        sendFile(message.path, message.secondPath);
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
